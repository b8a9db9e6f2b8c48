// A one-per-run service that can be replaced for a scope: the object a run or a test
// installed, else a fallback (the real terminal, the host file system, ...).
//
// Interrupt handlers on reader threads look services up while the program installs
// them, so both pointers are atomic. A scoped install must end on the thread that began
// it, innermost first; installs do not overlap otherwise.
#pragma once

#include <atomic>

namespace zz {

template <typename Service>
class InstallSlot {
 public:
  using Fallback = Service& (*)();

  explicit constexpr InstallSlot(Fallback fallback) : fallback_(fallback) {}
  InstallSlot(const InstallSlot&) = delete;
  InstallSlot& operator=(const InstallSlot&) = delete;

  Service& Get() const {
    Service* installed = installed_.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : fallback_.load(std::memory_order_acquire)();
  }

  // Puts `fallback` in place of the one in use and returns that one. Test binaries use it
  // to fail loudly where a test forgot to install a fake.
  Fallback ReplaceFallback(Fallback fallback) {
    return fallback_.exchange(fallback, std::memory_order_acq_rel);
  }

 private:
  template <typename>
  friend class ScopedInstall;

  std::atomic<Service*> installed_{nullptr};
  std::atomic<Fallback> fallback_;
};

// Installs `replacement` in `slot` for as long as it lives.
template <typename Service>
class ScopedInstall {
 public:
  ScopedInstall(InstallSlot<Service>& slot, Service& replacement)
      : slot_(slot),
        previous_(slot.installed_.exchange(&replacement, std::memory_order_acq_rel)) {}
  ~ScopedInstall() { slot_.installed_.store(previous_, std::memory_order_release); }
  ScopedInstall(const ScopedInstall&) = delete;
  ScopedInstall& operator=(const ScopedInstall&) = delete;

 private:
  InstallSlot<Service>& slot_;
  Service* previous_;
};

}  // namespace zz
