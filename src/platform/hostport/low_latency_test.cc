/*
 * Checks the low-latency request against a fake driver, with timer files in a temporary directory,
 * and then against a real pseudo-terminal. Request hands the FakeDevice over to LowLatency, so the
 * flags and the count of sets live in a State owned by the test, which can still be read once the
 * device is gone. Each State must therefore outlive the LowLatency objects made from it.
 */
#include "platform/hostport/low_latency.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/hostport/open_host_connection.h"
#include "platform/hostport/testing/pty_pair.h"

namespace zz::hostport {
namespace {

// Bits that the request must carry through unchanged; a Set that replaced the whole word would
// lose them.
constexpr int kOtherFlags = ASYNC_SKIP_TEST | ASYNC_SPD_HI;

// A driver's serial flags: none at all (a pty), or flags that a set may refuse.
class FakeDevice final : public SerialFlags {
 public:
  struct State {
    std::optional<int> flags;
    bool refuse = false;
    int sets = 0;
  };
  explicit FakeDevice(State& state) : state_(state) {}
  std::optional<int> Get() override { return state_.flags; }
  bool Set(int flags) override {
    // Counted before the refusal, so a refused attempt shows up too.
    ++state_.sets;
    if (state_.refuse) return false;
    state_.flags = flags;
    return true;
  }

 private:
  State& state_;
};

class LowLatencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run in parallel out of each other's
    // directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("zz_low_latency_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Timer(int milliseconds) {
    const std::string path = (dir_ / "latency_timer").string();
    // The temporary stream closes at the end of this statement, so the number is in the file
    // before anyone reads it. A second call overwrites the same file.
    std::ofstream(path) << milliseconds << "\n";
    return path;
  }
  LowLatency Request(FakeDevice::State& state, const std::string& timer = "") {
    return LowLatency::Request(std::make_unique<FakeDevice>(state), "/dev/ttyUSB0", timer);
  }
  std::filesystem::path dir_;
};

TEST_F(LowLatencyTest, SetAtOpenAndGivenBackAtCloseKeepingTheOtherFlags) {
  FakeDevice::State state{kOtherFlags};
  {
    LowLatency request = Request(state, Timer(1));
    EXPECT_EQ(state.flags, kOtherFlags | ASYNC_LOW_LATENCY);
    EXPECT_EQ(request.Note(), "");
    request.Restore();
    EXPECT_EQ(state.flags, kOtherFlags);
    request.Restore();
    // One set turned the flag on and one turned it off; the second Restore adds none.
    EXPECT_EQ(state.sets, 2) << "given back once";
  }
  LowLatency moved;
  {
    LowLatency request = Request(state);
    // The move clears restore_ in the source, so its destruction at the closing brace leaves the
    // flag on.
    moved = std::move(request);
  }
  EXPECT_EQ(state.flags, kOtherFlags | ASYNC_LOW_LATENCY) << "the moved-from one gives nothing back";
  // Move assignment restores the device held so far before taking over the empty one.
  moved = LowLatency();
  EXPECT_EQ(state.flags, kOtherFlags) << "the one that holds it gives it back when it goes";
}

TEST_F(LowLatencyTest, AFlagAlreadyOnOrNoSerialDriverIsLeftAlone) {
  FakeDevice::State on{kOtherFlags | ASYNC_LOW_LATENCY};
  Request(on).Restore();
  EXPECT_EQ(on.sets, 0);
  EXPECT_EQ(on.flags, kOtherFlags | ASYNC_LOW_LATENCY);

  FakeDevice::State pty{std::nullopt};
  // A 16 ms timer would normally earn a note, but without flags Request returns before it reads
  // the file.
  LowLatency request = Request(pty, Timer(16));
  EXPECT_EQ(pty.sets, 0);
  EXPECT_EQ(request.Note(), "") << "no driver that holds bytes back";
}

TEST_F(LowLatencyTest, ARefusalOrAHighLatencyTimerIsNotedWithWhatHelps) {
  FakeDevice::State refusing{0, true};
  // The timer is fine at 1 ms, so the note can only come from the refusal; a slow timer would take
  // precedence.
  LowLatency refused = Request(refusing, Timer(1));
  EXPECT_NE(refused.Note().find("/dev/ttyUSB0 refused the low-latency flag"), std::string::npos)
      << refused.Note();
  refused.Restore();
  // The single set is the refused attempt itself.
  EXPECT_EQ(refusing.sets, 1) << "nothing to give back";

  FakeDevice::State state{0};
  const std::string timer = Timer(16);
  LowLatency slow = Request(state, timer);
  EXPECT_EQ(slow.Note(), "low latency: the latency timer of /dev/ttyUSB0 stays at 16 ms, which "
                         "each turnaround waits for; as root, echo 1 > " + timer + " sets 1 ms");
  // The limit itself, 4 ms, is still accepted, as only a greater value is noted. The flag is
  // already on here, held by the request above, so these two requests change nothing on the
  // device.
  EXPECT_EQ(Request(state, Timer(LowLatency::kHighestFineTimer)).Note(), "");
  EXPECT_EQ(Request(state, (dir_ / "none").string()).Note(), "") << "no timer file";
}

TEST_F(LowLatencyTest, TheTimerIsFoundUnderTheDevicesOwnName) {
  const std::filesystem::path device = dir_ / "ttyUSB3";
  // An ordinary file will do, since only the path is resolved and the device is never opened.
  std::ofstream(device.string()) << "";
  const std::filesystem::path link = dir_ / "qmx";
  std::filesystem::create_symlink(device, link);
  EXPECT_EQ(LatencyTimerPath(link.string(), "/sysroot"),
            "/sysroot/class/tty/ttyUSB3/device/latency_timer");
  EXPECT_EQ(LatencyTimerPath((dir_ / "missing").string()), "");
}

// A pseudo-terminal has no serial driver: the request does nothing, and the line works.
TEST_F(LowLatencyTest, APseudoTerminalRefusesHarmlessly) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  const int fd = open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(DeviceSerialFlags(fd)->Get(), std::nullopt);
  close(fd);

  OpenResult opened = OpenHostConnectionFromText(pty.slavePath(), "");
  ASSERT_TRUE(opened) << opened.error;
  EXPECT_EQ(opened.connection->LineNote(), "");
  const uint8_t byte = 0x05;
  EXPECT_TRUE(opened.connection->Write(&byte, 1));
  EXPECT_EQ(pty.ReadMaster(1, testing::kPatience), std::vector<uint8_t>{0x05});
}

}  // namespace
}  // namespace zz::hostport
