// Host connections through the serial library: a serial device or pseudo-terminal,
// an RFC 2217 network serial server, or a raw TCP serial server. One code path for
// all three; they differ in what line control reaches the far side:
//   device   line settings and DTR/RTS set at once (a pty ignores parity and data
//            bits and has no modem lines: silently no effect)
//   rfc2217  settings sent to the server without waiting for its answers
//   tcp      bytes only
#pragma once

#include <string>

#include "platform/hostport/connection_address.h"
#include "platform/hostport/host_connection.h"

namespace zz::hostport {

// Opens `address`. A device is locked (lock file in `lockDirectory`, and exclusive open)
// against other programs; a device another program holds is refused.
OpenResult OpenGensioConnection(const ConnectionAddress& address, const std::string& lockDirectory);

}  // namespace zz::hostport
