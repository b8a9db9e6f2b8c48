// The HC01 decoder as a push interface: feed a stream in pieces of any size (file
// reads, telegram blocks), then Finish. Output goes to a ByteSink in large pieces.
//
// Every string the decoder defines is the previous code's output plus the next byte,
// so it already stands in the output; decoding a code copies it from there while it is
// within the last 256 KB kept, and otherwise follows its prefix chain, back to front,
// through the tables (no recursion). Memory is fixed (about 1.1 MB per unpacker),
// whatever the stream's length.
//
// Damage never hangs or overruns: a code above the next free code stops the stream,
// and so does a string longer than one dictionary generation can make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "codec/byte_sink.h"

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

  bool HeaderComplete() const { return headerSeen_ == 4; }

 private:
  struct Tables;
  struct FreeTables {
    void operator()(Tables* tables) const;
  };
  using TablesPtr = std::unique_ptr<Tables, FreeTables>;
  Unpacker(ByteSink& sink, TablesPtr tables);

  // Hands the new output to the sink and keeps the most recent part as history.
  bool Flush(bool keepHistory);
  // Decodes the stream's first code; false when it is not complete or damaged.
  bool TakeFirstCode(const uint8_t*& p, const uint8_t* end);

  ByteSink& sink_;
  TablesPtr tables_;
  Status status_ = Status::kOk;
  unsigned headerSeen_ = 0;
  bool haveOld_ = false;
  unsigned old_ = 0;
  unsigned oldLength_ = 0;  // length of old_'s string, which ends where used_ is
  unsigned nextCode_ = 0;
  uint64_t bits_ = 0;         // left-aligned
  unsigned pendingBits_ = 0;  // valid bits at the top of bits_
  size_t used_ = 0;        // bytes in the buffer
  size_t handedOver_ = 0;  // of which the sink has these
};

}  // namespace zz::hc01
