/*
 * Hands out one entry's bytes as a single run, though they may lie on several media. Read counts
 * down the part at hand; when it is used up and flagged as continued, AskForMediumWithPart asks
 * for the next medium until HoldsPart accepts one, which resets the count and the flag. The list
 * of shapes seen grows with each medium taken.
 */
#include "operations/archive_entry_reader.h"

#include <algorithm>
#include <utility>

#include "common/program_state.h"
#include "console/prompts.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/backup_archive.h"

namespace zz {

bool HoldsPart(BackupArchive& archive, const WantedPart& part, uint16_t continued,
               const std::vector<ArchiveShape>& seen) {
  const std::optional<ArchiveShape> shape = archive.CurrentShape();
  if (!shape) return false;
  for (const ArchiveShape& used : seen) {
    // A medium is known again by its archive length and directory offset together.
    if (used.length == shape->length && used.directoryOffset == shape->directoryOffset) {
      return false;
    }
  }
  // Every medium after the first begins with the rest of a file from the one before.
  const bool atFirstData = shape->position == archive::kHeaderSize;
  if (!part.start && !atFirstData) return false;
  if (part.start && part.medium >= 2 && atFirstData) return false;
  // With the end on medium 3, the flag must be set on medium 2 and clear on medium 3. An endMedium
  // of 0 leaves the flag untested.
  if (part.endMedium != 0 && (continued != 0) != (part.medium < part.endMedium)) return false;
  return true;
}

bool AskForMediumWithPart(BackupArchive& archive, const WantedPart& part, uint32_t& size,
                          uint16_t& continued, std::vector<ArchiveShape>& seen) {
  for (MediumAsk ask = MediumAsk::kFirst;; ask = MediumAsk::kAgain) {
    if (AskForMedium(part.medium, ask) != ContinueAnswer::kContinue) return false;
    // The inserted medium may hold no archive, another one, or the wrong part: ask again.
    if (archive.Open(Program().backupFileName, ArchiveMode::kReadPlain) != OpenArchiveResult::kOk) {
      continue;
    }
    if (archive.FindEntry(part.path, size, continued) == EntryLookup::kFound &&
        HoldsPart(archive, part, continued, seen)) {
      seen.push_back(*archive.CurrentShape());
      return true;
    }
    // Closed before asking again, as the next round opens whatever is inserted then.
    archive.Close();
  }
}

ArchiveEntryReader::ArchiveEntryReader(BackupArchive& archive, WantedPart part, uint32_t size,
                                       uint16_t continued, std::vector<ArchiveShape> seen)
    : archive_(archive),
      part_(std::move(part)), remaining_(size), continued_(continued), seen_(std::move(seen)) {}

ArchiveEntryReader::Status ArchiveEntryReader::Read(uint8_t* buffer, size_t capacity,
                                                    size_t& got) {
  got = 0;
  // A loop, because the part on a new medium may itself be empty and continue further.
  while (remaining_ == 0) {
    if (continued_ == 0) return Status::kEnd;
    archive_.Close();
    // An unnumbered medium (0) counts as the first, so the next one asked for is 2.
    part_.medium = std::max(part_.medium, 1u) + 1;
    part_.start = false;
    if (!AskForMediumWithPart(archive_, part_, remaining_, continued_, seen_)) {
      return Status::kAborted;
    }
  }
  size_t wanted = std::min<size_t>(capacity, remaining_);
  got = archive_.Read(buffer, wanted);
  // Bytes are still due here, so reading none means the data ran out early; capacity must
  // therefore be above zero.
  if (got == 0) return Status::kArchiveEnded;
  remaining_ -= static_cast<uint32_t>(got);
  return Status::kOk;
}

}  // namespace zz
