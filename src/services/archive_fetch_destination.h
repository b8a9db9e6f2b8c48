// A fetched file goes into the open archive and gets its entry there.
#pragma once

#include "services/fetch_destination.h"

namespace zz {

class ArchiveFetchDestination final : public FetchDestination {
 public:
  void Begin(std::string_view path) override;
  // A refused medium change or a failed write give 101 (a failed write cut off first).
  ResultCode Take(std::span<const uint8_t> block) override;
  void Cut() override;
  uint32_t Size() const override;
  // 101 when no memory is left for the entry.
  ResultCode Finish() override;
};

}  // namespace zz
