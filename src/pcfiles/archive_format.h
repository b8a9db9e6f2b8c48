// The backup archive (.BCK), one complete file per medium.
//
//   offset 0    29 bytes  magic, no terminator:
//                         "QMX BACKUP File - Version 1.0"  plain archive
//                         "QMX PACKED BACKUP File - V1.0"  packed archive
//   offset 29   u32       DirectoryOffset: position of the first directory record.
//                         A new archive holds the ASCII text "0000" here until its
//                         directory is written, so an archive whose run broke off
//                         points far beyond its end and reads as empty.
//   offset 33   ...       file data back to back, no separators or padding
//   DirectoryOffset ...   directory records back to back up to the end of the file
//
// Since the directory runs to the end of the file, an update writes its data over the
// old directory and its new directory behind them. Before it touches the file it saves
// what it will overwrite in an undo record beside the archive (archive_undo.h), which
// puts the archive back as it was when the update fails or the process dies.
//
// Directory record (11 + name length bytes):
//   u32 data offset (never below 33), u32 size on this medium,
//   u16 continued flag (1: the file goes on on the next medium), name + NUL
//   (at most 79 characters; a first byte 0xFA marks a deleted entry, whose record and
//   data stay in the file).
//
// All integers are little-endian. In a packed archive the data of packed files are
// HC01 streams (hc01_format.h); files fetched in binary stay as they are. A file that
// does not fit on a medium continues on the next one under the same name, with its
// own record there; a data block from the control is never split across media.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zz::archive {

inline constexpr std::string_view kPlainMagic = "QMX BACKUP File - Version 1.0";
inline constexpr std::string_view kPackedMagic = "QMX PACKED BACKUP File - V1.0";
inline constexpr size_t kMagicSize = 29;
static_assert(kPlainMagic.size() == kMagicSize && kPackedMagic.size() == kMagicSize);

inline constexpr uint32_t kDirectoryOffsetPosition = 29;
inline constexpr std::string_view kUnfinishedOffset = "0000";
// The same four bytes read as the u32 DirectoryOffset. Only this value means "no
// directory yet"; any other offset beyond the end of the file is damage.
inline constexpr uint32_t kUnfinishedOffsetValue = 0x30303030;
inline constexpr uint32_t kHeaderSize = 33;

inline constexpr size_t kRecordFixedSize = 10;  // before the name
inline constexpr size_t kRecordOverhead = 11;   // fixed part and the name's NUL
inline constexpr size_t kMaxNameLength = 79;
inline constexpr uint8_t kDeletedMark = 0xFA;

// Kept free on every medium for the directory that closes it, besides the records
// counted so far.
inline constexpr uint32_t kDirectoryReserve = 94;

inline constexpr size_t kStreamBufferSize = 8192;

// Sizes and offsets are u32: an archive ends before 4 GiB.
inline constexpr uint64_t kMaxArchiveSize = 0xFFFFFFFF;

}  // namespace zz::archive
