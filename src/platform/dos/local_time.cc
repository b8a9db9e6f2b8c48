/*
 * Reads the host clock and converts it to local time, undoing the offsets of std::tm, which counts
 * years from 1900 and months from 0.
 */
#include "platform/dos/local_time.h"

#include <ctime>

namespace zz::dos {

LocalTime HostLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  LocalTime result;
  result.year = parts.tm_year + 1900;
  result.month = parts.tm_mon + 1;
  result.day = parts.tm_mday;
  result.weekday = parts.tm_wday;
  result.hour = parts.tm_hour;
  result.minute = parts.tm_min;
  result.second = parts.tm_sec;
  return result;
}

}  // namespace zz::dos
