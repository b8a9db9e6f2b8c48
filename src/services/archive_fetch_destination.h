// A fetched file goes into the open archive and gets its entry there.
#pragma once

#include <optional>

#include "pcfiles/backup_archive.h"
#include "services/fetch_destination.h"

namespace zz {

class ArchiveFetchDestination final : public FetchDestination {
 public:
  explicit ArchiveFetchDestination(BackupArchive& archive) : archive_(archive) {}

  void Begin(std::string_view path) override;
  // A refused medium change or a failed write give kResultArchiveWriteFailed (a failed
  // write cut off first).
  ResultCode Take(std::span<const uint8_t> block) override;
  void Cut() override;
  uint32_t Size() const override;
  // kResultArchiveWriteFailed when no memory is left for the entry.
  ResultCode Finish() override;

 private:
  BackupArchive& archive_;
  std::optional<ArchiveFile> file_;  // the try under way
};

}  // namespace zz
