/*
 * Answers the PC's telegrams one at a time: each comes through a ControlLink, is handled by the
 * services, and has its reply sent before the next is read. Serve builds a link for the line it is
 * given, but the telegram count, the wire faults and a scheduled power cycle outlast the call. It
 * returns only when the line closes or a stop ends it.
 */
#include "sim/control_server.h"

namespace zz::sim {

ControlServer::ControlServer(ControlServices& services, const ControlSettings& settings,
                             const FaultPlan& faults, uint32_t rate, SimLog& log, LinkTiming timing)
    : services_(services),
      settings_(settings),
      faults_(faults),
      rate_(rate),
      log_(log),
      timing_(timing),
      wireFaults_(faults) {}

void ControlServer::Reset(ControlLink& link, ControlLink::End& end) {
  log_.Note("reset: silent for the reset time, logins forgotten");
  services_.Reset();
  end = link.DropUntil(link.Now() + settings_.resetMicros);
  if (end == ControlLink::End::kNone) log_.Note("reset done");
}

ControlServer::End ControlServer::Serve(ControlLine& line, const std::function<bool()>& powerCyclePending) {
  ControlLink link(line, rate_, wireFaults_, log_, timing_);
  bool silent = false;
  for (;;) {
    ControlLink::Incoming incoming = link.Receive(powerCycleAt_);
    ControlLink::End end = incoming.end;
    if (end == ControlLink::End::kDeadline ||
        (end == ControlLink::End::kStopped && powerCyclePending && powerCyclePending())) {
      // Cleared first, or the next Receive would meet the same passed deadline at once. If the
      // line closes or a stop comes during the reset, `end` says so and the block below returns.
      powerCycleAt_ = 0;
      log_.Note("power cycle");
      Reset(link, end);
      if (end == ControlLink::End::kNone) continue;
    }
    if (end != ControlLink::End::kNone) {
      services_.LineLost();
      return end == ControlLink::End::kClosed ? End::kClosed : End::kStopped;
    }
    ++telegrams_;
    log_.Telegram(true, incoming.text);
    if (faults_.silentFrom != 0 && telegrams_ >= faults_.silentFrom) {
      if (!silent) log_.Note("fault: silent from here until the connection ends");
      silent = true;
    }
    // The link has already acknowledged the telegram, so the PC sees its block accepted but gets
    // no reply. With silentFrom 3, telegrams 1 and 2 are still answered.
    if (silent) continue;

    ControlServices::Reply reply = services_.Handle(incoming.text, incoming.tooLong);
    if (telegrams_ == faults_.unsolicitedBefore && !reply.telegrams.empty()) {
      log_.Note("fault: unsolicited telegram before the answer");
      reply.telegrams.insert(reply.telegrams.begin(), faults_.unsolicitedText);
    }
    for (const Bytes& telegram : reply.telegrams) {
      log_.Telegram(false, telegram);
      const ControlLink::Sent sent = link.Send(telegram);
      if (sent == ControlLink::Sent::kClosed || sent == ControlLink::Sent::kStopped) {
        services_.LineLost();
        return sent == ControlLink::Sent::kClosed ? End::kClosed : End::kStopped;
      }
      // The rest of the reply is dropped, but the connection goes on and a reset in `reply` still
      // takes place.
      if (sent == ControlLink::Sent::kFailed) break;
    }
    // Counted from the end of the reply; the next Receive takes it as its deadline.
    if (reply.resetAsked && settings_.powerCycleAfterMicros > 0) {
      powerCycleAt_ = link.Now() + settings_.powerCycleAfterMicros;
    }
    if (reply.reset) {
      Reset(link, end);
      if (end != ControlLink::End::kNone) return end == ControlLink::End::kClosed ? End::kClosed : End::kStopped;
    }
  }
}

}  // namespace zz::sim
