// A test double that forwards to a real file system and injects faults.
//
//   FaultInjectingFileSystem files;            // over TheHostFileSystem()
//   ScopedFileSystem use(files);               // Files() is now `files`
//   files.FailWrite(3, Error::kDiskFull);      // the 3rd Write call from now fails
//   files.SetFreeBytes(1, 1000);               // Files().FreeBytes(1) says 1000
//
// Writes are counted over every stream opened through this object (each Write, Sync
// and Truncate call counts one). A failing write first passes `acceptedBytes` of its bytes on (a short
// write), then returns that count with `LastError` telling the injected error. With
// kPersistent every later write fails as well and takes nothing, as on a full disk;
// with kOnce the next write succeeds again. Sweep `nth` upwards until
// `FaultsInjected()` stays 0 to drive a fault through every write of an operation.
//
// `StopAtWrite` models a kill: at the chosen write the process ends at once with
// `kStoppedExitCode`, losing what sits in user-space buffers; run the code under test
// in a child process (`RunInChildProcess`).
//
// Chosen free space only changes what FreeBytes reports; to make writes run out of
// room, map a drive with a capacity instead (DriveTable::Map with a capacity).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"

namespace zz::dos {

class FaultInjectingFileSystem : public FileSystemWrapper {
 public:
  enum class Persistence { kOnce, kPersistent };

  FaultInjectingFileSystem();  // over TheHostFileSystem()
  explicit FaultInjectingFileSystem(FileSystem& target);

  // The `nth` Write call from now on (1 = the next one) fails with `error`.
  void FailWrite(int nth, Error error, Persistence persistence = Persistence::kOnce,
                 size_t acceptedBytes = 0);
  // The `nth` write from now on (1 = the next one) ends the process on the spot.
  void StopAtWrite(int nth);
  static constexpr int kStoppedExitCode = 86;
  // Opens of paths containing `text` (ASCII case ignored) fail with `error`.
  void FailOpen(std::string_view text, Error error = Error::kAccessDenied);
  // Closing a stream that was written to reports `error` (a failed flush or sync); the
  // inner stream is still closed. With `pathPart`, only streams whose path contains it
  // (ASCII case ignored).
  void FailClose(Error error, std::string_view pathPart = {});
  // Directory syncs for paths containing `pathPart` (ASCII case ignored) fail.
  void FailDirectorySync(std::string_view pathPart);
  // What FreeBytes(drive) answers; std::nullopt as `bytes` means "no medium".
  void SetFreeBytes(int drive, std::optional<uint32_t> bytes);
  void SetNow(const LocalTime& time);
  // Drops every planned fault and chosen value; the counters keep counting.
  void ClearFaults();

  int WritesSeen() const { return state_->writesSeen; }
  int FaultsInjected() const { return state_->faultsInjected; }
  // The paths handed to Open, in order, for assertions on what was touched.
  const std::vector<std::string>& OpenedPaths() const { return state_->openedPaths; }
  // The paths handed to SyncDirectoryOf, in order, each with the writes seen by then.
  struct DirectorySync {
    std::string path;
    int writesBefore = 0;
  };
  const std::vector<DirectorySync>& DirectorySyncs() const { return directorySyncs_; }

  std::unique_ptr<Stream> Open(std::string_view path, std::string_view mode,
                               Error* error = nullptr) override;
  bool SyncDirectoryOf(std::string_view path) override;
  std::optional<uint32_t> FreeBytes(int drive) override;
  std::optional<uint32_t> FreeBytesFor(std::string_view path) override;
  LocalTime Now() override;

  // Shared with the streams, which may outlive this object.
  struct State {
    int writesSeen = 0;
    int faultsInjected = 0;
    int failAtWrite = 0;  // absolute count of the write to fail, 0 = none
    int stopAtWrite = 0;  // absolute count of the write that ends the process, 0 = none
    Error writeError = Error::kNone;
    Persistence persistence = Persistence::kOnce;
    size_t acceptedBytes = 0;
    bool failingForGood = false;
    std::optional<Error> closeError;
    std::string closeErrorPath;
    std::vector<std::string> openedPaths;
  };

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::pair<std::string, Error>> openFailures_;
  std::vector<std::string> directorySyncFailures_;
  std::vector<DirectorySync> directorySyncs_;
  std::map<int, std::optional<uint32_t>> freeBytes_;
  std::optional<LocalTime> now_;
};

}  // namespace zz::dos
