// A binary dos::Stream over bytes in memory, for tests and fuzzing. Seeking past the
// end is allowed; reads there find the end and writes there fill the gap with zeros,
// as a file does. An optional capacity makes writes beyond it fail with kDiskFull after taking what fits.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"

namespace zz {

class MemoryStream final : public dos::Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::string_view bytes) : bytes_(bytes.begin(), bytes.end()) {}
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t size) override;
  int ReadChar() override;
  bool ReadLine(std::string& line, size_t maxChars) override;
  size_t Write(const void* data, size_t size) override;
  using Stream::Write;
  bool Seek(int64_t offset, dos::SeekFrom from) override;
  int64_t Tell() override { return closed_ ? -1 : static_cast<int64_t>(position_); }
  bool Flush() override { return !closed_; }
  bool Truncate() override {
    if (closed_) return false;
    if (position_ < bytes_.size()) bytes_.resize(position_);
    return true;
  }
  void SetBufferSize(size_t size) override { bufferSize_ = size; }
  bool Close() override;
  bool AtEnd() const override { return atEnd_; }
  dos::Error LastError() const override { return lastError_; }

  void SetCapacity(size_t bytes) { capacity_ = bytes; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::string Text() const { return std::string(bytes_.begin(), bytes_.end()); }
  size_t bufferSize() const { return bufferSize_; }
  bool closed() const { return closed_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
  size_t capacity_ = std::numeric_limits<size_t>::max();
  size_t bufferSize_ = 0;
  bool atEnd_ = false;
  bool closed_ = false;
  dos::Error lastError_ = dos::Error::kNone;
};

}  // namespace zz
