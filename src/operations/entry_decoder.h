// Reads one archive entry piece by piece and hands what it holds to a sink: its bytes,
// or what its HC01 stream unpacks to. The caller sets the pace, so that an entry can be
// laid beside another stream of the same bytes without either being held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/byte_sink.h"
#include "codec/hc01_unpacker.h"
#include "operations/archive_entry_reader.h"

namespace zz {

enum class EntryDecoding {
  kCopy,
  kUnpack,
  // Unpacks only what really is an HC01 stream: files the control keeps as they are
  // but that were packed when added from the PC.
  kUnpackIfPacked,
};

enum class EntryCopy {
  kDone,
  kArchiveEnded,  // a medium's file ended before the entry's size
  kAborted,       // Escape or a stop signal between pieces, or a medium change given up
  kNotPacked,     // an entry to unpack that is no HC01 stream
  kDamaged,       // a code no packer writes
  kNoMemory,      // the unpacker's tables could not be had
  kSinkFailed,
};

class EntryDecoder {
 public:
  EntryDecoder(ArchiveEntryReader& reader, EntryDecoding decoding, hc01::ByteSink& sink,
               size_t pieceSize);
  ~EntryDecoder();

  // Reads the next piece (across media) and hands what it gives to the sink. kDone
  // with `ended` set once the entry is through and everything is handed over.
  EntryCopy Step(bool& ended);

 private:
  EntryCopy Start(bool& ended);
  EntryCopy ReadUpTo(uint8_t* buffer, size_t size, size_t& total);
  EntryCopy Feed(const uint8_t* data, size_t size);
  EntryCopy End();

  ArchiveEntryReader& reader_;
  EntryDecoding decoding_;
  hc01::ByteSink& sink_;
  std::vector<uint8_t> buffer_;
  std::unique_ptr<hc01::Unpacker> unpacker_;
  bool started_ = false;
  bool unpack_ = false;
  bool ended_ = false;
};

}  // namespace zz
