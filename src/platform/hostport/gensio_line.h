// An open connection of the serial library as the host side of an emulated UART: a
// device's own descriptor read and written directly where it does not block (read by
// the program's wait, with no thread between), else the library's synchronous calls
// with a reader thread; line settings and modem lines through the library; the claim,
// the low-latency request and the lock given back at close.
#pragma once

#include <memory>
#include <string>

#include "platform/hostport/connection_address.h"
#include "platform/hostport/host_connection.h"
#include "platform/hostport/uucp_lock.h"

struct gensio;

namespace zz::hostport {

// Takes over `io`, opened in synchronous mode. `fd`: the device's descriptor, -1 when
// it has none (network) or it is unknown.
std::unique_ptr<HostConnection> MakeGensioLine(gensio* io, ConnectionKind kind, int fd,
                                               bool pseudoTerminal, std::string description,
                                               UucpLock lock);

}  // namespace zz::hostport
