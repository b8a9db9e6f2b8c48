// The file-system and file-transfer telegrams of ControlServices.
#include <system_error>

#include "sim/control_error.h"
#include "sim/control_services.h"
#include "sim/telegram_bytes.h"

namespace zz::sim {

namespace fs = std::filesystem;

namespace {

// Room for eight texts at the 16-byte step DriveInfo uses, so kPartitions must not grow beyond
// eight.
constexpr size_t kDriveInfoArea = 128;
constexpr size_t kAttributeTable = 32;
// Descriptions in the attribute table: the directory bit and the bit whose entries a
// backup skips.
constexpr uint8_t kDescribesDirectory = 0x40;
constexpr uint8_t kDescribesSkip = 0x10;
constexpr uint8_t kDescribesReadOnly = 0x01;
// A text send may fill a telegram whatever its size setting.
constexpr size_t kTextDataLimit = kLargeTelegram - 4;

// Three 32-bit fields, then the name and its NUL: 12 + 3 + 1 = 16 bytes for "A.H". Without the
// time its field is sent as zero rather than left out, so the record has the same length in both
// listings.
Bytes Record(const DirectoryRecord& record, bool withTime) {
  Bytes bytes;
  PutU32(bytes, record.size);
  PutU32(bytes, withTime ? record.timeStamp : 0);
  PutU32(bytes, record.attributes);
  PutText(bytes, record.name);
  return bytes;
}

// Index of the highest set bit, by counting shifts until 1 is left: 0x10 takes four, so 4. A mask
// of 0 gives 0, the same as 1.
int BitOf(uint32_t mask) {
  int bit = 0;
  while (mask > 1) {
    mask >>= 1;
    ++bit;
  }
  return bit;
}

}  // namespace

std::string ControlServices::NewName(const std::string& name) const {
  return (settings_.features & kFeatureLowerCase) ? name : UpperCase(name);
}

// Goes from the text to the kind byte, the resolved path and last the fault plan, and stops at the
// first problem with its error in `reply`. `invalidError` is used only for an unknown partition,
// since requests differ there: "ABC:" gets kErrCannotChangeDir from "C_DC" but kErrNoSuchFile from
// "R_FL".
std::optional<ControlServices::Named> ControlServices::NamedPath(std::span<const uint8_t> telegram,
                                                                 bool takesKind, int invalidError,
                                                                 Reply& reply) {
  const std::optional<TextParameter> text = ReadTextParameter(telegram);
  if (!text) {
    reply = {{ErrorTelegram(kErrFormat)}};
    return std::nullopt;
  }
  Named named;
  std::span<const uint8_t> rest = text->rest;
  // Just one byte of 1 or 2 counts as a kind; a 0, a 3 or a second byte stays in `rest` and makes
  // the name invalid.
  if (takesKind && rest.size() == 1 && (rest[0] == 1 || rest[0] == 2)) {
    named.kind = static_cast<TransferKind>(rest[0]);
    rest = {};
  }
  // Anything after the name's NUL that is no kind byte: a name with a NUL in it.
  if (!rest.empty()) {
    reply = {{ErrorTelegram(kErrInvalidName)}};
    return std::nullopt;
  }
  const ResolvedPath resolved = ResolvePath(current_, text->text);
  if (!resolved.path) {
    reply = {{ErrorTelegram(resolved.problem == PathProblem::kNoSuchPartition ? invalidError
                                                                                : kErrInvalidName)}};
    return std::nullopt;
  }
  named.path = *resolved.path;
  // The lookup uses the full path in upper case, so the plan's keys must be written like
  // "QMX:\A.H". It comes before the disk is looked at: the fault also hits files that do not
  // exist.
  const auto fault = faults_.errorForPath.find(UpperCase(PathText(named.path)));
  if (fault != faults_.errorForPath.end()) {
    log_.Note("fault: error answer for " + fault->first);
    reply = {{fault->second.text.empty() ? ErrorTelegram(fault->second.number)
                                         : ErrorTextTelegram(fault->second.text)}};
    return std::nullopt;
  }
  return named;
}

// Fixed offsets up to the path: code 4, free bytes 4, partitions 128, attribute table 32, so the
// current directory's text starts at 168 and is the one part of varying length.
ControlServices::Reply ControlServices::DriveInfo(std::span<const uint8_t> telegram) {
  if (telegram.size() != kCodeLength) return {{ErrorTelegram(kErrFormat)}};
  Bytes answer = MakeTelegram("S_DI");
  PutU32(answer, files_.FreeBytes());
  Bytes area(kDriveInfoArea, 0);
  size_t at = 0;
  for (std::string_view partition : kPartitions) {  // the partitions, as texts
    std::copy(partition.begin(), partition.end(), area.begin() + static_cast<ptrdiff_t>(at));
    area[at + partition.size()] = ':';
    at += 16;
  }
  answer.insert(answer.end(), area.begin(), area.end());
  Bytes table(kAttributeTable, 0);
  // The position says which attribute bit is meant, the value what it means.
  table[BitOf(kAttrReadOnly)] = kDescribesReadOnly;
  table[BitOf(kAttrHidden)] = kDescribesSkip;
  table[BitOf(kAttrDirectory)] = kDescribesDirectory;
  answer.insert(answer.end(), table.begin(), table.end());
  PutText(answer, PathText(current_));
  return {{answer}};
}

ControlServices::Reply ControlServices::Directory(std::span<const uint8_t> telegram) {
  const bool extended = telegram.size() == kCodeLength + 1 && telegram[4] == 1 &&
                        (settings_.features & kFeatureLargeBlocks);
  if (telegram.size() != kCodeLength && !extended) return {{ErrorTelegram(kErrFormat)}};
  // Looked up again for each listing, as the directory may have gone from the disk since "C_DC"
  // chose it.
  const ControlFileSystem::Location here = files_.Locate(current_);
  if (here.kind != ControlFileSystem::Kind::kDirectory) return {{ErrorTelegram(kErrNoSuchDirectory)}};

  std::vector<DirectoryRecord> records;
  if (!current_.IsRoot()) {  // subdirectories list themselves and their parent
    records.push_back({".", 0, 0, kAttrDirectory});
    records.push_back({"..", 0, 0, kAttrDirectory});
  }
  // The whole listing is read and cut into telegrams now; changes made while the PC fetches the
  // blocks do not show.
  for (DirectoryRecord& record : files_.List(here.host)) records.push_back(std::move(record));

  auto fetch = std::make_unique<Fetch>();
  Bytes block = MakeTelegram("S_DR");
  for (const DirectoryRecord& record : records) {
    const Bytes bytes = Record(record, extended);
    // Records are never split: one that would take the block past 256 bytes (1024 when large)
    // starts the next. The second condition keeps a block without records from being stored when a
    // single record is over the limit by itself.
    if (block.size() + bytes.size() > DataLimit() + kCodeLength && block.size() > kCodeLength) {
      fetch->listing.push_back(std::move(block));
      block = MakeTelegram("S_DR");
    }
    block.insert(block.end(), bytes.begin(), bytes.end());
  }
  // An empty root leaves no block at all, and NextFetchBlock then answers "T_FD" at once.
  if (block.size() > kCodeLength) fetch->listing.push_back(std::move(block));
  fetch_ = std::move(fetch);
  return NextFetchBlock();
}

ControlServices::Reply ControlServices::ChangeDirectory(std::span<const uint8_t> telegram) {
  Reply reply;
  const std::optional<Named> named = NamedPath(telegram, false, kErrCannotChangeDir, reply);
  if (!named) return reply;
  const ControlFileSystem::Location found = files_.Locate(named->path);
  if (found.kind == ControlFileSystem::Kind::kRefused) return {{ErrorTelegram(kErrNoAccess)}};
  // A directory whose path text is too long is refused like a missing one. current_ changes only
  // after all checks, so an error leaves the PC where it was.
  if (found.kind != ControlFileSystem::Kind::kDirectory || PathText(named->path).size() > kMaxPathText) {
    return {{ErrorTelegram(kErrCannotChangeDir)}};
  }
  current_ = named->path;
  return {{MakeTelegram("T_OK")}};
}

ControlServices::Reply ControlServices::MakeDirectory(std::span<const uint8_t> telegram) {
  Reply reply;
  const std::optional<Named> named = NamedPath(telegram, false, kErrNoSuchDirectory, reply);
  if (!named) return reply;
  const ControlFileSystem::Location found = files_.Locate(named->path);
  switch (found.kind) {
    case ControlFileSystem::Kind::kMissing: {
      std::error_code error;
      const std::string name = NewName(named->path.names.back());
      // Taken before the disk changes and told the name only after success; the early return
      // leaves it without Added.
      DirectoryNameIndex::Change change = files_.Changing(found.host.parent_path());
      // create_directory returns false without an error when the directory is already there, so
      // both results are tested.
      if (!fs::create_directory(found.host.parent_path() / name, error) || error) {
        return {{ErrorTelegram(kErrCannotCreate)}};
      }
      change.Added(name);
      return {{MakeTelegram("T_OK")}};
    }
    case ControlFileSystem::Kind::kFile:
    case ControlFileSystem::Kind::kDirectory: return {{ErrorTelegram(kErrExists)}};
    case ControlFileSystem::Kind::kNoParent: return {{ErrorTelegram(kErrNoSuchDirectory)}};
    case ControlFileSystem::Kind::kRefused: break;
  }
  return {{ErrorTelegram(kErrNoAccess)}};
}

ControlServices::Reply ControlServices::DeleteFile(std::span<const uint8_t> telegram) {
  Reply reply;
  const std::optional<Named> named = NamedPath(telegram, false, kErrNoSuchFile, reply);
  if (!named) return reply;
  const ControlFileSystem::Location found = files_.Locate(named->path);
  switch (found.kind) {
    case ControlFileSystem::Kind::kFile: {
      std::error_code error;
      DirectoryNameIndex::Change change = files_.Changing(found.host.parent_path());
      // A file that vanished after Locate makes remove return false without an error; the PC gets
      // kErrCannotDelete then.
      if (!fs::remove(found.host, error) || error) return {{ErrorTelegram(kErrCannotDelete)}};
      // The spelling on disk, which may differ in case from the one sent.
      change.Removed(found.host.filename().string());
      return {{MakeTelegram("T_OK")}};
    }
    case ControlFileSystem::Kind::kDirectory: return {{ErrorTelegram(kErrCannotDelete)}};
    case ControlFileSystem::Kind::kMissing:
    case ControlFileSystem::Kind::kNoParent: return {{ErrorTelegram(kErrNoSuchFile)}};
    case ControlFileSystem::Kind::kRefused: break;
  }
  return {{ErrorTelegram(kErrNoAccess)}};
}

namespace {
// Whether the control handles a transfer kind: binary needs bit 0x02, packed 0x01.
bool KindSupported(TransferKind kind, uint8_t features) {
  if (kind == TransferKind::kBinary) return features & kFeatureBinary;
  if (kind == TransferKind::kPacked) return features & kFeaturePacked;
  return true;
}
}  // namespace

// The first block is itself the answer to the request; each "T_OK" then fetches one more. fetch_
// is set only once the file is open, so after an error a "T_OK" finds no transfer.
ControlServices::Reply ControlServices::FetchFile(std::span<const uint8_t> telegram) {
  Reply reply;
  const std::optional<Named> named = NamedPath(telegram, true, kErrNoSuchFile, reply);
  if (!named) return reply;
  if (!KindSupported(named->kind, settings_.features)) return {{ErrorTelegram(kErrTypeNotAllowed)}};
  const ControlFileSystem::Location found = files_.Locate(named->path);
  switch (found.kind) {
    case ControlFileSystem::Kind::kFile: break;
    case ControlFileSystem::Kind::kDirectory: return {{ErrorTelegram(kErrCannotOpen)}};
    case ControlFileSystem::Kind::kMissing:
    case ControlFileSystem::Kind::kNoParent: return {{ErrorTelegram(kErrNoSuchFile)}};
    case ControlFileSystem::Kind::kRefused: return {{ErrorTelegram(kErrNoAccess)}};
  }
  auto fetch = std::make_unique<Fetch>();
  fetch->file = OutgoingFile::Open(found.host, named->kind);
  if (!fetch->file) return {{ErrorTelegram(kErrCannotOpen)}};
  fetch_ = std::move(fetch);
  return NextFetchBlock();
}

// Needs fetch_ set. Sends one telegram per call and clears fetch_ together with "T_FD" or an
// error, so a further "T_OK" is out of turn. A binary file of 700 bytes goes as 252, 252 and 196,
// and the fourth call finds no data and ends it.
ControlServices::Reply ControlServices::NextFetchBlock() {
  Fetch& fetch = *fetch_;
  if (!fetch.file) {
    if (fetch.nextListing == fetch.listing.size()) {
      fetch_.reset();
      return {{MakeTelegram("T_FD")}};
    }
    return {{fetch.listing[fetch.nextListing++]}};
  }
  Bytes data;
  // A read failure must not look like the end: "T_FD" would make the PC take a part for the whole
  // file.
  if (!fetch.file->Next(DataLimit(), data)) {
    fetch_.reset();
    return {{ErrorTelegram(kErrNoAccess)}};
  }
  if (data.empty()) {
    fetch_.reset();
    return {{MakeTelegram("T_FD")}};
  }
  Bytes block = MakeTelegram("S_FL");
  block.insert(block.end(), data.begin(), data.end());
  return {{block}};
}

ControlServices::Reply ControlServices::StoreFile(std::span<const uint8_t> telegram) {
  Reply reply;
  const std::optional<Named> named = NamedPath(telegram, true, kErrNoSuchDirectory, reply);
  if (!named) return reply;
  if (!KindSupported(named->kind, settings_.features)) return {{ErrorTelegram(kErrTypeNotAllowed)}};
  if (named->path.IsRoot()) return {{ErrorTelegram(kErrInvalidName)}};
  const ControlFileSystem::Location found = files_.Locate(named->path);
  fs::path target;
  switch (found.kind) {
    case ControlFileSystem::Kind::kFile:
      if (settings_.refuseExisting) return {{ErrorTelegram(kErrExists)}};
      target = found.host;  // replaced in place, under its own spelling
      break;
    case ControlFileSystem::Kind::kMissing:
      target = found.host.parent_path() / NewName(named->path.names.back());
      break;
    case ControlFileSystem::Kind::kDirectory: return {{ErrorTelegram(kErrCannotCreate)}};
    case ControlFileSystem::Kind::kNoParent: return {{ErrorTelegram(kErrNoSuchDirectory)}};
    case ControlFileSystem::Kind::kRefused: return {{ErrorTelegram(kErrNoAccess)}};
  }
  // The target keeps its old content until "T_FD" commits; the "T_OK" below asks for the first
  // block.
  store_ = IncomingFile::Create(files_, target, named->kind);
  if (!store_) return {{ErrorTelegram(kErrCannotCreate)}};
  return {{MakeTelegram("T_OK")}};
}

ControlServices::Reply ControlServices::TakeStoreBlock(std::span<const uint8_t> telegram) {
  const std::span<const uint8_t> data = telegram.subspan(kCodeLength);
  const size_t limit = store_->kind() == TransferKind::kText ? kTextDataLimit : DataLimit();
  if (data.size() > limit) {
    log_.Note("refused: a file block longer than the telegram size allows");
    // An error ends the transfer: later blocks meet no store_ and get kErrNotExpected.
    store_.reset();
    return {{ErrorTelegram(kErrFormat)}};
  }
  if (!store_->Take(data)) {
    log_.Note("the received file cannot be written");
    store_.reset();
    return {{ErrorTelegram(kErrNoMemory)}};
  }
  return {{MakeTelegram("T_OK")}};
}

}  // namespace zz::sim
