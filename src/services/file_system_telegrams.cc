/*
 * Reads the control's drive information and sends its delete, make and change directory commands,
 * each as one exchange. The reply goes into a zeroed buffer of fixed size and is picked apart by
 * offsets that count from the start of the telegram, code included. The commands share one helper
 * that prepares the name and expects T_OK.
 */
#include "services/file_system_telegrams.h"

#include <algorithm>

#include "charset/ascii_case.h"
#include "common/program_state.h"
#include "link/telegram_byte_order.h"
#include "services/login_telegrams.h"
#include "services/telegram_request.h"

namespace zz {

namespace {

constexpr size_t kDriveInfoCapacity = 248;
constexpr size_t kNumberOffset = 4;
constexpr size_t kAreaOffset = 8;
constexpr size_t kAttributeTableOffset = 136;
constexpr size_t kPathOffset = 168;
constexpr size_t kMaxPathLength = 79;

ResultCode NameCommand(const char* code, std::string_view name) {
  TelegramAnswer answer("T_OK", kTelegramCapacity);
  return answer.Exchange(TelegramRequest(code).Text(PrepareControlName(name), kMaxNameLength));
}

}  // namespace

// The case rule depends on the feature flags that ReadParameters stores, so a name prepared before
// that call follows the earlier value.
std::string PrepareControlName(std::string_view name) {
  std::string prepared(name.substr(0, kMaxNameLength));
  if ((Program().controlFeatureFlags & kFeatureKeepsCase) == 0) prepared = AsciiUpperCase(prepared);
  return prepared;
}

ResultCode ReadDriveInfo(DriveInfo& info) {
  TelegramAnswer answer("S_DI", kDriveInfoCapacity);
  const ResultCode result = answer.Exchange(TelegramRequest("R_DI"));
  if (result != kResultOk) return result;
  // A reply cut short reads as zeros where it ends.
  std::array<uint8_t, kDriveInfoCapacity> reply{};
  std::span<const uint8_t> telegram = answer.Telegram();
  // This copy has no bound of its own; it relies on the exchange refusing replies over 248 bytes.
  std::copy(telegram.begin(), telegram.end(), reply.begin());
  info.number = ReadBigEndian32(reply, kNumberOffset);
  std::copy_n(reply.begin() + kAreaOffset, info.area.size(), info.area.begin());
  std::copy_n(reply.begin() + kAttributeTableOffset, info.attributeTable.size(),
              info.attributeTable.begin());
  auto pathBegin = reply.begin() + kPathOffset;
  // Without a NUL the path ends after 79 bytes, at offset 247, still inside the buffer.
  auto pathEnd = std::find(pathBegin, std::min(reply.end(), pathBegin + kMaxPathLength), 0);
  info.currentPath.assign(pathBegin, pathEnd);
  return kResultOk;
}

ResultCode DeleteControlFile(std::string_view path) { return NameCommand("C_FD", path); }
ResultCode MakeControlDirectory(std::string_view path) { return NameCommand("C_DM", path); }
ResultCode ChangeControlDirectory(std::string_view path) { return NameCommand("C_DC", path); }

}  // namespace zz
