#include "sim/paced_line.h"

#include <algorithm>

namespace zz::sim {

namespace {
constexpr int kBitsPerByte = 10;
// The last groups of a write, from the end: each is taken in while the next crosses.
constexpr size_t kTailGroups[] = {1, 4, 16};
}  // namespace

uint32_t PacedLine::Rate() {
  const uint32_t rate = inner_.PcRate();
  return rate != 0 ? rate : fallbackRate_;
}

Micros PacedLine::LineTime(size_t bytes, uint32_t rate) {
  // Rounded up: a line time rounded down would run the line faster than its rate, and a
  // benchmark against it would look better than a real line allows.
  const int64_t bits = static_cast<int64_t>(bytes) * kBitsPerByte * 1'000'000;
  return static_cast<Micros>((bits + rate - 1) / rate);
}

std::vector<size_t> PacedLine::Groups(size_t size, Micros byteTime) {
  const size_t full =
      std::clamp<size_t>(static_cast<size_t>(kGroupTime / byteTime), 1, kGroupBytes);
  std::vector<size_t> groups;  // from the last one back
  size_t left = size;
  for (size_t tail : kTailGroups) {
    const size_t group = std::min({tail, full, left});
    if (group == 0) break;
    groups.push_back(group);
    left -= group;
  }
  // Full groups before them, the odd bytes first.
  for (; left >= full; left -= full) groups.push_back(full);
  if (left > 0) groups.push_back(left);
  std::reverse(groups.begin(), groups.end());
  return groups;
}

ControlLine::Read PacedLine::ReadByte(Micros timeout) {
  if (sideWork_) sideWork_();
  const Read read = inner_.ReadByte(timeout);
  if (read.status != Status::kByte) return read;
  const Micros came = read.since != 0 ? read.since : inner_.Now();
  // A byte that was there while the line was still busy comes right after the previous
  // one, however late this side looks at it.
  if (runBytes_ == 0 || came > lastArrival_ || lastWriteEnd_ > lastArrival_) {
    runStart_ = std::max(came, std::max(lastArrival_, lastWriteEnd_));
    runBytes_ = 0;
  }
  const Micros arrival = runStart_ + LineTime(++runBytes_, Rate());
  lastArrival_ = arrival;
  const bool slept = inner_.ByteWaiting() ? inner_.SleepUntil(arrival)
                                          : inner_.SleepUntilExactly(arrival);
  if (!slept) return {Status::kStopped};
  return read;
}

bool PacedLine::Write(std::span<const uint8_t> bytes) {
  const uint32_t rate = Rate();
  const Micros start = inner_.Now();
  const std::vector<size_t> groups = byteByByte_ ? std::vector<size_t>(bytes.size(), 1)
                                                 : Groups(bytes.size(), LineTime(1, rate));
  // The first group's line time is at least a byte's: room for the side work.
  if (sideWork_) sideWork_();
  size_t sent = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    const size_t end = sent + groups[i];
    const Micros crossed = start + LineTime(end, rate);
    const bool last = i + 1 == groups.size();
    if (!(last ? inner_.SleepUntilExactly(crossed) : inner_.SleepUntil(crossed))) return false;
    if (!inner_.Write(bytes.subspan(sent, groups[i]))) return false;
    sent = end;
  }
  lastWriteEnd_ = start + LineTime(bytes.size(), rate);
  return true;
}

}  // namespace zz::sim
