// Packing and unpacking HC01 streams between DOS streams (see hc01_format.h).
#pragma once

#include <cstdint>
#include <memory>

#include "codec/hc01_packer.h"
#include "platform/dos/dos_files.h"

namespace zz {

enum PackResult : int {
  kPackDone = 0,
  kPackNoMemory = 1,
  kPackReadFailed = 2,    // the source reported a read error before its end
  kPackSourceEmpty = 3,   // nothing written
  kPackWriteFailed = 4,   // the destination refused bytes (the magic or later ones)
};

enum UnpackResult : int {
  kUnpackDone = 0,
  kUnpackNoMemory = 1,
  kUnpackNotPacked = 2,      // the first four bytes are not "HC01"
  kUnpackReadFailed = 3,     // the header cannot be read, or a read error
  kUnpackWriteFailed = 4,    // the destination refused bytes
  kUnpackDamaged = 5,        // a code no encoder writes here
};

// Packs `source` from its position to its end into `destination`. An empty source
// writes nothing and gives kPackSourceEmpty. With `reused`, the packer held there (made
// on first use) codes the stream, so that a run of many files keeps one.
int PackStream(dos::Stream& source, dos::Stream& destination,
               std::unique_ptr<hc01::Packer>* reused = nullptr);

// Unpacks the `length` bytes of the stream at `source`'s position into `destination`,
// reading no byte beyond them. Length 0 is an empty file. A source that ends early
// ends the stream quietly at its last whole code.
int UnpackStream(dos::Stream& source, dos::Stream& destination, uint32_t length);

}  // namespace zz
