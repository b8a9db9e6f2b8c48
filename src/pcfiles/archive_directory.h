// Reading and writing directory records of an archive on a stream, without the
// archive state: the building blocks of ReadDirectory, FindEntry, TiltEntry and
// WriteDirectory, usable on any bytes (damaged ones included).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pcfiles/archive_entry.h"
#include "platform/dos/dos_files.h"

namespace zz::archive {

enum class RecordRead {
  kRecord,       // a whole record
  kEnd,          // nothing left where a record would start
  kCutShort,     // the file ends inside the fixed part
  kNameCut,      // the file ends inside the name
  kNameTooLong,  // the name runs past 79 characters; read up to its NUL, not kept
};

// Reads the record at the stream's position.
RecordRead ReadRecord(dos::Stream& stream, ArchiveEntry& entry);
bool WriteRecord(dos::Stream& stream, const ArchiveEntry& entry);

// The DirectoryOffset field; none when the header is cut short.
std::optional<uint32_t> ReadDirectoryOffset(dos::Stream& stream);
bool WriteDirectoryOffset(dos::Stream& stream, uint32_t offset);

// Seeks to the directory for reading. False when there is no usable directory:
// the header is cut short or the offset points into the header.
bool SeekToDirectory(dos::Stream& stream, uint32_t* offset = nullptr);

// What reading a directory came to.
enum class DirectoryResult {
  kComplete = 0,
  kNoMemory = 1,
  kDamaged = 2,    // a record cut short, an offset into the header, an over-long name
  kContinued = 3,  // stopped after an entry that continues on the next medium
  kNameCut = 4,    // the file ends inside a name
};

// Appends the records from the stream's position to `entries`; entries read before
// damage stay. After kComplete the stream stands where the records began.
DirectoryResult ReadRecords(dos::Stream& stream, uint32_t directoryOffset,
                            std::vector<ArchiveEntry>& entries);

struct FoundRecord {
  ArchiveEntry entry;
  int64_t recordStart = 0;
};

// The first live record named `name`, searched from the directory to the end of the
// file or the first damage.
std::optional<FoundRecord> FindRecord(dos::Stream& stream, std::string_view name);

}  // namespace zz::archive
