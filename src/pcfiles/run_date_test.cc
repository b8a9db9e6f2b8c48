/*
 * Checks that a date and time become one line of text ending in a line feed, first from given
 * fields and then from the clock of the installed file system.
 */
#include "pcfiles/run_date.h"

#include <gtest/gtest.h>

#include "platform/dos/testing/fault_injecting_file_system.h"

namespace zz {
namespace {

dos::LocalTime Time(int year, int month, int day, int weekday, int hour, int minute, int second) {
  dos::LocalTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.weekday = weekday;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  return time;
}

TEST(RunDate, FormsTheListFileDate) {
  EXPECT_EQ(DateText(Time(2000, 6, 12, 1, 14, 3, 22)), "Mon Jun 12 14:03:22 2000\n");
  EXPECT_EQ(DateText(Time(1999, 1, 1, 5, 0, 0, 5)), "Fri Jan 01 00:00:05 1999\n");
  // 31 December 2024 was a Tuesday, so "Sun" shows that the weekday comes from its field and is
  // not computed.
  EXPECT_EQ(DateText(Time(2024, 12, 31, 0, 23, 59, 59)), "Sun Dec 31 23:59:59 2024\n");
  EXPECT_EQ(DateText(Time(2024, 13, 31, 7, 23, 59, 59)), "??? ??? 31 23:59:59 2024\n");
}

TEST(RunDate, TakesTheTimeFromTheFileServices) {
  dos::FaultInjectingFileSystem files;
  dos::ScopedFileSystem use(files);
  files.SetNow(Time(2001, 2, 3, 6, 4, 5, 6));
  EXPECT_EQ(RunDateText(), "Sat Feb 03 04:05:06 2001\n");
}

}  // namespace
}  // namespace zz
