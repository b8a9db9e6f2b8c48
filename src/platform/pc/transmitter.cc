#include "platform/pc/transmitter.h"

#include <algorithm>

#include "platform/pc/clock.h"

namespace zz::pc {

namespace {
// How often a byte the host did not take is offered again, and how often a serial
// device's output queue is asked, when the character time says nothing shorter.
constexpr int64_t kShortestRetry = 100'000;                    // 0.1 ms
constexpr int64_t kLongestRetry = kNanosecondsPerMillisecond;  // 1 ms
// How far the bytes handed on may run ahead of the line: enough that a program woken a
// little late finds bytes still queued, little enough that its time limits, which start
// when its last byte is handed on, stay close to the line.
constexpr int64_t kLongestRunAhead = 20 * kNanosecondsPerMillisecond;
}  // namespace

int64_t CharacterTime(const hostport::LineSettings& line) {
  if (line.baud == 0) return 0;
  const int64_t bits = 1 + line.dataBits + (line.parity != 'N' ? 1 : 0) + line.stopBits;
  return bits * kNanosecondsPerSecond / line.baud;
}

void Transmitter::Load(uint8_t byte) { waiting_ = byte; }

bool Transmitter::TakeWaiting() {
  if (!waiting_ || burstSize_ == BurstLimit() || stalled_) return false;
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
  characterTime_ = characterTime;
  depth_ = gather ? FifoDepth(characterTime, pacing_) : kShiftAndHolding;
  retryEvery_ =
      characterTime == 0 ? kLongestRetry : std::clamp(characterTime, kShortestRetry, kLongestRetry);
  if (pacing_ == TransmitPacing::kOutputQueue && (busy_ || waiting_)) {
    kernelQueued_ = connection.OutputQueued();
  }
  // As without a line, bytes written back to back go to the host together: a write per
  // byte would cost the host more than the byte's line time at high rates.
  const bool gathering = gather && burstOpen_ && !flush;
  if (waiting_ && HasRoom(now) && TakeWaiting()) {
    // Back to back behind the bytes still on the line, however late this is called.
    lineFreeAt_ = std::max(lineFreeAt_, now) + characterTime;
    if (pacing_ == TransmitPacing::kOutputQueue) ++kernelQueued_;
  }
  if (burstSize_ > 0 && (!gathering || burstSize_ == BurstLimit())) {
    if (!SendBurst(connection)) return {false, false, true};
    burstOpen_ = gather;
  }
  if (flush) burstOpen_ = false;
  Status status;
  status.holdingEmpty = !waiting_ && HasRoom(now);
  status.idle = !waiting_ && burstSize_ == 0 && now >= lineFreeAt_ && kernelQueued_ == 0;
  busy_ = !status.idle;
  return status;
}

size_t Transmitter::FifoDepth(int64_t characterTime, hostport::TransmitPacing pacing) {
  // A network serial server buffers far more than a UART's FIFO, and each hand-over to
  // it costs the host more than a write to a device: it gets larger pieces.
  const size_t most =
      pacing == hostport::TransmitPacing::kCharacterTime ? kServerRunAhead : kBurstSize;
  if (characterTime <= 0) return most;
  const int64_t fits = kLongestRunAhead / characterTime;
  const int64_t most64 = static_cast<int64_t>(most);
  return static_cast<size_t>(std::clamp<int64_t>(fits, kShiftAndHolding, most64));
}

size_t Transmitter::BurstLimit() const {
  return pacing_ == hostport::TransmitPacing::kNone ? kBurstSize : depth_;
}

size_t Transmitter::Backlog(int64_t now) const {
  if (characterTime_ <= 0 || lineFreeAt_ <= now) return 0;
  return static_cast<size_t>((lineFreeAt_ - now + characterTime_ - 1) / characterTime_);
}

bool Transmitter::HasRoom(int64_t now) {
  const size_t backlog = Backlog(now);
  if (backlog <= depth_ / 2) refilling_ = true;
  if (backlog >= depth_) refilling_ = false;
  return refilling_ && backlog < depth_ && kernelQueued_ < depth_;
}

std::optional<int64_t> Transmitter::NextChange(int64_t now) const {
  if (!Busy()) return std::nullopt;
  if (pacing_ != hostport::TransmitPacing::kNone && characterTime_ > 0) {
    // The program waits for room, which comes when half the queue has left.
    const int64_t refill = lineFreeAt_ - static_cast<int64_t>(depth_ / 2) * characterTime_;
    if ((waiting_ || !refilling_) && refill > now) return refill;
  }
  if (lineFreeAt_ > now) return lineFreeAt_;
  return now + retryEvery_;
}

void Transmitter::Reset() { *this = Transmitter(); }

}  // namespace zz::pc
