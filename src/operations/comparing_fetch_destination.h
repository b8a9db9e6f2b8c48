// A fetched control file laid beside its archive entry instead of stored: both are
// unpacked as they come and compared byte for byte, the archive read only as far as
// the fetch has come, so that neither is held whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "codec/byte_sink.h"
#include "codec/hc01_unpacker.h"
#include "operations/archive_entry_reader.h"
#include "operations/byte_stream_comparison.h"
#include "operations/entry_decoder.h"
#include "services/fetch_destination.h"
#include "services/file_transfer.h"

namespace zz {

class ComparingFetchDestination final : public FetchDestination {
 public:
  enum class Verdict {
    kSame,
    kDiffers,
    kArchiveUnreadable,  // the entry could not be read to its end: see ArchiveProblem
  };

  // The next try compares the fetch of `kind` with the entry `reader` stands at,
  // read with `decoding`.
  void Prepare(ArchiveEntryReader reader, EntryDecoding decoding, TransferKind kind);

  void Begin(std::string_view path) override;
  // 111 when the operator gives up the medium on which the entry goes on.
  ResultCode Take(std::span<const uint8_t> block) override;
  void Cut() override {}
  // What the fetch has brought, unpacked: the listing's measure, for the progress.
  uint32_t Size() const override {
    return static_cast<uint32_t>(comparison_.Taken(ByteStreamComparison::Side::kFirst));
  }
  // Reads the rest of the entry: 111 as Take.
  ResultCode Finish() override;

  Verdict Result() const;
  EntryCopy ArchiveProblem() const { return archiveProblem_; }

 private:
  class SideSink final : public hc01::ByteSink {
   public:
    SideSink(ByteStreamComparison& comparison, ByteStreamComparison::Side side)
        : comparison_(comparison), side_(side) {}
    bool Put(const uint8_t* data, size_t size) override {
      comparison_.Put(side_, {data, size});
      return true;
    }

   private:
    ByteStreamComparison& comparison_;
    ByteStreamComparison::Side side_;
  };

  // Reads the entry on while the fetch is ahead of it (to its end with `toTheEnd`).
  ResultCode ReadArchive(bool toTheEnd);

  std::optional<ArchiveEntryReader> reader_;
  EntryDecoding decoding_ = EntryDecoding::kCopy;
  TransferKind kind_ = TransferKind::kBinary;
  ByteStreamComparison comparison_;
  SideSink fetchedSide_{comparison_, ByteStreamComparison::Side::kFirst};
  SideSink archiveSide_{comparison_, ByteStreamComparison::Side::kSecond};
  std::unique_ptr<hc01::Unpacker> fetchedUnpacker_;
  std::unique_ptr<EntryDecoder> archive_;
  bool fetchedAny_ = false;
  bool fetchedDamaged_ = false;
  bool archiveEnded_ = false;
  EntryCopy archiveProblem_ = EntryCopy::kDone;
};

}  // namespace zz
