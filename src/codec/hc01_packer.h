// The HC01 encoder as a push interface: feed input in pieces of any size, then Finish.
// Output goes to a ByteSink in large pieces. The tables (about 140 KB) belong to one
// packer; memory does not grow with the input. A packer can code one stream after the
// other (Begin), emptying only the table slots the last one used, so that many small
// files cost what they use and not a fresh table each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "codec/byte_sink.h"

namespace zz::hc01 {

class Packer {
 public:
  // None when the working memory cannot be had.
  static std::unique_ptr<Packer> Create(ByteSink& sink);
  ~Packer();
  // Starts a new stream into `sink`, as a packer fresh from Create would.
  void Begin(ByteSink& sink);
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  // False when the sink refused bytes; the packer is then spent. Output may wait in the
  // packer until Finish.
  bool Feed(std::span<const uint8_t> input);
  // Writes the last code and the partial byte. An input without a single byte gives no
  // output at all. False when the sink refused bytes.
  bool Finish();

  bool SawInput() const { return haveString_; }
  bool Failed() const { return failed_; }

 private:
  struct Tables;
  Packer(ByteSink& sink, std::unique_ptr<Tables> tables);

  void Restart();
  bool FlushOutput();

  ByteSink* sink_;
  std::unique_ptr<Tables> tables_;
  unsigned string_ = 0;  // code of the current string
  bool haveString_ = false;
  unsigned nextCode_ = 0;
  unsigned width_ = 0;
  uint64_t bits_ = 0;         // left-aligned
  unsigned pendingBits_ = 0;  // valid bits at the top of bits_, below 8 between codes
  size_t outUsed_ = 0;
  bool failed_ = false;
};

}  // namespace zz::hc01
