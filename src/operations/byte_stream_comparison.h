// Two streams of what should be the same bytes, laid side by side as they come, each
// at its own pace: only the part by which one runs ahead of the other is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zz {

class ByteStreamComparison {
 public:
  enum class Side { kFirst = 0, kSecond = 1 };

  void Put(Side side, std::span<const uint8_t> bytes);
  // Whether the bytes laid side by side so far differ.
  bool Differs() const { return differs_; }
  // The bytes `side` has put that the other side has not yet matched.
  size_t Ahead(Side side) const { return side == aheadSide_ && !differs_ ? held_.size() - at_ : 0; }
  uint64_t Taken(Side side) const { return taken_[static_cast<size_t>(side)]; }
  // Both streams have ended: the same bytes, as many on each side.
  bool Equal() const { return !differs_ && Taken(Side::kFirst) == Taken(Side::kSecond); }

 private:
  std::vector<uint8_t> held_;
  size_t at_ = 0;  // held_ before this has been matched
  Side aheadSide_ = Side::kFirst;
  uint64_t taken_[2] = {0, 0};
  bool differs_ = false;
};

}  // namespace zz
