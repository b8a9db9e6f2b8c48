#include "operations/entry_data_copy.h"

#include <algorithm>

#include "link/keyboard_poll.h"

namespace zz {

namespace {

// Large pieces: reads of this size go past the streams' buffers.
constexpr size_t kCopyPiece = 64 * 1024;

}  // namespace

EntryCopy CopyEntryData(ArchiveEntryReader& reader, EntryDecoding decoding, hc01::ByteSink& sink) {
  EntryDecoder decoder(reader, decoding, sink, kCopyPiece);
  // The screen offers Escape, and Ctrl-C and the other stop signals arrive as it: a
  // long extraction stops between pieces (not after the stream's first bytes).
  for (bool first = true;; first = false) {
    bool ended = false;
    if (EntryCopy step = decoder.Step(ended); step != EntryCopy::kDone) return step;
    if (ended) return EntryCopy::kDone;
    if (!first && EscapePressed()) return EntryCopy::kAborted;
  }
}

bool CountingSink::Put(const uint8_t* data, size_t size) {
  bytes_ += size;
  lineFeeds_ += static_cast<uint64_t>(std::count(data, data + size, uint8_t{'\n'}));
  return true;
}

}  // namespace zz
