// A buffered stream over a host file descriptor, with the C runtime's text mode.
//
// The buffer holds host bytes: text conversion happens as bytes move between the
// caller and the buffer, so positions are always host offsets. In text mode CR LF reads
// as LF, a lone CR stays, and LF writes as CR LF; nothing else changes: a Ctrl-Z (0x1A)
// is data, since PC files added to an archive may hold any byte. A stream on a drive with a capacity checks every write against the
// drive's free space and fails with kDiskFull when the bytes would not fit, after
// writing those that do, as a full medium does.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/open_mode.h"

namespace zz::dos {

class HostStream final : public Stream {
 public:
  static constexpr size_t kDefaultBufferSize = 16 * 1024;

  // Takes ownership of `fd`, open on the file `identity`. `limit` is the drive when it has
  // a capacity.
  HostStream(int fd, OpenMode mode, std::optional<DriveMapping> limit, FileIdentity identity);
  ~HostStream() override;
  HostStream(const HostStream&) = delete;
  HostStream& operator=(const HostStream&) = delete;

  size_t Read(void* buffer, size_t size) override;
  int ReadChar() override;
  bool ReadLine(std::string& line, size_t maxChars) override;
  size_t Write(const void* data, size_t size) override;
  using Stream::Write;
  bool Seek(int64_t offset, SeekFrom from) override;
  int64_t Tell() override;
  bool Flush() override;
  bool Truncate() override;
  bool Sync() override;
  void SetBufferSize(size_t size) override;
  bool Close() override;
  bool AtEnd() const override { return atEnd_; }
  Error LastError() const override { return lastError_; }
  std::optional<FileIdentity> Identity() const override { return identity_; }

 private:
  enum class Phase { kIdle, kReading, kWriting };

  bool BeginRead();
  bool BeginWrite();
  // Back to idle with the descriptor at the logical position.
  bool Settle();
  // Keeps unread bytes, reads more; false at end of file or on error.
  bool Fill();
  // Reads into `out` past the empty buffer; 0 at end of file or on error (a CR kept
  // back for the next read may then wait in the buffer).
  size_t ReadAround(char* out, size_t size);
  bool FlushPending();
  // Writes to the descriptor at `base_`, within the drive's capacity.
  size_t WriteRaw(const char* data, size_t size);
  // Large files are handed to the disk while they are written, so that the sync at
  // close has only the tail left to wait for: the same durability, sooner.
  static constexpr int64_t kWritebackPiece = 1024 * 1024;
  void StartWriteback(int64_t offset, size_t size);
  void KickWriteback();
  bool Fail(Error error);
  bool FailFromErrno();

  int fd_;
  FileIdentity identity_;
  OpenMode mode_;
  std::optional<DriveMapping> limit_;
  std::vector<char> buffer_;
  Phase phase_ = Phase::kIdle;
  int64_t base_ = 0;  // host offset of buffer_[0]
  size_t readPos_ = 0;
  size_t readEnd_ = 0;
  size_t pending_ = 0;
  bool atEnd_ = false;
  bool unsynced_ = false;
  int64_t writebackStart_ = 0;  // written bytes not yet handed to the disk
  int64_t writebackEnd_ = 0;
  bool closed_ = false;
  Error lastError_ = Error::kNone;
};

}  // namespace zz::dos
