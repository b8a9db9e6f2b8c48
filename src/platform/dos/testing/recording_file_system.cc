/*
 * Records what a run does to the files under a host directory as a list of `DiskOperation`s for
 * the crash-state builder. Names and data are not taken from the calls' arguments: after a call
 * the code looks at the host's files again, compares them with `now_`, the last state it saw, and
 * appends the differences. Syncs leave no visible difference, so they are appended explicitly when
 * they succeed. The streams handed out by `Open` report back through a shared pointer to the
 * recorder, and a probe marks the point where the run reported success.
 */
#include "platform/dos/testing/recording_file_system.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <type_traits>

#include "platform/dos/host_directory.h"
#include "platform/dos/testing/temp_directory.h"

namespace zz::dos {

namespace {

constexpr size_t kPageSize = 4096;

// "a/b/c" gives "a/b", and a name without a slash gives "", which stands for the root in
// `DiskOperation::directory`.
std::string ParentOf(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// Falls back to the path as given when it cannot be resolved, for instance because it does not
// exist.
std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Passes every call on and tells the recorder after each one that can have moved bytes
// from the stream's buffer to the disk.
class RecordingStream final : public Stream {
 public:
  RecordingStream(std::unique_ptr<Stream> inner, std::shared_ptr<RecordingFileSystem*> recorder,
                  FileIdentity identity, std::string path)
      : inner_(std::move(inner)),
        recorder_(std::move(recorder)),
        identity_(identity),
        path_(std::move(path)) {
    // The shared pointer leads to a pointer that the recorder's destructor sets to null, so a
    // stream that outlives its recorder still forwards calls but records nothing.
    if (*recorder_ != nullptr) (*recorder_)->StreamOpened(identity_);
  }
  ~RecordingStream() override { Close(); }

  size_t Read(void* buffer, size_t size) override {
    return Settling("read", [&] { return inner_->Read(buffer, size); });
  }
  int ReadChar() override {
    return Settling("read", [&] { return inner_->ReadChar(); });
  }
  bool ReadLine(std::string& line, size_t maxChars) override {
    return Settling("read line", [&] { return inner_->ReadLine(line, maxChars); });
  }
  size_t Write(const void* data, size_t size) override {
    Before();
    const size_t taken = inner_->Write(data, size);
    // Set even when the write came up short, since part of it may have been taken. Bytes still in
    // the buffer are not in the host's file yet; they are recorded after the later call that moves
    // them there.
    if (size > 0) unflushed_ = dirty_ = true;
    After("write");
    return taken;
  }
  using Stream::Write;
  bool Seek(int64_t offset, SeekFrom from) override {
    return Settling("seek", [&] { return inner_->Seek(offset, from); });
  }
  int64_t Tell() override { return inner_->Tell(); }
  bool Flush() override {
    return Settling("flush", [&] { return inner_->Flush(); });
  }
  bool Sync() override {
    // The settling records the flushed bytes before the sync is appended. The other way round,
    // those bytes would come after their own sync and count as pending.
    const bool ok = Settling("sync", [&] { return inner_->Sync(); });
    if (ok && *recorder_ != nullptr) {
      (*recorder_)->RecordFileSync(identity_, "sync " + path_);
      dirty_ = false;
    }
    return ok;
  }
  bool Truncate() override {
    Before();
    const bool ok = inner_->Truncate();
    dirty_ = true;
    // Unlike the other calls this one records unconditionally, because the length can change with
    // no write before it.
    unflushed_ = false;
    Record("truncate");
    return ok;
  }
  void SetBufferSize(size_t size) override {
    // The lambda returns a value only because `Settling` stores and returns the result of the
    // call.
    Settling("set buffer", [&] {
      inner_->SetBufferSize(size);
      return true;
    });
  }
  bool Close() override {
    if (closed_) return true;
    closed_ = true;
    const bool ok = Settling("close", [&] { return inner_->Close(); });
    if (*recorder_ != nullptr) {
      // A successful close of a stream with unsynced writes is recorded as a sync of its file.
      // After a failed close no sync is added, so the writes stay pending.
      if (ok && dirty_) (*recorder_)->RecordFileSync(identity_, "close " + path_);
      (*recorder_)->StreamClosed(identity_);
    }
    return ok;
  }
  bool AtEnd() const override { return inner_->AtEnd(); }
  Error LastError() const override { return inner_->LastError(); }
  std::optional<FileIdentity> Identity() const override { return inner_->Identity(); }

 private:
  void Before() {
    if (*recorder_ != nullptr) (*recorder_)->BeforeCall();
  }
  void Record(const char* what) {
    if (*recorder_ != nullptr) (*recorder_)->AfterStreamCall(identity_, std::string(what) + " " + path_);
  }
  void After(const char* what) {
    if (unflushed_ || dirty_) Record(what);
  }
  // A call after which nothing written before waits in the buffer any more.
  template <typename Call>
  std::invoke_result_t<Call> Settling(const char* what, Call call) {
    Before();
    auto result = call();
    // Comparing means reading the whole file again, so it is skipped when no written bytes can
    // have left the buffer.
    if (unflushed_) Record(what);
    unflushed_ = false;
    return result;
  }

  std::unique_ptr<Stream> inner_;
  std::shared_ptr<RecordingFileSystem*> recorder_;
  FileIdentity identity_;
  std::string path_;
  bool unflushed_ = false;  // written bytes may still wait in the buffer
  bool dirty_ = false;      // written since the last sync
  bool closed_ = false;
};

}  // namespace

// The root is resolved once here because `Relative` compares resolved paths against it as a
// prefix.
RecordingFileSystem::RecordingFileSystem(FileSystem& target, std::string hostRoot)
    : FileSystemWrapper(target), root_(Canonical(hostRoot)) {
  for (const HostFile& file : ScanHost()) {
    const FileNumber number = NumberOf(file.identity, false);
    initial_.names[file.name] = number;
    initial_.contents[number] = ReadHostFile(JoinHostPath(root_, file.name)).value_or("");
  }
  // Later differences are measured from this copy, while `initial_` keeps the disk as it was
  // before the run.
  now_ = initial_;
}

RecordingFileSystem::~RecordingFileSystem() { *self_ = nullptr; }

std::vector<RecordingFileSystem::HostFile> RecordingFileSystem::ScanHost() const {
  std::vector<HostFile> files;
  std::vector<std::string> directories = {""};
  while (!directories.empty()) {
    const std::string relative = directories.back();
    directories.pop_back();
    const std::string dir = relative.empty() ? root_ : JoinHostPath(root_, relative);
    // A directory that cannot be listed counts as empty.
    for (const std::string& name : ListHostDirectory(dir).value_or(std::vector<std::string>{})) {
      const std::string child = relative.empty() ? name : relative + "/" + name;
      struct stat info;
      // `lstat` does not follow symbolic links, so links are left out and cannot lead the walk out
      // of the root or into a loop. An entry that has vanished since the listing is skipped.
      if (lstat(JoinHostPath(root_, child).c_str(), &info) != 0) continue;
      if (S_ISDIR(info.st_mode)) {
        directories.push_back(child);
      } else if (S_ISREG(info.st_mode)) {
        files.push_back({{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)},
                         child});
      }
    }
  }
  return files;
}

// Maps a host inode to a file number that is not reused. The host may give a deleted file's inode
// to a new file, so a known number holds only while a stream is open on it, the caller vouches for
// it with `named`, or a name in `now_` still has it. If file 3 is deleted and its inode comes back
// under a new name, that file gets a fresh number.
FileNumber RecordingFileSystem::NumberOf(const FileIdentity& identity, bool named) {
  const auto key = std::make_pair(identity.device, identity.inode);
  auto known = numbers_.find(key);
  if (known != numbers_.end()) {
    const FileNumber number = known->second;
    bool inUse = openStreams_[key] > 0 || named;
    for (const auto& [name, file] : now_.names) inUse = inUse || file == number;
    if (inUse) return number;
  }
  const FileNumber number = nextNumber_++;
  numbers_[key] = number;
  return number;
}

void RecordingFileSystem::RecordNames(const std::string& call) {
  std::map<std::string, FileNumber> names;
  // `now_.names` must still hold the names from before the call here: that is how `NumberOf`
  // recognises a renamed file by its old name and keeps its number.
  for (const HostFile& file : ScanHost()) names[file.name] = NumberOf(file.identity, false);
  std::map<std::string, DiskOperation> byDirectory;
  auto change = [&](const std::string& name, std::optional<FileNumber> file) {
    // Changes are grouped by directory, so a rename within one directory is a single operation,
    // while a move between two directories becomes two, each waiting for its own directory's sync.
    DiskOperation& op = byDirectory[ParentOf(name)];
    op.kind = DiskOperation::Kind::kNames;
    op.directory = ParentOf(name);
    op.call = call;
    op.names.emplace_back(name, file);
  };
  // After X.PART is renamed over X this pass finds X.PART gone, and the next one finds X standing
  // for another file.
  for (const auto& [name, file] : now_.names) {
    if (!names.contains(name)) change(name, std::nullopt);
  }
  std::set<FileNumber> fresh;
  for (const auto& [name, file] : names) {
    auto old = now_.names.find(name);
    if (old == now_.names.end() || old->second != file) change(name, file);
    if (!now_.contents.contains(file)) fresh.insert(file);
  }
  for (auto& [directory, op] : byDirectory) operations_.push_back(std::move(op));
  now_.names = std::move(names);
  // Runs after `now_.names` is replaced, because `RecordContent` finds a file through its name.
  // Starting from empty contents makes all bytes of a new file show up as writes.
  for (FileNumber file : fresh) {
    now_.contents[file] = "";
    RecordContent(file, call);
  }
}

void RecordingFileSystem::RecordContent(FileNumber file, const std::string& call) {
  const std::string* name = nullptr;
  for (const auto& [n, f] : now_.names) {
    if (f == file) name = &n;
  }
  if (name == nullptr) return;  // no name, so no power loss can show it
  const std::string bytes = ReadHostFile(JoinHostPath(root_, *name)).value_or("");
  std::string& old = now_.contents[file];
  // A shorter file is recorded as a truncation first; after it `old` is no longer than `bytes`,
  // which the comparison below relies on for its indexing.
  if (bytes.size() < old.size()) {
    operations_.push_back({.kind = DiskOperation::Kind::kTruncate,
                           .file = file,
                           .offset = bytes.size(),
                           .call = call});
    old.resize(bytes.size());
  }
  // Narrows the write to the range that differs: from "abcdef" to "abXdef" gives "X" at 2. Equal
  // contents leave `first` at `end`, so nothing is recorded.
  size_t first = 0;
  while (first < old.size() && old[first] == bytes[first]) ++first;
  // The common tail is cut off only at equal lengths. In a file that grew, everything past the old
  // end is new and must be written: "abc" to "abcde" gives "de" at 3.
  size_t end = bytes.size();
  if (end == old.size()) {
    while (end > first && old[end - 1] == bytes[end - 1]) --end;
  }
  // The disk takes a write page by page: a loss in the middle may keep any of them.
  for (size_t at = first; at < end;) {
    // A change from 5000 to 9000 becomes two writes, 5000 to 8192 and 8192 to 9000.
    const size_t pageEnd = std::min(end, (at / kPageSize + 1) * kPageSize);
    operations_.push_back({.kind = DiskOperation::Kind::kWrite,
                           .file = file,
                           .offset = at,
                           .bytes = bytes.substr(at, pageEnd - at),
                           .call = call});
    at = pageEnd;
  }
  old = bytes;
}

std::optional<std::string> RecordingFileSystem::Relative(const std::string& hostPath) const {
  // Only the parent is resolved, since the file itself may not exist any more and could not be
  // resolved then.
  const std::string path = JoinHostPath(Canonical(ParentOf(hostPath)),
                                        hostPath.substr(hostPath.rfind('/') + 1));
  // The slash check keeps a sibling such as "/t/ab" from passing as a path inside "/t/a".
  if (path.size() > root_.size() && path.compare(0, root_.size(), root_) == 0 &&
      path[root_.size()] == '/') {
    return path.substr(root_.size() + 1);
  }
  return std::nullopt;
}

void RecordingFileSystem::Probe() {
  // The report is appended once, the first time the probe answers true; after that the probe is
  // not asked again.
  if (!reported_ && probe_ && probe_()) {
    reported_ = true;
    operations_.push_back({.kind = DiskOperation::Kind::kReport, .call = "screen"});
  }
}

// Asking before the call puts a report already on show ahead of the operations that the call adds.
void RecordingFileSystem::BeforeCall() { Probe(); }

void RecordingFileSystem::AfterStreamCall(const FileIdentity& identity, const std::string& call) {
  RecordContent(NumberOf(identity, true), call);
  Probe();
}

void RecordingFileSystem::RecordFileSync(const FileIdentity& identity, const std::string& call) {
  operations_.push_back(
      {.kind = DiskOperation::Kind::kSyncFile, .file = NumberOf(identity, true), .call = call});
}

std::unique_ptr<Stream> RecordingFileSystem::Open(std::string_view path, std::string_view mode,
                                                  Error* error) {
  Probe();
  std::unique_ptr<Stream> inner = target().Open(path, mode, error);
  const std::string call = "open " + std::string(path) + " \"" + std::string(mode) + "\"";
  // Done even when the open failed, as it may still have created or removed a name.
  RecordNames(call);
  if (!inner) return inner;
  const std::optional<FileIdentity> identity = inner->Identity();
  // Without an identity the file cannot be followed, so the stream goes out unwrapped and its path
  // is kept in `unrecorded_`.
  if (!identity) {
    unrecorded_.push_back(std::string(path));
    return inner;
  }
  // Catches an open that empties an existing file: the names stay the same, so `RecordNames` sees
  // no change.
  RecordContent(NumberOf(*identity, true), call);
  Probe();
  return std::make_unique<RecordingStream>(std::move(inner), self_, *identity, std::string(path));
}

bool RecordingFileSystem::Remove(std::string_view path) {
  Probe();
  const bool ok = target().Remove(path);
  // Recorded whatever `ok` says, because the comparison shows what really happened; if no name
  // changed, nothing is added.
  RecordNames("remove " + std::string(path));
  Probe();
  return ok;
}

bool RecordingFileSystem::Rename(std::string_view from, std::string_view to) {
  Probe();
  const bool ok = target().Rename(from, to);
  RecordNames("rename " + std::string(from) + " " + std::string(to));
  Probe();
  return ok;
}

bool RecordingFileSystem::SyncDirectoryOf(std::string_view path) {
  Probe();
  const bool ok = target().SyncDirectoryOf(path);
  const std::optional<std::string> relative = Relative(target().HostPath(path));
  // Only a successful sync inside the root counts. Its directory is written in the same relative
  // form as in `RecordNames`, so the two can be matched.
  if (ok && relative) {
    operations_.push_back({.kind = DiskOperation::Kind::kSyncDirectory,
                           .directory = ParentOf(*relative),
                           .call = "sync directory of " + std::string(path)});
  }
  Probe();
  return ok;
}

LockResult RecordingFileSystem::LockFile(std::string_view path, LockKind kind, bool create,
                                         std::unique_ptr<FileLock>& lock) {
  Probe();
  const LockResult result = target().LockFile(path, kind, create, lock);
  // Locking can create the lock file, which is a new name like any other.
  RecordNames("lock " + std::string(path));
  Probe();
  return result;
}

}  // namespace zz::dos
