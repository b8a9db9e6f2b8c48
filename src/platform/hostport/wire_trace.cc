/*
 * Turns the bytes passing in two directions into text lines for a sink. Sent and Received both go
 * through Bytes, which gathers bytes into one open burst shared by the two directions and feeds
 * each byte to its direction's own decoder. A burst reaches the sink only once something closes
 * it, so on a quiet line the last bytes stay held until another byte, a Note, a Flush or the
 * destructor. One mutex covers the burst, the decoders and the sink calls.
 */
#include "platform/hostport/wire_trace.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/hostport/connection_texts.h"

namespace zz::hostport {

namespace {

constexpr size_t kShownData = 64;

void AppendHex(std::string& out, uint8_t byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (!out.empty() && out.back() != ' ') out += ' ';
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

std::string Printable(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : '.';
  }
  return text;
}

std::string HexAndText(const uint8_t* data, size_t size) {
  std::string hex;
  for (size_t i = 0; i < size; ++i) AppendHex(hex, data[i]);
  return hex + "  |" + Printable(data, size) + "|";
}

}  // namespace

std::string DescribeBlock(const DecodedBlock& block) {
  const std::vector<uint8_t>& t = block.text;
  std::string line;
  if (block.length < 4) {
    line = block.length == 0 ? "empty block" : "short block " + HexAndText(t.data(), t.size());
  } else {
    line = "telegram " + Printable(t.data(), 4);
    // Printable gives one character per byte, so the line ends in exactly the four name
    // characters.
    const bool error = line.ends_with("T_ER") || line.ends_with("T_BD");
    size_t data = t.size() - 4;
    // With text T_ER 01 07 this yields "error number 7"; otherwise the bytes are dumped as data.
    if (error && block.length >= 6 && t[4] == 1) {
      line += ", error number " + std::to_string(t[5]);
    } else if (data > 0) {
      size_t shown = data < kShownData ? data : kShownData;
      line += ", " + std::to_string(block.length - 4) + " bytes of data: " +
              HexAndText(t.data() + 4, shown);
      // With a length of 104, 64 of the 100 data bytes are shown and the dots mark the rest.
      if (shown < block.length - 4) line += " ...";
    }
  }
  char check[48];
  if (block.check == block.expected) {
    std::snprintf(check, sizeof check, ", check ok");
  } else {
    std::snprintf(check, sizeof check, ", BAD CHECK %02X (text gives %02X)", block.check,
                  block.expected);
  }
  return line + check;
}

std::unique_ptr<WireTrace> WireTrace::OpenFile(const std::string& path,
                                               const std::string& description,
                                               std::string* error) {
  // Shared because std::function needs a copyable callable; the file closes with the last copy of
  // the sink. The deleter also runs for a null pointer, hence its test.
  std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "a"), [](std::FILE* f) {
    if (f != nullptr) std::fclose(f);
  });
  if (!file) {
    *error = connection_texts::CannotWriteTrace(path, std::strerror(errno));
    return nullptr;
  }
  auto start = std::chrono::steady_clock::now();
  auto trace = std::make_unique<WireTrace>(
      [file](const std::string& line) {
        std::fputs(line.c_str(), file.get());
        std::fputc('\n', file.get());
        std::fflush(file.get());  // the trace is read after crashes and hangs too
      },
      [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      });
  std::time_t now = std::time(nullptr);
  char stamp[32] = "";
  std::tm local;
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  }
  std::lock_guard<std::mutex> lock(trace->mutex_);
  trace->sink_("# zizezaz wire trace of " + description + ", started " + stamp);
  return trace;
}

WireTrace::WireTrace(LineSink sink, SecondsSinceStart secondsSinceStart)
    : sink_(std::move(sink)), secondsSinceStart_(std::move(secondsSinceStart)) {}

WireTrace::~WireTrace() { Flush(); }

void WireTrace::Sent(const uint8_t* data, size_t size) { Bytes(Side::kPc, data, size); }

void WireTrace::Received(const uint8_t* data, size_t size) { Bytes(Side::kControl, data, size); }

void WireTrace::Note(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  FlushBurstLocked();
  EmitLocked(secondsSinceStart_(), Side::kPc, text);
}

void WireTrace::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  FlushBurstLocked();
}

void WireTrace::Bytes(Side side, const uint8_t* data, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Read once under the lock, so all bytes of one call carry the same time: 20 bytes that complete
  // no block become a line of 16 and one of 4.
  const double now = secondsSinceStart_();
  Direction& direction = side == Side::kPc ? pc_ : control_;
  for (size_t i = 0; i < size; ++i) {
    const bool joins = burstOpen_ && burstSide_ == side &&
                       now - direction.lastByteTime <= kBurstGapSeconds &&
                       burst_.size() < kBytesPerLine;
    if (!joins) {
      FlushBurstLocked();
      burstOpen_ = true;
      burstSide_ = side;
      burstTime_ = now;
    }
    burst_.push_back(data[i]);
    direction.lastByteTime = now;
    if (auto block = direction.decoder.Feed(data[i])) {
      // The raw bytes must come out before the telegram they form; the next byte then opens a new
      // line.
      FlushBurstLocked();
      EmitLocked(now, side, DescribeBlock(*block));
    }
  }
}

void WireTrace::FlushBurstLocked() {
  if (!burstOpen_) return;
  std::string hex;
  for (uint8_t byte : burst_) AppendHex(hex, byte);
  // Sixteen bytes take 47 characters, so padding to 48 puts the text column at the same place on
  // each line.
  hex.resize(kBytesPerLine * 3, ' ');
  EmitLocked(burstTime_, burstSide_, hex + "|" + Printable(burst_.data(), burst_.size()) + "|");
  burst_.clear();
  burstOpen_ = false;
}

// Runs with the mutex held, so a sink that calls back into the trace would deadlock.
void WireTrace::EmitLocked(double time, Side side, const std::string& text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%12.6f %-4s ", time, side == Side::kPc ? "PC" : "QMX");
  sink_(stamp + text);
}

}  // namespace zz::hostport
