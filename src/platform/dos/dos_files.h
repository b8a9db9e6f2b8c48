// The DOS file services the program is written against, mapped onto the host.
//
// Paths are DOS paths: an optional drive letter and colon, then components separated
// by '\' or '/'. Drive letters map to host directories through
// ZIZEZAZ_DRIVE_<L>=<dir>[,freesize=<bytes>]; an unmapped C: is the host's '/', other
// unmapped letters have no medium. A path without a drive is relative to the host's
// current directory (the current drive is C:). Existing entries are found whatever the
// case of their names; new entries get the name as spelled.
//
// Streams follow the C runtime: mode strings "r", "w", "a", with "+" and "t" or "b"
// ("t" is the default). Text mode turns CR LF into LF when reading and LF into CR LF
// when writing; binary mode is raw. Files written through a stream are flushed and
// synced when it is closed.
//
// Everything goes through `FileSystem`, which tests replace (see `ScopedFileSystem`
// and `FileSystemWrapper`) to inject disk full, write errors or chosen free space.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/install_slot.h"

namespace zz::dos {

enum class Error {
  kNone,
  kNotFound,      // no such file or directory
  kNoMedium,      // drive letter not mapped
  kAccessDenied,
  kInUse,
  kDiskFull,
  kIo,
  kInvalid,       // bad name or mode
};

// A message for the user, naming the error (English, for stderr and traces).
const char* ErrorText(Error error);

enum class SeekFrom { kStart, kCurrent, kEnd };

// The file a stream is open on, the same whatever name or link opened it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The drive number named by the path's prefix (A = 1), 0 when it names none, -1 when the
// character before the colon is no letter.
int DrivePrefix(std::string_view path);

// The drive number of a DOS path: its letter when the second character is ':' (A = 1),
// else the current drive.
int DriveOfPath(std::string_view path);

// A: and B:, the floppy drives.
inline bool IsFloppyDrive(int drive) { return drive == 1 || drive == 2; }

class Stream {
 public:
  virtual ~Stream() = default;

  // Reads up to `size` bytes (after text conversion); fewer at end of file or on error.
  virtual size_t Read(void* buffer, size_t size) = 0;
  // One byte, or -1 at end of file or on error.
  virtual int ReadChar() = 0;
  // As fgets: reads at most `maxChars` characters, stopping after a line feed, which is
  // kept. Returns false when nothing could be read.
  virtual bool ReadLine(std::string& line, size_t maxChars) = 0;
  // Writes `size` bytes (before text conversion); returns how many were taken. Fewer
  // than `size` means an error, which `LastError` tells.
  virtual size_t Write(const void* data, size_t size) = 0;
  size_t Write(std::string_view text) { return Write(text.data(), text.size()); }

  // Positions are byte offsets in the host file, in text mode too.
  virtual bool Seek(int64_t offset, SeekFrom from) = 0;
  virtual int64_t Tell() = 0;
  virtual bool Flush() = 0;
  // Flushes and makes the written data durable (fsync), so that a later write may rely
  // on them being on the disk. False when any of it failed.
  virtual bool Sync() { return Flush(); }
  // Ends the file at the current position, dropping what lies behind it.
  virtual bool Truncate() = 0;
  // Sets the size of the stream's buffer (fully buffered).
  virtual void SetBufferSize(size_t size) = 0;
  // Flushes, syncs written data to disk and closes. False when any of it failed.
  // Further calls return true; the destructor closes too.
  virtual bool Close() = 0;

  virtual bool AtEnd() const = 0;  // a read met the end of the file
  virtual Error LastError() const = 0;
  // None where the host cannot tell.
  virtual std::optional<FileIdentity> Identity() const { return std::nullopt; }
};

struct FileAttributes {
  static constexpr uint8_t kReadOnly = 0x01;
  static constexpr uint8_t kHidden = 0x02;
  static constexpr uint8_t kSystem = 0x04;
  static constexpr uint8_t kVolume = 0x08;
  static constexpr uint8_t kDirectory = 0x10;
  static constexpr uint8_t kArchive = 0x20;
};

struct FoundFile {
  std::string name;  // the host name, no directory
  uint32_t size = 0;  // UINT32_MAX stands for that size or more
  uint8_t attributes = 0;
};

struct LocalTime {
  int year = 1980;
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int weekday = 0;  // 0 Sunday .. 6 Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// An advisory lock on a file, held until destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

enum class LockKind { kShared, kExclusive };

enum class LockResult {
  kLocked,        // held now, or nothing to lock (no such file, locks unsupported)
  kHeldElsewhere  // another process holds a lock that conflicts
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens `path` with a C mode string. On failure returns null and sets `*error`.
  virtual std::unique_ptr<Stream> Open(std::string_view path, std::string_view mode,
                                       Error* error = nullptr) = 0;
  virtual bool Exists(std::string_view path) = 0;
  virtual bool Remove(std::string_view path) = 0;
  // Gives the file `from` the name `to`, replacing a file of that name in one step, as
  // the host's rename does; both in one directory.
  virtual bool Rename(std::string_view from, std::string_view to) = 0;
  // Makes the creation or removal of the file `path` durable (an fsync of the directory
  // that holds it), so that after a power loss a removed file stays removed and a created
  // one stays there. False when the directory cannot be synced.
  virtual bool SyncDirectoryOf(std::string_view path) = 0;
  // Find-first/next: the entries of the pattern's directory whose names match its last
  // component by DOS wildcard rules ('*', '?', name and extension matched apart).
  // Entries with hidden, system or directory attributes are included only when
  // `attributes` asks for them, as in DOS. Sorted by name.
  virtual std::vector<FoundFile> Find(std::string_view pattern, uint8_t attributes) = 0;

  virtual int CurrentDrive() = 0;  // 1 = A:
  virtual bool ChangeDrive(int drive) = 0;
  // The current directory in DOS form, "C:\HOME\ME" style, no trailing backslash.
  virtual std::string CurrentDirectory() = 0;
  virtual bool ChangeDirectory(std::string_view path) = 0;
  // The DOS form of the host directory `hostDir` on the drive whose directory holds it
  // most closely, a mapped drive before the host's root as C:; no trailing backslash.
  virtual std::string DosFormOfHostDirectory(std::string_view hostDir) {
    std::string form = "C:" + std::string(hostDir);
    for (char& c : form) {
      if (c == '/') c = '\\';
    }
    return form;
  }

  // Free bytes of a drive (1 = A:), at most 2 GiB - 1; none when the drive has no medium.
  // Asked of the file system that holds the drive's current directory.
  virtual std::optional<uint32_t> FreeBytes(int drive) = 0;
  // As FreeBytes, but asked of the file system that holds the directory `path`
  // resolves to: a drive's tree may span several mounts (C: is the whole host).
  virtual std::optional<uint32_t> FreeBytesFor(std::string_view path) {
    return FreeBytes(DriveOfPath(path));
  }
  virtual LocalTime Now() = 0;

  // The host path a DOS path resolves to, for messages.
  virtual std::string HostPath(std::string_view path) = 0;
  // Whether two paths name one existing file, whatever the spelling, links included.
  virtual bool SameFile(std::string_view a, std::string_view b) = 0;
  // Whether `path` is a plain file known by that one name, no symbolic link and no other
  // hard link: a file renamed over it then changes nothing else. False when unknown.
  virtual bool IsSoleName(std::string_view path) {
    (void)path;
    return false;
  }
  // Gives the file `to` the access rights of the file `from`.
  virtual bool CopyAccessRights(std::string_view from, std::string_view to) {
    (void)from, (void)to;
    return true;
  }
  // Locks the file `path` against other processes, creating it empty when `create` is
  // set and it does not exist; `lock` holds it. Without such a file, or where the host
  // has no locks, nothing is held and the result is kLocked.
  virtual LockResult LockFile(std::string_view path, LockKind kind, bool create,
                              std::unique_ptr<FileLock>& lock) {
    (void)path, (void)kind, (void)create;
    lock.reset();
    return LockResult::kLocked;
  }
};

// The file system in force: the host one unless a test installed another.
InstallSlot<FileSystem>& FileSystemSlot();
inline FileSystem& Files() { return FileSystemSlot().Get(); }

// Installs `replacement` for its lifetime.
class ScopedFileSystem : public ScopedInstall<FileSystem> {
 public:
  explicit ScopedFileSystem(FileSystem& replacement)
      : ScopedInstall(FileSystemSlot(), replacement) {}
};

// Forwards every call to a target; a test double overrides only what it needs.
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}
  std::unique_ptr<Stream> Open(std::string_view path, std::string_view mode,
                               Error* error = nullptr) override {
    return target_.Open(path, mode, error);
  }
  bool Exists(std::string_view path) override { return target_.Exists(path); }
  bool Remove(std::string_view path) override { return target_.Remove(path); }
  bool Rename(std::string_view from, std::string_view to) override {
    return target_.Rename(from, to);
  }
  bool SyncDirectoryOf(std::string_view path) override { return target_.SyncDirectoryOf(path); }
  std::vector<FoundFile> Find(std::string_view pattern, uint8_t attributes) override {
    return target_.Find(pattern, attributes);
  }
  int CurrentDrive() override { return target_.CurrentDrive(); }
  bool ChangeDrive(int drive) override { return target_.ChangeDrive(drive); }
  std::string CurrentDirectory() override { return target_.CurrentDirectory(); }
  bool ChangeDirectory(std::string_view path) override { return target_.ChangeDirectory(path); }
  std::string DosFormOfHostDirectory(std::string_view hostDir) override {
    return target_.DosFormOfHostDirectory(hostDir);
  }
  std::optional<uint32_t> FreeBytes(int drive) override { return target_.FreeBytes(drive); }
  LocalTime Now() override { return target_.Now(); }
  std::string HostPath(std::string_view path) override { return target_.HostPath(path); }
  bool SameFile(std::string_view a, std::string_view b) override {
    return target_.SameFile(a, b);
  }
  bool IsSoleName(std::string_view path) override { return target_.IsSoleName(path); }
  bool CopyAccessRights(std::string_view from, std::string_view to) override {
    return target_.CopyAccessRights(from, to);
  }
  LockResult LockFile(std::string_view path, LockKind kind, bool create,
                      std::unique_ptr<FileLock>& lock) override {
    return target_.LockFile(path, kind, create, lock);
  }

 protected:
  FileSystem& target() { return target_; }

 private:
  FileSystem& target_;
};

}  // namespace zz::dos
