/*
 * Checks ParseConnectionAddress and DescribeAddress with two tables, one of texts to accept and
 * one of texts to refuse. Accepted texts are parsed and then described again, so both directions
 * are covered by one row. The ports 1 and 65535 pass while 0 and 65536 fail, which pins both ends
 * of the range.
 */
#include "platform/hostport/connection_address.h"

#include <gtest/gtest.h>

namespace zz::hostport {
namespace {

// One accepted text with the fields it must give; port is 0 for a device, which has none.
struct GoodCase {
  const char* text;
  ConnectionKind kind;
  const char* pathOrHost;
  int port;
  const char* description;
};

TEST(ConnectionAddressTest, AcceptsEachKind) {
  const GoodCase cases[] = {
      {"/dev/ttyUSB0", ConnectionKind::kDevice, "/dev/ttyUSB0", 0, "/dev/ttyUSB0"},
      {"relative/pty", ConnectionKind::kDevice, "relative/pty", 0, "relative/pty"},
      {"rfc2217://127.0.0.1:2000", ConnectionKind::kRfc2217, "127.0.0.1", 2000,
       "rfc2217 127.0.0.1:2000"},
      {"rfc2217://serial-server.local:65535", ConnectionKind::kRfc2217,
       "serial-server.local", 65535, "rfc2217 serial-server.local:65535"},
      {"tcp://[::1]:4001", ConnectionKind::kTcp, "::1", 4001, "tcp [::1]:4001"},
      {"tcp://localhost:1", ConnectionKind::kTcp, "localhost", 1, "tcp localhost:1"},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.text);
    ParsedAddress parsed = ParseConnectionAddress(c.text);
    // The streamed std::get runs only when the assertion fails, that is, when the variant does
    // hold the message.
    ASSERT_TRUE(std::holds_alternative<ConnectionAddress>(parsed)) << std::get<std::string>(parsed);
    const ConnectionAddress& address = std::get<ConnectionAddress>(parsed);
    EXPECT_EQ(address.kind, c.kind);
    // A row has one column for both, since a device fills only path and a network address only
    // host.
    EXPECT_EQ(c.kind == ConnectionKind::kDevice ? address.path : address.host, c.pathOrHost);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(DescribeAddress(address), c.description);
  }
}

TEST(ConnectionAddressTest, RejectsMalformedTextsWithTheTextInTheMessage) {
  const char* cases[] = {
      "",
      "tcp://",
      "tcp://host",
      "tcp://host:",
      "tcp://:2000",
      "tcp://host:0",
      "tcp://host:65536",
      "tcp://host:20x0",
      "tcp://host:123456",
      "rfc2217://::1:2000",    // IPv6 without brackets
      "rfc2217://[::1]2000",
      "rfc2217://[::1",
      "rfc2217://a,b:2000",    // would split the library's connection string
      "/dev/tty,S0",
      "/dev/tty S0",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    ParsedAddress parsed = ParseConnectionAddress(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    // An empty text would be found in any message, so the search proves something only for the
    // others.
    if (*text != '\0') {
      EXPECT_NE(std::get<std::string>(parsed).find(text), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zz::hostport
