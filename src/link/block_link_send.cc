// Sending one block: the PC is the sender.
#include "link/block_format.h"
#include "link/block_link.h"
#include "link/link_byte.h"

namespace zz {

namespace {

constexpr int kTries = 3;

// ENQ until the control is ready: 0 ready, else the result of the send.
ResultCode Connect() {
  BlockLinkState& link = BlockLink();
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    if (!SendPlainByte(kEnq)) return kLinkNotOpen;
    LinkByte answer = ReadLinkByte(link.settings.characterTimeout);
    if (answer.IsControl(kAckReady)) return kResultOk;
    if (answer.IsControl(kAckBlock) || answer.IsData(kNak)) {
      SendPlainByte(kEot);
      return kLinkBadControl;
    }
    // The control wants to send at the same moment; its ENQ is consumed here.
    if (answer.IsData(kEnq)) return kLinkCollision;
    // Garbage: give the line time to settle. After a time-out the wait was enough.
    if (!answer.IsNothing() && attempt < kTries) {
      TheLinkPort().DelayMilliseconds(link.settings.retryDelay);
    }
  }
  return kLinkNoAnswer;
}

bool Transmit(std::span<const uint8_t> text) {
  if (!SendLinkByte(LinkByteClass::kControl, kStx)) return false;
  for (uint8_t byte : text) {
    if (!SendLinkByte(LinkByteClass::kData, byte)) return false;
  }
  if (!SendLinkByte(LinkByteClass::kControl, kEtx)) return false;
  return SendPlainByte(BlockCheck(text));
}

}  // namespace

ResultCode LinkSendBlock(std::span<const uint8_t> text) {
  BlockLinkState& link = BlockLink();
  if (ResultCode connected = Connect(); connected != kResultOk) return connected;

  for (int transmission = 1; transmission <= kTries; ++transmission) {
    if (!Transmit(text)) return kLinkNotOpen;
    bool repeat = false;
    for (int wait = 1; wait <= kTries && !repeat; ++wait) {
      LinkByte answer = ReadLinkByte(link.settings.acknowledgeTimeout);
      if (answer.IsControl(kAckBlock)) {
        SendPlainByte(kEot);
        return kResultOk;
      }
      if (answer.IsData(kNak)) {
        repeat = true;
      } else if (wait == kTries) {
        return answer.IsNothing() ? kLinkTimeout : kLinkNoAcknowledge;
      } else {
        // Ask the receiver to repeat its acknowledgement.
        if (!answer.IsNothing()) TheLinkPort().DelayMilliseconds(link.settings.retryDelay);
        if (!SendPlainByte(kEnq)) return kLinkNotOpen;
      }
    }
  }
  return kLinkThreeNaks;
}

}  // namespace zz
