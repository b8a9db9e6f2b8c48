/*
 * Compares a fetched file with its archive entry while the fetch is running. Prepare must come
 * before Begin, which builds the entry's decoder from the stored reader; each Take then feeds the
 * fetched side and lets the archive side catch up, and Finish reads the rest of the entry.
 */
#include "operations/comparing_fetch_destination.h"

#include <utility>

namespace zz {

namespace {

// Small pieces: the archive is read only a little ahead of the line.
constexpr size_t kArchivePiece = 4096;

}  // namespace

void ComparingFetchDestination::Prepare(ArchiveEntryReader reader, EntryDecoding decoding,
                                        TransferKind kind) {
  reader_.emplace(std::move(reader));
  decoding_ = decoding;
  kind_ = kind;
}

void ComparingFetchDestination::Begin(std::string_view) {
  // Assigned in place, so the references both sinks hold to comparison_ stay valid.
  comparison_ = ByteStreamComparison();
  fetchedUnpacker_.reset();
  archive_ = std::make_unique<EntryDecoder>(*reader_, decoding_, archiveSide_, kArchivePiece);
  fetchedAny_ = false;
  fetchedDamaged_ = false;
  archiveEnded_ = false;
  archiveProblem_ = EntryCopy::kDone;
}

ResultCode ComparingFetchDestination::Take(std::span<const uint8_t> block) {
  if (kind_ != TransferKind::kPacked) {
    comparison_.Put(ByteStreamComparison::Side::kFirst, block);
  } else if (!fetchedDamaged_ && !block.empty()) {
    // A damaged stream fails the fetch's own check, which tries again.
    if (!fetchedUnpacker_) fetchedUnpacker_ = hc01::Unpacker::Create(fetchedSide_);
    // An unpacker that could not be created counts as damage too, and later blocks are ignored.
    fetchedDamaged_ = !fetchedUnpacker_ || fetchedUnpacker_->Feed(block) != hc01::Unpacker::Status::kOk;
    fetchedAny_ = true;
  }
  return ReadArchive(false);
}

ResultCode ComparingFetchDestination::Finish() {
  if (fetchedUnpacker_ && fetchedAny_ && !fetchedDamaged_) {
    fetchedDamaged_ = fetchedUnpacker_->Finish() != hc01::Unpacker::Status::kOk;
  }
  return ReadArchive(true);
}

ResultCode ComparingFetchDestination::ReadArchive(bool toTheEnd) {
  using Side = ByteStreamComparison::Side;
  while (!archiveEnded_ && archiveProblem_ == EntryCopy::kDone && !comparison_.Differs() &&
         (toTheEnd || comparison_.Ahead(Side::kFirst) > 0)) {
    bool ended = false;
    const EntryCopy step = archive_->Step(ended);
    if (step == EntryCopy::kAborted) return kResultAborted;
    // Kept for Result instead of returned, so the fetch runs on; only the operator's abort stops
    // it.
    if (step != EntryCopy::kDone) archiveProblem_ = step;
    archiveEnded_ = ended;
  }
  return kResultOk;
}

ComparingFetchDestination::Verdict ComparingFetchDestination::Result() const {
  // A difference already found outranks an archive that became unreadable later.
  if (comparison_.Differs()) return Verdict::kDiffers;
  if (archiveProblem_ != EntryCopy::kDone) return Verdict::kArchiveUnreadable;
  return comparison_.Equal() ? Verdict::kSame : Verdict::kDiffers;
}

}  // namespace zz
