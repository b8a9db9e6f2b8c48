#include "operations/extract_output.h"

#include <utility>

#include "common/program_state.h"
#include "pcfiles/disk_space.h"
#include "pcfiles/protocol_file.h"

namespace zz {

namespace {

// Free space is reported at most this large: beyond it, every file fits.
constexpr uint32_t kFreeBytesReportedAtMost = 0x7FFFFFFF;

// The length of the old file, opened for writing: a file that the run may not write is
// not renamed over but refuses the extraction, as it always did.
std::optional<uint64_t> WritableLength(const std::string& name) {
  std::unique_ptr<dos::Stream> old = dos::Files().Open(name, "r+b");
  if (!old || !old->Seek(0, dos::SeekFrom::kEnd)) return std::nullopt;
  const int64_t length = old->Tell();
  if (length < 0) return std::nullopt;
  return static_cast<uint64_t>(length);
}

// The side name is free, or holds what a killed extraction left, which goes.
bool SideNameUsable(const std::string& side) {
  dos::FileSystem& files = dos::Files();
  return !files.Exists(side) || (!IsFileOfTheRun(side) && files.Remove(side));
}

}  // namespace

std::string OutputNameOf(std::string_view path) {
  const size_t cut = path.rfind('\\');
  std::string name(cut == std::string_view::npos ? path : path.substr(cut + 1));
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '_';
  }
  return name;
}

bool IsSafeOutputName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/:") == std::string_view::npos;
}

bool IsFileOfTheRun(const std::string& name) {
  const ProgramState& program = Program();
  dos::FileSystem& files = dos::Files();
  const std::string output = files.HostPath(name);
  for (const std::string& runFile :
       {program.backupFileName, program.listFileName,
        ProtocolFileName(program.backupFileName, program.runMode)}) {
    if (files.SameFile(name, runFile) || files.HostPath(runFile) == output) return true;
  }
  return false;
}

OutputOpening ExtractOutput::Open(const std::string& name, bool binary, const NeededBytes& needed) {
  dos::FileSystem& files = dos::Files();
  const char* mode = binary ? "wb" : "wt";
  OutputOpening opening;
  if (!files.Exists(name)) {
    if (std::unique_ptr<dos::Stream> stream = files.Open(name, mode)) {
      opening.output = ExtractOutput(name, name, Place::kNew, std::move(stream));
    }
    return opening;
  }
  const std::optional<uint64_t> oldLength = WritableLength(name);
  const uint64_t free = FreeBytesOnDrive(name);
  std::optional<std::optional<uint64_t>> measured;
  auto need = [&] {
    if (!measured) measured = needed();
    return *measured;
  };
  // The old file is the first guess at the new one's size, which says little once
  // unpacked or in text mode: where it is a large part of what is free, the new file is
  // measured.
  bool beside = false;
  if (oldLength && files.IsSoleName(name)) {
    beside = free >= *oldLength + *oldLength / 2;
    if (!beside) {
      const std::optional<uint64_t> bytes = need();
      beside = bytes && *bytes < free;
    }
  }
  const std::string side = name + ".PART";
  if (beside && SideNameUsable(side)) {
    if (std::unique_ptr<dos::Stream> stream = files.Open(side, mode)) {
      // The old file's successor: whoever could read that one reads this one.
      files.CopyAccessRights(name, side);
      opening.output = ExtractOutput(name, side, Place::kBeside, std::move(stream));
      return opening;
    }
  }
  // In place the old file is gone with the first write: only a new one that fits.
  if (oldLength && free < kFreeBytesReportedAtMost) {
    const std::optional<uint64_t> bytes = need();
    if (bytes && *bytes > free + *oldLength) {
      opening.refusal = OutputRefusal::kDoesNotFit;
      opening.shortfall = *bytes - free - *oldLength;
      return opening;
    }
  }
  if (std::unique_ptr<dos::Stream> stream = files.Open(name, mode)) {
    opening.output = ExtractOutput(name, name, Place::kInPlace, std::move(stream));
  }
  return opening;
}

ExtractOutput::Finish ExtractOutput::Complete() {
  dos::FileSystem& files = dos::Files();
  if (!stream_->Close()) {
    error_ = stream_->LastError();
    return Finish::kWriteFailed;
  }
  if (place_ == Place::kBeside) {
    if (!files.Rename(writtenName_, name_)) return Finish::kRenameFailed;
    writtenName_.clear();
  }
  // A name the run created, or renamed over an old one, lasts a power loss only once
  // its directory is synced.
  if (place_ != Place::kInPlace && !files.SyncDirectoryOf(name_)) {
    error_ = dos::Error::kIo;
    return Finish::kWriteFailed;
  }
  return Finish::kDone;
}

dos::Error ExtractOutput::LastError() const {
  if (error_ != dos::Error::kNone) return error_;
  return stream_ ? stream_->LastError() : dos::Error::kNone;
}

void ExtractOutput::Discard() {
  stream_->Close();
  if (!writtenName_.empty()) dos::Files().Remove(writtenName_);
}

}  // namespace zz
