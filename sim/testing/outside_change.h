// A change made to a served directory from outside qmxsim, as a test script makes one
// (header only, included by *_test.cc alone). Where the file system's clock is too
// coarse to give the directory a new time so soon after the last change, the time is
// moved by hand: the tests check what qmxsim does with the time, not the clock.
#pragma once

#include <chrono>
#include <filesystem>

namespace zz::sim::testing {

template <typename Step>
void ChangeFromOutside(const std::filesystem::path& directory, Step step) {
  const std::filesystem::file_time_type stamp = std::filesystem::last_write_time(directory);
  step();
  if (std::filesystem::last_write_time(directory) == stamp) {
    std::filesystem::last_write_time(directory, stamp + std::chrono::milliseconds(1));
  }
}

}  // namespace zz::sim::testing
