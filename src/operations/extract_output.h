// The file an extraction writes in the current directory, and how it replaces an old
// file of its name.
//
// An existing file is replaced only once the new one is whole: that one is written under
// a side name and renamed over it, so that a failed or killed extraction (a full disk,
// a damaged entry) leaves the old file as it was. A file under the side name is what a
// killed extraction left, and goes. Written in place instead: a link or a second name,
// which the rename would cut off; a disk that cannot hold both, where the old file's
// room goes to the new one; and a side name that cannot be had (a directory, the run's
// own protocol). A new file that cannot fit even in the old one's room is refused before
// the old one is touched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace zz {

// The output name of an entry's path: the bare name after its last backslash, with
// every control byte made '_', so that no name from an archive or list reaches the PC's
// file names (or a terminal that lists them) with such bytes in it.
std::string OutputNameOf(std::string_view path);

// Whether `name` stays inside the current directory.
bool IsSafeOutputName(std::string_view name);

// Whether `name` is the open archive, its list or the run's protocol: compared as files,
// so that another spelling, another directory's name for it or a link is caught too.
bool IsFileOfTheRun(const std::string& name);

// The bytes the new file will take on the disk; none where that cannot be told before
// it is written.
using NeededBytes = std::function<std::optional<uint64_t>()>;

class ExtractOutput;

// Why an output could not be opened.
enum class OutputRefusal {
  kCannotCreate,  // the file cannot be created or written
  kDoesNotFit,    // not even in the room of the old file and the free space
};

struct OutputOpening;

class ExtractOutput {
 public:
  enum class Place {
    kNew,      // no file of the name was there
    kBeside,   // written under the side name, renamed over the old file at the end
    kInPlace,  // the old file itself, overwritten from its first byte
  };

  // Creates the output `name`, in binary or text mode; `needed` is asked only where the
  // choice of the place needs it. A refusal leaves an old file of the name untouched.
  static OutputOpening Open(const std::string& name, bool binary, const NeededBytes& needed);

  ExtractOutput(ExtractOutput&&) = default;
  ExtractOutput& operator=(ExtractOutput&&) = default;

  dos::Stream& Stream() { return *stream_; }
  const std::string& Name() const { return name_; }
  Place Where() const { return place_; }

  // Closes the file, puts it in place of the old one and makes its name durable.
  enum class Finish { kDone, kWriteFailed, kRenameFailed };
  Finish Complete();
  // The error of the failed write, close or sync.
  dos::Error LastError() const;

  // Closes and removes what was written and is not in place yet.
  void Discard();

 private:
  ExtractOutput(std::string name, std::string writtenName, Place place,
                std::unique_ptr<dos::Stream> stream)
      : name_(std::move(name)), writtenName_(std::move(writtenName)), place_(place),
        stream_(std::move(stream)) {}

  std::string name_;
  std::string writtenName_;  // `name_` or the side name; empty once renamed into place
  Place place_;
  std::unique_ptr<dos::Stream> stream_;
  dos::Error error_ = dos::Error::kNone;
};

struct OutputOpening {
  std::optional<ExtractOutput> output;
  OutputRefusal refusal = OutputRefusal::kCannotCreate;  // without an output
  uint64_t shortfall = 0;  // kDoesNotFit: the bytes to free
};

}  // namespace zz
