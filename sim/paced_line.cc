#include "sim/paced_line.h"

#include <algorithm>

namespace zz::sim {

namespace {
constexpr int kBitsPerByte = 10;
}

Micros PacedLine::ByteTime() {
  uint32_t rate = inner_.PcRate();
  if (rate == 0) rate = fallbackRate_;
  // Rounded up: a whole-microsecond byte time rounded down would run the line faster
  // than its rate (0.9 % at 115200), and a benchmark against it would look better than
  // a real line allows.
  return std::max<Micros>(1, (kBitsPerByte * 1'000'000LL + rate - 1) / rate);
}

ControlLine::Read PacedLine::ReadByte(Micros timeout) {
  const Read read = inner_.ReadByte(timeout);
  if (read.status != Status::kByte) return read;
  const Micros came = read.since != 0 ? read.since : inner_.Now();
  // A byte that was there while the line was still busy comes right after the previous
  // one, however late this side looks at it.
  const Micros arrival = std::max(came, std::max(lastArrival_, lastWriteEnd_)) + ByteTime();
  lastArrival_ = arrival;
  if (!inner_.SleepUntil(arrival)) return {Status::kStopped};
  return read;
}

bool PacedLine::Write(std::span<const uint8_t> bytes) {
  const Micros byteTime = ByteTime();
  const Micros start = inner_.Now();
  const size_t fullGroup =
      std::clamp<size_t>(static_cast<size_t>(kGroupTime / byteTime), 1, kGroupBytes);
  size_t sent = 0;
  // The first group takes the odd bytes, so that the last one ends with the write.
  size_t group = bytes.size() % fullGroup;
  if (group == 0) group = fullGroup;
  while (sent < bytes.size()) {
    const size_t end = sent + group;
    if (!inner_.SleepUntil(start + static_cast<Micros>(end - 1) * byteTime)) return false;
    if (!inner_.Write(bytes.subspan(sent, group))) return false;
    sent = end;
    group = fullGroup;
  }
  // The last byte is on the wire for its own byte time too.
  lastWriteEnd_ = start + static_cast<Micros>(bytes.size()) * byteTime;
  return inner_.SleepUntil(lastWriteEnd_);
}

}  // namespace zz::sim
