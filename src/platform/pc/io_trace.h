// A record of the software PC's port accesses, in the order the bus saw them, so that
// tests can compare a driver's register sequence with the one it must issue.
#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

namespace zz::pc {

struct IoAccess {
  bool write = false;
  uint16_t port = 0;
  uint8_t value = 0;
  friend bool operator==(const IoAccess&, const IoAccess&) = default;
};

inline IoAccess In(uint16_t port, uint8_t value) { return {false, port, value}; }
inline IoAccess Out(uint16_t port, uint8_t value) { return {true, port, value}; }

inline std::ostream& operator<<(std::ostream& out, const IoAccess& a) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out << (a.write ? "out " : "in ");
  for (int shift = 12; shift >= 0; shift -= 4) out << kHex[(a.port >> shift) & 0xF];
  return out << (a.write ? " := " : " -> ") << kHex[a.value >> 4] << kHex[a.value & 0xF];
}

class IoTrace {
 public:
  void Record(const IoAccess& access) {
    std::lock_guard<std::mutex> lock(mutex_);
    accesses_.push_back(access);
  }
  // The accesses to ports first..last, in order.
  std::vector<IoAccess> Range(uint16_t first, uint16_t last) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<IoAccess> out;
    for (const IoAccess& a : accesses_) {
      if (a.port >= first && a.port <= last) out.push_back(a);
    }
    return out;
  }
  std::vector<IoAccess> All() const { return Range(0, 0xFFFF); }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    accesses_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<IoAccess> accesses_;
};

}  // namespace zz::pc
