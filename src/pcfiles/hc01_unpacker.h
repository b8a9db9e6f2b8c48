// The HC01 decoder as a push interface: feed a stream in pieces of any size (file
// reads, telegram blocks), then Finish. Output goes to a ByteSink in large pieces;
// strings are built in a table-sized buffer, not by recursion. The tables belong to one
// unpacker, so memory does not grow with the stream.
//
// Damage never hangs or overruns: a code above the next free code stops the stream,
// and so does a string that could not come from a real encoder (longer than one
// dictionary generation can make).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "pcfiles/byte_sink.h"

namespace zz::hc01 {

class Unpacker {
 public:
  enum class Status {
    kOk,           // all fed bytes taken
    kNotHc01,      // the first four bytes are not "HC01"
    kDamaged,      // a code no encoder writes here
    kSinkFailed,   // the sink refused bytes
  };

  // None when the working memory cannot be had.
  static std::unique_ptr<Unpacker> Create(ByteSink& sink);
  ~Unpacker();
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;

  // After a status other than kOk the unpacker is spent and returns it again.
  Status Feed(std::span<const uint8_t> input);
  // Hands over what is still buffered, also after damage. A stream cut in the middle
  // of a code ends at the last whole code, quietly.
  Status Finish();

  // Whether the four header bytes have been seen.
  bool HeaderComplete() const { return headerSeen_ == 4; }

 private:
  struct Tables;
  Unpacker(ByteSink& sink, std::unique_ptr<Tables> tables);

  // Decodes one code; false and status_ set on damage.
  bool TakeCode(unsigned code);
  bool FlushOutput();

  ByteSink& sink_;
  std::unique_ptr<Tables> tables_;
  Status status_ = Status::kOk;
  unsigned headerSeen_ = 0;
  bool haveOld_ = false;
  unsigned old_ = 0;
  uint8_t firstByte_ = 0;  // first byte of the string of old_
  unsigned nextCode_ = 0;
  unsigned width_ = 0;
  uint32_t bits_ = 0;
  unsigned pendingBits_ = 0;
  size_t outUsed_ = 0;
};

}  // namespace zz::hc01
