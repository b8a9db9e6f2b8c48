/*
 * Checks the command line from both sides: one long argument list whose results are compared field
 * by field, and a table of lists that have to be refused. A third test walks SimSwitchNames and
 * compares it with the help text, the README and the parser, so a new switch has to reach all of
 * them.
 */
#include "sim/sim_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zz::sim {
namespace {

// Copies each argument into a std::string at once, which matters for the c_str() of a temporary
// below: that pointer is valid only until the end of its full expression.
std::vector<std::string> Args(std::initializer_list<const char*> args) {
  return std::vector<std::string>(args.begin(), args.end());
}

TEST(SimOptionsTest, TakesEverySwitch) {
  auto parsed = ParseSimOptions(Args(
      {"--root", "/tmp/t", "--listen", "[::1]:0", "--rfc2217", "--baud=38400", "--pace", "--log", "l",
       "--features", "0x1b", "--ident", "QMX X", "--nc-number", "517303 08", "--version3", "a",
       "--version4", "b", "--reset-time", "0.25", "--reset", "power", "--power-cycle-after", "2",
       "--refuse-existing", "--nak-block", "3", "--bad-check", "4", "--drop-byte", "5", "--drop-zero", "S_DR:2", "--noise",
       "0.01,42", "--collide", "6:S_FL", "--unsolicited", "7", "--error-for", "qmx:\\sub\\a.h=Gesperrt",
       "--error-for", "QMX:\\B.H=45", "--silent-after", "8"}));
  // The message is streamed only when the assertion fails, so std::get is not evaluated while the
  // variant holds SimOptions, where it would throw.
  ASSERT_TRUE(std::holds_alternative<SimOptions>(parsed)) << std::get<std::string>(parsed);
  const SimOptions& o = std::get<SimOptions>(parsed);
  EXPECT_EQ(o.lineKind, LineKind::kListen);
  EXPECT_EQ(o.listenHost, "::1");
  EXPECT_TRUE(o.rfc2217 && o.pace && o.control.refuseExisting);
  EXPECT_EQ(o.baud, 38400u);
  EXPECT_EQ(o.control.features, 0x1B);
  EXPECT_EQ(o.control.versionTexts[1], "517303 08");
  EXPECT_EQ(o.control.resetMicros, 250000);
  EXPECT_FALSE(o.control.resetOnCommand);
  EXPECT_EQ(o.control.powerCycleAfterMicros, 2000000);
  EXPECT_EQ(o.faults.nakBlock, 3);
  EXPECT_EQ(o.faults.badCheckBlock, 4);
  EXPECT_EQ(o.faults.dropByteBlock, 5);
  EXPECT_EQ(o.faults.dropZeroCode, "S_DR");
  EXPECT_EQ(o.faults.dropZeroTelegram, 2);
  EXPECT_DOUBLE_EQ(o.faults.noise, 0.01);
  EXPECT_EQ(o.faults.noiseSeed, 42u);
  EXPECT_EQ(o.faults.collideTelegram, 6);
  EXPECT_EQ(o.faults.collisionText, Bytes({'S', '_', 'F', 'L'}));
  EXPECT_EQ(o.faults.unsolicitedText, Bytes({'M', '_', 'L', 'B'}));
  // Keys are in upper case however the path was typed, while the text of the answer keeps its
  // case.
  EXPECT_EQ(o.faults.errorForPath.at("QMX:\\SUB\\A.H").text, "Gesperrt");
  EXPECT_EQ(o.faults.errorForPath.at("QMX:\\B.H").number, 45);
  EXPECT_EQ(o.faults.silentFrom, 9);
}

TEST(SimOptionsTest, RefusesWhatItCannotUse) {
  // Apart from the rows about root and line themselves, each list begins with a root and one valid
  // line, so that the switch under test is the reason for the refusal.
  const std::vector<std::string> refused[] = {
      Args({"--pty", "/tmp/p"}),                                   // no root
      Args({"--root", "r"}),                                       // no line
      Args({"--root", "r", "--pty", "p", "--listen", "h:1"}),      // two lines
      Args({"--root", "r", "--pty", "p", "--rfc2217"}),            // RFC 2217 without TCP
      Args({"--root", "r", "--listen", "nohost"}),
      Args({"--root", "r", "--listen", "h:70000"}),
      Args({"--root", "r", "--pty", "p", "--baud", "fast"}),
      Args({"--root", "r", "--pty", "p", "--features", "100"}),
      Args({"--root", "r", "--pty", "p", "--noise", "2"}),
      Args({"--root", "r", "--pty", "p", "--nak-block", "0"}),
      Args({"--root", "r", "--pty", "p", "--drop-zero", "S_F"}),
      Args({"--root", "r", "--pty", "p", "--drop-zero", "S_FL:0"}),
      Args({"--root", "r", "--pty", "p", "--collide", "1:LONGER"}),
      Args({"--root", "r", "--pty", "p", "--error-for", "QMX:\\A=300"}),
      Args({"--root", "r", "--pty", "p", "--error-for", "ABC:\\A=1"}),
      Args({"--root", "r", "--pty", "p", "--reset", "sometimes"}),
      Args({"--root", "r", "--pty", "p", "--ident", std::string(60, 'x').c_str()}),  // > 68 bytes
      Args({"--root", "r", "--pty", "p", "--bogus"}),
      Args({"--root", "r", "--pty"}),
  };
  for (const std::vector<std::string>& args : refused) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseSimOptions(args)));
  }
}

// Every switch the parser takes is in the help text and in the README.
TEST(SimOptionsTest, HelpAndReadmeNameEverySwitch) {
  std::ifstream in(std::string(ZZ_SOURCE_DIR) + "/sim/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  // A README that could not be opened reads as empty; stopping here gives one clear failure
  // instead of one for every switch.
  ASSERT_FALSE(readme.str().empty());
  const std::vector<std::string> switches = SimSwitchNames();
  EXPECT_GE(switches.size(), 25u);
  for (const std::string& name : switches) {
    SCOPED_TRACE(name);
    // The space after the name keeps "--pace" from being satisfied by "--pace-byte-by-byte".
    EXPECT_NE(SimUsage().find("  " + name + " "), std::string::npos);
    EXPECT_NE(readme.str().find("  " + name), std::string::npos);
    // --help makes the parser return options at once, so it yields no message to look at.
    if (name != "--help") {
      const bool takesValue = name != "--rfc2217" && name != "--pace" &&
                              name != "--pace-byte-by-byte" && name != "--refuse-existing";
      // Both lists must be refused: a value switch in last place gives "needs a value", and a flag
      // is followed by "x", which is then the unknown switch named in the message.
      auto parsed = ParseSimOptions(takesValue ? Args({"--root", "r", "--pty", "p", name.c_str()})
                                               : Args({"--root", "r", "--pty", "p", name.c_str(), "x"}));
      // Known to the parser: refused only for its missing or stray value.
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
      EXPECT_EQ(std::get<std::string>(parsed).find("unknown switch " + name), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zz::sim
