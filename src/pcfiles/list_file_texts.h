// The words of the list file (.LST) and error protocol (.ERR), and the value lines
// built from them. All are plain ASCII, hence already CP437.
//
// File text: CR LF lines in CP437. ";" starts a comment up to the line end, empty lines
// carry nothing, a line starting with "[" opens a section. The first line names the
// kind of file. Pieces of the in-memory protocol start with "\n" (except the header);
// the helpers below return bare lines, so callers write AppendProtocolLine("\n" + ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zz::list_file {

// First lines.
inline constexpr std::string_view kListFileHeader = "QMX BACKUP List File - Version 1.0";
inline constexpr std::string_view kScanHeader = "QMX BACKUP Scan Protocol - Version 1.0";
inline constexpr std::string_view kRestoreHeader = "QMX BACKUP Restore Protocol - Version 1.0";
inline constexpr std::string_view kAddHeader = "QMX BACKUP Add Protocol - Version 1.0";
inline constexpr std::string_view kExtractHeader = "QMX BACKUP Extract Protocol - Version 1.0";

// Section headers.
inline constexpr std::string_view kDate = "[DATE]";
inline constexpr std::string_view kPath = "[PATH]";
inline constexpr std::string_view kDirectories = "[DIRECTORIES]";
inline constexpr std::string_view kScanList = "[SCANLIST]";
inline constexpr std::string_view kBackupList = "[BACKUPLIST]";
inline constexpr std::string_view kSize = "[SIZE]";
inline constexpr std::string_view kTargetSize = "[TARGETSIZE]";
inline constexpr std::string_view kMedium = "[MEDIUM]";
inline constexpr std::string_view kAction = "[ACTION]";
inline constexpr std::string_view kTransferStatistics = "[TRANSFER STATISTICS]";
inline constexpr std::string_view kAddListFile = "[ADDLISTFILE]";
inline constexpr std::string_view kAddFiles = "[ADDFILES]";
inline constexpr std::string_view kExtractFile = "[EXTRACTFILE]";

// Lines under [PATH] besides a control path.
inline constexpr std::string_view kPathFullDisk = "FULL DISK";
inline constexpr std::string_view kPathMachinePartitions = "MACHINE PARTITIONS";
inline constexpr std::string_view kPathLogbook = "LOGBOOK";
inline constexpr std::string_view kPathReconstructed = "Reconstructed from .BCK file";

// Action lines (compared ignoring case by the readers).
inline constexpr std::string_view kActionReset = "RESET";
inline constexpr std::string_view kActionWaitAfterReset = "WAITAFTERRESET";

// Comment lines written by the program.
inline constexpr std::string_view kCommentSelectedFiles = "; Backup of selected files";
inline constexpr std::string_view kCommentContinued =
    "; Warning: File is continued on another medium";
inline constexpr std::string_view kCommentFilesAdded =
    "; Following files added to existing backup:";
inline constexpr std::string_view kCommentFileReplaced = "; Following file replaced:";
// The tilt run writes it directly followed by "[BACKUPLIST]" on the same line.
inline constexpr std::string_view kCommentFileTilt = "; Following file tilt from existing backup:";
// In place of an entry whose name cannot stand in a list (see IsListablePath).
inline constexpr std::string_view kCommentNameLeftOut =
    "; Warning: Entry left out, its name cannot stand in a list";

// What stands between the path and the size of an entry line.
inline constexpr std::string_view kEntrySeparator = "\t\t";

// Value lines, without line breaks.
std::string ListEntryLine(std::string_view controlPath, uint32_t size);  // "%s\t\t%lu"
std::string MediumLine(unsigned medium);                                 // "Disk #%u"
std::string ByteCountLine(uint32_t bytes);                               // "%lu Byte"
std::string KiloByteEstimateLine(uint32_t bytes);  // "%lu kByte (approx.)" of bytes >> 10
std::string OverrunLine(int overruns);                                   // "Overrun: %d"
std::string BlockRetryLine(int retries);                                 // "Block retry: %d"
std::string PcFilesFromLine(std::string_view addListName);               // "PC files from %s"
std::string CommentLine(std::string_view text);                          // "; %s"

// True when the entry line of `path` reads back as that one entry: no line break in the
// path, and neither a section's "[" nor a comment's ";" where the reader looks first. A
// name from a damaged or hostile archive could otherwise open an [ACTION] section that
// a restore then obeys.
bool IsListablePath(std::string_view path);

// The mark that ties a list to its archive: the archive's length and the offset of its
// directory, in a comment line, so that every reader (this program's older versions
// and the DOS program's too) passes over it. The last mark of a list counts: an add
// run appends a new one behind its lines.
struct ArchiveMark {
  uint64_t length = 0;
  uint32_t directoryOffset = 0;
  friend bool operator==(const ArchiveMark&, const ArchiveMark&) = default;
};
std::string ArchiveMarkLine(const ArchiveMark& mark);  // "; Archive: %llu Byte, directory at %lu"
// The mark of a line as ArchiveMarkLine writes it (line end and trailing blanks allowed).
std::optional<ArchiveMark> ArchiveMarkOfLine(std::string_view line);

// Reading value lines back. Numbers (the [SIZE] and [TARGETSIZE] lines, the sizes of
// entries) read as ReadUnsignedDecimal reads them: blanks and tabs before the digits are
// skipped, they end at the first other character, and a missing number reads as 0.
// The medium number of a "Disk #%u" line: the number after the first "#", blanks before
// it skipped ("Disk # 2" is medium 2); 0 for a line without "#".
unsigned MediumNumberOfLine(std::string_view line);
// True when `line` begins with `keyword`, ignoring case (the action lines).
bool IsActionLine(std::string_view line, std::string_view keyword);
// The seconds of a "WAITAFTERRESET" line: the number one character after the keyword;
// 0 or none means 60.
uint16_t WaitAfterResetSeconds(std::string_view line);

}  // namespace zz::list_file
