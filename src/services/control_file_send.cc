#include "services/control_file_send.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "codec/hc01_stream_check.h"
#include "common/program_state.h"
#include "console/prompts.h"
#include "link/telegram.h"
#include "link/telegram_state.h"
#include "pcfiles/backup_archive.h"
#include "services/telegram_request.h"

namespace zz {

namespace {

constexpr size_t kMaxPathLength = 79;
constexpr size_t kTextRoom = kTelegramCapacity - kTelegramCodeLength;
constexpr size_t kMaxLineLength = 1023;
constexpr std::string_view kDataCode = "S_FL";

ResultCode ExchangeForOk(std::span<const uint8_t> telegram) {
  std::array<uint8_t, kTelegramCapacity> answer{'T', '_', 'O', 'K'};
  size_t length = 0;
  return TelegramTransact(telegram, answer, length);
}

ResultCode BreakOff(uint8_t errorNumber) {
  const ResultCode sent = TelegramSendTBD(errorNumber);
  return sent != kResultOk ? sent : errorNumber;
}

// The end of the file; the control does not answer it.
ResultCode SendEnd(uint32_t counted) {
  static constexpr std::array<uint8_t, 4> kEnd = {'T', '_', 'F', 'D'};
  const ResultCode sent = TelegramSend(kEnd);
  if (sent == kResultOk) Program().transferredSize += counted;
  return sent;
}

// The archived data of one file, read across media, never beyond the entry's size.
class ArchivedFile {
 public:
  explicit ArchivedFile(BackupArchive& archive) : archive_(archive) {}

  // 0, or 32 when the open medium has no entry of `path`.
  ResultCode Find(std::string_view path) {
    path_ = std::string(path);
    return archive_.FindEntry(path_, remaining_, continued_) == EntryLookup::kFound ? kResultOk
                                                                           : kResultFileMissing;
  }

  // True while data of this medium are left to read.
  bool HasData() const { return remaining_ > 0; }
  bool Continues() const { return continued_ != 0; }
  // Whether a medium's archive ended before the entry's size: the file cannot go whole.
  bool CutShort() const { return cutShort_; }

  // Reads up to `size` bytes; 0 when the medium's part is used up or the archive ends
  // early (then nothing more is read from this medium).
  size_t Read(uint8_t* buffer, size_t size) {
    const size_t got = archive_.Read(buffer, std::min<size_t>(size, remaining_));
    if (got == 0) EndEarly();
    remaining_ = got == 0 ? 0 : remaining_ - static_cast<uint32_t>(got);
    return got;
  }
  // One line up to and including its line feed, at most `limit` characters.
  void ReadLine(std::string& line, size_t limit) {
    line.clear();
    uint8_t byte = 0;
    while (line.size() < limit && remaining_ > 0) {
      if (archive_.Read(&byte, 1) != 1) {
        EndEarly();
        return;
      }
      --remaining_;
      line.push_back(static_cast<char>(byte));
      if (byte == '\n') return;
    }
  }

  // Follows the file onto the next medium: 0, 111 when the operator aborted, or
  // `missing` when that medium cannot be opened or has no entry of the file.
  ResultCode NextMedium(ResultCode missing) {
    const std::string name = archive_.Path();
    archive_.Close();
    archive_.SetMedium(archive_.Medium() + 1);
    if (AskForMedium(archive_.Medium()) != ContinueAnswer::kContinue) return kResultAborted;
    // Read mode checks the header, so that another kind of file is not taken.
    if (archive_.Open(name, ArchiveMode::kReadPlain) != OpenArchiveResult::kOk) return missing;
    return archive_.FindEntry(path_, remaining_, continued_) == EntryLookup::kFound ? kResultOk
                                                                                    : missing;
  }

 private:
  void EndEarly() {
    cutShort_ = cutShort_ || remaining_ > 0;
    remaining_ = 0;
  }

  BackupArchive& archive_;
  std::string path_;
  uint32_t remaining_ = 0;
  uint16_t continued_ = 0;
  bool cutShort_ = false;
};

// The end of a file that went out whole; one that a medium cut short is broken off, so
// that the control does not keep it as if it were whole.
ResultCode EndOf(const ArchivedFile& file, uint32_t counted) {
  if (file.CutShort()) return BreakOff(kResultNoFileAccess);
  return SendEnd(counted);
}

ResultCode OpenControlFile(std::string_view path, TransferKind kind) {
  TelegramRequest request("C_FL");
  request.Text(path, kMaxPathLength);
  if (kind != TransferKind::kText) request.Byte(static_cast<uint8_t>(kind));
  TelegramAnswer answer("T_OK", kTelegramCapacity);
  return answer.Exchange(request);
}

// One text line as the control takes it: a CR LF ends it as a line feed does, and a
// NUL inside it will end a line there.
void PrepareLine(std::string& line, TextSendChanges& changes) {
  if (line.ends_with("\r\n")) {
    line.erase(line.size() - 2, 1);
    changes.carriageReturnDropped = true;
  }
  if (line.find('\0') != std::string::npos) changes.nulAsLineEnd = true;
}

}  // namespace

ResultCode SendArchiveFile(BackupArchive& archive, std::string_view path, TransferKind kind) {
  ArchivedFile file(archive);
  if (ResultCode found = file.Find(path); found != kResultOk) return found;
  if (ResultCode opened = OpenControlFile(path, kind); opened != kResultOk) return opened;

  // A packed file that continues on further media cannot be checked before it goes
  // without asking for each medium twice: it is checked block by block on its way.
  std::unique_ptr<hc01::StreamCheck> check;
  if (kind == TransferKind::kPacked && file.Continues()) check = hc01::StreamCheck::Create();
  auto damaged = [] {
    const ResultCode sent = TelegramSendTBD(kResultOutOfMemory);
    return sent != kResultOk ? sent : kResultPackedStreamDamaged;
  };
  const size_t blockSize = std::max<size_t>(MaxTelegramLength(), kTelegramCodeLength + 1) -
                           kTelegramCodeLength;
  std::vector<uint8_t> telegram(kDataCode.begin(), kDataCode.end());
  telegram.resize(kTelegramCodeLength + blockSize);
  uint32_t sent = 0;
  for (;;) {
    if (!file.HasData()) {
      if (!file.Continues()) break;
      if (ResultCode moved = file.NextMedium(kResultNoFileAccess); moved != kResultOk) {
        return moved;
      }
      continue;
    }
    const size_t got = file.Read(telegram.data() + kTelegramCodeLength, blockSize);
    if (got == 0) continue;  // the archive ended early: the medium's part is over
    if (check && !check->Feed({telegram.data() + kTelegramCodeLength, got})) return damaged();
    sent += static_cast<uint32_t>(got);
    const std::span<const uint8_t> block(telegram.data(), kTelegramCodeLength + got);
    if (ResultCode result = ExchangeForOk(block); result != kResultOk) return result;
    if (TransferProgress(sent)) return BreakOff(kResultAborted);
  }
  if (check && !check->Finish()) return damaged();
  return EndOf(file, sent);
}

ResultCode SendArchiveTextFile(BackupArchive& archive, std::string_view path,
                               TextSendChanges& changes) {
  changes = {};
  ArchivedFile file(archive);
  if (ResultCode found = file.Find(path); found != kResultOk) return found;
  if (ResultCode opened = OpenControlFile(path, TransferKind::kText); opened != kResultOk) {
    return opened;
  }

  const bool oneLinePerTelegram = Program().controlFeatureFlags == 0;
  std::vector<uint8_t> telegram;
  std::string line;
  bool pending = false;
  uint32_t counted = 0;
  for (;;) {
    telegram.assign(kDataCode.begin(), kDataCode.end());
    size_t room = kTextRoom;
    for (;;) {
      if (!pending) {
        if (!file.HasData()) break;
        file.ReadLine(line, kMaxLineLength);
        if (line.empty()) break;
        PrepareLine(line, changes);
        if (line.size() >= room) {
          // Goes alone at the start of the next telegram, without this test.
          pending = true;
          break;
        }
      }
      telegram.insert(telegram.end(), line.begin(), line.end());
      room -= std::min(room, line.size());
      pending = false;
      counted += static_cast<uint32_t>(line.size() + 1);
      if (oneLinePerTelegram) break;
    }
    if (telegram.size() > kTelegramCodeLength) {
      std::replace(telegram.begin() + kTelegramCodeLength, telegram.end(), uint8_t{'\n'},
                   uint8_t{0});
      if (ResultCode result = ExchangeForOk(telegram); result != kResultOk) return result;
    }
    if (TransferProgress(counted)) return BreakOff(kResultAborted);
    if (file.HasData() || pending) continue;
    if (!file.Continues()) break;
    if (ResultCode moved = file.NextMedium(kResultFileMissing); moved != kResultOk) return moved;
  }
  return EndOf(file, counted);
}

}  // namespace zz
