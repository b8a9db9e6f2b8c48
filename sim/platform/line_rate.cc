// Uses the kernel's termios2 directly (any rate), so <termios.h> stays out of here.
#include "sim/platform/line_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace zz::sim {

uint32_t LineRateOf(int fd) {
  struct termios2 settings;
  if (ioctl(fd, TCGETS2, &settings) != 0) return 0;
  return settings.c_ospeed;
}

bool SetRawLine(int fd, uint32_t rate) {
  struct termios2 settings;
  // Starting from the current settings keeps the flags not named below as they are.
  if (ioctl(fd, TCGETS2, &settings) != 0) return false;
  settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CBAUD | CRTSCTS);
  // BOTHER takes the place of the cleared CBAUD code and makes the kernel use the numbers in
  // c_ispeed and c_ospeed, so a rate such as 12345 can be asked for too.
  settings.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER;
  settings.c_ispeed = rate;
  settings.c_ospeed = rate;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return ioctl(fd, TCSETS2, &settings) == 0;
}

}  // namespace zz::sim
