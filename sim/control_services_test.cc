/*
 * Drives ControlServices through Handle with hand-built telegrams and compares the answers byte
 * for byte, against real files in a temporary directory. The fixture keeps settings and fault plan
 * as members that the services read by reference, so a test can change them between two requests.
 * Fetch and Store play the PC's side of a whole transfer, one Handle call for each telegram.
 * Requests in a test share one ControlServices, so logins, the current directory and the telegram
 * size carry over from one line, and one table row, to the next.
 */
#include "sim/control_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "codec/byte_sink.h"
#include "codec/hc01_packer.h"
#include "codec/hc01_unpacker.h"
#include "sim/testing/outside_change.h"
#include "sim/testing/scripted_line.h"
#include "sim/telegram_bytes.h"

namespace zz::sim {
namespace {

namespace fs = std::filesystem;
using testing::Concat;
using testing::Text;

// Code, name and NUL, then the kind byte if given: "A_LG" with "INSPECT" is 4 + 7 + 1 = 12 bytes.
Bytes Named(std::string_view code, std::string_view name, std::optional<uint8_t> kind = std::nullopt) {
  Bytes telegram = MakeTelegram(code);
  PutText(telegram, name);
  if (kind) telegram.push_back(*kind);
  return telegram;
}

// A missing file reads as an empty string, so a comparison with some content also shows that the
// file is there.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// services_ holds references to files_, settings_, faults_ and log_ and is declared after them, so
// it is destroyed first. The tree is a subfolder of root_, which leaves room beside it for files
// that requests must not reach.
class ControlServicesTest : public ::testing::Test {
 protected:
  // Process id and test name keep tests that run at the same time apart; the directory is cleared
  // first in case an ended run left one behind. The tree is made before files_ is built on it.
  ControlServicesTest()
      : root_(fs::path(::testing::TempDir()) / ("qmxsim_services_" + std::to_string(getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "tree");
    files_.emplace(root_ / "tree");
    services_.emplace(*files_, settings_, faults_, log_);
  }
  ~ControlServicesTest() override { fs::remove_all(root_); }

  fs::path Host(const std::string& relative) { return root_ / "tree" / relative; }

  // The one answer to `request`.
  Bytes Answer(const Bytes& request) {
    const ControlServices::Reply reply = services_->Handle(request);
    EXPECT_EQ(reply.telegrams.size(), 1u) << std::string(CodeOf(request));
    // With no answer the empty bytes carry no known code, so the loop in Fetch ends instead of
    // spinning.
    return reply.telegrams.empty() ? Bytes{} : reply.telegrams.front();
  }
  // Either user opens the services that need a login, "FILESYS" also the files. A failed ASSERT
  // leaves only this function, not the test that called it.
  void LogIn() {
    ASSERT_EQ(Answer(Named("A_LG", "INSPECT")), Text("T_OK"));
    ASSERT_EQ(Answer(Named("A_LG", "FILESYS")), Text("T_OK"));
  }
  // Fetches a whole file or listing: the data of every block, acknowledged each.
  Bytes Fetch(const Bytes& request, size_t* blocks = nullptr) {
    Bytes data;
    Bytes answer = Answer(request);
    size_t count = 0;
    // The request already brings the first block. An error telegram ends the loop as well and is
    // caught by the check after it.
    while (CodeOf(answer) == "S_FL" || CodeOf(answer) == "S_DR") {
      ++count;
      data.insert(data.end(), answer.begin() + 4, answer.end());
      answer = Answer(Text("T_OK"));
    }
    EXPECT_EQ(answer, Text("T_FD"));
    if (blocks) *blocks = count;
    return data;
  }
  // Sends a whole file in blocks of `piece` bytes; the answers to each step.
  void Store(const std::string& path, TransferKind kind, const Bytes& data, size_t piece) {
    const std::optional<uint8_t> kindByte =
        kind == TransferKind::kText ? std::nullopt : std::optional<uint8_t>(static_cast<uint8_t>(kind));
    ASSERT_EQ(Answer(Named("C_FL", path, kindByte)), Text("T_OK"));
    for (size_t at = 0; at < data.size(); at += piece) {
      Bytes block = MakeTelegram("S_FL");
      block.insert(block.end(), data.begin() + static_cast<ptrdiff_t>(at),
                   data.begin() + static_cast<ptrdiff_t>(std::min(data.size(), at + piece)));
      ASSERT_EQ(Answer(block), Text("T_OK"));
    }
    EXPECT_TRUE(services_->Handle(Text("T_FD")).telegrams.empty());
  }

  fs::path root_;
  ControlSettings settings_;
  FaultPlan faults_;
  NullLog log_;
  std::optional<ControlFileSystem> files_;
  std::optional<ControlServices> services_;
};

TEST_F(ControlServicesTest, LoginsGrantTheirTelegramsAndLogoutEndsThem) {
  struct Case {
    Bytes request;
    Bytes answer;
  };
  // The rows build on each other, and each error names the check that stopped it: 23 privilege, 49
  // unknown user, 20 format, 22 unknown code, 21 out of turn. Logging out "FILESYS" leaves
  // "INSPECT" in, so "C_CC" gets past the login check and fails on its length; the bare "A_LO"
  // then clears everyone.
  const Case cases[] = {
      {Text("R_VR"), ErrorTelegram(23)},
      {Named("A_LG", "GUEST"), ErrorTelegram(49)},
      {Text("A_LG"), ErrorTelegram(20)},
      {Named("A_LG", "INSPECT"), Text("T_OK")},
      {Text("R_DI"), ErrorTelegram(23)},  // the file system needs "FILESYS"
      {Named("A_LG", "FILESYS"), Text("T_OK")},
      {Named("C_DC", "QMX:"), Text("T_OK")},
      {Named("A_LO", "FILESYS"), Text("T_OK")},
      {Named("C_DC", "QMX:"), ErrorTelegram(23)},
      {Text("C_CC\x00\x02"), ErrorTelegram(20)},  // 5 bytes: the literal stops at the NUL
      {Text("A_LO"), Text("T_OK")},
      {Text("R_PR"), ErrorTelegram(23)},
      {Text("X_YZ"), ErrorTelegram(22)},
      {Text("T_OK"), ErrorTelegram(21)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request.begin(), c.request.end()));
    EXPECT_EQ(Answer(c.request), c.answer);
  }
}

TEST_F(ControlServicesTest, IdentifiesItselfWithVersionAndParameters) {
  // Set after construction, which works as the services read the settings at each request.
  settings_.features = 0x1B;
  ASSERT_EQ(Answer(Named("A_LG", "INSPECT")), Text("T_OK"));
  // Built without the cut at 68 bytes, so the default texts have to fit.
  Bytes version = MakeTelegram("S_VR");
  for (const std::string& text : settings_.versionTexts) PutText(version, text);
  EXPECT_EQ(Answer(Text("R_VR")), version);
  const Bytes parameters = Answer(Text("R_PR"));
  ASSERT_EQ(parameters.size(), 256u);
  EXPECT_EQ(CodeOf(parameters), "S_PR");
  EXPECT_EQ(parameters[101], 0x1B);
  // The first machine value is 1 * 1000 = 0x03E8, high byte first.
  EXPECT_EQ(Bytes(parameters.begin() + 4, parameters.begin() + 8), (Bytes{0, 0, 0x03, 0xE8}));
}

TEST_F(ControlServicesTest, ControlCommandsResetAndSwitchTheTelegramSize) {
  ASSERT_EQ(Answer(Named("A_LG", "INSPECT")), Text("T_OK"));
  const Bytes command = {'C', '_', 'C', 'C', 0, 3};
  EXPECT_EQ(Answer(command), Text("T_OK"));
  EXPECT_TRUE(services_->LargeTelegrams());
  EXPECT_EQ(Answer(Bytes{'C', '_', 'C', 'C', 0, 2}), Text("T_OK"));
  EXPECT_EQ(Answer(Bytes{'C', '_', 'C', 'C', 0, 9}), ErrorTelegram(50));

  const ControlServices::Reply reset = services_->Handle(Bytes{'C', '_', 'C', 'C', 0, 1});
  EXPECT_EQ(reset.telegrams, std::vector<Bytes>{Text("T_OK")});
  EXPECT_TRUE(reset.reset);
  services_->Reset();
  EXPECT_FALSE(services_->LoggedIn("INSPECT"));
  EXPECT_TRUE(services_->LargeTelegrams());  // a reset keeps the size
  ASSERT_EQ(Answer(Named("A_LG", "FILESYS")), Text("T_OK"));
  // A bare logout, unlike the reset, brings the small size back.
  EXPECT_EQ(Answer(Text("A_LO")), Text("T_OK"));
  EXPECT_FALSE(services_->LargeTelegrams());

  settings_.features = 0x03;  // without large telegrams "C_CC" 3 is refused
  ASSERT_EQ(Answer(Named("A_LG", "INSPECT")), Text("T_OK"));
  EXPECT_EQ(Answer(command), ErrorTelegram(50));
  settings_.resetOnCommand = false;
  EXPECT_FALSE(services_->Handle(Bytes{'C', '_', 'C', 'C', 0, 1}).reset);
}

TEST_F(ControlServicesTest, DriveInfoDescribesAttributesAndTheCurrentPath) {
  LogIn();
  fs::create_directories(Host("QMX/NEW"));
  ASSERT_EQ(Answer(Named("C_DC", "qmx:\\new")), Text("T_OK"));
  const Bytes info = Answer(Text("R_DI"));
  ASSERT_EQ(CodeOf(info), "S_DI");
  // The attribute table starts at 4 + 4 + 128 = 136 and the path 32 bytes later, at 168; without
  // this check a short answer would put the iterators below past its end.
  ASSERT_GT(info.size(), 168u);
  EXPECT_EQ(info[136 + 4], 0x40);  // bit 4 marks directories
  EXPECT_EQ(info[136 + 1], 0x10);  // bit 1 marks entries a backup skips
  // The partition comes back in upper case while the directory keeps the spelling sent, not the
  // "NEW" on disk.
  EXPECT_EQ(std::string(info.begin() + 168, info.end()), std::string("QMX:\\new") + '\0');
  ASSERT_EQ(Answer(Named("C_DC", "QMX:")), Text("T_OK"));
  const Bytes root = Answer(Text("R_DI"));
  EXPECT_EQ(std::string(root.begin() + 168, root.end()), std::string("QMX:\\") + '\0');
}

TEST_F(ControlServicesTest, ListsRecordsWithAndWithoutTimeStamps) {
  LogIn();
  fs::create_directories(Host("QMX/SUB"));
  // 412 is 0x019C, the size field of the expected record.
  WriteFile(Host("QMX/A.H"), std::string(412, 'x'));
  WriteFile(Host("QMX/.hidden"), "invisible");
  // In hex 0x3B9ACA00, the four time bytes expected below.
  const fs::file_time_type stamp = fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{1'000'000'000}});
  fs::last_write_time(Host("QMX/A.H"), stamp);
  fs::last_write_time(Host("QMX/SUB"), stamp);
  ASSERT_EQ(Answer(Named("C_DC", "QMX:\\")), Text("T_OK"));
  const Bytes aH = {0x00, 0x00, 0x01, 0x9C, 0x3B, 0x9A, 0xCA, 0x00, 0, 0, 0, 0, 'A', '.', 'H', 0};
  const Bytes sub = {0, 0, 0, 0, 0x3B, 0x9A, 0xCA, 0x00, 0, 0, 0, 0x10, 'S', 'U', 'B', 0};
  EXPECT_EQ(Fetch(Bytes{'R', '_', 'D', 'R', 1}), Concat({aH, sub}));
  Bytes aHNoTime = aH;
  // Bytes 4 to 7 of a record are its time; the plain request sends them as zero and keeps the
  // length.
  std::fill(aHNoTime.begin() + 4, aHNoTime.begin() + 8, 0);
  Bytes subNoTime = sub;
  std::fill(subNoTime.begin() + 4, subNoTime.begin() + 8, 0);
  EXPECT_EQ(Fetch(Text("R_DR")), Concat({aHNoTime, subNoTime}));

  // A subdirectory lists "." and ".." first; an empty root answers "T_FD" at once.
  ASSERT_EQ(Answer(Named("C_DC", "SUB")), Text("T_OK"));
  // Two records of 14 and 15 bytes; apart from the names only the directory attribute is not zero.
  const Bytes dots = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, '.', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, '.', '.', 0};
  EXPECT_EQ(Fetch(Text("R_DR")), dots);
  ASSERT_EQ(Answer(Named("C_DC", "PLC:")), Text("T_OK"));
  EXPECT_EQ(Answer(Text("R_DR")), Text("T_FD"));
  settings_.features = 0x03;  // the extended request is for controls that have it
  EXPECT_EQ(Answer(Bytes{'R', '_', 'D', 'R', 1}), ErrorTelegram(20));
}

TEST_F(ControlServicesTest, ListingsFillBlocksToTheTelegramSize) {
  LogIn();
  // Numbers from 100 to 159 keep all names at nine characters, so each record has 12 + 9 + 1 = 22
  // bytes.
  for (int i = 0; i < 60; ++i) WriteFile(Host("QMX/FILE" + std::to_string(100 + i) + ".H"), "x");
  ASSERT_EQ(Answer(Named("C_DC", "QMX:")), Text("T_OK"));
  size_t blocks = 0;
  EXPECT_EQ(Fetch(Text("R_DR"), &blocks).size(), 60u * 22);
  EXPECT_EQ(blocks, 6u);  // 11 records of 22 bytes fit in 252
  ASSERT_EQ(Answer(Bytes{'C', '_', 'C', 'C', 0, 3}), Text("T_OK"));
  EXPECT_EQ(Fetch(Text("R_DR"), &blocks).size(), 60u * 22);
  EXPECT_EQ(blocks, 2u);  // 46 in 1020
}

TEST_F(ControlServicesTest, DirectoryCommandsAnswerWithTheControlsErrors) {
  LogIn();
  fs::create_directories(Host("QMX/OLD"));
  WriteFile(Host("QMX/A.H"), "a");
  struct Case {
    Bytes request;
    Bytes answer;
  };
  // The order matters: "NEW\SUB" fails with 55 until "new" has been made, and the second delete of
  // A.H finds nothing. OLD is refused although it is empty, as "C_FD" removes files only.
  const Case cases[] = {
      {Named("C_DC", "QMX:\\MISSING"), ErrorTelegram(47)},
      {Named("C_DC", "QMX:\\A.H"), ErrorTelegram(47)},
      {Named("C_DC", "ABC:"), ErrorTelegram(47)},
      {Named("C_DM", "QMX:"), ErrorTelegram(34)},
      {Named("C_DM", "QMX:\\OLD"), ErrorTelegram(34)},
      {Named("C_DM", "QMX:\\NEW\\SUB"), ErrorTelegram(55)},
      {Named("C_DM", "QMX:\\new"), Text("T_OK")},
      {Named("C_DM", "QMX:\\NEW\\SUB"), Text("T_OK")},
      {Named("C_DC", "QMX:\\NEW\\SUB"), Text("T_OK")},
      {Named("C_FD", "QMX:\\A.H"), Text("T_OK")},
      {Named("C_FD", "QMX:\\A.H"), ErrorTelegram(32)},
      {Named("C_FD", "QMX:\\OLD"), ErrorTelegram(36)},
      {Named("R_FL", "QMX:\\OLD"), ErrorTelegram(33)},
      {Named("R_FL", "QMX:\\NONE.H"), ErrorTelegram(32)},
      {Named("C_FL", "QMX:\\NONE\\B.H"), ErrorTelegram(55)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request.begin(), c.request.end()));
    EXPECT_EQ(Answer(c.request), c.answer);
  }
  // Without feature bit 08 new names are upper case.
  EXPECT_TRUE(fs::is_directory(Host("QMX/NEW/SUB")));
  EXPECT_FALSE(fs::exists(Host("QMX/A.H")));
}

TEST_F(ControlServicesTest, NamesThatTryToLeaveTheRootAreRefused) {
  LogIn();
  // Just where two steps up from tree/QMX would lead if ".." were followed on the disk.
  fs::create_directories(root_ / "outside");
  WriteFile(root_ / "outside" / "SECRET.H", "secret");
  fs::create_directory_symlink(root_ / "outside", Host("QMX/LINK"));
  fs::create_symlink(root_ / "outside" / "SECRET.H", Host("QMX/S.H"));
  struct Case {
    Bytes request;
    Bytes answer;
  };
  // Three ways out, three answers: ".." is held at the root, so the name is merely missing (47,
  // 32); a link is refused as no access (45); a name with a slash, a leading dot or a NUL is
  // invalid (31). The "B" after the NUL is one byte, but neither 1 nor 2, so it is no kind byte.
  const Case cases[] = {
      {Named("C_DC", "QMX:\\..\\..\\outside"), ErrorTelegram(47)},  // ".." stays at the root
      {Named("R_FL", "QMX:\\..\\..\\outside\\SECRET.H"), ErrorTelegram(32)},
      {Named("R_FL", "QMX:\\LINK\\SECRET.H"), ErrorTelegram(45)},
      {Named("R_FL", "QMX:\\S.H"), ErrorTelegram(45)},
      {Named("C_DC", "QMX:\\LINK"), ErrorTelegram(45)},
      {Named("C_FL", "QMX:\\S.H"), ErrorTelegram(45)},
      {Named("C_FL", "QMX:\\LINK\\NEW.H"), ErrorTelegram(45)},
      {Named("C_FL", "QMX:\\a/b"), ErrorTelegram(31)},
      {Named("C_FL", "QMX:\\.profile"), ErrorTelegram(31)},
      {Concat({Named("C_FL", "QMX:\\A"), Text("B")}), ErrorTelegram(31)},  // a NUL in the name
      {Named("C_FD", "QMX:\\S.H"), ErrorTelegram(45)},
      {Named("C_DM", "QMX:\\LINK\\X"), ErrorTelegram(45)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request.begin(), c.request.end()));
    EXPECT_EQ(Answer(c.request), c.answer);
  }
  // ".." at the root stays there: this names QMX:\NEW.H.
  Store("QMX:\\..\\..\\NEW.H", TransferKind::kBinary, Text("inside"), 100);
  EXPECT_EQ(ReadFile(Host("QMX/NEW.H")), "inside");
  EXPECT_EQ(ReadFile(root_ / "outside" / "SECRET.H"), "secret");
  size_t outside = 0;
  // Counting catches a new file or folder that a refused "C_FL" or "C_DM" had made all the same.
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "outside")) {
    (void)entry;
    ++outside;
  }
  EXPECT_EQ(outside, 1u);
  ASSERT_EQ(Answer(Named("C_DC", "QMX:")), Text("T_OK"));
  const Bytes listing = Fetch(Text("R_DR"));
  // Comparing to the end shows that NEW.H is the only record: the two links are not listed. The 12
  // bytes skipped are size, time and attributes.
  EXPECT_EQ(std::string(listing.begin() + 12, listing.end()), std::string("NEW.H") + '\0');
}

TEST_F(ControlServicesTest, FetchesTextBinaryAndPackedFiles) {
  LogIn();
  std::string binary;
  // Steps of 7 taken modulo 256 run through all byte values, as 7 is odd, so NUL and newline are
  // in the data too.
  for (int i = 0; i < 700; ++i) binary += static_cast<char>(i * 7);
  WriteFile(Host("QMX/P.H"), "G0\nM30\n");
  WriteFile(Host("QMX/B.CYC"), binary);
  WriteFile(Host("QMX/EMPTY.H"), "");
  // Each newline travels as a NUL; the name is found in another case.
  EXPECT_EQ(Fetch(Named("R_FL", "qmx:\\p.h")), (Bytes{'G', '0', 0, 'M', '3', '0', 0}));
  size_t blocks = 0;
  const Bytes got = Fetch(Named("R_FL", "QMX:\\B.CYC", 1), &blocks);
  EXPECT_EQ(std::string(got.begin(), got.end()), binary);
  EXPECT_EQ(blocks, 3u);  // 252 bytes a block
  EXPECT_EQ(Answer(Named("R_FL", "QMX:\\EMPTY.H", 2)), Text("T_FD"));

  // Only the unpacked result is compared, so the test does not depend on the packer's exact
  // output.
  const Bytes packed = Fetch(Named("R_FL", "QMX:\\B.CYC", 2));
  hc01::MemorySink unpacked;
  auto unpacker = hc01::Unpacker::Create(unpacked);
  ASSERT_EQ(unpacker->Feed(packed), hc01::Unpacker::Status::kOk);
  ASSERT_EQ(unpacker->Finish(), hc01::Unpacker::Status::kOk);
  EXPECT_EQ(std::string(unpacked.bytes().begin(), unpacked.bytes().end()), binary);

  // The PC may break off; the next request is served normally.
  ASSERT_EQ(CodeOf(Answer(Named("R_FL", "QMX:\\B.CYC", 1))), "S_FL");
  // Continue goes by the code alone, so the two bytes after "T_BD" do not matter. With the fetch
  // gone the next "T_OK" is out of turn.
  EXPECT_TRUE(services_->Handle(Bytes{'T', '_', 'B', 'D', 1, 111}).telegrams.empty());
  EXPECT_EQ(Answer(Text("T_OK")), ErrorTelegram(21));
  settings_.features = 0x00;
  EXPECT_EQ(Answer(Named("R_FL", "QMX:\\B.CYC", 1)), ErrorTelegram(35));
}

TEST_F(ControlServicesTest, StoresTextBinaryAndPackedFilesInPlaceOnlyAtTheEnd) {
  LogIn();
  // Blocks of 4 cut the second line after its "M". The last line has no NUL and gets no newline.
  Store("QMX:\\T.H", TransferKind::kText, Bytes{'G', '0', 0, 'M', '3', '0'}, 4);
  EXPECT_EQ(ReadFile(Host("QMX/T.H")), "G0\nM30");

  std::string content;
  for (int i = 0; i < 3000; ++i) content += static_cast<char>('A' + i % 7);
  hc01::MemorySink packed;
  auto packer = hc01::Packer::Create(packed);
  ASSERT_TRUE(packer->Feed(Text(content)));
  ASSERT_TRUE(packer->Finish());
  Store("QMX:\\P.H", TransferKind::kPacked, packed.bytes(), 252);
  EXPECT_EQ(ReadFile(Host("QMX/P.H")), content);

  // Broken off, or refused for its size: the old file stays and no part is left.
  WriteFile(Host("QMX/B.H"), "old");
  // The lower-case name must find B.H, not add a second file.
  ASSERT_EQ(Answer(Named("C_FL", "QMX:\\b.h", 1)), Text("T_OK"));
  ASSERT_EQ(Answer(Concat({Text("S_FL"), Text("new")})), Text("T_OK"));
  EXPECT_TRUE(services_->Handle(Bytes{'T', '_', 'B', 'D', 1, 111}).telegrams.empty());
  EXPECT_EQ(ReadFile(Host("QMX/B.H")), "old");
  ASSERT_EQ(Answer(Named("C_FL", "QMX:\\B.H", 1)), Text("T_OK"));
  Bytes big = Text("S_FL");
  // One byte more than the 256 - 4 = 252 a binary block may carry at the small size.
  big.resize(4 + 253, 'x');
  EXPECT_EQ(Answer(big), ErrorTelegram(20));
  EXPECT_EQ(ReadFile(Host("QMX/B.H")), "old");
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(Host("QMX"))) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 3u);  // T.H, P.H, B.H

  // A text block may carry 1020 bytes at any size; binary ones after "C_CC" 3.
  Store("QMX:\\LONG.H", TransferKind::kText, Bytes(1020, 'L'), 1020);
  EXPECT_EQ(ReadFile(Host("QMX/LONG.H")), std::string(1020, 'L'));
  ASSERT_EQ(Answer(Bytes{'C', '_', 'C', 'C', 0, 3}), Text("T_OK"));
  Store("QMX:\\B.H", TransferKind::kBinary, Bytes(2040, 'n'), 1020);
  EXPECT_EQ(ReadFile(Host("QMX/B.H")), std::string(2040, 'n'));
  ASSERT_EQ(Answer(Named("C_FL", "QMX:\\B.H")), Text("T_OK"));
  Bytes tooLong = Text("S_FL");
  // One over 1020, the text limit, which the large size does not raise.
  tooLong.resize(4 + 1021, 'x');
  EXPECT_EQ(Answer(tooLong), ErrorTelegram(20));

  settings_.refuseExisting = true;
  EXPECT_EQ(Answer(Named("C_FL", "QMX:\\B.H", 1)), ErrorTelegram(34));
}

TEST_F(ControlServicesTest, NamesFollowChangesMadeBehindItsBack) {
  LogIn();
  // The control's own changes: after them it knows the directories' names.
  ASSERT_EQ(Answer(Named("C_DM", "QMX:\\NEW")), Text("T_OK"));
  ASSERT_EQ(Answer(Named("C_DM", "QMX:\\OLD")), Text("T_OK"));
  Store("QMX:\\NEW\\A.H", TransferKind::kBinary, Text("a"), 100);
  Store("QMX:\\NEW\\B.H", TransferKind::kBinary, Text("b"), 100);
  ASSERT_EQ(Answer(Named("C_FD", "QMX:\\NEW\\B.H")), Text("T_OK"));
  // Then from outside: other spellings of names come, a file and a folder go.
  testing::ChangeFromOutside(Host("QMX/NEW"), [&] { WriteFile(Host("QMX/NEW/c.h"), "outside"); });
  testing::ChangeFromOutside(Host("QMX/NEW"), [&] { fs::remove(Host("QMX/NEW/A.H")); });
  testing::ChangeFromOutside(Host("QMX"), [&] { fs::remove(Host("QMX/OLD")); });
  testing::ChangeFromOutside(Host("QMX"), [&] { fs::create_directory(Host("QMX/sub")); });
  struct Case {
    Bytes request;
    Bytes answer;
  };
  // From the third row on the current directory is NEW, so the bare names are looked up there.
  // "C.H" has to find c.h, written from outside; the fetch it starts is ended by the "C_FL" that
  // follows the table.
  const Case cases[] = {
      {Named("C_DC", "QMX:\\OLD"), ErrorTelegram(47)},
      {Named("C_DC", "QMX:\\SUB"), Text("T_OK")},
      {Named("C_DC", "QMX:\\NEW"), Text("T_OK")},
      {Named("R_FL", "A.H", 1), ErrorTelegram(32)},
      {Named("C_FD", "B.H"), ErrorTelegram(32)},
      {Named("R_FL", "C.H", 1), Concat({Text("S_FL"), Text("outside")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request.begin(), c.request.end()));
    EXPECT_EQ(Answer(c.request), c.answer);
  }
  Store("QMX:\\NEW\\C.H", TransferKind::kBinary, Text("replaced"), 100);  // under its own spelling
  // A.H is gone, so this is a new entry and gets its name in upper case.
  Store("QMX:\\NEW\\a.h", TransferKind::kBinary, Text("new"), 100);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(Host("QMX/NEW"))) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"A.H", "c.h"}));
  EXPECT_EQ(ReadFile(Host("QMX/NEW/c.h")), "replaced");
}

TEST_F(ControlServicesTest, ChosenPathsAnswerWithTheChosenError) {
  faults_.errorForPath["QMX:\\A.H"] = {45, ""};
  // A text that is not empty is sent in place of the number.
  faults_.errorForPath["QMX:\\B.H"] = {0, "Datei gesperrt"};
  LogIn();
  WriteFile(Host("QMX/A.H"), "a");
  EXPECT_EQ(Answer(Named("R_FL", "qmx:\\a.h")), ErrorTelegram(45));
  EXPECT_EQ(Answer(Named("C_FD", "QMX:\\A.H")), ErrorTelegram(45));
  // B.H was never written: the fault answers before the disk is looked at.
  EXPECT_EQ(Answer(Named("C_FL", "QMX:\\B.H", 1)), ErrorTextTelegram("Datei gesperrt"));
  EXPECT_TRUE(fs::exists(Host("QMX/A.H")));
}

}  // namespace
}  // namespace zz::sim
