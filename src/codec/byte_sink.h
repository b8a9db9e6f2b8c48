// Where packed or unpacked bytes go: a file stream, a memory buffer, a telegram.
// The codec hands over large pieces, so one virtual call per piece is cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zz::hc01 {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes all `size` bytes or reports failure.
  virtual bool Put(const uint8_t* data, size_t size) = 0;
};

// Collects everything in memory.
class MemorySink final : public ByteSink {
 public:
  bool Put(const uint8_t* data, size_t size) override {
    bytes_.insert(bytes_.end(), data, data + size);
    return true;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace zz::hc01
