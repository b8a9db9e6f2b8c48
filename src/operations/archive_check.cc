/*
 * Checks the media of one archive in order, one CheckMedium call for each, with Finish after the
 * last. CheckMedium recognizes the header, has CheckLayout read the directory into a Layout that
 * marks which records count and whose data can be read, and hands that to CheckData, which reads
 * the files and fills files_. Two members carry a file from one medium to the next: continuing_
 * says which file is awaited, and stream_ holds its half-read packed stream.
 */
#include "operations/archive_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "codec/hc01_format.h"
#include "operations/check_texts.h"
#include "pcfiles/archive_directory.h"
#include "pcfiles/archive_entry.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/binary_file_names.h"

namespace zz {

namespace {

constexpr size_t kReadPiece = 64 * 1024;

uint64_t CountLineFeeds(const uint8_t* data, size_t size) {
  return static_cast<uint64_t>(std::count(data, data + size, uint8_t{'\n'}));
}

}  // namespace

// One medium's directory as read, with what may be checked of each record.
struct ArchiveCheck::Layout {
  struct Record {
    ArchiveEntry entry;
    bool dataUsable = true;  // inside the data area: its bytes can be read
    bool counts = true;      // live and the first of its name: a file of the archive
  };
  // Kept in directory order: the rules for the first record (a continuation) and the last one (may
  // continue) rest on it.
  std::vector<Record> records;
};

ArchiveCheck::ArchiveCheck(Report report, Progress progress)
    : report_(std::move(report)), progress_(std::move(progress)) {}

void ArchiveCheck::Problem(Severity severity, std::string_view path,
                           const std::string& text) const {
  if (report_) report_(severity, path, text);
}

bool ArchiveCheck::DeletedNamed(std::string_view name) const {
  // An empty name matches nothing. With this and the equal sizes below, the comparison from byte 1
  // never starts beyond the end of a stored name.
  if (name.empty()) return false;
  return std::any_of(deletedNames_.begin(), deletedNames_.end(), [&](const std::string& deleted) {
    // The first byte is left out because the mark stands there. So ABC and XBC both match the same
    // deleted entry.
    return deleted.size() == name.size() && deleted.compare(1, std::string::npos, name, 1) == 0;
  });
}

ArchiveCheck::Medium ArchiveCheck::CheckMedium(dos::Stream& stream, unsigned medium) {
  std::array<char, archive::kMagicSize> magic{};
  if (!stream.Seek(0, dos::SeekFrom::kStart) ||
      stream.Read(magic.data(), magic.size()) != magic.size()) {
    return Medium::kNotArchive;
  }
  const std::string_view read(magic.data(), magic.size());
  if (read != archive::kPlainMagic && read != archive::kPackedMagic) return Medium::kNotArchive;
  const bool packed = read == archive::kPackedMagic;
  // The first archive header seen settles packed_ for the whole run; a medium of the other kind is
  // reported, but packed_ stays as it was.
  if (!headerSeen_) {
    headerSeen_ = true;
    packed_ = packed;
  } else if (packed != packed_) {
    Problem(Severity::kError, {}, check_texts::OtherArchiveKind(medium));
  }
  Layout layout;
  // Without a usable directory the medium counts as having no files, so a continuation awaited
  // here is reported missing just below.
  if (!CheckLayout(stream, layout)) layout.records.clear();
  // A continuation awaited here must be this medium's first file, at the data's start.
  if (continuing_) {
    CheckedFile& file = files_[*continuing_];
    const bool found = !layout.records.empty() && layout.records.front().counts &&
                       layout.records.front().entry.name == file.name &&
                       layout.records.front().entry.dataOffset == archive::kHeaderSize;
    if (!found) {
      Problem(Severity::kError, file.name, check_texts::ContinuationMissing(medium));
      file.damaged = true;
      // The file is given up here, so that CheckData takes the first record of this medium for a
      // new file.
      file.continues = false;
      stream_.reset();
      continuing_.reset();
    }
  }
  if (!CheckData(stream, medium, layout)) return Medium::kStopped;
  return continuing_ ? Medium::kContinues : Medium::kEnds;
}

// False means that there is no directory to go by. Faults in single records are reported and
// marked in the layout, and the result is still true.
bool ArchiveCheck::CheckLayout(dos::Stream& stream, Layout& layout) {
  if (!stream.Seek(0, dos::SeekFrom::kEnd)) return false;
  const int64_t length = stream.Tell();
  const std::optional<uint32_t> offset = archive::ReadDirectoryOffset(stream);
  if (!offset) {
    Problem(Severity::kError, {}, check_texts::HeaderCut());
    return false;
  }
  if (*offset == archive::kUnfinishedOffsetValue) {
    Problem(Severity::kError, {}, check_texts::Unfinished());
    return false;
  }
  // An offset equal to kHeaderSize is allowed (no data at all), and so is one equal to the length;
  // reading the records then shows what is there.
  if (*offset < archive::kHeaderSize || *offset > length ||
      !stream.Seek(*offset, dos::SeekFrom::kStart)) {
    Problem(Severity::kError, {}, check_texts::DirectoryOutsideFile(*offset, static_cast<uint64_t>(length)));
    return false;
  }
  for (;;) {
    Layout::Record record;
    const archive::RecordRead result = archive::ReadRecord(stream, record.entry);
    if (result == archive::RecordRead::kEnd) break;
    if (result == archive::RecordRead::kCutShort || result == archive::RecordRead::kNameCut) {
      Problem(Severity::kError, {}, check_texts::DirectoryCut());
      // The records read before the cut are kept and checked like the others.
      break;
    }
    if (result == archive::RecordRead::kNameTooLong) {
      Problem(Severity::kError, record.entry.name, check_texts::NameTooLong());
      continue;
    }
    layout.records.push_back(std::move(record));
  }
  // Names, flags and the place of each file's data.
  std::unordered_set<std::string_view> liveNames;
  for (size_t i = 0; i < layout.records.size(); ++i) {
    Layout::Record& record = layout.records[i];
    const ArchiveEntry& entry = record.entry;
    // A deleted record is not read as a file, but its flag and the place of its data are still
    // checked below.
    if (entry.Deleted()) {
      record.counts = false;
      deletedNames_.push_back(entry.name);
    }
    if (entry.name.empty()) {
      Problem(Severity::kError, {}, check_texts::EmptyName());
      record.counts = false;
    }
    if (entry.continuedFlag > 1) {
      Problem(Severity::kError, entry.name, check_texts::BadContinuedFlag(entry.continuedFlag));
    }
    // Only the last record may continue, since the next medium has to begin with the rest of that
    // file.
    if (entry.continuedFlag != 0 && i + 1 != layout.records.size()) {
      Problem(Severity::kError, entry.name, check_texts::ContinuedNotLast());
    }
    // The sum is taken in 64 bits: offset 4294967000 with size 500 would wrap to 204 in 32 bits
    // and pass for data inside the area.
    if (entry.dataOffset < archive::kHeaderSize ||
        uint64_t{entry.dataOffset} + entry.size > *offset) {
      Problem(Severity::kError, entry.name, check_texts::DataOutside(entry.dataOffset, entry.size));
      record.dataUsable = false;
    }
    // Deleted and nameless records do not reach the insert, so they cannot make a live file look
    // like a duplicate. The set holds views into the records, which must not be added to or moved
    // while it is in use.
    if (record.counts && !liveNames.insert(entry.name).second) {
      Problem(Severity::kWarning, entry.name, check_texts::Duplicate());
      record.counts = false;
    }
  }
  // No two files' data may share a byte (deleted ones keep theirs in place too).
  std::vector<const Layout::Record*> placed;
  for (const Layout::Record& record : layout.records) {
    // Empty files cover no byte, and data outside the area has been reported already.
    if (record.dataUsable && record.entry.size > 0) placed.push_back(&record);
  }
  std::sort(placed.begin(), placed.end(), [](const Layout::Record* a, const Layout::Record* b) {
    return a->entry.dataOffset < b->entry.dataOffset;
  });
  // Going by rising offset, reach is the furthest end so far and reaching the record that set it.
  // With data at 100 to 400, 150 to 200 and 350 to 360, the third is still caught against the
  // first, though it clears its direct neighbour.
  uint64_t reach = 0;
  const Layout::Record* reaching = nullptr;
  for (const Layout::Record* record : placed) {
    if (reaching != nullptr && record->entry.dataOffset < reach) {
      Problem(Severity::kError, record->entry.name, check_texts::Overlaps(reaching->entry.name));
    }
    const uint64_t end = uint64_t{record->entry.dataOffset} + record->entry.size;
    if (end > reach) {
      reach = end;
      reaching = record;
    }
  }
  return true;
}

bool ArchiveCheck::CheckData(dos::Stream& stream, unsigned medium, const Layout& layout) {
  for (size_t i = 0; i < layout.records.size(); ++i) {
    const Layout::Record& record = layout.records[i];
    if (!record.counts) continue;
    const ArchiveEntry& entry = record.entry;
    // Asked before the file is entered in files_, so a stop leaves no half-made entry for a new
    // file.
    if (progress_ && progress_(entry.name)) return false;
    const bool continuation = i == 0 && continuing_.has_value();
    if (!continuation) {
      files_.push_back(CheckedFile{entry.name, medium, medium, entry.size});
    }
    // An index is kept instead of a pointer, because files_ may move its elements as it grows; the
    // reference is taken only after the push_back.
    const size_t index = continuation ? *continuing_ : files_.size() - 1;
    CheckedFile& file = files_[index];
    file.lastMedium = medium;
    file.continues = entry.continuedFlag != 0;
    if (!record.dataUsable) {
      file.damaged = true;
      stream_.reset();
    } else if (!(continuation && file.damaged)) {
      ReadEntryData(stream, file, entry.dataOffset, entry.size, continuation);
    }
    // A damaged file is still followed, so that its rest is not taken for a file.
    if (file.continues) {
      continuing_ = index;
    } else {
      continuing_.reset();
      EndPackedStream(file);
    }
  }
  return true;
}

void ArchiveCheck::ReadEntryData(dos::Stream& stream, CheckedFile& file, uint32_t offset,
                                 uint32_t size, bool continuation) {
  if (!stream.Seek(offset, dos::SeekFrom::kStart)) {
    file.damaged = true;
    Problem(Severity::kError, file.name, check_texts::DataCut());
    return;
  }
  // Holds at least one byte, even for an empty entry. An entry of 150000 bytes is read in pieces
  // of 65536, 65536 and 18928.
  std::vector<uint8_t> buffer(std::min<size_t>(kReadPiece, std::max<uint32_t>(size, 1)));
  // For a continuation stream_ stays as the medium before left it, since the packed data simply
  // goes on.
  if (!continuation) {
    stream_.reset();
    bool unpack = packed_;
    // A file the control keeps as it is lies unpacked, unless it was packed when added.
    if (unpack && IsBinaryControlPath(file.name)) {
      std::array<uint8_t, hc01::kMagicSize> head{};
      // The size is tested first, so that a shorter entry is not read on into the data behind it.
      unpack = size >= head.size() && stream.Read(head.data(), head.size()) == head.size() &&
               std::memcmp(head.data(), hc01::kMagic, head.size()) == 0;
      // Back to the start, because the look at the magic has moved the position and the loop must
      // read those bytes too.
      stream.Seek(offset, dos::SeekFrom::kStart);
    }
    if (unpack) {
      stream_ = hc01::StreamCheck::Create();
      if (!stream_) Problem(Severity::kWarning, file.name, check_texts::NotCheckedNoMemory());
    }
  }
  for (uint32_t left = size; left > 0;) {
    const size_t wanted = std::min<size_t>(buffer.size(), left);
    const size_t got = stream.Read(buffer.data(), wanted);
    left -= static_cast<uint32_t>(got);
    // Packed bytes are only fed on here, and their totals come in EndPackedStream. Plain bytes are
    // added up at once, so the parts on several media sum by themselves.
    if (stream_) {
      stream_->Feed({buffer.data(), got});
    } else {
      file.dataSize += got;
      file.lineFeeds += CountLineFeeds(buffer.data(), got);
    }
    if (got < wanted) {
      file.damaged = true;
      Problem(Severity::kError, file.name, check_texts::DataCut());
      // Without the stream EndPackedStream has nothing to finish, and the cut is not reported a
      // second time as packed damage.
      stream_.reset();
      return;
    }
  }
}

// Called when the last part of a file is done, never between media. Only a stream that finishes
// properly replaces the file's counts.
void ArchiveCheck::EndPackedStream(CheckedFile& file) {
  if (!stream_) return;
  const std::optional<uint64_t> unpacked = stream_->Finish();
  if (unpacked) {
    file.dataSize = *unpacked;
    file.lineFeeds = stream_->LineFeeds();
  } else if (!file.damaged) {
    file.damaged = true;
    Problem(Severity::kError, file.name, check_texts::PackedDamaged());
  }
  stream_.reset();
}

void ArchiveCheck::Finish() {
  if (!continuing_) return;
  CheckedFile& file = files_[*continuing_];
  // The missing part belongs on the medium after the last one that held some of the file: seen up
  // to medium 2, it is medium 3 that is named.
  Problem(Severity::kError, file.name, check_texts::ContinuationMissing(file.lastMedium + 1));
  file.damaged = true;
  file.continues = false;
  continuing_.reset();
  stream_.reset();
}

}  // namespace zz
