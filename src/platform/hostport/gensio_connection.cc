#include "platform/hostport/gensio_connection.h"

#include <fcntl.h>
#include <gensio/gensio.h>
#include <gensio/gensio_err.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/hostport/connection_texts.h"
#include "platform/hostport/device_claim.h"
#include "platform/hostport/device_open_problem.h"
#include "platform/hostport/gensio_line.h"
#include "platform/hostport/gensio_runtime.h"
#include "platform/hostport/uucp_lock.h"

namespace zz::hostport {

namespace {

// Synchronous mode hands data to gensio_read_s; other events need no action here.
int IgnoreEvent(gensio*, void*, int, int, unsigned char*, gensiods*, const char* const*) {
  return GE_NOTSUP;
}

std::string GensioError(int err) { return gensio_err_to_str(err); }

// The slave side of a Unix 98 pseudo-terminal (device majors 136 to 143).
bool IsPseudoTerminal(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned major = ::major(st.st_rdev);
  return major >= 136 && major <= 143;
}

std::string GensioString(const ConnectionAddress& address) {
  std::string host = address.host.find(':') != std::string::npos ? "ipv6," + address.host : address.host;
  switch (address.kind) {
    case ConnectionKind::kDevice:
      // Locking is done here rather than by the library, which exempts only ptys it
      // recognises by name and locks a symlink under the link's name. "local": do not
      // wait for or hang up on carrier.
      return "serialdev(nouucplock)," + address.path + ",9600n81,local";
    case ConnectionKind::kRfc2217:
      return "telnet(rfc2217),tcp(nodelay)," + host + "," + std::to_string(address.port);
    case ConnectionKind::kTcp:
      return "tcp(nodelay)," + host + "," + std::to_string(address.port);
  }
  return {};
}

}  // namespace

OpenResult OpenGensioConnection(const ConnectionAddress& address, const std::string& lockDirectory) {
  const std::string description = DescribeAddress(address);
  if (!PrepareHostPorts()) {
    return OpenResult::Failure(connection_texts::LibraryNotSetUp(description));
  }

  UucpLock lock;
  if (address.kind == ConnectionKind::kDevice) {
    struct stat st;
    if (stat(address.path.c_str(), &st) != 0) {
      return OpenResult::Failure(connection_texts::CannotOpen(address.path, std::strerror(errno)));
    }
    if (!S_ISCHR(st.st_mode)) return OpenResult::Failure(connection_texts::NotASerialDevice(address.path));
    UucpLock::Result locked = UucpLock::Acquire(address.path, lockDirectory);
    if (auto* refusal = std::get_if<UucpLock::Refusal>(&locked)) {
      return OpenResult::Failure(refusal->message);
    }
    lock = std::move(std::get<UucpLock>(locked));
  }
  std::optional<DeviceProbe> probe;
  if (address.kind == ConnectionKind::kDevice) {
    probe.emplace(address.path);
    if (std::string held = probe->HeldElsewhere(); !held.empty()) return OpenResult::Failure(held);
  }

  gensio* io = nullptr;
  int err = str_to_gensio(GensioString(address).c_str(), GensioOs(), IgnoreEvent, nullptr, &io);
  if (err != 0) {
    return OpenResult::Failure(connection_texts::CannotSetUp(description, GensioError(err)));
  }
  err = gensio_open_s(io);
  if (err != 0) {
    gensio_free(io);
    if (address.kind == ConnectionKind::kDevice) {
      std::string problem = err == GE_INUSE ? connection_texts::InUseByAnotherProgram(address.path)
                                            : DeviceOpenProblem(address.path);
      if (problem.empty()) problem = connection_texts::CannotOpen(address.path, GensioError(err));
      return OpenResult::Failure(problem);
    }
    return OpenResult::Failure(connection_texts::CannotConnect(description, GensioError(err)));
  }
  gensio_set_sync(io);

  int fd = -1;
  bool pseudoTerminal = false;
  if (address.kind == ConnectionKind::kDevice) {
    char id[32] = {};
    gensiods length = sizeof id - 1;
    if (gensio_control(io, 0, true, GENSIO_CONTROL_REMOTE_ID, id, &length) == 0) {
      fd = std::atoi(id);
      if (fd > 2) {
        if (std::string refusal = ClaimDevice(fd, address.path); !refusal.empty()) {
          gensio_close_s(io);
          gensio_free(io);
          return OpenResult::Failure(refusal);
        }
        // What came in while the line had no reader is gone, as it is for a UART that
        // was not listening: a killed run's peer may still have been sending.
        tcflush(fd, TCIFLUSH);
        fcntl(fd, F_SETFD, FD_CLOEXEC);  // no child process inherits the line
        pseudoTerminal = IsPseudoTerminal(fd);
      } else {
        fd = -1;
      }
    }
  }
  return {MakeGensioLine(io, address.kind, fd, pseudoTerminal, description, std::move(lock)), {}};
}

}  // namespace zz::hostport
