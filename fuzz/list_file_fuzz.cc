// Loads arbitrary bytes as a list file and drains the ReadList; every line handed out
// must be a normalised piece: not empty, at most 254 characters, no comment, no line
// feed or NUL, no blank or tab at either end. A ";" is kept only inside the path of an
// entry in its written form (path, two tabs, size), never first and never behind the tabs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "pcfiles/list_file.h"
#include "platform/dos/host_file_system.h"
#include "platform/dos/testing/temp_directory.h"

namespace {

struct FuzzDrive {
  zz::dos::ScopedTempDirectory dir;
  std::unique_ptr<zz::dos::HostFileSystem> files;
  std::unique_ptr<zz::dos::ScopedFileSystem> use;

  FuzzDrive() {
    zz::dos::DriveTable drives;
    drives.Map('D', dir.path());
    files = std::make_unique<zz::dos::HostFileSystem>(drives);
    use = std::make_unique<zz::dos::ScopedFileSystem>(*files);
  }
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzDrive drive;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!zz::dos::WriteHostFile(drive.dir.File("FUZZ.LST"), bytes)) return 0;

  Check(zz::LoadListFile("D:\\fuzz.lst") == zz::ListLoad::kLoaded);
  std::string line;
  size_t taken = 0;
  bool last = zz::TheReadList().lines.empty();
  while (!last) {
    last = zz::TakeListLine(line);
    ++taken;
    Check(!line.empty() && line.size() <= zz::kListPieceLength);
    Check(line.find_first_of(std::string_view("\n\0", 2)) == std::string::npos);
    Check(line.front() != ';');
    const size_t tabs = line.find("\t\t");
    Check(tabs == std::string::npos || line.find(';', tabs) == std::string::npos);
    Check(line.front() != ' ' && line.front() != '\t');
    Check(line.back() != ' ' && line.back() != '\t');
  }
  Check(taken <= size);
  Check(zz::TheReadList().lines.empty());
  zz::DiscardReadList();
  return 0;
}
