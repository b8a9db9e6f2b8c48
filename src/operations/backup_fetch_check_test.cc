// The backup's check of every fetched file against the control's listing.
#include "console/console_operator.h"
#include "operations/backup.h"

#include <gtest/gtest.h>

#include "charset/cp437.h"
#include "pcfiles/backup_archive.h"
#include "services/testing/services_fixture.h"

namespace zz::testing {
namespace {

const Bytes kOk = Telegram("T_OK");
const Bytes kEnd = Telegram("T_FD");

std::string U32(uint32_t v) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift);
  return s;
}

class BackupFetchCheckTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    FreshArchive();
    ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  }
  // A fetch of the text file QMX:\A.H that brings `data` (NULs end its lines).
  void Fetch(const std::string& data) {
    Bytes request = TextTelegram("R_FL", "QMX:\\A.H");
    Exchange(request, Telegram("S_FL", data)).Exchange(kOk, kEnd);
  }
  // The control's listing of QMX: after a fetch that did not match: A.H of `size`.
  void Listing(uint32_t size) {
    Exchange(TextTelegram("C_DC", "QMX:"), kOk)
        .Exchange(Telegram("R_DR"), Telegram("S_DR", U32(size) + U32(0) + U32(0) + "A.H" + '\0'))
        .Exchange(kOk, kEnd);
  }
  std::string ProtocolText() const {
    std::string text;
    for (const std::string& piece : Protocol().Pieces()) text += piece;
    return Utf8FromCp437(text);
  }
};
ZZ_ON_BOTH_LINES(BackupFetchCheckTest);

const std::string kLost("abd");  // "ab\0d" with its 00h lost
const std::string kWhole("ab\0d", 4);

TEST_P(BackupFetchCheckTest, ShortFetchIsFetchedAgain) {
  Fetch(kLost);
  Listing(4);
  Fetch(kWhole);
  EXPECT_EQ(BackupOneFile(archive(), "QMX:\\A.H", 4), AfterFile::kGoOn);
  ExpectScriptDone();
  EXPECT_EQ(ProtocolText(), "\nQMX:\\A.H\t\t4");
  ASSERT_EQ(archive().Directory().size(), 1u);
  EXPECT_EQ(archive().Directory()[0].size, 4u);
}

TEST_P(BackupFetchCheckTest, ThreeShortFetchesAreAFailureThatLeavesNothing) {
  for (int i = 0; i < 3; ++i) {
    Fetch(kLost);
    if (i < 2) Listing(4);
  }
  EXPECT_EQ(BackupOneFile(archive(), "QMX:\\A.H", 4), AfterFile::kGoOn);
  ExpectScriptDone();
  EXPECT_EQ(ProtocolText(), "\n; Datei : QMX:\\A.H\n; Fehler: Übertragung unvollständig (Größe stimmt nicht)");
  EXPECT_TRUE(archive().Directory().empty());
  EXPECT_EQ(archive().CurrentFileSize(), 0u);
}

// A file that really changed between the listing and the fetch is no failure: the
// control's size now is what counts, and the list gets the size stored.
TEST_P(BackupFetchCheckTest, FileThatChangedOnTheControlIsStoredWithAWarning) {
  Fetch("abcdef");
  Listing(6);
  Fetch("abcdef");
  EXPECT_EQ(BackupOneFile(archive(), "QMX:\\A.H", 4), AfterFile::kGoOn);
  ExpectScriptDone();
  EXPECT_EQ(ProtocolText(),
            "\n; Datei : QMX:\\A.H\n"
            "; Warnung: Datei während der Sicherung geändert, gesicherte Größe in der Liste\n"
            "QMX:\\A.H\t\t6");
  ASSERT_EQ(archive().Directory().size(), 1u);
  EXPECT_EQ(archive().Directory()[0].size, 6u);
}

}  // namespace
}  // namespace zz::testing
