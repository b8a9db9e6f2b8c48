/*
 * Implements reads, writes and seeks over a byte vector with one position shared by both
 * directions. `ReadLine` goes through `ReadChar` and that through `Read`, so for reading the
 * closed check and the end flag are handled in one place.
 */
#include "platform/dos/testing/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace zz {

size_t MemoryStream::Read(void* buffer, size_t size) {
  if (closed_) {
    lastError_ = dos::Error::kInvalid;
    return 0;
  }
  const size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  const size_t n = std::min(size, available);
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  // Only a read that comes up short sets this; taking exactly the last byte does not.
  if (n < size) atEnd_ = true;
  return n;
}

int MemoryStream::ReadChar() {
  uint8_t c;
  return Read(&c, 1) == 1 ? c : -1;
}

bool MemoryStream::ReadLine(std::string& line, size_t maxChars) {
  line.clear();
  while (line.size() < maxChars) {
    const int c = ReadChar();
    if (c < 0) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

size_t MemoryStream::Write(const void* data, size_t size) {
  if (closed_) {
    lastError_ = dos::Error::kInvalid;
    return 0;
  }
  size_t n = size;
  // Tested first because the position may lie past the capacity, where the subtraction below would
  // wrap.
  if (position_ >= capacity_) {
    n = 0;
  } else if (capacity_ - position_ < size) {
    n = capacity_ - position_;
  }
  if (n > 0) {
    // With 2 bytes held, writing 1 at position 5 resizes to 6 and zeroes bytes 2 to 4.
    if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
    std::memcpy(bytes_.data() + position_, data, n);
  }
  position_ += n;
  if (n < size) lastError_ = dos::Error::kDiskFull;
  return n;
}

bool MemoryStream::Seek(int64_t offset, dos::SeekFrom from) {
  if (closed_) return false;
  int64_t base = 0;
  if (from == dos::SeekFrom::kCurrent) base = static_cast<int64_t>(position_);
  if (from == dos::SeekFrom::kEnd) base = static_cast<int64_t>(bytes_.size());
  const int64_t target = base + offset;
  if (target < 0) {
    lastError_ = dos::Error::kInvalid;
    return false;
  }
  position_ = static_cast<size_t>(target);
  atEnd_ = false;
  return true;
}

bool MemoryStream::Close() {
  closed_ = true;
  return true;
}

}  // namespace zz
