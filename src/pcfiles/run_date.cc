/*
 * Formats a DOS local time, or the current one, as an English date line that ends in its own line
 * break.
 */
#include "pcfiles/run_date.h"

#include <cstdio>

namespace zz {

namespace {
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

std::string DateText(const dos::LocalTime& time) {
  const char* weekday = time.weekday >= 0 && time.weekday < 7 ? kWeekdays[time.weekday] : "???";
  const char* month = time.month >= 1 && time.month <= 12 ? kMonths[time.month - 1] : "???";
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %4d\n", weekday, month, time.day,
                time.hour, time.minute, time.second, time.year);
  return text;
}

std::string RunDateText() { return DateText(dos::Files().Now()); }

}  // namespace zz
