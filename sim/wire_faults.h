// The wire faults of a FaultPlan with their counters: which block gets which damage.
#pragma once

#include <cstdint>
#include <random>

#include "sim/fault_plan.h"

namespace zz::sim {

class WireFaults {
 public:
  explicit WireFaults(const FaultPlan& plan) : plan_(plan), random_(plan.noiseSeed) {}

  // Called once per good block from the PC: true when this one is to be refused.
  bool RefuseReceivedBlock() {
    ++received_;
    return received_ == plan_.nakBlock || NoiseHits();
  }
  // Called for the ENQ that starts the PC's next telegram: true when the control is
  // to start its own block at the same moment.
  bool CollideWithNextTelegram() {
    if (collided_ || plan_.collideTelegram == 0) return false;
    if (telegramsSeen_ + 1 != plan_.collideTelegram) return false;
    collided_ = true;
    return true;
  }
  void CountTelegram() { ++telegramsSeen_; }

  // Damages the first transmission of a block to the PC, as the plan says; the frame
  // is the whole block on the wire. Returns what was done, or nullptr.
  const char* DamageSentBlock(Bytes& frame);

  const Bytes& CollisionText() const { return plan_.collisionText; }

 private:
  bool NoiseHits() {
    if (plan_.noise <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(random_) < plan_.noise;
  }

  const FaultPlan& plan_;
  std::mt19937 random_;
  // Drops the last 00h of the data when the frame is the chosen telegram.
  bool DropZero(Bytes& frame, size_t textBegin, size_t textEnd);

  int received_ = 0;
  int sent_ = 0;
  int sentWithDropCode_ = 0;
  int telegramsSeen_ = 0;
  bool collided_ = false;
};

}  // namespace zz::sim
