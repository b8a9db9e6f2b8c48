#include "sim/wire_faults.h"

#include <algorithm>
#include <string>

namespace zz::sim {

bool WireFaults::DropZero(Bytes& frame, size_t textBegin, size_t textEnd) {
  const std::string& code = plan_.dropZeroCode;
  if (plan_.dropZeroTelegram == 0 || textEnd - textBegin < code.size()) return false;
  // A code's letters are never DLE, so they stand undoubled at the text's start.
  if (!std::equal(code.begin(), code.end(), frame.begin() + static_cast<ptrdiff_t>(textBegin))) {
    return false;
  }
  if (++sentWithDropCode_ != plan_.dropZeroTelegram) return false;
  // 00h is never part of a DLE pair, so the last one is a data byte of its own.
  for (size_t at = textEnd; at > textBegin + code.size(); --at) {
    if (frame[at - 1] != 0) continue;
    frame.erase(frame.begin() + static_cast<ptrdiff_t>(at - 1));
    return true;
  }
  return false;
}

const char* WireFaults::DamageSentBlock(Bytes& frame) {
  ++sent_;
  // The text stands between DLE STX and DLE ETX; the last byte is the check byte.
  const size_t textBegin = 2;
  const size_t textEnd = frame.size() - 3;
  if (textEnd > textBegin && DropZero(frame, textBegin, textEnd)) return "its last 00h dropped";
  if (sent_ == plan_.badCheckBlock) {
    frame.back() ^= 0x5A;
    return "wrong check byte";
  }
  if (sent_ == plan_.dropByteBlock && textEnd > textBegin) {
    frame.erase(frame.begin() + static_cast<ptrdiff_t>(textBegin + (textEnd - textBegin) / 2));
    return "one byte dropped";
  }
  if (NoiseHits() && textEnd > textBegin) {
    const size_t at = std::uniform_int_distribution<size_t>(textBegin, textEnd - 1)(random_);
    // A DLE stays as it is, and none is made: noise of that kind would break the
    // framing rather than the data, which the time-outs cover.
    if (frame[at] == kDle) return nullptr;
    uint8_t damaged = frame[at] ^ static_cast<uint8_t>(1u << (random_() % 8));
    if (damaged == kDle) damaged = static_cast<uint8_t>(~frame[at]);
    frame[at] = damaged;
    return "one byte damaged";
  }
  return nullptr;
}

}  // namespace zz::sim
