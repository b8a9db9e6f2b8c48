// The whole PC side of a real run (host PC, port driver, block link, telegram layer)
// against a control played by hand at the far end of real host connections: a
// pseudo-terminal, and RFC 2217 through a real ser2net in front of one.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/testing/fresh_run_state.h"
#include "link/block_link.h"
#include "link/serial_port.h"
#include "link/telegram.h"
#include "link/telegram_state.h"
#include "platform/hostport/gensio_runtime.h"
#include "platform/hostport/open_host_connection.h"
#include "platform/hostport/testing/ser2net_server.h"
#include "platform/hostport/uucp_lock.h"
#include "platform/pc/host_pc.h"
#include "far_control.h"

namespace zz::testing {
namespace {

using hostport::testing::PtyPair;
using hostport::testing::Ser2net;

// The logout and its acknowledgement as they stand on the wire, handshakes included.
const Bytes kLogoutFromPc = {0x05, 0x10, 0x02, 0x41, 0x5F, 0x4C, 0x4F, 0x10,
                             0x03, 0x1E, 0x04, 0x10, 0x30, 0x10, 0x31};
const Bytes kLogoutToPc = {0x10, 0x30, 0x10, 0x31, 0x05, 0x10, 0x02, 0x54,
                           0x5F, 0x4F, 0x4B, 0x10, 0x03, 0x0C, 0x04};

struct Exchange {
  Bytes request;
  Bytes answer;
};

Bytes WithEveryByteValue(const std::string& code) {
  Bytes telegram = TextBytes(code);
  for (int i = 0; i < 256; ++i) telegram.push_back(static_cast<uint8_t>(i));
  return telegram;
}

// A logout first (its bytes are compared whole), then every byte value in each
// direction: a line that treats any of them (DLE, XON, XOFF, CR, FFh) as other than data
// breaks the blocks. The second answer ends in a byte that makes its check byte a DLE,
// which travels undoubled.
std::vector<Exchange> LineExchanges() {
  Bytes version = WithEveryByteValue("S_VR");
  version.push_back(sim::BlockCheck(version) ^ sim::kDle);
  return {{TextBytes("A_LO"), TextBytes("T_OK")},
          {WithEveryByteValue("S_FL"), TextBytes("T_OK")},
          {TextBytes("R_VR"), version}};
}

class HostLineTest : public ::testing::Test, private FreshRunState {
 protected:
  void SetUp() override {
    // Before any thread of the test: every later thread inherits its signal mask.
    ASSERT_TRUE(hostport::PrepareHostPorts());
    ASSERT_TRUE(pty_.ok());
    unsetenv("ZIZEZAZ_TRACE");
  }
  void TearDown() override {
    LinkClose();
    pc_.reset();
    control_.Finish();
    unsetenv("ZIZEZAZ_COM1");
    unsetenv("ZIZEZAZ_TRACE");
  }

  // A fresh PC whose COM1 is `connection`; it is opened when the driver first touches
  // the port.
  void UseCom1(const std::string& connection) {
    setenv("ZIZEZAZ_COM1", connection.c_str(), 1);
    pc_.reset();
    pc_.emplace();
  }

  void PlayExchanges(std::vector<Exchange> exchanges) {
    control_.Play([exchanges = std::move(exchanges)](FarControl& control) {
      for (const Exchange& e : exchanges) control.Exchange(e.request, e.answer);
    });
  }

  // The PC's side of the exchanges: each request answered by what the control sent.
  void TransactAll(const std::vector<Exchange>& exchanges) {
    for (const Exchange& e : exchanges) {
      SCOPED_TRACE(std::string(e.request.begin(), e.request.begin() + 4));
      Bytes answer(kTelegramCapacity, 0);
      std::copy_n(e.answer.begin(), kTelegramCodeLength, answer.begin());
      size_t length = 0;
      ASSERT_EQ(TelegramTransact(e.request, answer, length), kResultOk);
      answer.resize(length);
      EXPECT_EQ(answer, e.answer);
    }
  }

  void ExpectLogoutBytesOnTheWire() {
    const Bytes& from = control_.FromPc();
    const Bytes& to = control_.ToPc();
    ASSERT_GE(from.size(), kLogoutFromPc.size());
    ASSERT_GE(to.size(), kLogoutToPc.size());
    EXPECT_EQ(Bytes(from.begin(), from.begin() + kLogoutFromPc.size()), kLogoutFromPc);
    EXPECT_EQ(Bytes(to.begin(), to.begin() + kLogoutToPc.size()), kLogoutToPc);
  }

  PtyPair pty_;
  FarControl control_{pty_};
  EscapeOnceControlEnded keys_{control_};
  terminal::ScopedKeySource useKeys_{keys_};
  std::optional<pc::HostPc> pc_;
};

TEST_F(HostLineTest, OverAPtyAGivenRateReachesTheLineAndTelegramsPassWhole) {
  UseCom1(pty_.slavePath());
  PlayExchanges(LineExchanges());
  int32_t baud = 19200;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  EXPECT_EQ(baud, 19200);
  EXPECT_EQ(LineBaud(pty_), 19200u);
  EXPECT_EQ(BlockLink().settings.blockTimeLimit, 180);

  TransactAll(LineExchanges());
  EXPECT_EQ(control_.Finish(), "");
  ExpectLogoutBytesOnTheWire();
  EXPECT_EQ(LinkClose(), kResultOk);
  EXPECT_EQ(pc_->Machine().ConnectionError(1), "");
}

TEST_F(HostLineTest, OverAPtyTheRateSearchSettlesOnTheRateTheControlAnswers) {
  UseCom1(pty_.slavePath());
  control_.Play([](FarControl& control) {
    control.AnswerProbeAt(19200);
    control.Exchange(TextBytes("A_LO"), TextBytes("T_OK"));
  });
  int32_t baud = 0;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  EXPECT_EQ(baud, 19200);
  EXPECT_EQ(LineBaud(pty_), 19200u);
  EXPECT_EQ(BlockLink().settings.blockTimeLimit, 54);

  TransactAll({{TextBytes("A_LO"), TextBytes("T_OK")}});
  EXPECT_EQ(control_.Finish(), "");
  // The first rate of the search was really on the line, and went unanswered.
  EXPECT_EQ(control_.ProbeRates(), (std::vector<uint32_t>{9600, 19200}));
  EXPECT_EQ(LinkClose(), kResultOk);
}

TEST_F(HostLineTest, ThroughSer2netTheRateReachesTheServedDeviceAndTelegramsPassWhole) {
  if (!Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
  Ser2net server(pty_.slavePath());
  ASSERT_TRUE(server.running());
  ASSERT_TRUE(server.WaitUntilListening());
  UseCom1(server.url());
  PlayExchanges(LineExchanges());
  // A rate nothing else in the opening sets: only the driver's request can bring it.
  int32_t baud = 38400;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);

  TransactAll(LineExchanges());
  EXPECT_EQ(control_.Finish(), "");
  ExpectLogoutBytesOnTheWire();
  EXPECT_TRUE(WaitForLineBaud(pty_, 38400)) << "the line runs at " << LineBaud(pty_);
  EXPECT_EQ(LinkClose(), kResultOk);
}

TEST_F(HostLineTest, AServerThatGoesAwayEndsTheExchangeWithALinkFailureNamingIt) {
  if (!Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
  std::optional<Ser2net> server;
  server.emplace(pty_.slavePath());
  ASSERT_TRUE(server->running());
  ASSERT_TRUE(server->WaitUntilListening());
  const std::string url = server->url();
  UseCom1(url);
  int32_t baud = 38400;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  server.reset();

  // No hang and no success: a link failure, which the drivers answer by logging in again.
  Bytes answer(kTelegramCapacity, 0);
  size_t length = 0;
  const ResultCode result = TelegramTransact(TextBytes("A_LO"), answer, length);
  EXPECT_GE(result, kLinkTimeout);
  EXPECT_LE(result, kLinkNoTelegram);
  const std::string error = pc_->Machine().ConnectionError(1);
  EXPECT_NE(error.find(url.substr(std::string("rfc2217://").size())), std::string::npos) << error;
  EXPECT_EQ(LinkClose(), kResultOk);
}

// A lock file of the serial-tool convention naming another live process.
class ForeignLock {
 public:
  explicit ForeignLock(const std::string& device) {
    path_ = hostport::UucpLock::SystemLockDirectory() + "/" +
            hostport::UucpLock::LockFileName(std::filesystem::canonical(device).string());
    char pid[16];
    snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getppid()));
    std::ofstream(path_) << pid;
  }
  ~ForeignLock() { std::filesystem::remove(path_); }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

 private:
  std::string path_;
};

TEST_F(HostLineTest, ADeviceHeldElsewhereCannotBeOpenedAndTheReasonNamesIt) {
  struct Holder {
    const char* who;
    std::string says;
  };
  const std::string other = "Prozess " + std::to_string(getppid());
  for (const Holder& holder :
       {Holder{"another program's lock", other}, Holder{"an open connection", "diesem Programm"}}) {
    SCOPED_TRACE(holder.who);
    std::optional<ForeignLock> lock;
    hostport::OpenResult held;
    if (holder.says == other) {
      lock.emplace(pty_.slavePath());
    } else {
      held = hostport::OpenHostConnectionFromText(pty_.slavePath(), "");
      ASSERT_TRUE(held) << held.error;
    }
    UseCom1(pty_.slavePath());
    int32_t baud = 19200;
    EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kLinkCannotOpen);
    EXPECT_FALSE(PortIsOpen(0));
    EXPECT_EQ(LinkClose(), kLinkNotOpen);
    const std::string error = pc_->Machine().ConnectionError(1);
    EXPECT_NE(error.find(pty_.slavePath() + " wird von " + holder.says), std::string::npos)
        << error;
    pc_.reset();
  }
  // Released, the device opens again.
  UseCom1(pty_.slavePath());
  PlayExchanges({{TextBytes("A_LO"), TextBytes("T_OK")}});
  int32_t baud = 19200;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  TransactAll({{TextBytes("A_LO"), TextBytes("T_OK")}});
  EXPECT_EQ(control_.Finish(), "");
}

std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The index of the first line from `from` on that holds `text`; lines.size() if none.
size_t FindLine(const std::vector<std::string>& lines, const std::string& text, size_t from) {
  for (size_t i = from; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return i;
  }
  return lines.size();
}

TEST_F(HostLineTest, TheWireTraceHoldsEachTelegramDecodedInOrder) {
  const std::string trace = ::testing::TempDir() + "zz_host_line_trace_" +
                            std::to_string(getpid()) + ".txt";
  std::filesystem::remove(trace);
  setenv("ZIZEZAZ_TRACE", trace.c_str(), 1);
  UseCom1(pty_.slavePath());
  PlayExchanges(LineExchanges());
  int32_t baud = 19200;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  TransactAll(LineExchanges());
  EXPECT_EQ(control_.Finish(), "");
  EXPECT_EQ(LinkClose(), kResultOk);
  pc_.reset();  // closes the connection and its trace

  const std::vector<std::string> lines = FileLines(trace);
  std::filesystem::remove(trace);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("trace of " + pty_.slavePath()), std::string::npos) << lines[0];
  size_t at = FindLine(lines, " PC   line 19200 8N1", 0);
  for (const char* telegram : {" PC   telegram A_LO, check ok",
                               " QMX  telegram T_OK, check ok",
                               " PC   telegram S_FL, 256 bytes of data: 00 01 02",
                               " QMX  telegram T_OK, check ok",
                               " PC   telegram R_VR, check ok",
                               " QMX  telegram S_VR, 257 bytes of data: 00 01 02"}) {
    SCOPED_TRACE(telegram);
    ASSERT_LT(at, lines.size());
    at = FindLine(lines, telegram, at + 1);
    ASSERT_LT(at, lines.size());
    EXPECT_TRUE(lines[at].ends_with("check ok")) << lines[at];
  }
}

}  // namespace
}  // namespace zz::testing

