// The device side of a telnet connection with the COM-PORT option (RFC 2217), as a
// network serial server speaks it: data bytes pass with 0xFF doubled; the client's
// line settings arrive as subnegotiations and are confirmed with the values in effect.
//
//   IAC SB 44 <command> <value> IAC SE     client: 1 baud (4 bytes, big-endian; 0 asks),
//                                          2 data bits, 3 parity, 4 stop bits, 5 control
//                                          (DTR, RTS, flow), 12 purge, 0 signature ...
//   IAC SB 44 <command + 100> <value> IAC SE   the server's answer, one per request
//   IAC WILL/WONT/DO/DONT <option>         negotiation: binary (0), suppress go-ahead (3)
//                                          and COM-PORT (44) are taken, others refused
#pragma once

#include <cstdint>
#include <span>

#include "sim/wire_bytes.h"

namespace zz::sim {

class TelnetComPort {
 public:
  // What the server says first: it offers binary both ways and asks for COM-PORT.
  Bytes Greeting();
  // Takes bytes from the client: data go to `data`, answers to `reply`.
  void Take(std::span<const uint8_t> raw, Bytes& data, Bytes& reply);
  // Data bytes as they go to the client.
  static Bytes Escape(std::span<const uint8_t> data);

  // The client's line settings; baud 0 until it set one.
  uint32_t baud() const { return baud_; }
  int dataBits() const { return dataBits_; }
  int parity() const { return parity_; }  // 1 none, 2 odd, 3 even, 4 mark, 5 space
  int stopBits() const { return stopBits_; }  // 1, 2, or 3 for 1.5

 private:
  enum class State { kData, kIac, kOption, kSub, kSubIac };
  void Negotiate(uint8_t verb, uint8_t option, Bytes& reply);
  void Subnegotiation(Bytes& reply);

  State state_ = State::kData;
  uint8_t verb_ = 0;
  Bytes sub_;
  bool weDo_[256] = {};    // we asked for or agreed to the client's option
  bool weWill_[256] = {};  // we offered or agreed to an option of ours
  uint32_t baud_ = 0;
  int dataBits_ = 8;
  int parity_ = 1;
  int stopBits_ = 1;
  uint8_t control_[3] = {1, 8, 11};  // flow none, DTR on, RTS on
};

}  // namespace zz::sim
