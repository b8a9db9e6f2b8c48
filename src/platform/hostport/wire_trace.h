// The wire trace: every byte on the line, both directions, with time stamps, and each
// block decoded as a telegram on a line of its own. Bytes of one direction that follow
// each other closely share a line:
//
//   # zizezaz wire trace of /dev/pts/3, started 2025-03-01 10:15:02
//       0.000000 PC   line 19200 8N1
//       0.000412 PC   05                                              |.|
//       0.000950 QMX  10 30                                           |.0|
//       0.001310 PC   10 02 41 5F 4C 4F 10 03 1E                      |..A_LO...|
//       0.001310 PC   telegram A_LO, check ok
//
// Thread-safe: bytes sent and received are reported from different threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hostport/block_decoder.h"

namespace zz::hostport {

class WireTrace {
 public:
  using LineSink = std::function<void(const std::string& line)>;  // without newline
  using SecondsSinceStart = std::function<double()>;

  // Appends to `path` (created when absent); null and `error` set when it cannot.
  static std::unique_ptr<WireTrace> OpenFile(const std::string& path,
                                             const std::string& description,
                                             std::string* error);

  WireTrace(LineSink sink, SecondsSinceStart secondsSinceStart);
  ~WireTrace();

  void Sent(const uint8_t* data, size_t size);
  void Received(const uint8_t* data, size_t size);
  void Note(const std::string& text);  // a line event: settings, modem lines, failures
  void Flush();

  // Bytes closer than this in one direction share a line.
  static constexpr double kBurstGapSeconds = 0.002;
  static constexpr size_t kBytesPerLine = 16;

 private:
  enum class Side { kPc, kControl };
  struct Direction {
    BlockDecoder decoder;
    double lastByteTime = 0;
  };
  void Bytes(Side side, const uint8_t* data, size_t size);
  void FlushBurstLocked();
  void EmitLocked(double time, Side side, const std::string& text);

  std::mutex mutex_;
  LineSink sink_;
  SecondsSinceStart secondsSinceStart_;
  Direction pc_;
  Direction control_;
  // The open line of bytes.
  bool burstOpen_ = false;
  Side burstSide_ = Side::kPc;
  double burstTime_ = 0;
  std::vector<uint8_t> burst_;
};

// "telegram R_FL, 12 bytes of data: 00 51 ... |.QMX:\A.H.|, check ok": one block.
std::string DescribeBlock(const DecodedBlock& block);

}  // namespace zz::hostport
