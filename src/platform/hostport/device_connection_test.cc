// Serial devices, seen through a pseudo-terminal whose master end the test holds.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/hostport/testing/pty_pair.h"
#include "platform/hostport/open_host_connection.h"

namespace zz::hostport {
namespace {

using testing::AllByteValues;
using testing::ByteCollector;
using testing::kPatience;
using testing::PtyPair;

// Each test gets its own pseudo-terminal. A failed assertion in SetUp keeps the test body from
// running, and pty_ outlives the connections that are local to the body.
class DeviceConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_.ok()); }
  OpenResult OpenPty() { return OpenHostConnectionFromText(pty_.slavePath(), ""); }
  PtyPair pty_;
};

TEST_F(DeviceConnectionTest, CarriesAllByteValuesBothWays) {
  OpenResult opened = OpenPty();
  ASSERT_TRUE(opened) << opened.error;
  HostConnection& connection = *opened.connection;
  EXPECT_EQ(connection.Describe(), pty_.slavePath());

  ByteCollector received;
  connection.Start(received.Handler());
  ASSERT_TRUE(pty_.WriteMaster(AllByteValues()));
  EXPECT_EQ(received.WaitFor(256, kPatience, connection), AllByteValues());

  std::vector<uint8_t> bytes = AllByteValues();
  ASSERT_TRUE(connection.Write(bytes.data(), bytes.size()));
  EXPECT_EQ(pty_.ReadMaster(256, kPatience), AllByteValues());
  connection.Close();
  connection.Close();  // idempotent
  EXPECT_FALSE(connection.Write(bytes.data(), 1));
}

TEST_F(DeviceConnectionTest, BytesBeforeStartAreKept) {
  OpenResult opened = OpenPty();
  ASSERT_TRUE(opened) << opened.error;
  ASSERT_TRUE(pty_.WriteMaster({0x05, 0x10, 0x30}));
  // The reader may hold the first bytes while no handler exists; order is kept.
  ASSERT_TRUE(pty_.WriteMaster({0x04}));
  ByteCollector received;
  opened.connection->Start(received.Handler());
  EXPECT_EQ(received.WaitFor(4, kPatience, *opened.connection),
            (std::vector<uint8_t>{0x05, 0x10, 0x30, 0x04}));
}

// A peer that went on sending after the last run was killed must not feed the next
// run's login with the tail of an old block.
TEST_F(DeviceConnectionTest, BytesSentBeforeTheOpenAreDropped) {
  ASSERT_TRUE(pty_.WriteMaster({0x10, 0x02, 'o', 'l', 'd', 0x10, 0x03}));
  OpenResult opened = OpenPty();
  ASSERT_TRUE(opened) << opened.error;
  ASSERT_TRUE(pty_.WriteMaster({0x05}));
  ByteCollector received;
  opened.connection->Start(received.Handler());
  EXPECT_EQ(received.WaitFor(1, kPatience, *opened.connection), (std::vector<uint8_t>{0x05}));
}

// A device has no reader thread: the bytes reach the handler on the thread that takes
// them, in order, and a hang-up of the far end makes the connection dead, with no
// descriptor left that would poll ready for ever.
TEST_F(DeviceConnectionTest, BytesAreTakenOnTheWaitingThreadAndAHangUpEndsTheLine) {
  OpenResult opened = OpenPty();
  ASSERT_TRUE(opened) << opened.error;
  HostConnection& connection = *opened.connection;
  std::vector<std::thread::id> threads;
  std::vector<uint8_t> bytes;
  connection.Start([&](const uint8_t* data, size_t size) {
    threads.push_back(std::this_thread::get_id());
    bytes.insert(bytes.end(), data, data + size);
  });
  const int descriptor = connection.ReceiveDescriptor();
  ASSERT_GE(descriptor, 0);
  std::vector<uint8_t> sent;
  for (int i = 0; i < 300; ++i) {
    const std::vector<uint8_t> one = {static_cast<uint8_t>(i)};
    ASSERT_TRUE(pty_.WriteMaster(one));
    sent.push_back(one[0]);
    pollfd readable{descriptor, POLLIN, 0};
    if (i % 7 == 0 && poll(&readable, 1, 1000) > 0) connection.TakeReceived();
  }
  while (bytes.size() < sent.size()) {
    pollfd readable{descriptor, POLLIN, 0};
    ASSERT_GT(poll(&readable, 1, 10000), 0);
    connection.TakeReceived();
  }
  EXPECT_EQ(bytes, sent);
  for (std::thread::id thread : threads) EXPECT_EQ(thread, std::this_thread::get_id());

  pty_.CloseMaster();
  pollfd hungUp{descriptor, POLLIN, 0};
  ASSERT_GT(poll(&hungUp, 1, 10000), 0);
  connection.TakeReceived();
  EXPECT_TRUE(connection.Failed());
  EXPECT_EQ(connection.ReceiveDescriptor(), -1);
}

TEST_F(DeviceConnectionTest, LineSettingsReachTheDevice) {
  OpenResult opened = OpenPty();
  ASSERT_TRUE(opened) << opened.error;
  HostConnection& connection = *opened.connection;
  struct Case {
    uint32_t baud;
    speed_t speed;
    int stopBits;
  };
  // SetLine sends only what changed since the last call. The stop bits go 1, 2, 1, so CSTOPB must
  // be set by the second case and cleared by the third; the fourth changes the speed alone.
  for (Case c : {Case{19200, B19200, 1}, Case{2400, B2400, 2}, Case{115200, B115200, 1},
                 Case{110, B110, 1}}) {
    SCOPED_TRACE(c.baud);
    connection.SetLine({c.baud, 8, 'N', c.stopBits});
    // Can be read at once, because for a device the setter waits for the result.
    termios t = pty_.SlaveTermios();
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stopBits == 2);
  }
  // A pty has no modem lines: silently nothing, and the line still works afterwards.
  connection.SetModemLines(true, true);
  // SetModemLines returns nothing, so the proof that it did no harm is the speed change and the
  // byte written below.
  connection.SetModemLines(false, true);
  connection.SetLine({9600, 8, 'N', 1});
  termios t = pty_.SlaveTermios();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  uint8_t byte = 0x15;
  EXPECT_TRUE(connection.Write(&byte, 1));
  EXPECT_EQ(pty_.ReadMaster(1, kPatience), std::vector<uint8_t>{0x15});
}

TEST_F(DeviceConnectionTest, ASecondOpenOfAHeldDeviceIsRefusedNamingIt) {
  OpenResult first = OpenPty();
  ASSERT_TRUE(first) << first.error;
  OpenResult second = OpenPty();
  ASSERT_FALSE(second);
  EXPECT_NE(second.error.find(pty_.slavePath()), std::string::npos) << second.error;
  EXPECT_NE(second.error.find("benutzt"), std::string::npos) << second.error;

  // Through a symlink the device is the same device.
  std::string link = "/tmp/zz_pty_link_" + std::to_string(getpid());
  std::filesystem::remove(link);
  std::filesystem::create_symlink(pty_.slavePath(), link);
  OpenResult viaLink = OpenHostConnectionFromText(link, "");
  std::filesystem::remove(link);
  EXPECT_FALSE(viaLink);

  first.connection->Close();
  OpenResult again = OpenPty();
  EXPECT_TRUE(again) << again.error;
}

// A descriptor of the test's own on the device, as another program would hold it.
class OtherHolder {
 public:
  explicit OtherHolder(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~OtherHolder() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  bool Flock() const { return flock(fd_, LOCK_EX | LOCK_NB) == 0; }
  void Unlock() const { flock(fd_, LOCK_UN); }
  bool Exclusive() const {
    int exclusive = 0;
    return ioctl(fd_, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
  }

 private:
  int fd_;
};

// Terminal programs hold a device with flock: such a port is refused like one held by
// its lock file, and a port we hold is refused to them.
TEST_F(DeviceConnectionTest, APortFlockedByAnotherProgramIsRefusedAndOursIsFlocked) {
  OtherHolder other(pty_.slavePath());
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(other.Flock());
  // The holder's line stays as it set it: a refused run never touches its settings.
  termios held = pty_.SlaveTermios();
  cfsetspeed(&held, B2400);
  held.c_cflag |= CSTOPB;
  ASSERT_TRUE(pty_.SetSlaveTermios(held));
  OpenResult refused = OpenPty();
  ASSERT_FALSE(refused);
  termios after = pty_.SlaveTermios();
  EXPECT_EQ(cfgetospeed(&after), B2400);
  EXPECT_NE(after.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(refused.error, pty_.slavePath() + " wird von einem anderen Programm benutzt");
  EXPECT_FALSE(other.Exclusive()) << "a refused open left the exclusive flag behind";

  other.Unlock();
  OpenResult opened = OpenPty();
  ASSERT_TRUE(opened) << opened.error;
  EXPECT_FALSE(other.Flock());
  opened.connection->Close();
  EXPECT_TRUE(other.Flock());
}

// The exclusive flag outlives our descriptor on a tty whose other side stays open; a
// user who is not root could not open the port again.
TEST_F(DeviceConnectionTest, TheExclusiveFlagIsSetWhileOpenAndClearedAtClose) {
  OtherHolder observer(pty_.slavePath());
  ASSERT_TRUE(observer.ok());
  OpenResult opened = OpenPty();
  ASSERT_TRUE(opened) << opened.error;
  EXPECT_TRUE(observer.Exclusive());
  opened.connection->Close();
  EXPECT_FALSE(observer.Exclusive());

  { OpenResult destroyed = OpenPty(); ASSERT_TRUE(destroyed) << destroyed.error; }
  EXPECT_FALSE(observer.Exclusive()) << "destroyed without Close";
}

TEST(DeviceOpenFailureTest, MessagesNameTheDevice) {
  std::string file = "/tmp/zz_not_a_tty_" + std::to_string(getpid());
  std::ofstream(file) << "x";
  struct Case {
    std::string path;
    std::string says;
  };
  for (const Case& c : {Case{"/nonexistent/ttyZZ9", "No such file"},
                        Case{file, "ist keine serielle Schnittstelle"}}) {
    SCOPED_TRACE(c.path);
    OpenResult result = OpenHostConnectionFromText(c.path, "");
    ASSERT_FALSE(result);
    EXPECT_NE(result.error.find(c.path), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
  }
  std::filesystem::remove(file);
}

TEST(OpenHostConnectionTest, ChoosesByTheComVariable) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // The environment belongs to the whole process and is not restored, so each test sets or clears
  // the variables it depends on.
  setenv("ZIZEZAZ_COM4", pty.slavePath().c_str(), 1);
  unsetenv("ZIZEZAZ_TRACE");
  OpenResult mapped = OpenHostConnection(4);
  ASSERT_TRUE(mapped) << mapped.error;
  EXPECT_EQ(mapped.connection->Describe(), pty.slavePath());

  // Has no port, so it is refused while parsing and no host name is looked up. The message must
  // name the variable, which is where the user has to correct the value.
  setenv("ZIZEZAZ_COM2", "tcp://nowhere", 1);
  OpenResult malformed = OpenHostConnection(2);
  ASSERT_FALSE(malformed);
  EXPECT_NE(malformed.error.find("ZIZEZAZ_COM2"), std::string::npos) << malformed.error;

  EXPECT_EQ(ComVariableName(3), "ZIZEZAZ_COM3");
  EXPECT_EQ(DefaultComDevice(1), "/dev/ttyS0");
}

TEST(OpenHostConnectionTest, TraceFileFromTheEnvironment) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  std::string trace = "/tmp/zz_trace_" + std::to_string(getpid()) + ".txt";
  // Removes what an earlier process may have left, so the two lines read below come from this run.
  std::filesystem::remove(trace);
  setenv("ZIZEZAZ_COM1", pty.slavePath().c_str(), 1);
  setenv("ZIZEZAZ_TRACE", trace.c_str(), 1);
  {
    // The inner scope destroys the connection before the trace is read, so the file is no longer
    // being written.
    OpenResult opened = OpenHostConnection(1);
    ASSERT_TRUE(opened) << opened.error;
    const uint8_t enq = 0x05;
    ASSERT_TRUE(opened.connection->Write(&enq, 1));
  }
  std::ifstream in(trace);
  std::string header, bytes;
  std::getline(in, header);
  std::getline(in, bytes);
  EXPECT_NE(header.find(pty.slavePath()), std::string::npos) << header;
  // The first line names the device; the second must show the 05h written above as sent by the PC
  // side.
  EXPECT_NE(bytes.find("PC   05"), std::string::npos) << bytes;
  std::filesystem::remove(trace);

  // The directory does not exist, so the trace cannot be created and the whole open must fail,
  // although the device itself is available.
  setenv("ZIZEZAZ_TRACE", "/nonexistent/dir/trace.txt", 1);
  OpenResult refused = OpenHostConnection(1);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error.find("/nonexistent/dir/trace.txt"), std::string::npos);
  // The device was released again.
  unsetenv("ZIZEZAZ_TRACE");
  // Would be refused as in use if the failed open had kept its hold on the device.
  EXPECT_TRUE(OpenHostConnection(1));
}

}  // namespace
}  // namespace zz::hostport
