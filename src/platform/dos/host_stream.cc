/*
 * Moves bytes between callers and a descriptor through one buffer that serves either reading or
 * writing at a time. BeginRead and BeginWrite switch the phase; Settle, run between them, flushes
 * pending writes or seeks back over bytes read ahead, so the descriptor matches the logical
 * position before the direction changes. That position is base_ + readPos_ while reading and base_
 * + pending_ while writing. Failures are kept in lastError_, and short counts or false tell the
 * caller to look there.
 */
#include "platform/dos/host_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/errno_mapping.h"
#include "platform/dos/free_space.h"
#include "platform/dos/text_mode.h"

namespace zz::dos {

namespace {
constexpr size_t kMinBufferSize = 2;  // a CR and the byte after it
}  // namespace

HostStream::HostStream(int fd, OpenMode mode, std::optional<DriveMapping> limit,
                       FileIdentity identity)
    : fd_(fd),
      identity_(identity),
      mode_(mode),
      limit_(std::move(limit)),
      buffer_(kDefaultBufferSize) {
  // Lets Tell report the end of the file before the first write. If the descriptor cannot seek,
  // base_ stays 0.
  if (mode_.append) {
    off_t end = lseek(fd_, 0, SEEK_END);
    if (end >= 0) base_ = end;
  }
}

// A failure here goes unreported; a caller that needs the result calls Close itself first.
HostStream::~HostStream() { Close(); }

bool HostStream::Fail(Error error) {
  lastError_ = error;
  return false;
}

bool HostStream::FailFromErrno() { return Fail(ErrorFromErrno(errno)); }

bool HostStream::Settle() {
  bool ok = true;
  if (phase_ == Phase::kWriting) ok = FlushPending();
  if (phase_ == Phase::kReading) {
    // The descriptor stands after the bytes read ahead. With 16384 bytes read from offset 0 and 10
    // consumed, base_ becomes 10 and the seek goes back from 16384 to 10.
    base_ += static_cast<int64_t>(readPos_);
    if (lseek(fd_, base_, SEEK_SET) < 0) ok = FailFromErrno();
  }
  // Reset even after a failure, so the next operation starts from an empty buffer.
  readPos_ = readEnd_ = pending_ = 0;
  phase_ = Phase::kIdle;
  return ok;
}

bool HostStream::BeginRead() {
  if (closed_) return Fail(Error::kInvalid);
  if (!mode_.read) return Fail(Error::kAccessDenied);
  if (phase_ == Phase::kReading) return true;
  if (!Settle()) return false;
  phase_ = Phase::kReading;
  return true;
}

bool HostStream::BeginWrite() {
  if (closed_) return Fail(Error::kInvalid);
  if (!mode_.write) return Fail(Error::kAccessDenied);
  if (phase_ == Phase::kWriting) return true;
  if (!Settle()) return false;
  // The end is looked up again on each switch to writing, because a seek or read may have moved
  // the position since.
  if (mode_.append) {
    off_t end = lseek(fd_, 0, SEEK_END);
    if (end < 0) return FailFromErrno();
    base_ = end;
  }
  phase_ = Phase::kWriting;
  return true;
}

bool HostStream::Fill() {
  // Read calls this with nothing unread or with a single CR, so a buffer of two bytes still has
  // room for one more. Without room, read would return 0 and look like the end of the file.
  size_t keep = readEnd_ - readPos_;
  std::memmove(buffer_.data(), buffer_.data() + readPos_, keep);
  base_ += static_cast<int64_t>(readPos_);
  readPos_ = 0;
  readEnd_ = keep;
  ssize_t n;
  do {
    n = read(fd_, buffer_.data() + keep, buffer_.size() - keep);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FailFromErrno();
  if (n == 0) {
    // A CR still waiting in the buffer has yet to be delivered, so the end is not reached for the
    // caller.
    if (keep == 0) atEnd_ = true;
    return false;
  }
  readEnd_ += static_cast<size_t>(n);
  return true;
}

size_t HostStream::ReadAround(char* out, size_t size) {
  base_ += static_cast<int64_t>(readPos_);
  readPos_ = readEnd_ = 0;
  ssize_t n;
  do {
    n = read(fd_, out, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    FailFromErrno();
    return 0;
  }
  if (n == 0) {
    atEnd_ = true;
    return 0;
  }
  size_t got = static_cast<size_t>(n);
  // For "ab\r" the caller gets 2 bytes, base_ advances by 2 and the CR waits as buffer_[0], at
  // host offset base_.
  if (mode_.text && out[got - 1] == '\r') {
    // Whether this CR ends a line is known only with the next byte: it waits in the
    // buffer, as if it had not been read around it.
    buffer_[0] = '\r';
    readEnd_ = 1;
    --got;
  }
  // Counts host bytes, before folding shortens the data, because base_ is a host offset.
  base_ += static_cast<int64_t>(got);
  return mode_.text ? FoldLineEnds(out, got) : got;
}

size_t HostStream::Read(void* buffer, size_t size) {
  if (!BeginRead()) return 0;
  char* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    if (readPos_ == readEnd_) {
      if (size - done >= buffer_.size()) {
        // Large reads bypass the buffer.
        const size_t got = ReadAround(out + done, size - done);
        // A zero count alone does not end the loop: when the only byte read was a CR, it now waits
        // in the buffer and is handled on the next turn.
        if (got == 0 && readEnd_ == 0) break;
        done += got;
        continue;
      }
      if (!Fill()) break;
    }
    const char* from = buffer_.data() + readPos_;
    const size_t chunk = std::min(size - done, readEnd_ - readPos_);
    // Everything up to the next CR is copied as one block; only the CR needs a decision. "a\r\nb"
    // arrives as "a\nb": four host bytes consumed, three returned.
    const char* cr = mode_.text ? static_cast<const char*>(std::memchr(from, '\r', chunk))
                                : nullptr;
    const size_t run = cr != nullptr ? static_cast<size_t>(cr - from) : chunk;
    std::memcpy(out + done, from, run);
    readPos_ += run;
    done += run;
    if (cr == nullptr) continue;
    if (readPos_ + 1 == readEnd_) Fill();  // the CR stays; a failed fill leaves it alone
    if (readPos_ + 1 < readEnd_ && buffer_[readPos_ + 1] == '\n') {
      out[done++] = '\n';
      readPos_ += 2;
    } else {
      out[done++] = '\r';
      ++readPos_;
    }
  }
  return done;
}

int HostStream::ReadChar() {
  // Fast path: the reading phase already implies an open, readable stream. A CR in text mode goes
  // through Read, which may have to fetch the byte after it.
  if (phase_ == Phase::kReading && readPos_ < readEnd_) {
    char c = buffer_[readPos_];
    if (!mode_.text || c != '\r') {
      ++readPos_;
      return static_cast<unsigned char>(c);
    }
  }
  unsigned char c;
  return Read(&c, 1) == 1 ? c : -1;
}

// The line keeps its "\n". Without one, it was cut at `maxChars` or by the end of the data or an
// error; false means that no character was read.
bool HostStream::ReadLine(std::string& line, size_t maxChars) {
  line.clear();
  while (line.size() < maxChars) {
    int c = ReadChar();
    if (c < 0) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

size_t HostStream::WriteRaw(const char* data, size_t size) {
  size_t allowed = size;
  if (limit_ && limit_->capacity) {
    // Unknown free space counts as none, and a failed fstat counts the file as empty, so either
    // doubt allows fewer bytes.
    uint64_t available = DriveFreeBytes(*limit_).value_or(0);
    struct stat info;
    uint64_t current = fstat(fd_, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    uint64_t end = static_cast<uint64_t>(base_) + size;
    // Only growth uses space. Writing 50 bytes at offset 80 of a 100-byte file grows it by 30;
    // with 10 bytes free, 20 are over and 30 are allowed.
    uint64_t growth = end > current ? end - current : 0;
    if (growth > available) {
      uint64_t over = growth - available;
      allowed = over >= size ? 0 : size - static_cast<size_t>(over);
    }
  }
  size_t done = 0;
  while (done < allowed) {
    ssize_t n = write(fd_, data + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      FailFromErrno();
      return done;
    }
    done += static_cast<size_t>(n);
  }
  // base_ is still the start of this write; the callers advance it by the returned count.
  StartWriteback(base_, done);
  if (allowed < size) Fail(Error::kDiskFull);
  return done;
}

void HostStream::StartWriteback(int64_t offset, size_t size) {
  if (size == 0) return;
  // Adjoining writes gather into one range, and a jump hands over the old range first. With the
  // default 16 KiB buffer, 64 full flushes make up one piece.
  if (offset != writebackEnd_) {
    KickWriteback();
    writebackStart_ = offset;
  }
  writebackEnd_ = offset + static_cast<int64_t>(size);
  if (writebackEnd_ - writebackStart_ >= kWritebackPiece) KickWriteback();
}

void HostStream::KickWriteback() {
  if (writebackEnd_ > writebackStart_) {
    // Only starts the writing; errors show at the sync of Close. Not every file can.
    sync_file_range(fd_, writebackStart_, writebackEnd_ - writebackStart_,
                    SYNC_FILE_RANGE_WRITE);
  }
  writebackStart_ = writebackEnd_;
}

bool HostStream::FlushPending() {
  if (pending_ == 0) return true;
  size_t n = WriteRaw(buffer_.data(), pending_);
  base_ += static_cast<int64_t>(n);
  bool ok = n == pending_;
  pending_ = 0;  // bytes that did not fit are lost, as with the C runtime
  return ok;
}

size_t HostStream::Write(const void* data, size_t size) {
  if (!BeginWrite()) return 0;
  // Set before anything reaches the descriptor, so Close syncs even after a partly failed write.
  if (size > 0) unsynced_ = true;
  const char* in = static_cast<const char*>(data);
  size_t done = 0;
  if (!mode_.text) {
    while (done < size) {
      // Only with nothing pending may a large write skip the buffer; otherwise it would overtake
      // earlier bytes.
      if (pending_ == 0 && size - done >= buffer_.size()) {
        size_t n = WriteRaw(in + done, size - done);
        base_ += static_cast<int64_t>(n);
        return done + n;
      }
      size_t chunk = std::min(size - done, buffer_.size() - pending_);
      std::memcpy(buffer_.data() + pending_, in + done, chunk);
      pending_ += chunk;
      if (pending_ == buffer_.size() && !FlushPending()) return done;
      done += chunk;
    }
    return done;
  }
  // The count returned is in the caller's bytes: an LF counts as one though two bytes are stored
  // for it.
  while (done < size) {
    const char* from = in + done;
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', size - done));
    size_t run = lf != nullptr ? static_cast<size_t>(lf - from) : size - done;
    while (run > 0) {
      if (pending_ == buffer_.size() && !FlushPending()) return done;
      const size_t chunk = std::min(run, buffer_.size() - pending_);
      std::memcpy(buffer_.data() + pending_, in + done, chunk);
      pending_ += chunk;
      done += chunk;
      run -= chunk;
    }
    if (lf == nullptr) break;
    // Both bytes are stored without a further check, so room for two is made first. The minimum
    // buffer size guarantees it after a flush.
    if (buffer_.size() - pending_ < 2 && !FlushPending()) return done;
    buffer_[pending_++] = '\r';
    buffer_[pending_++] = '\n';
    ++done;
  }
  return done;
}

bool HostStream::Seek(int64_t offset, SeekFrom from) {
  if (closed_) return Fail(Error::kInvalid);
  int64_t target = 0;
  if (from == SeekFrom::kStart) {
    target = offset;
  } else if (from == SeekFrom::kCurrent) {
    // Taken before Settle, so it includes pending bytes even if flushing them fails.
    target = Tell() + offset;
  }
  bool flushed = Settle();
  // Measured after Settle, so that bytes just flushed count towards the end.
  if (from == SeekFrom::kEnd) {
    off_t end = lseek(fd_, 0, SEEK_END);
    if (end < 0) return FailFromErrno();
    target = end + offset;
  }
  if (target < 0) return Fail(Error::kInvalid);
  if (lseek(fd_, target, SEEK_SET) < 0) return FailFromErrno();
  base_ = target;
  atEnd_ = false;
  // The position has moved either way; false here means that pending bytes could not all be
  // written.
  return flushed;
}

int64_t HostStream::Tell() {
  if (closed_) return -1;
  switch (phase_) {
    case Phase::kReading:
      return base_ + static_cast<int64_t>(readPos_);
    case Phase::kWriting:
      return base_ + static_cast<int64_t>(pending_);
    case Phase::kIdle:
      break;
  }
  return base_;
}

bool HostStream::Flush() {
  if (closed_) return Fail(Error::kInvalid);
  return phase_ == Phase::kWriting ? FlushPending() : true;
}

bool HostStream::Truncate() {
  if (closed_) return Fail(Error::kInvalid);
  if (!mode_.write) return Fail(Error::kAccessDenied);
  // The cut is at the logical position, and Settle writes pending bytes before it is made.
  const int64_t at = Tell();
  bool ok = Settle();
  if (ftruncate(fd_, at) != 0) return FailFromErrno();
  unsynced_ = true;
  return ok;
}

bool HostStream::Sync() {
  // fsync covers only what has reached the descriptor, so the buffer goes first.
  if (!Flush()) return false;
  // Special files (a terminal, /dev/null) cannot be synced and need not be.
  if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return FailFromErrno();
  unsynced_ = false;  // Close need not sync again
  return true;
}

void HostStream::SetBufferSize(size_t size) {
  if (closed_) return;
  // Replacing the buffer would lose its contents: pending bytes are written first, and unread ones
  // will be read again from their offset.
  Settle();
  buffer_.assign(std::max(size, kMinBufferSize), '\0');
}

bool HostStream::Close() {
  if (closed_) return true;
  bool ok = phase_ == Phase::kWriting ? FlushPending() : true;
  // Special files (a terminal, /dev/null) cannot be synced and need not be.
  if (unsynced_ && fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) ok = FailFromErrno();
  // On Linux an interrupted close has already released the descriptor, so EINTR is no failure and
  // must not lead to a retry.
  if (close(fd_) != 0 && errno != EINTR) ok = FailFromErrno();
  // Set after failures too, so the destructor does not close the same descriptor number twice.
  closed_ = true;
  phase_ = Phase::kIdle;
  return ok;
}

}  // namespace zz::dos
