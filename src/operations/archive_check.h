// Checking a backup archive on its own, medium by medium, without writing anything:
// the header, the directory (every entry's data inside the data area, none over
// another, sane flags and names), and every live entry's data, read in full (a packed
// stream unpacked to its end and counted). A file that continues on the next medium is
// followed there, its packed stream going on without a header of its own.
//
// The check works on any bytes (damaged and hostile ones included) through a stream,
// and tells each problem through a callback, so that it knows nothing of the console.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/hc01_stream_check.h"
#include "platform/dos/dos_files.h"

namespace zz {

// What the check found out about one live file of the archive, over every medium seen.
struct CheckedFile {
  std::string name;
  unsigned firstMedium = 0;
  unsigned lastMedium = 0;
  uint32_t firstPartSize = 0;   // stored bytes on the medium where it starts
  uint64_t dataSize = 0;        // the file's bytes: unpacked where it is packed
  uint64_t lineFeeds = 0;       // among them
  bool damaged = false;         // its data could not be read or unpacked whole
  bool continues = false;       // its last part seen says it goes on
};

class ArchiveCheck {
 public:
  enum class Severity { kWarning, kError };
  // `path` empty: a problem of the medium, not of one file.
  using Report = std::function<void(Severity, std::string_view path, const std::string& text)>;
  // Called before each live file's data are read, for the progress display; true stops.
  using Progress = std::function<bool(std::string_view path)>;

  ArchiveCheck(Report report, Progress progress);

  enum class Medium {
    kEnds,        // checked; no file continues behind it
    kContinues,   // checked; its last file goes on on the next medium
    kNotArchive,  // the header is no archive's
    kStopped,     // the progress callback asked to stop
  };
  // Checks the archive file of `medium` (1 for the first). A medium after one that
  // continued must begin with the rest of that file.
  Medium CheckMedium(dos::Stream& stream, unsigned medium);
  // Ends the check: a file still waiting for its continuation is reported.
  void Finish();

  bool Packed() const { return packed_; }
  // The file that goes on on the next medium, after CheckMedium said so.
  const std::string& ContinuingName() const { return files_[continuing_.value_or(0)].name; }
  const std::vector<CheckedFile>& Files() const { return files_; }
  // Whether an entry of the archive's directories bore this name marked as deleted.
  bool DeletedNamed(std::string_view name) const;

 private:
  struct Layout;
  bool CheckLayout(dos::Stream& stream, Layout& layout);
  bool CheckData(dos::Stream& stream, unsigned medium, const Layout& layout);
  void ReadEntryData(dos::Stream& stream, CheckedFile& file, uint32_t offset, uint32_t size,
                     bool continuation);
  void EndPackedStream(CheckedFile& file);
  void Problem(Severity severity, std::string_view path, const std::string& text) const;

  Report report_;
  Progress progress_;
  bool packed_ = false;
  bool headerSeen_ = false;
  std::vector<CheckedFile> files_;
  std::vector<std::string> deletedNames_;  // with the mark on their first byte
  std::optional<size_t> continuing_;       // index in files_ of the file going on
  std::unique_ptr<hc01::StreamCheck> stream_;  // the packed stream of that file
};

}  // namespace zz
