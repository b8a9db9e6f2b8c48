#include "platform/hostport/device_open_problem.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/hostport/connection_texts.h"

namespace zz::hostport {

namespace {

// What gives a user the right to a device: its group, where the group may read and
// write it; otherwise only its owner may, and joining a group would not help.
std::string NoRightsProblem(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return connection_texts::NeedsGroup(path, "dialout");
  if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) {
    const passwd* owner = getpwuid(st.st_uid);
    return connection_texts::OwnerOnly(path, owner != nullptr ? owner->pw_name
                                                              : std::to_string(st.st_uid));
  }
  if (const group* owner = getgrgid(st.st_gid); owner != nullptr) {
    return connection_texts::NeedsGroup(path, owner->gr_name);
  }
  return connection_texts::NeedsGroup(path, std::to_string(st.st_gid));
}

}  // namespace

std::string DeviceOpenProblem(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == EBUSY) return connection_texts::InUseByAnotherProgram(path);
    if (error == EACCES) return NoRightsProblem(path);
    return connection_texts::CannotOpen(path, std::strerror(error));
  }
  bool tty = isatty(fd);
  close(fd);
  if (!tty) return connection_texts::NotASerialDevice(path);
  return {};
}

}  // namespace zz::hostport
