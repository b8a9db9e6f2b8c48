// Holding an open serial device against other programs the way the serial tools of the
// host do, on top of the UUCP lock file: an advisory flock(2), which terminal programs
// take on the device (a port they hold is refused, as they refuse one we hold), and the
// tty's exclusive-open flag, which makes further opens fail with EBUSY. The flag outlives
// the descriptor until the tty's last close, which on a pseudo-terminal whose other side
// stays open never comes, so releasing the claim clears it: otherwise every later run of
// a user who is not root (root ignores the flag) is refused the port.
#pragma once

#include <string>

namespace zz::hostport {

// Why `path` is held by another program's flock, before the serial library opens it and
// sets its line (which would disturb the holder's session); empty when it is not, or
// when the device cannot be opened here (the library's own open then says why). The
// probe's descriptor stays open in `probe` until the library has the device, so that
// its close is never the tty's last (which would drop the modem lines).
class DeviceProbe {
 public:
  explicit DeviceProbe(const std::string& path);
  ~DeviceProbe();
  DeviceProbe(const DeviceProbe&) = delete;
  DeviceProbe& operator=(const DeviceProbe&) = delete;
  std::string HeldElsewhere() const;

 private:
  std::string path_;
  int fd_;
};

// Claims the device open on `fd`; an empty text on success, else why not (the claim is
// then not held). `path` names the device in that text.
std::string ClaimDevice(int fd, const std::string& path);
// Clears the exclusive-open flag of a claimed device; the flock goes with the descriptor.
void ReleaseDeviceClaim(int fd);

}  // namespace zz::hostport
