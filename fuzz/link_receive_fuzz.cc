// Arbitrary bytes from the control into the block receiver and into the answer handling
// of a telegram exchange. Every outcome must be one of the operation's result codes, a
// length never exceeds the buffer, and every wait ends: the line's clock jumps over
// time-outs, and Escape is pressed once the control has nothing more to say.
//
// Input: one byte choosing the operation and the buffer size, then chunks of what the
// control sends, each a header byte (low 6 bits length, bit 6 overrun, bit 7 a pause of
// 20 ticks first) and its bytes. The first chunk goes out at once, each further one after
// the next byte the PC sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/block_link.h"
#include "link/testing/scripted_link_port.h"
#include "link/telegram.h"
#include "link/telegram_state.h"

namespace {

using zz::ResultCode;
using zz::testing::Bytes;
using zz::testing::PeerTransport;

class FuzzPeer : public zz::testing::PeerEnd {
 public:
  FuzzPeer(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  void Start(PeerTransport& transport) override { SendChunk(transport); }
  void OnByteFromPc(uint8_t, PeerTransport& transport) override { SendChunk(transport); }
  bool Idle() const override { return next_ >= size_; }

 private:
  void SendChunk(PeerTransport& transport) {
    if (next_ >= size_) return;
    uint8_t header = data_[next_++];
    size_t length = std::min<size_t>(header & 0x3F, size_ - next_);
    if (header & 0x40) transport.RaiseOverrun();
    transport.DeliverToPc(Bytes(data_ + next_, data_ + next_ + length), header & 0x80 ? 20 : 0);
    next_ += length;
  }

  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
};

void Check(bool condition, const char* what, int line) {
  if (condition) return;
  std::fprintf(stderr, "link_receive_fuzz.cc:%d: %s\n", line, what);
  std::abort();
}
#define Require(condition) Check((condition), #condition, __LINE__)

bool OneOf(ResultCode code, std::initializer_list<ResultCode> allowed) {
  return std::find(allowed.begin(), allowed.end(), code) != allowed.end();
}

void FuzzReceive(bool afterEnq, size_t capacity) {
  std::vector<uint8_t> buffer(capacity);
  size_t length = 0xDEAD;
  zz::TransferStatistics before = zz::LinkGetStatistics();
  ResultCode result = afterEnq ? zz::LinkReceiveAfterEnq(buffer, length)
                               : zz::LinkReceiveBlock(buffer, length);
  if (afterEnq) {
    Require(OneOf(result, {0, 1, 3, 4, 5, 6, 12, 16}));
    zz::TransferStatistics after = zz::LinkGetStatistics();
    Require(after.overruns == before.overruns && after.blockRetries == before.blockRetries);
  } else {
    Require(OneOf(result, {0, 1, 2, 3, 4, 5, 6, 12, 16}));
  }
  Require(result == 0 ? length <= capacity : length == 0xDEAD);
}

void FuzzTransact(bool anyAnswer, size_t capacity) {
  std::vector<uint8_t> answer(capacity, 0xEE);
  const char* expected = anyAnswer ? "" : "T_OK";
  std::memcpy(answer.data(), expected, std::min(capacity, std::strlen(expected) + 1));
  std::vector<uint8_t> before = answer;
  size_t length = 0xDEAD;
  const uint8_t request[] = {'R', '_', 'V', 'R'};
  ResultCode result = zz::TelegramTransact(request, answer, length);
  Require(result <= 255 && result != zz::kLinkNotOpen);
  if (result == 0) {
    Require(length <= capacity);
    Require(anyAnswer || (length >= 4 && std::memcmp(answer.data(), "T_OK", 4) == 0));
  }
  if (result == zz::kTelegramUnexpected) Require(length <= capacity);
  if (result == zz::kLinkBlockTooLarge) Require(answer == before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t selector = data[0];
  FuzzPeer peer(data + 1, size - 1);
  zz::testing::ScriptedLinkPort port(peer);
  port.PressEscapeWhenIdle();
  zz::ScopedLinkPort scope(port);
  zz::ResetTelegramLayer();
  int32_t baud = 9600;
  Require(zz::LinkOpen("COM1", 0, baud, 'N') == 0);

  // Small buffers reach the overflow paths with short inputs.
  size_t capacity = (selector & 0x20) ? 1024 : (selector >> 6) * 3 + 4;
  switch (selector & 0x03) {
    case 0: FuzzReceive(false, capacity); break;
    case 1: FuzzReceive(true, capacity); break;
    case 2: FuzzTransact(false, capacity); break;
    case 3: FuzzTransact(true, capacity); break;
  }
  if (selector & 0x04) {
    ResultCode sent = zz::TelegramSendTBD(111);
    Require(OneOf(sent, {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 12, 16}));
  }
  Require(!port.Hung());
  zz::ResetTelegramLayer();
  return 0;
}
