// The PC's block link and telegram layer against a running qmxsim: every telegram the
// program sends, over a pseudo-terminal, through a real ser2net (RFC 2217) in front of
// that pty, and straight to qmxsim's own RFC 2217 and raw TCP listeners. The rate search
// must find the rate qmxsim runs at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "base/testing/fresh_run_state.h"
#include "codec/byte_sink.h"
#include "codec/hc01_unpacker.h"
#include "link/block_link.h"
#include "link/telegram.h"
#include "link/telegram_state.h"
#include "platform/hostport/gensio_runtime.h"
#include "platform/hostport/testing/ser2net_server.h"
#include "platform/pc/host_pc.h"
#include "qmxsim_process.h"

namespace zz::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using hostport::testing::FreeLoopbackPort;
using hostport::testing::Ser2net;

Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Named(std::string_view code, std::string_view name, std::optional<uint8_t> kind = std::nullopt) {
  Bytes telegram = TextBytes(code);
  telegram.insert(telegram.end(), name.begin(), name.end());
  telegram.push_back(0);
  if (kind) telegram.push_back(*kind);
  return telegram;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string EveryByteValue(size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) bytes += static_cast<char>((i * 37 + i / 256) & 0xFF);
  return bytes;
}

class QmxsimLinkTest : public ::testing::Test, private FreshRunState {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hostport::PrepareHostPorts());
    dir_ = fs::path(::testing::TempDir()) /
           ("zz_qmxsim_link_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(root() / "QMX" / "SUB");
    fs::create_directories(root() / "SYS");
    std::ofstream(root() / "QMX" / "PROG.H", std::ios::binary) << "G0\nM30\n";
    std::ofstream(root() / "QMX" / "SUB" / "B.CYC", std::ios::binary) << EveryByteValue(3000);
  }
  void TearDown() override {
    LinkClose();
    pc_.reset();
    unsetenv("ZIZEZAZ_COM1");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path root() const { return dir_ / "tree"; }
  std::string link() const { return (dir_ / "qmx").string(); }

  std::unique_ptr<QmxsimProcess> Start(std::vector<std::string> line) {
    std::vector<std::string> args = {"--root", root().string(), "--baud", "38400", "--reset-time", "0.2",
                                     "--log", (dir_ / "qmxsim.log").string()};
    args.insert(args.end(), line.begin(), line.end());
    auto sim = std::make_unique<QmxsimProcess>(args);
    EXPECT_NE(sim->ready(), "") << "qmxsim did not come up";
    return sim;
  }

  void UseCom1(const std::string& connection) {
    setenv("ZIZEZAZ_COM1", connection.c_str(), 1);
    pc_.reset();
    pc_.emplace();
  }

  // One exchange; `answer` gets the answer telegram when one came.
  ResultCode Ask(const Bytes& request, std::string_view expected, Bytes* answer = nullptr) {
    Bytes buffer(kTelegramCapacity, 0);
    std::copy(expected.begin(), expected.end(), buffer.begin());
    size_t length = 0;
    const ResultCode result = TelegramTransact(request, buffer, length);
    buffer.resize(length);
    if (answer) *answer = buffer;
    return result;
  }
  // The data of every block of a fetch or listing, each acknowledged, up to "T_FD".
  Bytes FetchAll(const Bytes& request, std::string_view blockCode) {
    Bytes data;
    Bytes answer;
    ResultCode result = Ask(request, blockCode, &answer);
    while (result == kResultOk) {
      data.insert(data.end(), answer.begin() + 4, answer.end());
      result = Ask(TextBytes("T_OK"), blockCode, &answer);
    }
    EXPECT_EQ(result, kTelegramUnexpected);
    EXPECT_EQ(answer, TextBytes("T_FD"));
    return data;
  }

  // Every telegram of the program, in the order a backup and a restore use them.
  void ExchangeEveryTelegram() {
    Bytes answer;
    ASSERT_EQ(Ask(Named("A_LG", "INSPECT"), "T_OK"), kResultOk);
    ASSERT_EQ(Ask(TextBytes("R_PR"), "S_PR", &answer), kResultOk);
    ASSERT_EQ(answer.size(), 256u);
    EXPECT_EQ(answer[101], 0x13);
    ASSERT_EQ(Ask(TextBytes("R_VR"), "S_VR", &answer), kResultOk);
    EXPECT_EQ(std::string(answer.begin() + 4, answer.begin() + 26), std::string("QMX 540 SIM\0" "517310 01", 21) + '\0');
    ASSERT_EQ(Ask(Bytes{'C', '_', 'C', 'C', 0, 3}, "T_OK"), kResultOk);
    ASSERT_EQ(Ask(Named("A_LG", "FILESYS"), "T_OK"), kResultOk);

    ASSERT_EQ(Ask(Named("C_DC", "QMX:"), "T_OK"), kResultOk);
    ASSERT_EQ(Ask(TextBytes("R_DI"), "S_DI", &answer), kResultOk);
    EXPECT_EQ(std::string(answer.begin() + 168, answer.end()), std::string("QMX:\\") + '\0');
    const Bytes listing = FetchAll(Bytes{'R', '_', 'D', 'R', 1}, "S_DR");
    const std::string names(listing.begin(), listing.end());
    EXPECT_NE(names.find(std::string("PROG.H") + '\0'), std::string::npos);
    EXPECT_NE(names.find(std::string("SUB") + '\0'), std::string::npos);

    EXPECT_EQ(FetchAll(Named("R_FL", "QMX:\\PROG.H"), "S_FL"), (Bytes{'G', '0', 0, 'M', '3', '0', 0}));
    const Bytes binary = FetchAll(Named("R_FL", "QMX:\\SUB\\B.CYC", 1), "S_FL");
    EXPECT_EQ(std::string(binary.begin(), binary.end()), EveryByteValue(3000));
    const Bytes packed = FetchAll(Named("R_FL", "QMX:\\SUB\\B.CYC", 2), "S_FL");
    hc01::MemorySink unpacked;
    auto unpacker = hc01::Unpacker::Create(unpacked);
    ASSERT_EQ(unpacker->Feed(packed), hc01::Unpacker::Status::kOk);
    ASSERT_EQ(unpacker->Finish(), hc01::Unpacker::Status::kOk);
    EXPECT_EQ(std::string(unpacked.bytes().begin(), unpacked.bytes().end()), EveryByteValue(3000));

    // A send: made directory, 1020-byte blocks after "C_CC" 3, "T_FD" not answered.
    ASSERT_EQ(Ask(Named("C_DM", "QMX:\\NEW"), "T_OK"), kResultOk);
    EXPECT_EQ(Ask(Named("C_DM", "QMX:\\NEW"), "T_OK"), 34);
    ASSERT_EQ(Ask(Named("C_FL", "QMX:\\NEW\\C.CYC", 1), "T_OK"), kResultOk);
    const std::string sent = EveryByteValue(2500);
    for (size_t at = 0; at < sent.size(); at += 1020) {
      Bytes block = TextBytes("S_FL");
      block.insert(block.end(), sent.begin() + static_cast<ptrdiff_t>(at),
                   sent.begin() + static_cast<ptrdiff_t>(std::min(sent.size(), at + 1020)));
      ASSERT_EQ(Ask(block, "T_OK"), kResultOk);
    }
    ASSERT_EQ(TelegramSend(TextBytes("T_FD")), kResultOk);
    ASSERT_EQ(Ask(Named("C_DC", "QMX:\\NEW"), "T_OK"), kResultOk);
    EXPECT_EQ(ReadFile(root() / "QMX" / "NEW" / "C.CYC"), sent);
    ASSERT_EQ(Ask(Named("C_FD", "QMX:\\NEW\\C.CYC"), "T_OK"), kResultOk);
    EXPECT_EQ(Ask(Named("C_FD", "QMX:\\NEW\\C.CYC"), "T_OK"), 32);

    // The PC breaks a fetch off; the control serves the next request.
    ASSERT_EQ(Ask(Named("R_FL", "QMX:\\SUB\\B.CYC", 1), "S_FL"), kResultOk);
    ASSERT_EQ(TelegramSendTBD(111), kResultOk);
    ASSERT_EQ(Ask(TextBytes("R_DI"), "S_DI"), kResultOk);

    // A reset: silent for a moment, then the logins are gone.
    ASSERT_EQ(Ask(Bytes{'C', '_', 'C', 'C', 0, 1}, "T_OK"), kResultOk);
    EXPECT_EQ(Ask(TextBytes("R_DI"), "S_DI"), 23);
    ASSERT_EQ(Ask(Named("A_LG", "FILESYS"), "T_OK"), kResultOk);
    ASSERT_EQ(Ask(TextBytes("R_DI"), "S_DI"), kResultOk);
    EXPECT_EQ(Ask(Named("A_LO", "INSPECT"), "T_OK"), kResultOk);
    EXPECT_EQ(Ask(Named("A_LO", "FILESYS"), "T_OK"), kResultOk);
  }

  fs::path dir_;
  EscapeAfter keys_{std::chrono::seconds(60)};
  terminal::ScopedKeySource useKeys_{keys_};
  std::optional<pc::HostPc> pc_;
};

TEST_F(QmxsimLinkTest, OverAPtyTheRateSearchFindsTheControlAndEveryTelegramIsAnswered) {
  auto sim = Start({"--pty", link()});
  UseCom1(link());
  int32_t baud = 0;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  EXPECT_EQ(baud, 38400);
  ExchangeEveryTelegram();
  EXPECT_EQ(LinkClose(), kResultOk);
  pc_.reset();

  // The next run of the program finds the control again on the same pty.
  UseCom1(link());
  baud = 38400;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  EXPECT_EQ(Ask(Named("A_LG", "INSPECT"), "T_OK"), kResultOk);
  EXPECT_EQ(LinkClose(), kResultOk);
  pc_.reset();
  EXPECT_EQ(sim->Stop(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link())));
}

TEST_F(QmxsimLinkTest, ThroughSer2netEveryTelegramIsAnswered) {
  if (!Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
  auto sim = Start({"--pty", link()});
  Ser2net server(link());
  ASSERT_TRUE(server.running());
  ASSERT_TRUE(server.WaitUntilListening());
  UseCom1(server.url());
  int32_t baud = 0;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  EXPECT_EQ(baud, 38400);
  ExchangeEveryTelegram();
  EXPECT_EQ(LinkClose(), kResultOk);
}

TEST_F(QmxsimLinkTest, ItsOwnListenersServeRfc2217AndRawTcp) {
  struct Case {
    const char* what;
    bool rfc2217;
    int32_t found;  // raw TCP tells no rate: the first probe is answered
  };
  for (const Case& c : {Case{"rfc2217", true, 38400}, Case{"tcp", false, 9600}}) {
    SCOPED_TRACE(c.what);
    const int port = FreeLoopbackPort();
    std::vector<std::string> line = {"--listen", "127.0.0.1:" + std::to_string(port)};
    if (c.rfc2217) line.push_back("--rfc2217");
    auto sim = Start(line);
    EXPECT_EQ(sim->ready(), std::string("ready ") + c.what + " 127.0.0.1:" + std::to_string(port));
    UseCom1(hostport::testing::LoopbackUrl(c.what, port));
    int32_t baud = 0;
    ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
    EXPECT_EQ(baud, c.found);
    ExchangeEveryTelegram();
    EXPECT_EQ(LinkClose(), kResultOk);
    pc_.reset();
    ResetRunStates();
    fs::remove_all(root() / "QMX" / "NEW");
  }
}

std::string FileText(const fs::path& path) { return ReadFile(path); }

// A serial device: a null-modem cable played by socat's pair of linked ptys.
TEST_F(QmxsimLinkTest, OnASerialDeviceEveryTelegramIsAnswered) {
  if (system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
  const std::string device = (dir_ / "device").string();
  const std::string pcEnd = (dir_ / "pc").string();
  const std::string cable = "socat pty,raw,echo=0,link=" + device + " pty,raw,echo=0,link=" + pcEnd +
                            " & echo $! > " + (dir_ / "socat.pid").string();
  ASSERT_EQ(system(cable.c_str()), 0);
  for (int i = 0; i < 500 && !(fs::exists(device) && fs::exists(pcEnd)); ++i) usleep(10'000);
  int socat = 0;
  std::ifstream(dir_ / "socat.pid") >> socat;
  {
    auto sim = Start({"--device", device});
    EXPECT_EQ(sim->ready(), "ready device " + device);
    UseCom1(pcEnd);
    int32_t baud = 38400;
    ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
    ExchangeEveryTelegram();
    EXPECT_EQ(LinkClose(), kResultOk);
    pc_.reset();
    EXPECT_EQ(sim->Stop(), 0);
  }
  if (socat > 0) {
    kill(socat, SIGTERM);
    for (int i = 0; i < 500 && kill(socat, 0) == 0; ++i) usleep(10'000);  // it removes its links
  }
}

// A PC that goes away in the middle of a send: the old file stays as it was, no part of
// the new one is left, and the next run of the program is served as usual.
TEST_F(QmxsimLinkTest, ASendBrokenOffByTheLineLeavesTheOldFile) {
  auto sim = Start({"--pty", link()});
  UseCom1(link());
  int32_t baud = 38400;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  ASSERT_EQ(Ask(Named("A_LG", "FILESYS"), "T_OK"), kResultOk);
  ASSERT_EQ(Ask(Named("C_FL", "QMX:\\PROG.H"), "T_OK"), kResultOk);
  ASSERT_EQ(Ask(TextBytes("S_FLnew"), "T_OK"), kResultOk);
  EXPECT_EQ(LinkClose(), kResultOk);
  pc_.reset();

  UseCom1(link());
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  ASSERT_EQ(Ask(Named("A_LG", "FILESYS"), "T_OK"), kResultOk);
  EXPECT_EQ(ReadFile(root() / "QMX" / "PROG.H"), "G0\nM30\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root() / "QMX")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"PROG.H", "SUB"}));
  EXPECT_EQ(LinkClose(), kResultOk);
}

// The faults qmxsim can be told to make, each against the PC's link and telegram layer:
// what the PC's exchange of the first telegrams gives, and what the PC recorded.
TEST_F(QmxsimLinkTest, FaultsReachThePcAsTheLinkAndTelegramLayerExpectThem) {
  std::ofstream(root() / "QMX" / "A.H") << "a";
  struct Case {
    std::vector<std::string> switches;
    ResultCode second;         // the result of the second exchange, "R_FL" of QMX:\A.H
    uint16_t blockRetries;     // of the PC, for blocks it received
    bool logbookFlag = false;  // "M_LB" recorded
    std::string logged;        // in qmxsim's log
  };
  const Case cases[] = {
      {{"--nak-block", "2"}, kResultOk, 0, false, "answered with NAK"},
      {{"--bad-check", "2"}, kResultOk, 1, false, "wrong check byte"},
      {{"--drop-byte", "2"}, kResultOk, 1, false, "one byte dropped"},
      {{"--unsolicited", "2"}, kResultOk, 0, true, "unsolicited"},
      {{"--unsolicited", "2:M_ZZ"}, kTelegramUnknown, 0, false, "unsolicited"},
      {{"--collide", "2:X_OK"}, kResultOk, 0, false, "same moment"},
      {{"--collide", "2:S_FL"}, kLinkCollision, 0, false, "same moment"},
      {{"--error-for", "QMX:\\A.H=45"}, 45, 0, false, "error answer"},
      {{"--error-for", "qmx:\\a.h=Datei gesperrt"}, 255, 0, false, "error answer"},
      {{"--silent-after", "1"}, kTelegramUserAbort, 0, false, "silent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches.back());
    std::vector<std::string> line = {"--pty", link()};
    line.insert(line.end(), c.switches.begin(), c.switches.end());
    auto sim = Start(line);
    UseCom1(link());
    int32_t baud = 38400;
    ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
    LinkClearStatistics();
    keys_.Restart(std::chrono::seconds(c.second == kTelegramUserAbort ? 2 : 60));
    ASSERT_EQ(Ask(Named("A_LG", "FILESYS"), "T_OK"), kResultOk);
    Bytes answer;
    EXPECT_EQ(Ask(Named("R_FL", "QMX:\\A.H"), "S_FL", &answer), c.second);
    if (c.second == kResultOk) {
      EXPECT_EQ(answer, TextBytes("S_FLa"));
    }
    if (c.second == 255) {
      EXPECT_EQ(LastExtendedErrorText(), "Datei gesperrt");
    }
    EXPECT_EQ(LinkGetStatistics().blockRetries, c.blockRetries);
    EXPECT_EQ(TelegramLayer().unsolicited.logbookFlag, c.logbookFlag);
    EXPECT_EQ(LinkClose(), kResultOk);
    pc_.reset();
    EXPECT_EQ(sim->Stop(), 0);
    EXPECT_NE(FileText(dir_ / "qmxsim.log").find(c.logged), std::string::npos);
    fs::remove(dir_ / "qmxsim.log");
    ResetRunStates();
  }
}

// Noise on every block, both ways: the repetitions of both sides carry every telegram
// through whole.
TEST_F(QmxsimLinkTest, UnderNoiseTheRepetitionsCarryFilesThroughWhole) {
  auto sim = Start({"--pty", link(), "--noise", "0.3,7"});
  UseCom1(link());
  int32_t baud = 38400;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  LinkClearStatistics();
  ASSERT_EQ(Ask(Named("A_LG", "FILESYS"), "T_OK"), kResultOk);
  const Bytes binary = FetchAll(Named("R_FL", "QMX:\\SUB\\B.CYC", 1), "S_FL");
  EXPECT_EQ(std::string(binary.begin(), binary.end()), EveryByteValue(3000));
  EXPECT_GT(LinkGetStatistics().blockRetries, 0);
  EXPECT_EQ(LinkClose(), kResultOk);
}

// A reset that only a power cycle brings: "C_CC" 1 changes nothing, SIGUSR1 does.
TEST_F(QmxsimLinkTest, APowerCycleComesByTheSignalOrAfterTheGivenTime) {
  for (bool bySignal : {true, false}) {
    SCOPED_TRACE(bySignal ? "signal" : "time");
    std::vector<std::string> line = {"--pty", link(), "--reset", "power"};
    if (!bySignal) line.insert(line.end(), {"--power-cycle-after", "0.3"});
    auto sim = Start(line);
    UseCom1(link());
    int32_t baud = 38400;
    ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
    ASSERT_EQ(Ask(Named("A_LG", "FILESYS"), "T_OK"), kResultOk);
    ASSERT_EQ(Ask(Bytes{'C', '_', 'C', 'C', 0, 1}, "T_OK"), kResultOk);
    if (bySignal) {
      ASSERT_EQ(Ask(TextBytes("R_DI"), "S_DI"), kResultOk);  // no reset before the signal
      sim->Signal(SIGUSR1);
    }
    // The log says when the control is back; until then it drops what comes.
    for (int i = 0; i < 500 && FileText(dir_ / "qmxsim.log").find("reset done") == std::string::npos; ++i) {
      usleep(10'000);
    }
    EXPECT_EQ(Ask(TextBytes("R_DI"), "S_DI"), 23);  // the logins are gone
    EXPECT_EQ(LinkClose(), kResultOk);
    pc_.reset();
    EXPECT_EQ(sim->Stop(), 0);
    fs::remove(dir_ / "qmxsim.log");
    ResetRunStates();
  }
}

}  // namespace
}  // namespace zz::testing
