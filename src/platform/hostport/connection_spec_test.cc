/*
 * Holds ParseConnectionSpec and DescribeSpec to a table of accepted texts and a table of refused
 * ones. Each accepted row goes through parsing and then description, and the refused rows must
 * yield a message that quotes the input. A new address form needs a row in the first table, and
 * its malformed variants rows in the second.
 */
#include "platform/hostport/connection_spec.h"

#include <gtest/gtest.h>

namespace zz::hostport {
namespace {

// Expected result for one text; pathOrHost is compared with path for a device and with host
// otherwise.
struct GoodCase {
  const char* text;
  ConnectionKind kind;
  const char* pathOrHost;
  int port;
  const char* description;
};

TEST(ConnectionSpecTest, AcceptsEachKind) {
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
    ParsedSpec parsed = ParseConnectionSpec(c.text);
    // Must stop the test on failure, because the std::get below would throw if the variant held
    // the error string.
    ASSERT_TRUE(std::holds_alternative<ConnectionSpec>(parsed)) << std::get<std::string>(parsed);
    const ConnectionSpec& spec = std::get<ConnectionSpec>(parsed);
    EXPECT_EQ(spec.kind, c.kind);
    EXPECT_EQ(c.kind == ConnectionKind::kDevice ? spec.path : spec.host, c.pathOrHost);
    EXPECT_EQ(spec.port, c.port);
    EXPECT_EQ(DescribeSpec(spec), c.description);
  }
}

TEST(ConnectionSpecTest, RejectsMalformedTextsWithTheTextInTheMessage) {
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
    // Names the row in a failure report, as all rows share the same assertions.
    SCOPED_TRACE(text);
    ParsedSpec parsed = ParseConnectionSpec(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    if (*text != '\0') {
      EXPECT_NE(std::get<std::string>(parsed).find(text), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zz::hostport
