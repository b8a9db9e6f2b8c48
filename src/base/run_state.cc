#include "base/run_state.h"

#include <mutex>
#include <vector>

namespace zz {

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<RunStateReset> resets;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterRunState(RunStateReset reset) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.resets.push_back(reset);
}

void ResetRunStates() {
  Registry& registry = TheRegistry();
  std::vector<RunStateReset> resets;
  {
    // A reset may make another state (and so register it): call them unlocked.
    std::lock_guard lock(registry.mutex);
    resets = registry.resets;
  }
  for (auto reset = resets.rbegin(); reset != resets.rend(); ++reset) (*reset)();
}

}  // namespace zz
