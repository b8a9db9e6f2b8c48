/*
 * Reads the executable's path from the /proc/self/exe link; readlink adds no terminator, so its
 * returned length bounds the string.
 */
#include "platform/dos/program_file.h"

#include <limits.h>
#include <unistd.h>

namespace zz::dos {

std::string RunningProgramFile(const std::string& fallback) {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return fallback;
  return std::string(path, static_cast<size_t>(length));
}

}  // namespace zz::dos
