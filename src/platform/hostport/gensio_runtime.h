// The serial library's process-wide state: one OS handler per process, set up with a
// wake-up signal so that a thread blocked in a read can be woken at once by another.
#pragma once

struct gensio_os_funcs;

namespace zz::hostport {

// Sets up the process for host connections: blocks the wake-up signal (and SIGPIPE)
// in the calling thread and installs its handler. Call it from main before any thread
// is started, so that every later thread inherits the signal mask. Idempotent; the
// factory calls it too, which is enough while no other thread exists yet.
// Returns false when the library could not be set up.
bool PrepareHostPorts();

// The OS handler; null when PrepareHostPorts failed.
gensio_os_funcs* GensioOs();

// Blocks the wake-up signal in the calling thread: every thread that waits inside
// the library calls this first, whatever thread created it.
void BlockWakeSignalInThisThread();

}  // namespace zz::hostport
