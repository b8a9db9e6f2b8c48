#include "services/control_file_fetch.h"

#include <algorithm>
#include <vector>

#include "common/program_state.h"
#include "pcfiles/archive.h"
#include "pcfiles/archive_entries.h"
#include "pcfiles/archive_medium.h"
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

ResultCode AddFileEntry() {
  return AddEntry(0) == EntryAdd::kAdded ? kResultOk : kResultOutOfMemory;
}

ResultCode Fetch(std::string_view path, TransferKind kind) {
  const bool text = kind == TransferKind::kText;
  StartArchiveFile(path);
  TelegramRequest request("R_FL");
  request.Text(path, kMaxPathLength);
  if (!text) request.Byte(static_cast<uint8_t>(kind));
  TelegramAnswer answer("S_FL", kTelegramCapacity);
  ResultCode result = answer.Exchange(request);
  if (result == kTelegramUnexpected && answer.Is("T_FD")) return AddFileEntry();
  if (result != kResultOk) return result;

  uint32_t counted = 0;
  std::vector<uint8_t> data;
  for (;;) {
    std::span<const uint8_t> received = answer.Data();
    data.assign(received.begin(), received.end());
    counted += text ? ConvertTextBlock(data) : static_cast<uint32_t>(data.size());
    if (ReserveSpace(static_cast<uint16_t>(data.size())) != SpaceReservation::kReserved) {
      return BreakOff(kResultOutOfMemory);
    }
    if (!WriteArchiveData(data.data(), data.size())) {
      // What reached the archive of this file goes, so that the directory written
      // next fits where the file began and every file before stays readable.
      CutArchiveFile();
      return BreakOff(kResultOutOfMemory);
    }
    if (TransferProgress(text ? counted : CurrentFileSize())) return BreakOff(kResultAborted);
    answer.Expect("S_FL");
    result = answer.Exchange(TelegramRequest("T_OK"));
    if (result == kResultOk) continue;
    if (result == kTelegramUnexpected && answer.Is("T_FD")) {
      Program().transferredSize += text ? counted : CurrentFileSize();
      return AddFileEntry();
    }
    // The retry or the next file starts where this one did; cut off, the partial data
    // cannot stand behind a directory written next.
    CutArchiveFile();
    return result;
  }
}

}  // namespace

ResultCode ReceiveControlFile(std::string_view path, TransferKind kind) {
  if (kind == TransferKind::kText) return ReceiveControlTextFile(path);
  return Fetch(path, kind);
}

ResultCode ReceiveControlTextFile(std::string_view path) { return Fetch(path, TransferKind::kText); }

}  // namespace zz
