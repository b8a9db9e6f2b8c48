#include "sim/paced_line.h"

#include <algorithm>

namespace zz::sim {

namespace {
constexpr int kBitsPerByte = 10;
}

Micros PacedLine::ByteTime() {
  uint32_t rate = inner_.PcRate();
  if (rate == 0) rate = fallbackRate_;
  return std::max<Micros>(1, kBitsPerByte * 1'000'000LL / rate);
}

ControlLine::Read PacedLine::ReadByte(Micros timeout) {
  const Read read = inner_.ReadByte(timeout);
  if (read.status != Status::kByte) return read;
  // A byte is there one byte time after the previous one came, or after now when the
  // line was quiet.
  const Micros arrival = std::max(inner_.Now(), lastArrival_) + ByteTime();
  lastArrival_ = arrival;
  if (!inner_.SleepUntil(arrival)) return {Status::kStopped};
  return read;
}

bool PacedLine::Write(std::span<const uint8_t> bytes) {
  const Micros byteTime = ByteTime();
  const Micros start = inner_.Now();
  size_t sent = 0;
  while (sent < bytes.size()) {
    // Every byte whose turn has come goes out in one write.
    const Micros elapsed = inner_.Now() - start;
    const size_t due = std::min(bytes.size(), static_cast<size_t>(elapsed / byteTime) + 1);
    if (due > sent) {
      if (!inner_.Write(bytes.subspan(sent, due - sent))) return false;
      sent = due;
    }
    if (sent < bytes.size() && !inner_.SleepUntil(start + static_cast<Micros>(sent) * byteTime)) {
      return false;
    }
  }
  // The last byte is on the wire for its own byte time too.
  return inner_.SleepUntil(start + static_cast<Micros>(bytes.size()) * byteTime);
}

}  // namespace zz::sim
