/*
 * Makes states through OnePerRun, changes them, and checks what ResetRunStates leaves behind and
 * in which order it works. The registry is shared by the whole process, so a reset in one test
 * also reaches the states the other has made.
 */
#include "base/run_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zz {
namespace {

struct Counter {
  int value = 0;
  std::string text;
};
struct OtherCounterTag {};

std::vector<std::string>& ResetOrder() {
  static std::vector<std::string> order;
  return order;
}

struct Tracked {
  int value = 7;
};
void ResetTracked(Tracked& tracked) {
  ResetOrder().push_back("tracked");
  tracked.value = 7;
}

struct Later {
  int value = 3;
};
void ResetLater(Later& later) {
  ResetOrder().push_back("later");
  later.value = 3;
}

TEST(RunState, EveryStateMadeSoFarReturnsToItsFirstForm) {
  Counter& counter = OnePerRun<Counter>();
  Counter& other = OnePerRun<Counter, OtherCounterTag>();
  EXPECT_NE(&counter, &other) << "a tag makes a second state of the same type";
  EXPECT_EQ(&counter, &OnePerRun<Counter>()) << "one state per run";
  counter.value = 4;
  counter.text = "changed";
  other.value = 9;
  ResetRunStates();
  EXPECT_EQ(counter.value, 0);
  EXPECT_EQ(counter.text, "");
  EXPECT_EQ(other.value, 0);
}

TEST(RunState, AStateOwnResetRunsAndTheLastMadeIsResetFirst) {
  // The order of these two calls matters: the first use registers the reset, and the resets run
  // backwards from there.
  Tracked& tracked = OnePerRun<Tracked, Tracked, &ResetTracked>();
  Later& later = OnePerRun<Later, Later, &ResetLater>();
  tracked.value = 1;
  later.value = 1;
  // Drops names logged by earlier resets; the Counter states log none, so the tests can run in
  // either order.
  ResetOrder().clear();
  ResetRunStates();
  EXPECT_EQ(tracked.value, 7);
  EXPECT_EQ(later.value, 3);
  EXPECT_EQ(ResetOrder(), (std::vector<std::string>{"later", "tracked"}));
}

}  // namespace
}  // namespace zz
