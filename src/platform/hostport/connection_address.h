// What a COM port is mapped to on the host, parsed from the value of ZIZEZAZ_COM<n>.
//
//   rfc2217://HOST:PORT   a network serial server speaking RFC 2217 (telnet COM-PORT
//                         option): line settings and DTR/RTS reach the far device
//   tcp://HOST:PORT       a raw TCP serial server: bytes only, no line settings
//   anything else         a path to a serial device or pseudo-terminal
//
// HOST may be a name, an IPv4 address or an IPv6 address in brackets ([::1]).
#pragma once

#include <string>
#include <variant>

namespace zz::hostport {

enum class ConnectionKind { kDevice, kRfc2217, kTcp };

struct ConnectionAddress {
  ConnectionKind kind = ConnectionKind::kDevice;
  std::string path;  // kDevice
  std::string host;  // kRfc2217, kTcp (brackets removed)
  int port = 0;      // kRfc2217, kTcp
};

// A address or the reason the text is not one.
using ParsedAddress = std::variant<ConnectionAddress, std::string>;

ParsedAddress ParseConnectionAddress(const std::string& text);

// "rfc2217 127.0.0.1:2000", "tcp [::1]:4000", "/dev/ttyUSB0": for messages.
std::string DescribeAddress(const ConnectionAddress& address);

}  // namespace zz::hostport
