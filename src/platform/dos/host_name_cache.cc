/*
 * Remembers the host's current directory and the directory listings, so that repeated lookups need
 * not ask the host again; a change on the host stays unseen until the cache is told.
 */
#include "platform/dos/host_name_cache.h"

#include <vector>

#include "charset/ascii_case.h"
#include "platform/dos/host_directory.h"

namespace zz::dos {

const std::string& HostNameCache::CurrentDirectory() {
  if (!currentDirectory_) currentDirectory_ = HostCurrentDirectory();
  return *currentDirectory_;
}

std::optional<std::string> HostNameCache::MatchIgnoringCase(const std::string& dir,
                                                            std::string_view name) {
  auto known = listings_.find(dir);
  if (known == listings_.end()) {
    // Stays empty for an unreadable directory. That result is stored too, so the failed read is
    // not repeated until the entry is dropped.
    std::optional<Listing> listing;
    if (std::optional<std::vector<std::string>> names = ListHostDirectory(dir)) {
      listing.emplace();
      listing->reserve(names->size());
      // Sorted by bytes, so the first name to claim a folded form is the one to keep.
      for (std::string& host : *names) listing->try_emplace(AsciiUpperCase(host), std::move(host));
    }
    known = listings_.emplace(dir, std::move(listing)).first;
  }
  if (!known->second) return std::nullopt;
  // Keys are upper case, so "twin.h" and "TWIN.H" find the same entry.
  auto match = known->second->find(AsciiUpperCase(name));
  if (match == known->second->end()) return std::nullopt;
  return match->second;
}

void HostNameCache::Forget() {
  currentDirectory_.reset();
  directories_.clear();
  listings_.clear();
}

}  // namespace zz::dos
