/*
 * Turns the text of a port mapping into a device path or a network host and port, and turns such
 * an address back into a short text for messages. The prefix decides: the two network forms share
 * one host and port parser, and other text is taken as a device path. A rejected text comes back
 * as the message in the other alternative of the variant, not as an exception.
 */
#include "platform/hostport/connection_address.h"

#include <cctype>
#include <string_view>

#include "platform/hostport/connection_texts.h"

namespace zz::hostport {

namespace {

constexpr std::string_view kRfc2217Prefix = "rfc2217://";
constexpr std::string_view kTcpPrefix = "tcp://";

bool HasUnsafeCharacter(std::string_view s) {
  // Commas and parentheses would be read as separators of the connection string
  // handed to the serial library; whitespace is never part of a name.
  for (char c : s) {
    // The cast is needed because isspace is undefined for negative values, which UTF-8 bytes have
    // where char is signed.
    if (c == ',' || c == '(' || c == ')' || std::isspace(static_cast<unsigned char>(c))) {
      return true;
    }
  }
  return false;
}

ParsedAddress ParseHostPort(ConnectionKind kind, std::string_view original,
                         std::string_view rest) {
  const std::string bad = connection_texts::NotHostAndPort(
      std::string(original), std::string(kind == ConnectionKind::kTcp ? kTcpPrefix : kRfc2217Prefix));
  std::string_view host;
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {
    // For "[::1]:4000" the bracket closes at 4, so the host is "::1" and the port starts at 6. The
    // size check comes before the look at the character behind the bracket.
    size_t close = rest.find(']');
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      return bad;
    }
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return bad;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return bad;  // IPv6 needs brackets
  }
  // At most five digits keep the number at 99999 or below, so the sum cannot overflow before the
  // range check.
  if (host.empty() || HasUnsafeCharacter(host) || port.empty() || port.size() > 5) return bad;
  int number = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return bad;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > 65535) return bad;
  ConnectionAddress address;
  address.kind = kind;
  address.host = std::string(host);
  address.port = number;
  return address;
}

}  // namespace

ParsedAddress ParseConnectionAddress(const std::string& text) {
  std::string_view view(text);
  if (view.starts_with(kRfc2217Prefix)) {
    return ParseHostPort(ConnectionKind::kRfc2217, view, view.substr(kRfc2217Prefix.size()));
  }
  if (view.starts_with(kTcpPrefix)) {
    return ParseHostPort(ConnectionKind::kTcp, view, view.substr(kTcpPrefix.size()));
  }
  if (view.empty()) return connection_texts::NoDeviceNamed();
  // A path is checked for form alone; whether the device exists is not looked at here.
  if (HasUnsafeCharacter(view)) return connection_texts::UnsupportedDevicePath(text);
  ConnectionAddress address;
  // The kind stays at its default, kDevice.
  address.path = text;
  return address;
}

std::string DescribeAddress(const ConnectionAddress& address) {
  // Parsing removed the brackets, so a colon in the host marks an IPv6 address that needs them
  // again to set off the port.
  std::string host = address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
  switch (address.kind) {
    case ConnectionKind::kDevice:
      return address.path;
    case ConnectionKind::kRfc2217:
      return "rfc2217 " + host + ":" + std::to_string(address.port);
    case ConnectionKind::kTcp:
      return "tcp " + host + ":" + std::to_string(address.port);
  }
  return address.path;
}

}  // namespace zz::hostport
