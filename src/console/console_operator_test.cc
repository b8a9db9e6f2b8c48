#include "console/console_operator.h"

#include <optional>

#include "charset/cp437.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/protocol_file.h"
#include "pcfiles/testing/list_file_fixture.h"

namespace zz {
namespace {

// The files beside the archive ask the operator at the console.
class ConsoleOperatorTest : public ListFileTest {
 protected:
  std::optional<int> Write(RunMode runMode, std::string_view baseName = "D:\\B00.BCK") {
    return WriteProtocol(TheConsoleOperator(), runMode, baseName);
  }
};

TEST_F(ConsoleOperatorTest, ProtocolFileAsksForAnotherMediumWhileTheDriveIsTooFull) {
  AppendPieces({list_file::kListFileHeader, "\n[DATE]"});  // needs 34 + 1 + 7 + 1 bytes
  files_.SetFreeBytes(4, 42);
  int prompts = 0;
  SetProtocolMediumSource([&] {
    if (++prompts == 2) files_.SetFreeBytes(4, 43);  // the operator put in a roomier disk
    return 3u;
  });
  keys_.Add('x');  // not a key of the prompt: asked again
  keys_.Add('w');
  keys_.Add('W');
  EXPECT_EQ(Write(RunMode::kBackup), std::nullopt);
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(keys_.Remaining(), 0u);
  EXPECT_NE(screen_.LineOutput().find(Cp437("Datenträger #3 einlegen.")), std::string::npos);
  EXPECT_EQ(HostFile("B00.LST"), "QMX BACKUP List File - Version 1.0\r\n[DATE]\r\n");
}

}  // namespace
}  // namespace zz
