#include "operations/entry_data_copy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/hc01_format.h"
#include "codec/hc01_unpacker.h"
#include "link/keyboard_poll.h"

namespace zz {

namespace {

// Large pieces: reads of this size go past the streams' buffers.
constexpr size_t kCopyPiece = 64 * 1024;

class EntryCopier {
 public:
  EntryCopier(ArchiveEntryReader& reader, hc01::ByteSink& sink)
      : reader_(reader), sink_(sink), buffer_(kCopyPiece) {}

  EntryCopy Run(EntryDecoding decoding) {
    uint8_t head[4];
    size_t headLength = 0;
    if (EntryCopy read = ReadUpTo(head, sizeof head, headLength); read != EntryCopy::kDone) {
      return read;
    }
    bool unpack = decoding == EntryDecoding::kUnpack;
    if (decoding == EntryDecoding::kUnpackIfPacked) {
      unpack = headLength == 4 && std::memcmp(head, hc01::kMagic, 4) == 0;
    }
    return unpack ? Unpack(head, headLength) : Copy(head, headLength);
  }

 private:
  // Reads up to `size` bytes of the entry, across media.
  EntryCopy ReadUpTo(uint8_t* buffer, size_t size, size_t& total) {
    total = 0;
    while (total < size) {
      size_t got = 0;
      switch (reader_.Read(buffer + total, size - total, got)) {
        case ArchiveEntryReader::Status::kOk: break;
        case ArchiveEntryReader::Status::kEnd: return EntryCopy::kDone;
        case ArchiveEntryReader::Status::kArchiveEnded: return EntryCopy::kArchiveEnded;
        case ArchiveEntryReader::Status::kAborted: return EntryCopy::kAborted;
      }
      total += got;
    }
    return EntryCopy::kDone;
  }

  // The next piece into the buffer; `got` 0 at the entry's end. The screen offers
  // Escape, and Ctrl-C and the other stop signals arrive as it: a long extraction
  // stops between pieces.
  EntryCopy NextPiece(size_t& got) {
    if (EntryCopy read = ReadUpTo(buffer_.data(), buffer_.size(), got); read != EntryCopy::kDone) {
      return read;
    }
    return got > 0 && EscapePressed() ? EntryCopy::kAborted : EntryCopy::kDone;
  }

  EntryCopy Copy(const uint8_t* head, size_t headLength) {
    if (!sink_.Put(head, headLength)) return EntryCopy::kSinkFailed;
    for (;;) {
      size_t got = 0;
      if (EntryCopy next = NextPiece(got); next != EntryCopy::kDone) return next;
      if (got == 0) return EntryCopy::kDone;
      if (!sink_.Put(buffer_.data(), got)) return EntryCopy::kSinkFailed;
    }
  }

  EntryCopy Unpack(const uint8_t* head, size_t headLength) {
    if (headLength == 0) return EntryCopy::kDone;  // an empty file has no stream at all
    std::unique_ptr<hc01::Unpacker> unpacker = hc01::Unpacker::Create(sink_);
    if (!unpacker) return EntryCopy::kNoMemory;
    if (EntryCopy fed = Checked(unpacker->Feed({head, headLength})); fed != EntryCopy::kDone) {
      return fed;
    }
    for (;;) {
      size_t got = 0;
      if (EntryCopy next = NextPiece(got); next != EntryCopy::kDone) return next;
      if (got == 0) break;
      if (EntryCopy fed = Checked(unpacker->Feed({buffer_.data(), got})); fed != EntryCopy::kDone) {
        return fed;
      }
    }
    if (EntryCopy finished = Checked(unpacker->Finish()); finished != EntryCopy::kDone) {
      return finished;
    }
    return unpacker->HeaderComplete() ? EntryCopy::kDone : EntryCopy::kArchiveEnded;
  }

  static EntryCopy Checked(hc01::Unpacker::Status status) {
    switch (status) {
      case hc01::Unpacker::Status::kOk: return EntryCopy::kDone;
      case hc01::Unpacker::Status::kNotHc01: return EntryCopy::kNotPacked;
      case hc01::Unpacker::Status::kSinkFailed: return EntryCopy::kSinkFailed;
      case hc01::Unpacker::Status::kDamaged: return EntryCopy::kDamaged;
    }
    return EntryCopy::kDamaged;
  }

  ArchiveEntryReader& reader_;
  hc01::ByteSink& sink_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

EntryCopy CopyEntryData(ArchiveEntryReader& reader, EntryDecoding decoding, hc01::ByteSink& sink) {
  return EntryCopier(reader, sink).Run(decoding);
}

bool CountingSink::Put(const uint8_t* data, size_t size) {
  bytes_ += size;
  lineFeeds_ += static_cast<uint64_t>(std::count(data, data + size, uint8_t{'\n'}));
  return true;
}

}  // namespace zz
