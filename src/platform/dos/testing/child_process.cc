#include "platform/dos/testing/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace zz::dos {

int RunInChildProcess(const std::function<void()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    int code = 0;
    try {
      body();
    } catch (...) {
      code = 1;
    }
    _exit(code);  // no destructors, no atexit handlers: the parent owns them
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zz::dos
