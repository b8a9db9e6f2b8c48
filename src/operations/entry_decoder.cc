/*
 * Passes one archive entry to a sink, one piece for each Step. The first Step takes at most four
 * bytes and settles whether the entry is copied or unpacked; later ones read up to a full buffer,
 * and a read that gives nothing finishes the entry. That choice, the unpacker and the end flag
 * last between calls, so the caller repeats Step until `ended` is set or a result other than kDone
 * comes back.
 */
#include "operations/entry_decoder.h"

#include <cstring>

#include "codec/hc01_format.h"

namespace zz {

namespace {

EntryCopy Checked(hc01::Unpacker::Status status) {
  switch (status) {
    case hc01::Unpacker::Status::kOk: return EntryCopy::kDone;
    case hc01::Unpacker::Status::kNotHc01: return EntryCopy::kNotPacked;
    case hc01::Unpacker::Status::kSinkFailed: return EntryCopy::kSinkFailed;
    case hc01::Unpacker::Status::kDamaged: return EntryCopy::kDamaged;
  }
  // Reached only by a value outside the enumerators, which counts as damage.
  return EntryCopy::kDamaged;
}

}  // namespace

// The reader and sink are held by reference and must outlive the decoder. `pieceSize` must not be
// 0, or the empty read would pass for the end of the entry.
EntryDecoder::EntryDecoder(ArchiveEntryReader& reader, EntryDecoding decoding,
                           hc01::ByteSink& sink, size_t pieceSize)
    : reader_(reader), decoding_(decoding), sink_(sink), buffer_(pieceSize) {}

EntryDecoder::~EntryDecoder() = default;

EntryCopy EntryDecoder::Step(bool& ended) {
  ended = ended_;
  if (ended_) return EntryCopy::kDone;
  if (!started_) return Start(ended);
  size_t got = 0;
  if (EntryCopy read = ReadUpTo(buffer_.data(), buffer_.size(), got); read != EntryCopy::kDone) {
    return read;
  }
  // A short piece is not the end: 10 bytes with an 8-byte buffer come as 4, 6 and then 0.
  if (got == 0) {
    // Set before End runs, so `ended` is true even when finishing fails: check the result first.
    ended = ended_ = true;
    return End();
  }
  return Feed(buffer_.data(), got);
}

// The first four bytes tell a stream from plain bytes.
EntryCopy EntryDecoder::Start(bool& ended) {
  started_ = true;
  uint8_t head[4];
  size_t headLength = 0;
  if (EntryCopy read = ReadUpTo(head, sizeof head, headLength); read != EntryCopy::kDone) {
    return read;
  }
  unpack_ = decoding_ == EntryDecoding::kUnpack;
  if (decoding_ == EntryDecoding::kUnpackIfPacked) {
    // A file shorter than four bytes is always copied.
    unpack_ = headLength == 4 && std::memcmp(head, hc01::kMagic, 4) == 0;
  }
  // Returning here also spares an empty entry the unpacker's checks under kUnpack.
  if (headLength == 0) {  // an empty file has no stream at all
    ended = ended_ = true;
    return EntryCopy::kDone;
  }
  if (unpack_) {
    unpacker_ = hc01::Unpacker::Create(sink_);
    if (!unpacker_) return EntryCopy::kNoMemory;
  }
  // These bytes have already left the reader, so they must go on ahead of the next piece.
  return Feed(head, headLength);
}

// Reads up to `size` bytes of the entry, across media.
EntryCopy EntryDecoder::ReadUpTo(uint8_t* buffer, size_t size, size_t& total) {
  total = 0;
  while (total < size) {
    size_t got = 0;
    switch (reader_.Read(buffer + total, size - total, got)) {
      case ArchiveEntryReader::Status::kOk: break;
      // The end is no error: `total` tells how much came before it.
      case ArchiveEntryReader::Status::kEnd: return EntryCopy::kDone;
      case ArchiveEntryReader::Status::kArchiveEnded: return EntryCopy::kArchiveEnded;
      case ArchiveEntryReader::Status::kAborted: return EntryCopy::kAborted;
    }
    total += got;
  }
  return EntryCopy::kDone;
}

EntryCopy EntryDecoder::Feed(const uint8_t* data, size_t size) {
  if (!unpack_) return sink_.Put(data, size) ? EntryCopy::kDone : EntryCopy::kSinkFailed;
  return Checked(unpacker_->Feed({data, size}));
}

EntryCopy EntryDecoder::End() {
  if (!unpack_) return EntryCopy::kDone;
  if (EntryCopy finished = Checked(unpacker_->Finish()); finished != EntryCopy::kDone) {
    return finished;
  }
  // A stream that stops inside its header counts as cut off.
  return unpacker_->HeaderComplete() ? EntryCopy::kDone : EntryCopy::kArchiveEnded;
}

}  // namespace zz
