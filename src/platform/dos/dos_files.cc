#include "platform/dos/dos_files.h"

namespace zz::dos {

int DrivePrefix(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  char letter = path[0];
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  return -1;
}

int DriveOfPath(std::string_view path) {
  int drive = DrivePrefix(path);
  if (drive == 0) return Files().CurrentDrive();
  return drive > 0 ? drive : 0;  // no letter before the colon: no drive at all
}

}  // namespace zz::dos
