// Where a fetched control file's bytes go: the archive for a backup, a comparison for a
// verify run. The fetch (control_file_fetch.h) calls Begin once per try, Take for every
// block as it arrives, then Finish for a file that came whole and checked, or Cut for
// one that did not.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/result_code.h"

namespace zz {

class FetchDestination {
 public:
  virtual ~FetchDestination() = default;

  // A try of the file `path` starts.
  virtual void Begin(std::string_view path) = 0;
  // The next block (text with line feeds for the control's line ends): kResultOk, or
  // the code the fetch breaks off with. A destination that fails leaves nothing of the
  // block that Cut could not take away.
  virtual ResultCode Take(std::span<const uint8_t> block) = 0;
  // This try of the file failed: what it left goes.
  virtual void Cut() = 0;
  // The bytes this try has taken.
  virtual uint32_t Size() const = 0;
  // The file came whole and matches its listing: kResultOk or why it cannot be kept.
  virtual ResultCode Finish() = 0;
};

}  // namespace zz
