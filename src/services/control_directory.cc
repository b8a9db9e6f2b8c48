#include "services/control_directory.h"

#include <algorithm>
#include <new>

#include "common/program_state.h"
#include "link/block_link.h"
#include "link/telegram_byte_order.h"
#include "services/login_telegrams.h"
#include "services/telegram_request.h"

namespace zz {

namespace {

constexpr size_t kRecordFixedSize = 12;
constexpr uint8_t kDirectoryRequestExtra = 0x01;

// Days since 1970-01-01 to the civil date (proleptic Gregorian).
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  // Counts from 0000-03-01 instead of 1970, so that a leap day is the last day of its year.
  // 2000-02-29 is day 11016, which becomes 730484: era 4, day of era 146096, year of era 399, day
  // of year 365.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  // Month 0 is March, so indexes 10 and 11 are January and February of the following civil year.
  // Index 11 of year 1999 gives February 2000.
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Parses the records of one S_DR block into the list. 0, 101, or 18 for records that
// do not end exactly at the block's end: a byte 00h lost on the line leaves the block
// check as it was and cuts the last record short, so the block is damaged, not the
// control's answer.
ResultCode TakeRecords(std::span<const uint8_t> data, ControlDirectoryList& list,
                       uint16_t& count, uint32_t& total) {
  while (!data.empty()) {
    if (data.size() <= kRecordFixedSize) return kResultFetchIncomplete;
    auto nameBegin = data.begin() + kRecordFixedSize;
    auto nameEnd = std::find(nameBegin, data.end(), uint8_t{0});
    if (nameEnd == data.end()) return kResultFetchIncomplete;
    ControlDirectoryRecord record;
    record.size = ReadBigEndian32(data, 0);
    record.timeStamp = ReadBigEndian32(data, 4);
    record.attributes = ReadBigEndian32(data, 8);
    record.name = std::string_view(reinterpret_cast<const char*>(&*nameBegin),
                                   static_cast<size_t>(nameEnd - nameBegin));
    if (list.Insert(record) != 0) return kResultOutOfMemory;
    ++count;
    total += record.size;
    data = data.subspan(kRecordFixedSize + record.name.size() + 1);
  }
  return kResultOk;
}

// Ends the listing from the PC's side; the result of telling the control wins when
// telling it failed.
ResultCode BreakOff(ResultCode reason, uint8_t told) {
  const ResultCode sent = TelegramSendTBD(told);
  return sent != kResultOk ? sent : reason;
}

}  // namespace

void DosDateTimeOf(uint32_t timeStamp, uint16_t& date, uint16_t& time) {
  date = 0;
  time = 0;
  if (timeStamp == 0) return;
  int year = 0, month = 0, day = 0;
  CivilFromDays(timeStamp / 86400, year, month, day);
  const uint32_t secondOfDay = timeStamp % 86400;
  // DOS dates begin in 1980; earlier stamps keep 1980.
  const int dosYear = std::max(year - 1980, 0);
  // Year, month and day take 7, 4 and 5 bits; 32-bit stamps end in 2106, so the year offset stays
  // within 126. Seconds are stored halved: 14:03:22 ends in 11.
  date = static_cast<uint16_t>((dosYear << 9) | (month << 5) | day);
  time = static_cast<uint16_t>(((secondOfDay / 3600) << 11) | (((secondOfDay / 60) % 60) << 5) |
                               ((secondOfDay % 60) / 2));
}

int ControlDirectoryList::Insert(const ControlDirectoryRecord& record) {
  if (record.name == ".") return 0;
  ControlDirectoryEntry entry;
  try {
    entry.name.assign(record.name);
    entry.size = record.size;
    entry.attributes = record.attributes;
    DosDateTimeOf(record.timeStamp, entry.date, entry.time);
    // In front of the first entry that does not compare below it.
    auto before = entries_.lower_bound(entry.name);
    // The hint puts a name before its equals. The key is copied before the entry is moved, as a
    // pair builds its first member first.
    entries_.emplace_hint(before, entry.name, std::move(entry));
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

ResultCode ReadControlDirectory(ControlDirectoryList& list, uint16_t& count, uint32_t& total) {
  TelegramRequest request("R_DR");
  if ((Program().controlFeatureFlags & kFeatureLargeBlocks) != 0) request.Byte(kDirectoryRequestExtra);
  TelegramAnswer answer("S_DR", kTelegramCapacity);
  ResultCode result = answer.Exchange(request);
  if (result == kTelegramUnexpected && answer.Is("T_FD")) return kResultOk;
  if (result != kResultOk) return result;

  // Working copies: the caller's numbers change only after a complete listing, even though entries
  // of a broken-off one stay in the list.
  uint16_t records = count;
  uint32_t sum = total;
  for (;;) {
    if (!answer.Is("S_DR")) return BreakOff(kTelegramUnexpected, kTelegramFormatError);
    result = TakeRecords(answer.Data(), list, records, sum);
    if (result == kResultOutOfMemory) return BreakOff(result, kResultOutOfMemory);
    if (result != kResultOk) return BreakOff(result, kTelegramFormatError);
    if (TheLinkPort().EscapePressed()) return BreakOff(kResultAborted, kResultAborted);
    answer.ExpectAny();
    result = answer.Exchange(TelegramRequest("T_OK"));
    if (result != kResultOk) return result;
    if (answer.Is("T_FD")) break;
    if (IsErrorTelegram(answer.Telegram())) return ErrorTelegramResult(answer.Telegram());
  }
  count = records;
  total = sum;
  return kResultOk;
}

}  // namespace zz
