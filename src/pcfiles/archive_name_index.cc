/*
 * Keeps, per name, the ascending positions of the directory's entries, so FirstLive goes straight
 * to the candidates. Both queries run CatchUp first, which reads just the entries beyond indexed_.
 * Deletions are seen through the directory itself, since names are filed as they stood when taken
 * in.
 */
#include "pcfiles/archive_name_index.h"

namespace zz {

std::optional<size_t> ArchiveNameIndex::FirstLive(const std::vector<ArchiveEntry>& directory,
                                                  std::string_view name,
                                                  std::optional<size_t> skip) {
  CatchUp(directory);
  auto found = byName_.find(std::string(name));
  if (found == byName_.end()) return std::nullopt;
  Positions& positions = found->second;
  // An entry is only ever deleted, never brought back, so the dead ones at the front
  // can be passed over for good.
  while (positions.firstAlive < positions.at.size() &&
         directory[positions.at[positions.firstAlive]].Deleted()) {
    ++positions.firstAlive;
  }
  for (size_t i = positions.firstAlive; i < positions.at.size(); ++i) {
    const size_t entry = positions.at[i];
    // Entries behind firstAlive may have died too, so each is tested; an empty skip equals no
    // position.
    if (entry != skip && directory[entry].LiveAndNamed(name)) return entry;
  }
  return std::nullopt;
}

uint64_t ArchiveNameIndex::RecordBytes(const std::vector<ArchiveEntry>& directory) {
  CatchUp(directory);
  return recordBytes_;
}

void ArchiveNameIndex::CatchUp(const std::vector<ArchiveEntry>& directory) {
  // Only shrinking shows here: a directory replaced by one as long or longer needs Clear.
  if (directory.size() < indexed_) Clear();
  for (; indexed_ < directory.size(); ++indexed_) {
    const ArchiveEntry& entry = directory[indexed_];
    byName_[entry.name].at.push_back(indexed_);
    recordBytes_ += entry.name.size() + archive::kRecordOverhead;
  }
}

void ArchiveNameIndex::Clear() {
  byName_.clear();
  indexed_ = 0;
  recordBytes_ = 0;
}

}  // namespace zz
