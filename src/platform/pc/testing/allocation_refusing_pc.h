// A PC whose next memory requests fail, wrapped around a working one: shows how the
// driver copes when its receive buffer cannot be had.
#pragma once

#include <atomic>

#include "platform/pc/pc_operations_wrapper.h"

namespace zz::pc::testing {

class AllocationRefusingPc final : public PcOperationsWrapper {
 public:
  AllocationRefusingPc(PcOperations& target, int refusals)
      : PcOperationsWrapper(target), refusalsLeft_(refusals) {}

  std::unique_ptr<uint8_t[]> AllocateMemory(size_t size) override {
    ++requests_;
    if (refusalsLeft_ > 0) {
      --refusalsLeft_;
      return nullptr;
    }
    return PcOperationsWrapper::AllocateMemory(size);
  }
  int Requests() const { return requests_; }

 private:
  std::atomic<int> refusalsLeft_;
  std::atomic<int> requests_{0};
};

}  // namespace zz::pc::testing
