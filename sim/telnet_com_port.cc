/*
 * Separates a telnet stream into plain data and commands, and plays the server side of the RFC
 * 2217 serial port option. Greeting opens the negotiation, Take runs each received byte through a
 * state machine and collects the answers from Negotiate and Subnegotiation, and Escape prepares
 * outgoing data. The state lives in the object, so a command may be split over several calls of
 * Take. Replies are finished telnet bytes and must not go through Escape.
 */
#include "sim/telnet_com_port.h"

namespace zz::sim {

namespace {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
// The four verbs from WILL to DONT are consecutive, 251 to 254, which the range test in Take
// relies on.
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kBinary = 0;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kComPort = 44;
// The server answers a command under its number plus 100, so baud, command 1, is answered as 101.
constexpr uint8_t kServerOffset = 100;
// Bounds the memory one subnegotiation can take; bytes beyond it are dropped up to the closing IAC
// SE.
constexpr size_t kLongestSub = 512;

bool Taken(uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kComPort;
}

void PutSub(Bytes& reply, uint8_t command, std::span<const uint8_t> value) {
  reply.insert(reply.end(), {kIac, kSb, kComPort, command});
  for (uint8_t byte : value) {
    reply.push_back(byte);
    // A 0xFF inside the value is doubled, or the receiver would take it for the start of a
    // command.
    if (byte == kIac) reply.push_back(kIac);
  }
  reply.insert(reply.end(), {kIac, kSe});
}

}  // namespace

// The options are marked as agreed before the peer has answered, so its confirming WILL or DO is
// no change and draws no further reply. A refusal does change the state and is acknowledged by
// Negotiate.
Bytes TelnetComPort::Greeting() {
  weWill_[kBinary] = weDo_[kBinary] = weWill_[kSuppressGoAhead] = weDo_[kSuppressGoAhead] = true;
  weDo_[kComPort] = true;
  return {kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSuppressGoAhead,
          kIac, kDo, kSuppressGoAhead, kIac, kDo, kComPort};
}

// Doubles each 0xFF, so 41 FF 42 goes out as 41 FF FF 42.
Bytes TelnetComPort::Escape(std::span<const uint8_t> data) {
  Bytes out;
  out.reserve(data.size() + 8);
  for (uint8_t byte : data) {
    out.push_back(byte);
    if (byte == kIac) out.push_back(kIac);
  }
  return out;
}

// Appends to data and reply without clearing them. For example, FF FD 2C is DO for option 44: if
// that is not yet agreed, the reply gets FF FB 2C, WILL, and data gets nothing.
void TelnetComPort::Take(std::span<const uint8_t> raw, Bytes& data, Bytes& reply) {
  for (uint8_t byte : raw) {
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kIac;
        } else {
          data.push_back(byte);
        }
        break;
      case State::kIac:
        if (byte == kIac) {
          data.push_back(kIac);
          state_ = State::kData;
        } else if (byte >= kWill && byte <= kDont) {
          // Kept in the object because the option byte may only arrive with the next call.
          verb_ = byte;
          state_ = State::kOption;
        } else if (byte == kSb) {
          sub_.clear();
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // NOP, break, go-ahead and the like: nothing to do
        }
        break;
      case State::kOption:
        Negotiate(verb_, byte, reply);
        state_ = State::kData;
        break;
      case State::kSub:
        if (byte == kIac) {
          state_ = State::kSubIac;
        } else if (sub_.size() < kLongestSub) {
          sub_.push_back(byte);
        }
        break;
      case State::kSubIac:
        if (byte == kSe) {
          Subnegotiation(reply);
          state_ = State::kData;
        } else {
          if (sub_.size() < kLongestSub) sub_.push_back(byte);  // IAC IAC inside: 0xFF
          state_ = State::kSub;
        }
        break;
    }
  }
}

void TelnetComPort::Negotiate(uint8_t verb, uint8_t option, Bytes& reply) {
  // Each side answers only a change of state, so that no negotiation loops.
  switch (verb) {
    case kWill:
      if (!weDo_[option]) {
        // An option that is not taken stays false, so each new offer of it is refused again.
        weDo_[option] = Taken(option);
        reply.insert(reply.end(), {kIac, Taken(option) ? kDo : kDont, option});
      }
      break;
    case kWont:
      if (weDo_[option]) {
        weDo_[option] = false;
        reply.insert(reply.end(), {kIac, kDont, option});
      }
      break;
    case kDo:
      if (!weWill_[option]) {
        weWill_[option] = Taken(option);
        reply.insert(reply.end(), {kIac, Taken(option) ? kWill : kWont, option});
      }
      break;
    case kDont:
      if (weWill_[option]) {
        weWill_[option] = false;
        reply.insert(reply.end(), {kIac, kWont, option});
      }
      break;
  }
}

void TelnetComPort::Subnegotiation(Bytes& reply) {
  // The first byte is the option and the second the command; anything shorter, or for another
  // option, gets no answer.
  if (sub_.size() < 2 || sub_[0] != kComPort) return;
  const uint8_t command = sub_[1];
  const std::span<const uint8_t> value = std::span<const uint8_t>(sub_).subspan(2);
  const uint8_t answer = static_cast<uint8_t>(command + kServerOffset);
  auto one = [&](int& setting, int low, int high) {
    // A value out of range, or not exactly one byte long, leaves the setting alone and the answer
    // reports the current one. Zero is thus a query: for data bits it returns the present 5 to 8.
    if (value.size() == 1 && value[0] >= low && value[0] <= high) setting = value[0];
    const uint8_t now = static_cast<uint8_t>(setting);
    PutSub(reply, answer, {&now, 1});
  };
  switch (command) {
    case 0: {  // signature
      static constexpr uint8_t kSignature[] = {'q', 'm', 'x', 's', 'i', 'm'};
      PutSub(reply, answer, kSignature);
      break;
    }
    case 1: {  // baud: 4 bytes, or the 1-byte form of some clients, which is answered alike
      uint32_t baud = 0;
      // Big-endian: 00 00 96 00 is 38400. The first byte is widened before the shift so that it
      // cannot run into the sign bit of an int. Zero only asks for the rate.
      if (value.size() == 4) baud = uint32_t{value[0]} << 24 | value[1] << 16 | value[2] << 8 | value[3];
      if (baud != 0) baud_ = baud;
      if (value.size() == 1) {
        const uint8_t now = 0;
        PutSub(reply, answer, {&now, 1});
        break;
      }
      const uint8_t now[4] = {static_cast<uint8_t>(baud_ >> 24), static_cast<uint8_t>(baud_ >> 16),
                              static_cast<uint8_t>(baud_ >> 8), static_cast<uint8_t>(baud_)};
      PutSub(reply, answer, now);
      break;
    }
    case 2: one(dataBits_, 5, 8); break;
    case 3: one(parity_, 1, 5); break;
    case 4: one(stopBits_, 1, 3); break;
    case 5: {  // control: flow 1..3 and 14..19, break 5..6, DTR 8..9, RTS 11..12; asks 0, 4, 7, 10
      uint8_t now = value.empty() ? 0 : value[0];
      // The asking values are replaced by the stored state, with break always reported as off (6).
      // Setting values are stored by group, flow, DTR or RTS, and confirmed unchanged.
      if (now == 0) now = control_[0];
      else if (now == 4) now = 6;
      else if (now == 7) now = control_[1];
      else if (now == 10) now = control_[2];
      else if (now == 8 || now == 9) control_[1] = now;
      else if (now == 11 || now == 12) control_[2] = now;
      else if ((now >= 1 && now <= 3) || (now >= 14 && now <= 19)) control_[0] = now;
      PutSub(reply, answer, {&now, 1});
      break;
    }
    default:  // masks, purge, flow suspend/resume, notifications: confirmed as asked
      PutSub(reply, answer, value);
      break;
  }
}

}  // namespace zz::sim
