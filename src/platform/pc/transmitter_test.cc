#include "platform/pc/transmitter.h"

#include <gtest/gtest.h>

#include "platform/pc/testing/recording_host_connection.h"

namespace zz::pc {
namespace {

using hostport::TransmitPacing;

// A program polling THRE byte by byte, as the port driver sends, woken `lateBy` after
// each moment the transmitter names: on a busy host that is tens of microseconds, close
// to a character time at 115200 baud.
struct PollingProgram {
  Transmitter transmitter;
  testing::RecordingHostConnection connection{"line"};
  hostport::LineSettings line{115200, 8, 'N', 1};
  bool fifoOn = true;
  int64_t now = 1'000'000;
  int wakeUps = 0;

  void Send(size_t count, int64_t lateBy) {
    for (size_t i = 0; i < count; ++i) {
      while (!transmitter.Work(connection, line, now, fifoOn).holdingEmpty) {
        now = *transmitter.NextChange(now) + lateBy;
        ++wakeUps;
        // A device's kernel keeps up with the line.
        if (connection.Pacing() == TransmitPacing::kOutputQueue) connection.EmptyOutputQueue();
      }
      transmitter.Load(static_cast<uint8_t>(i));
      transmitter.Work(connection, line, now, fifoOn);
    }
  }
  // When the transmitter first reports all sent.
  int64_t IdleAt() {
    while (!transmitter.Work(connection, line, now, fifoOn).idle) {
      now = *transmitter.NextChange(now);
      if (connection.Pacing() == TransmitPacing::kOutputQueue) connection.EmptyOutputQueue();
    }
    return now;
  }
};

// With the FIFO on, a program woken late still finds bytes queued: the line stays busy
// back to back and the program is woken once per half FIFO, not once per byte. Without
// the FIFO it can be only a byte ahead, so a wake-up later than a character time leaves
// the line idle.
TEST(TransmitterTest, AFifoKeepsALateProgramsBytesBackToBack) {
  const int64_t characterTime = CharacterTime({115200, 8, 'N', 1});
  const int64_t late = characterTime * 3 / 2;
  for (TransmitPacing pacing : {TransmitPacing::kCharacterTime, TransmitPacing::kOutputQueue}) {
    SCOPED_TRACE(pacing == TransmitPacing::kCharacterTime ? "server" : "device");
    PollingProgram program;
    program.connection.SetPacing(pacing);
    const int64_t start = program.now;
    program.Send(1024, late);
    EXPECT_EQ(program.connection.TakeSent().size(), 1024u) << "every byte handed on";
    EXPECT_EQ(program.IdleAt(), start + 1024 * characterTime) << "no gap on the line";
    const int perWakeUp = pacing == TransmitPacing::kCharacterTime ? 32 : 8;
    EXPECT_LE(program.wakeUps, 1024 / perWakeUp + 1);

    PollingProgram noFifo;
    noFifo.connection.SetPacing(pacing);
    noFifo.fifoOn = false;
    noFifo.Send(1024, late);
    // Two bytes per wake-up, each wake-up half a character time too late for the line.
    EXPECT_GE(noFifo.IdleAt() - start, 1024 * characterTime + 511 * (late - characterTime))
        << "a gap per wake-up";
  }
}

// The bytes handed on never run more than 20 ms of line time ahead of the line, so that
// the program's time limits, which start when its last byte is handed on, stay close to
// it; a network server takes 64 bytes, a device a FIFO's worth.
TEST(TransmitterTest, TheQueueHoldsAtMostAFifoOrTwentyMillisecondsOfLineTime) {
  struct Case {
    TransmitPacing pacing;
    uint32_t baud;
    size_t ahead;
  };
  const TransmitPacing server = TransmitPacing::kCharacterTime;
  const TransmitPacing device = TransmitPacing::kOutputQueue;
  for (const Case& c : {Case{server, 115200, 64}, Case{server, 9600, 19}, Case{server, 4800, 9},
                        Case{server, 1200, 2}, Case{server, 300, 2}, Case{device, 115200, 16},
                        Case{device, 4800, 9}}) {
    SCOPED_TRACE(c.baud);
    PollingProgram program;
    program.connection.SetPacing(c.pacing);
    program.line.baud = c.baud;
    size_t handedOn = 0;
    while (program.transmitter.Work(program.connection, program.line, program.now, true).holdingEmpty) {
      program.transmitter.Load('x');
      ++handedOn;
    }
    EXPECT_EQ(handedOn, c.ahead);
    EXPECT_EQ(program.connection.TakeSent().size(), c.ahead);
  }
}

// A serial device's own output queue bounds the run-ahead too, and all is sent only
// once the kernel has sent it, whatever the character time says.
TEST(TransmitterTest, ADeviceIsIdleOnlyOnceItsOutputQueueIsEmpty) {
  PollingProgram program;
  program.connection.SetPacing(TransmitPacing::kOutputQueue);
  program.Send(4, 0);
  program.now += 100 * CharacterTime(program.line);
  EXPECT_FALSE(program.transmitter.Work(program.connection, program.line, program.now, true).idle)
      << "the kernel still holds the bytes";
  program.connection.EmptyOutputQueue();
  EXPECT_TRUE(program.transmitter.Work(program.connection, program.line, program.now, true).idle);
}

}  // namespace
}  // namespace zz::pc
