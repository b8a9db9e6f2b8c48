// Copies the data of one archive entry into a sink, unpacking its HC01 stream where
// asked, and counts what an output of those bytes will take.
#pragma once

#include <cstdint>

#include "codec/byte_sink.h"
#include "operations/archive_entry_reader.h"
#include "operations/entry_decoder.h"

namespace zz {

EntryCopy CopyEntryData(ArchiveEntryReader& reader, EntryDecoding decoding, hc01::ByteSink& sink);

// Takes every byte and counts the bytes and line feeds, for the size of an output.
class CountingSink final : public hc01::ByteSink {
 public:
  bool Put(const uint8_t* data, size_t size) override;
  // The bytes a file of what was put takes: in text mode each line feed is two.
  uint64_t OutputBytes(bool textMode) const { return bytes_ + (textMode ? lineFeeds_ : 0); }

 private:
  uint64_t bytes_ = 0;
  uint64_t lineFeeds_ = 0;
};

}  // namespace zz
