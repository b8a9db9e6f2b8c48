// In a test binary the host file system is never the fallback of `Files()`: a test that
// forgot to install a file system stops here, saying so, instead of reading or writing
// the host's files where the program's paths lead. A test that means the host's files
// installs `TheHostFileSystem()` itself. Linked into every binary that links this library
// (see the CMake description).
#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos_files.h"

namespace zz::dos {

namespace {

FileSystem& NoHostFiles() {
  std::fputs("test reached the host's files through Files(): install a file system "
             "(ScopedFileSystem) first\n",
             stderr);
  std::abort();
}

}  // namespace

}  // namespace zz::dos

extern "C" const bool zz_test_refuses_host_files =
    (zz::dos::FileSystemSlot().ReplaceFallback(&zz::dos::NoHostFiles), true);
