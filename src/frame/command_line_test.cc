/*
 * Feeds argument lists to the parser and checks the resulting state, or the usage screen chosen on
 * failure. Most tests go through Parse, which supplies a program path and a new state for each
 * call, so no option carries over from one call to the next. The exception runs ParseCommandLine
 * on the program-wide state to cover the conversion from UTF-8, and it puts that state back
 * afterwards.
 */
#include "frame/command_line.h"

#include <gtest/gtest.h>

#include "common/program_state.h"

#include <string>
#include <vector>

namespace zz {
namespace {

// Outcome and state are kept together because a test must look at the outcome first: after a
// failure the state may be half filled.
struct Parsed {
  ParseOutcome outcome;
  ProgramState state;
};

// The tests list only what a user would type. The program path goes in front as element 0, and
// tests of the program directory replace the default.
Parsed Parse(std::vector<std::string> args, std::string program = "C:\\TOOLS\\ZIZEZAZ.EXE") {
  args.insert(args.begin(), program);
  Parsed parsed;
  parsed.outcome = ParseArguments(args, parsed.state);
  return parsed;
}

TEST(CommandLine, ArchiveNameGetsItsExtension) {
  // The list name is derived from the archive name, so each row checks both. The directory with a
  // dot must not pass for an extension, with either separator. PCOM0, BCK and B0 look like
  // options, but their number reads as 0, which makes them names.
  struct Case {
    const char* argument;
    const char* archive;
    const char* list;
  } cases[] = {
      {"b00", "B00.BCK", "B00.LST"},
      {"backup00.lst", "BACKUP00.BCK", "BACKUP00.LST"},
      {"x.bck", "X.BCK", "X.LST"},
      {"dir.v2\\b00", "DIR.V2\\B00.BCK", "DIR.V2\\B00.LST"},
      {"dir.v2/b00", "DIR.V2/B00.BCK", "DIR.V2/B00.LST"},
      {"PCOM0", "PCOM0.BCK", "PCOM0.LST"},
      {"BCK", "BCK.BCK", "BCK.LST"},
      {"B0", "B0.BCK", "B0.LST"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse({c.argument});
    ASSERT_TRUE(p.outcome.ok) << c.argument;
    EXPECT_EQ(p.state.backupFileName, c.archive) << c.argument;
    EXPECT_EQ(p.state.listFileName, c.list) << c.argument;
  }
}

// The host hands its arguments over in UTF-8; names in the program are CP437.
TEST(CommandLine, ArgumentsFromTheHostBecomeCp437) {
  std::string program = "zizezaz", archive = "Größe", path = "QMX:\\Zähler";
  // ParseCommandLine takes writable strings, hence data() of local strings rather than literals.
  // The count of 3 leaves out the closing null pointer.
  char* argv[] = {program.data(), archive.data(), path.data(), nullptr};
  ParseCommandLine(3, argv);
  // Only ASCII letters are upper-cased, so the o umlaut stays small as 0x94. The literal is split
  // because the E after \xE1 would otherwise be read as another hex digit.
  EXPECT_EQ(Program().backupFileName, "GR\x94\xE1" "E.BCK");
  EXPECT_EQ(Program().controlPath, "QMX:\\Z\x84HLER");
  // The state is shared by the whole test program, so the names set here would otherwise reach
  // later tests.
  Program() = ProgramState{};
}

TEST(CommandLine, UsageErrorsShowScreenOne) {
  // Options are tried just outside their limits (I2, I16, Z0, B0), without their value (A, X, T,
  // L) or with too long a text. The 76 letters fail as an archive name because ".BCK" brings them
  // to 80.
  const std::vector<std::vector<std::string>> cases = {
      {"?"},          {"-x"},       {"/x"},          {"b00.txt"},       {"pcom2"},
      {"b19200"},     {"B00", "I2"}, {"B00", "I16"}, {"B00", "Z0"},     {"B00", "ABC:"},
      {"B00", "DS"},  {"B00", "J"},  {"B00", "A"},    {"B00", "X"},      {"B00", "T"},
      {"B00", "L"},   {"B00", "B0"}, {"B00", "BX"},   {"B00", "PLPT1"}, {"B00", "B1234567890"},
      {"B00", "PCOM123456789"},      {"B00", ""},     {std::string(76, 'A')},
      {"B00", "X" + std::string(80, 'A')},            {"B00", "QMX:" + std::string(80, 'A')},
  };
  for (const auto& args : cases) {
    Parsed p = Parse(args);
    EXPECT_FALSE(p.outcome.ok) << args.back();
    EXPECT_EQ(p.outcome.usageScreen, UsageScreen::kOrdinary) << args.back();
  }
  // With the program path alone there is no archive name, which also gives the ordinary screen.
  EXPECT_EQ(Parse({}).outcome.usageScreen, UsageScreen::kOrdinary);
}

TEST(CommandLine, HelpShowsScreenTwoFirstOrLater) {
  EXPECT_EQ(Parse({"h"}).outcome.usageScreen, UsageScreen::kRare);
  EXPECT_EQ(Parse({"B00", "H"}).outcome.usageScreen, UsageScreen::kRare);
}

TEST(CommandLine, OptionsFillTheState) {
  // Lower case is used on purpose, as arguments are upper-cased before they are read. In "w4x"
  // only the 4 matters.
  Parsed p = Parse({"B00", "qmx:\\prog\\", "pCOM2", "b19200", "i5", "z12", "d", "n", "$", "u",
                    "y", "w4x"});
  ASSERT_TRUE(p.outcome.ok);
  const ProgramState& s = p.state;
  EXPECT_EQ(s.controlPath, "QMX:\\PROG");
  EXPECT_EQ(s.link.portName, "COM2");
  EXPECT_EQ(s.link.baudRate, 19200);
  EXPECT_FALSE(s.baudAutomatic);
  EXPECT_EQ(s.link.irqNumber, 5);
  EXPECT_EQ(s.resetWaitSeconds, 12);
  EXPECT_EQ(s.screenMode, ScreenMode::kWindow20Rows);
  // Comparing the whole structure also catches a switch that was set by mistake, which checks of
  // single fields would miss.
  ProgramOptions options;
  options.subdirectories = false;
  options.compress = false;
  options.noSystemFilter = options.altSystemFiles = options.autoConfirm = true;
  EXPECT_EQ(s.options, options);
}

TEST(CommandLine, DefaultsAndIrqBounds) {
  // 3 and 15 are the outermost IRQ numbers accepted; 2 and 16 are among the usage errors above.
  Parsed p = Parse({"B00", "I3"});
  ASSERT_TRUE(p.outcome.ok);
  EXPECT_EQ(p.state.runMode, RunMode::kBackup);
  EXPECT_EQ(p.state.options, ProgramOptions{});
  EXPECT_EQ(p.state.controlPath, "QMX:");
  EXPECT_TRUE(p.state.baudAutomatic);
  EXPECT_EQ(p.state.link.irqNumber, 3);
  EXPECT_TRUE(Parse({"B00", "I15"}).outcome.ok);
  EXPECT_EQ(Parse({"B00", "W"}).state.screenMode, ScreenMode::kWindow15Rows);
}

TEST(CommandLine, RunModesAndTheirArguments) {
  struct Case {
    std::vector<std::string> args;
    RunMode mode;
  } cases[] = {
      {{"B00", "R"}, RunMode::kRestore},         {{"B00", "S"}, RunMode::kScan},
      {{"B00", "aLIST.TXT"}, RunMode::kAdd},     {{"B00", "xQMX:\\A.H"}, RunMode::kExtract},
      {{"B00", "E"}, RunMode::kScanListBackup},  {{"B00", "G"}, RunMode::kReconstruct},
      {{"B00", "C"}, RunMode::kCheck},
      {{"B00", "V"}, RunMode::kVerify},
      {{"B00", "tqmx:\\a.h"}, RunMode::kTilt},   {{"B00", "Kanything"}, RunMode::kKernelDump},
      {{"B00", "R", "S"}, RunMode::kScan},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.args);
    ASSERT_TRUE(p.outcome.ok) << c.args.back();
    EXPECT_EQ(p.state.runMode, c.mode) << c.args.back();
  }
  EXPECT_EQ(Parse({"B00", "tqmx:\\a.h"}).state.fileArgument, "QMX:\\A.H");
  EXPECT_EQ(Parse({"B00", "E"}).state.scanFileName, "");
  EXPECT_EQ(Parse({"B00", "Escan"}).state.scanFileName, "SCAN.LST");
  // An extension that was typed is kept; .LST is added only where there is none.
  EXPECT_EQ(Parse({"B00", "Escan.txt"}).state.scanFileName, "SCAN.TXT");
  EXPECT_EQ(Parse({"B00", "Lrun"}).state.errorLogName, "RUN");
}

TEST(CommandLine, MarkerSwitchesSetPathAndFlag) {
  EXPECT_EQ(Parse({"B00", "F"}).state.controlPath, "FULL DISK");
  EXPECT_TRUE(Parse({"B00", "F"}).state.options.fullBackup);
  EXPECT_EQ(Parse({"B00", "M"}).state.controlPath, "MACHINE PARTITIONS");
  EXPECT_TRUE(Parse({"B00", "M"}).state.options.machinePartitions);
  EXPECT_EQ(Parse({"B00", "O"}).state.controlPath, "LOGBOOK");
  EXPECT_TRUE(Parse({"B00", "O"}).state.options.logbook);
  // Begins with P like a port option, but the colon in fourth place makes it a path.
  EXPECT_EQ(Parse({"B00", "PLC:"}).state.controlPath, "PLC:");
}

TEST(CommandLine, QuietAppliesToRestoreOnly) {
  EXPECT_FALSE(Parse({"B00", "Q"}).state.options.noProtocol);
  // Q stands before R here, so this holds only if the flag is settled after the last argument.
  EXPECT_TRUE(Parse({"B00", "Q", "R"}).state.options.noProtocol);
}

TEST(CommandLine, ProgramDirectoryAndDisk1Mode) {
  EXPECT_EQ(Parse({"B00"}).state.programDirectory, "C:\\TOOLS\\");
  EXPECT_EQ(Parse({"B00"}, "/usr/bin/zizezaz").state.programDirectory, "C:\\usr\\bin\\");
  EXPECT_TRUE(Parse({"B00"}, "A:\\DISK1\\ZIZEZAZ.EXE").state.options.disk1Directory);
  EXPECT_TRUE(Parse({"B00"}, "/media/DISK1/zizezaz").state.options.disk1Directory);
  // Host directories keep their case, so the lower-case name doesn't match.
  EXPECT_FALSE(Parse({"B00"}, "/media/disk1/zizezaz").state.options.disk1Directory);
  // The directory does end in DISK1, but the search stops at the first match, which is not at the
  // end.
  EXPECT_FALSE(Parse({"B00"}, "/DISK1/x/DISK1/zz").state.options.disk1Directory);
}

}  // namespace
}  // namespace zz
