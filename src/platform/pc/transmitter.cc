#include "platform/pc/transmitter.h"

#include <algorithm>

#include "platform/pc/clock.h"

namespace zz::pc {

namespace {
// How often a byte the host did not take is offered again, and how often a serial
// device's output queue is asked, when the character time says nothing shorter.
constexpr int64_t kShortestRetry = 100'000;                    // 0.1 ms
constexpr int64_t kLongestRetry = kNanosecondsPerMillisecond;  // 1 ms
}  // namespace

int64_t CharacterTime(const hostport::LineSettings& line) {
  if (line.baud == 0) return 0;
  const int64_t bits = 1 + line.dataBits + (line.parity != 'N' ? 1 : 0) + line.stopBits;
  return bits * kNanosecondsPerSecond / line.baud;
}

void Transmitter::Load(uint8_t byte) { waiting_ = byte; }

bool Transmitter::TakeWaiting() {
  if (!waiting_ || burstSize_ == kBurstSize || stalled_) return false;
  burst_[burstSize_++] = *waiting_;
  waiting_.reset();
  return true;
}

bool Transmitter::SendBurst(hostport::HostConnection& connection) {
  const hostport::WriteOutcome outcome = connection.WriteAvailable(burst_.data(), burstSize_);
  if (outcome.failed) {
    burstSize_ = 0;
    failed_ = true;
    return false;
  }
  // What the host did not take yet stays at the front for the next attempt.
  std::copy(burst_.begin() + outcome.taken, burst_.begin() + burstSize_, burst_.begin());
  burstSize_ -= outcome.taken;
  stalled_ = burstSize_ > 0;
  return true;
}

Transmitter::Status Transmitter::Work(hostport::HostConnection& connection,
                                      const hostport::LineSettings& line, int64_t now,
                                      bool gather, bool flush) {
  using hostport::TransmitPacing;
  if (failed_) return {false, false, true};
  pacing_ = connection.Pacing();
  if (pacing_ == TransmitPacing::kNone && (gather || burstSize_ > 0)) {
    // The first byte after a wait leaves at once; those written back to back after it
    // join the burst until it is full or the program waits.
    const bool gathering = gather && burstOpen_ && !flush;
    TakeWaiting();
    if (burstSize_ > 0 && (!gathering || burstSize_ == kBurstSize)) {
      if (!SendBurst(connection)) return {false, false, true};
      // A byte held back by a full burst follows the part that left.
      if (TakeWaiting() && !gathering && !SendBurst(connection)) return {false, false, true};
      burstOpen_ = gather;
    }
    if (flush) burstOpen_ = false;
    retryEvery_ = kLongestRetry;
    busy_ = waiting_.has_value() || burstSize_ > 0;
    // Bytes the host would not take hold the holding register, as an unsent byte does.
    return {!waiting_ && !stalled_, !busy_, false};
  }
  const int64_t characterTime = pacing_ == TransmitPacing::kNone ? 0 : CharacterTime(line);
  retryEvery_ =
      characterTime == 0 ? kLongestRetry : std::clamp(characterTime, kShortestRetry, kLongestRetry);
  if (pacing_ == TransmitPacing::kOutputQueue && busy_) {
    queueEmpty_ = connection.OutputQueued() == 0;
  }
  Status status;
  const bool lineFree = now >= lineFreeAt_ && queueEmpty_;
  if (waiting_ && lineFree) {
    const hostport::WriteOutcome outcome = connection.WriteAvailable(&*waiting_, 1);
    if (outcome.failed) {
      waiting_.reset();
      failed_ = true;
      return {false, false, true};
    } else if (outcome.taken == 1) {
      waiting_.reset();
      lineFreeAt_ = now + characterTime;
      queueEmpty_ = pacing_ != TransmitPacing::kOutputQueue;
    }
  }
  status.holdingEmpty = !waiting_;
  status.idle = status.holdingEmpty && now >= lineFreeAt_ && queueEmpty_;
  busy_ = !status.idle;
  return status;
}

std::optional<int64_t> Transmitter::NextChange(int64_t now) const {
  if (!Busy()) return std::nullopt;
  if (lineFreeAt_ > now) return lineFreeAt_;
  return now + retryEvery_;
}

void Transmitter::Reset() { *this = Transmitter(); }

}  // namespace zz::pc
