#include "platform/hostport/gensio_runtime.h"

#include <gensio/gensio.h>
#include <gensio/gensio_os_funcs.h>
#include <gensio/gensio_os_funcs_public.h>
#include <pthread.h>
#include <signal.h>

#include <mutex>

namespace zz::hostport {

namespace {

// Lives until the process ends: the handler is shared by every connection and the
// library offers no safe point to tear it down while connections may remain.
struct Runtime {
  gensio_os_funcs* os = nullptr;
  gensio_os_proc_data* proc = nullptr;
};

Runtime& TheRuntime() {
  static Runtime runtime;
  static std::once_flag once;
  std::call_once(once, [] {
    gensio_os_funcs* os = nullptr;
    if (gensio_default_os_hnd(GENSIO_DEF_WAKE_SIG, &os) != 0) return;
    gensio_os_proc_data* proc = nullptr;
    if (gensio_os_proc_setup(os, &proc) != 0) {
      gensio_os_funcs_free(os);
      return;
    }
    runtime.os = os;
    runtime.proc = proc;
  });
  return runtime;
}

}  // namespace

bool PrepareHostPorts() { return TheRuntime().os != nullptr; }

gensio_os_funcs* GensioOs() { return TheRuntime().os; }

void BlockWakeSignalInThisThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, GENSIO_DEF_WAKE_SIG);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace zz::hostport
