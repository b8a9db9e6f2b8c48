#include "services/control_file_fetch.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "codec/hc01_stream_check.h"

#include "common/program_state.h"
#include "services/telegram_request.h"

namespace zz {

namespace {

constexpr size_t kMaxPathLength = 79;

// Bytes of a text block that the progress counts: up to and including its last line
// end (a line split between blocks counts with its second part). The line ends become
// line feeds.
uint32_t ConvertTextBlock(std::vector<uint8_t>& data) {
  uint32_t counted = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != 0) continue;
    data[i] = '\n';
    counted = static_cast<uint32_t>(i + 1);
  }
  return counted;
}

ResultCode BreakOff(uint8_t errorNumber) {
  const ResultCode sent = TelegramSendTBD(errorNumber);
  return sent != kResultOk ? sent : errorNumber;
}

// What the file came to, measured while it arrives: the bytes received and, for a
// packed stream, what it unpacks to.
class FetchMeasure {
 public:
  explicit FetchMeasure(TransferKind kind) {
    if (kind == TransferKind::kPacked) packed_ = hc01::StreamCheck::Create();
  }
  bool Ready(TransferKind kind) const { return kind != TransferKind::kPacked || packed_; }
  void Take(std::span<const uint8_t> data) {
    received_ += data.size();
    if (packed_) packed_->Feed(data);
  }
  // 0, or why the file is not the one listed.
  ResultCode Verdict(std::optional<uint32_t> listedSize) {
    uint64_t size = received_;
    if (packed_) {
      const std::optional<uint64_t> unpacked = packed_->Finish();
      if (!unpacked) return kResultFetchPackedDamaged;
      size = *unpacked;
    }
    return listedSize && size != *listedSize ? kResultFetchIncomplete : kResultOk;
  }

 private:
  uint64_t received_ = 0;
  std::unique_ptr<hc01::StreamCheck> packed_;
};

ResultCode Fetch(FetchDestination& destination, std::string_view path, TransferKind kind,
                 std::optional<uint32_t> listedSize) {
  const bool text = kind == TransferKind::kText;
  FetchMeasure measure(kind);
  if (!measure.Ready(kind)) return kResultOutOfMemory;
  destination.Begin(path);
  TelegramRequest request("R_FL");
  request.Text(path, kMaxPathLength);
  if (!text) request.Byte(static_cast<uint8_t>(kind));
  TelegramAnswer answer("S_FL", kTelegramCapacity);
  ResultCode result = answer.Exchange(request);
  if (result == kTelegramUnexpected && answer.Is("T_FD")) {
    const ResultCode verdict = measure.Verdict(listedSize);
    return verdict != kResultOk ? verdict : destination.Finish();
  }
  if (result != kResultOk) return result;

  uint32_t counted = 0;
  std::vector<uint8_t> data;
  for (;;) {
    std::span<const uint8_t> received = answer.Data();
    measure.Take(received);
    data.assign(received.begin(), received.end());
    counted += text ? ConvertTextBlock(data) : static_cast<uint32_t>(data.size());
    if (const ResultCode taken = destination.Take(data); taken != kResultOk) {
      return BreakOff(taken);
    }
    if (TransferProgress(text ? counted : destination.Size())) return BreakOff(kResultAborted);
    answer.Expect("S_FL");
    result = answer.Exchange(TelegramRequest("T_OK"));
    if (result == kResultOk) continue;
    if (result == kTelegramUnexpected && answer.Is("T_FD")) {
      if (const ResultCode verdict = measure.Verdict(listedSize); verdict != kResultOk) {
        // Not the file the control listed: nothing of it may stand.
        destination.Cut();
        return verdict;
      }
      Program().transferredSize += text ? counted : destination.Size();
      return destination.Finish();
    }
    // The retry or the next file starts where this one did; cut off, the partial data
    // cannot stand behind a directory written next.
    destination.Cut();
    return result;
  }
}

}  // namespace

ResultCode ReceiveControlFile(FetchDestination& destination, std::string_view path,
                              TransferKind kind, std::optional<uint32_t> listedSize) {
  if (kind == TransferKind::kText) return ReceiveControlTextFile(destination, path, listedSize);
  return Fetch(destination, path, kind, listedSize);
}

ResultCode ReceiveControlTextFile(FetchDestination& destination, std::string_view path,
                                  std::optional<uint32_t> listedSize) {
  return Fetch(destination, path, TransferKind::kText, listedSize);
}

}  // namespace zz
