// The simulated control's receiver against the PC's own sender: a block whose check byte
// the PC sends wrong on purpose must be answered with NAK, or every online test would
// rest on a simulator that takes damaged blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "base/testing/fresh_run_state.h"
#include "link/block_link.h"
#include "link/telegram.h"
#include "link/testing/check_byte_damaging_port.h"
#include "platform/hostport/gensio_runtime.h"
#include "platform/pc/host_pc.h"
#include "qmxsim_process.h"

namespace zz::testing {
namespace {

namespace fs = std::filesystem;

class QmxsimReceiverTest : public ::testing::Test, private FreshRunState {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hostport::PrepareHostPorts());
    dir_ = fs::path(::testing::TempDir()) / ("zz_qmxsim_receiver_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tree" / "QMX");
    sim_.emplace(std::vector<std::string>{"--root", (dir_ / "tree").string(), "--baud", "38400",
                                          "--pty", (dir_ / "qmx").string()});
    ASSERT_NE(sim_->ready(), "") << "qmxsim did not come up";
    setenv("ZIZEZAZ_COM1", (dir_ / "qmx").c_str(), 1);
    pc_.emplace();
    int32_t baud = 38400;
    ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  }
  void TearDown() override {
    LinkClose();
    pc_.reset();
    sim_.reset();
    unsetenv("ZIZEZAZ_COM1");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path dir_;
  std::optional<QmxsimProcess> sim_;
  EscapeAfter keys_{std::chrono::seconds(60)};
  terminal::ScopedKeySource useKeys_{keys_};
  std::optional<pc::HostPc> pc_;
  CheckByteDamagingPort damaging_{DriverLinkPort()};
  ScopedLinkPort useDamaging_{damaging_};
};

// The login, as an exchange: its answer is read, so the next one starts clean.
ResultCode Login() {
  const std::string text = std::string("A_LGFILESYS") + '\0';
  std::vector<uint8_t> answer(kTelegramCapacity, 0);
  std::copy_n("T_OK", 4, answer.begin());
  size_t length = 0;
  return TelegramTransact(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                          answer, length);
}

TEST_F(QmxsimReceiverTest, ABlockWithAWrongCheckByteIsAnsweredWithNak) {
  // Once: refused, then the repetition is taken.
  damaging_.DamageNextBlocks(1);
  EXPECT_EQ(Login(), kResultOk);
  EXPECT_EQ(damaging_.BlocksDamaged(), 1);
  EXPECT_EQ(damaging_.NaksRead(), 1);
  // Every transmission damaged: refused each time, so the PC gives up.
  damaging_.DamageNextBlocks(3);
  EXPECT_EQ(Login(), kLinkThreeNaks);
  EXPECT_EQ(damaging_.NaksRead(), 4);
}

}  // namespace
}  // namespace zz::testing
