/*
 * Matches each arriving piece against the bytes the other side is ahead by, and holds whatever is
 * left over until its counterpart comes.
 */
#include "operations/byte_stream_comparison.h"

#include <algorithm>
#include <cstring>

namespace zz {

void ByteStreamComparison::Put(Side side, std::span<const uint8_t> bytes) {
  taken_[static_cast<size_t>(side)] += bytes.size();
  if (differs_ || bytes.empty()) return;
  if (at_ == held_.size() || side == aheadSide_) {
    // Nothing of the other side waits: these wait for it.
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(at_));
    at_ = 0;
    if (held_.empty()) aheadSide_ = side;
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    return;
  }
  const size_t matched = std::min(bytes.size(), held_.size() - at_);
  if (std::memcmp(held_.data() + at_, bytes.data(), matched) != 0) {
    differs_ = true;
    held_.clear();
    at_ = 0;
    return;
  }
  at_ += matched;
  if (matched < bytes.size()) {
    // With "c" waiting, "cdef" matches one byte; "def" is then held and the lead passes to this
    // side.
    held_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(matched), bytes.end());
    at_ = 0;
    aheadSide_ = side;
  }
}

}  // namespace zz
