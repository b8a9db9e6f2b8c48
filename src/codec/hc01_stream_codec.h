// Packing and unpacking HC01 streams between DOS streams (see hc01_format.h).
#pragma once

#include <cstdint>
#include <memory>

#include "codec/hc01_packer.h"
#include "platform/dos/dos_files.h"

namespace zz::hc01 {

enum class PackResult : int {
  kDone = 0,
  kNoMemory = 1,
  kReadFailed = 2,    // the source reported a read error before its end
  kSourceEmpty = 3,   // nothing written
  kWriteFailed = 4,   // the destination refused bytes (the magic or later ones)
};

// The numbers are those the extract's failure texts go by.
enum class UnpackResult : int {
  kDone = 0,
  kNoMemory = 1,
  kNotPacked = 2,      // the first four bytes are not "HC01"
  kReadFailed = 3,     // the header cannot be read, or a read error
  kWriteFailed = 4,    // the destination refused bytes
  kDamaged = 5,        // a code no encoder writes here
};

// Packs `source` from its position to its end into `destination`. An empty source
// writes nothing and gives PackResult::kSourceEmpty. With `reused`, the packer held there (made
// on first use) codes the stream, so that a run of many files keeps one.
PackResult PackStream(dos::Stream& source, dos::Stream& destination,
                      std::unique_ptr<Packer>* reused = nullptr);

// Unpacks the `length` bytes of the stream at `source`'s position into `destination`,
// reading no byte beyond them. Length 0 is an empty file. A source that ends early
// ends the stream quietly at its last whole code.
UnpackResult UnpackStream(dos::Stream& source, dos::Stream& destination, uint32_t length);

}  // namespace zz::hc01
