// A file system that passes every call on and records what reached the host's disk
// below one root directory, as operations a power loss may or may not have kept
// (`DiskOperation`): after each call that can change the disk it compares the names and
// the touched file's bytes with what it saw before, and records the change of bytes as
// one write per 4 KiB page it touches. What sits in a stream's buffer is not on the
// disk yet and is not recorded until it is written out.
//
//   RecordingFileSystem files(host, tmp.path());
//   ScopedFileSystem use(files);
//   ... the run ...
//   BuildCrashStates(files.Initial(), files.Operations());
//
// Syncs are recorded as the streams and the file system report them: a stream's
// successful Sync, the Close of a stream written since its last sync (which syncs), and
// a successful SyncDirectoryOf.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/testing/crash_states.h"

namespace zz::dos {

class RecordingFileSystem : public FileSystemWrapper {
 public:
  // Records below the host directory `hostRoot`; what is there now is the initial disk.
  RecordingFileSystem(FileSystem& target, std::string hostRoot);
  ~RecordingFileSystem() override;
  RecordingFileSystem(const RecordingFileSystem&) = delete;
  RecordingFileSystem& operator=(const RecordingFileSystem&) = delete;

  // Asked before and after every call that may change the disk: once it says yes, a
  // kReport operation marks the place (the run told the user it succeeded).
  void SetReportProbe(std::function<bool()> reported) { probe_ = std::move(reported); }
  // Asks the probe once more (the run ended).
  void Finish() { Probe(); }

  const DiskImage& Initial() const { return initial_; }
  const std::vector<DiskOperation>& Operations() const { return operations_; }
  // Paths opened as streams whose file the host could not name: their writes are missing.
  const std::vector<std::string>& Unrecorded() const { return unrecorded_; }

  std::unique_ptr<Stream> Open(std::string_view path, std::string_view mode,
                               Error* error = nullptr) override;
  bool Remove(std::string_view path) override;
  bool Rename(std::string_view from, std::string_view to) override;
  bool SyncDirectoryOf(std::string_view path) override;
  std::optional<uint32_t> FreeBytesFor(std::string_view path) override {
    return target().FreeBytesFor(path);
  }
  LockResult LockFile(std::string_view path, LockKind kind, bool create,
                      std::unique_ptr<FileLock>& lock) override;

  // For the streams: a call on the file `identity` is about to run, or ran.
  void BeforeCall();
  void AfterStreamCall(const FileIdentity& identity, const std::string& call);
  void RecordFileSync(const FileIdentity& identity, const std::string& call);
  // Counts the open streams of a file, so that a number still in use is not taken for a
  // new file.
  void StreamOpened(const FileIdentity& identity) { ++openStreams_[Key(identity)]; }
  void StreamClosed(const FileIdentity& identity) { --openStreams_[Key(identity)]; }

 private:
  struct HostFile {
    FileIdentity identity;
    std::string name;  // relative to the root
  };
  std::vector<HostFile> ScanHost() const;
  // Compares the names on the host with the last seen ones and records the changes.
  void RecordNames(const std::string& call);
  // Compares the bytes of `file` with the last seen ones and records the change.
  void RecordContent(FileNumber file, const std::string& call);
  FileNumber NumberOf(const FileIdentity& identity, bool named);
  // The path below the root; none outside it.
  std::optional<std::string> Relative(const std::string& hostPath) const;
  static std::pair<uint64_t, uint64_t> Key(const FileIdentity& identity) {
    return {identity.device, identity.inode};
  }
  void Probe();

  std::string root_;
  DiskImage initial_;
  DiskImage now_;
  std::vector<DiskOperation> operations_;
  std::map<std::pair<uint64_t, uint64_t>, FileNumber> numbers_;
  std::map<std::pair<uint64_t, uint64_t>, int> openStreams_;
  FileNumber nextNumber_ = 1;
  std::function<bool()> probe_;
  bool reported_ = false;
  std::vector<std::string> unrecorded_;
  // The streams reach the recorder through this, which it clears when it goes first.
  std::shared_ptr<RecordingFileSystem*> self_ = std::make_shared<RecordingFileSystem*>(this);
};

}  // namespace zz::dos
