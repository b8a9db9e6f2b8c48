/*
 * Maps the control's partitions and names onto a host directory tree and describes what is there.
 * Locate walks a path one name at a time through Find, which tries the exact spelling before the
 * shared name index. Locate and List both use Inside to turn away symbolic links that lead out of
 * the root. The constructor must resolve the root first, because Inside compares against it.
 */
#include "sim/control_file_system.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace zz::sim {

namespace fs = std::filesystem;

namespace {

// Returns 0 when the time cannot be read, is not after the start of 1970, or does not fit 32 bits
// of seconds.
uint32_t TimeStampOf(const fs::path& path) {
  std::error_code error;
  const fs::file_time_type written = fs::last_write_time(path, error);
  if (error) return 0;
  const auto system = std::chrono::file_clock::to_sys(written);
  const int64_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
  if (seconds <= 0 || seconds > 0xFFFFFFFFll) return 0;
  return static_cast<uint32_t>(seconds);
}

}  // namespace

// fs::canonical throws if the root does not exist, and it resolves links so that root_ is
// comparable with the canonical targets in Inside.
ControlFileSystem::ControlFileSystem(const fs::path& root) : root_(fs::canonical(root)) {
  if (!fs::is_directory(root_)) {
    throw fs::filesystem_error("not a directory", root, std::make_error_code(std::errc::not_a_directory));
  }
  for (std::string_view partition : kPartitions) {
    if (!Find(root_, std::string(partition)).empty()) continue;
    DirectoryNameIndex::Change change = Changing(root_);
    fs::create_directory(root_ / partition);
    // Reached only if create_directory did not throw, so the index is not told of a directory that
    // could not be made.
    change.Added(std::string(partition));
  }
}

// Compares whole path components, not characters: with root /srv/qmx, the target /srv/qmx2/a
// differs at "qmx2" and is outside. A dangling link has no canonical path and counts as outside
// too.
bool ControlFileSystem::Inside(const fs::path& path) const {
  std::error_code error;
  const fs::path target = fs::canonical(path, error);
  if (error) return false;
  auto [rootEnd, targetAt] = std::mismatch(root_.begin(), root_.end(), target.begin(), target.end());
  return rootEnd == root_.end();
}

fs::path ControlFileSystem::Find(const fs::path& directory, const std::string& name) const {
  // The exact spelling needs no index: a fetch names the files as the listing gave them.
  std::error_code error;
  // symlink_status does not follow links, so a dangling link is still found and Locate can refuse
  // it instead of reporting the name as missing.
  if (ControlCanSpell(name) && name.find('/') == std::string::npos &&
      fs::exists(fs::symlink_status(directory / name, error))) {
    return directory / name;
  }
  const std::string spelling = names_.Find(directory, name);
  return spelling.empty() ? fs::path() : directory / spelling;
}

// Only a missing last name gives kMissing, with the path it would have. For names A, B: no A gives
// kNoParent, while a directory A without B gives kMissing at A/B. No names at all means the
// partition itself.
ControlFileSystem::Location ControlFileSystem::Locate(const ControlPath& path) const {
  fs::path at = Find(root_, std::string(kPartitions[path.partition]));
  if (at.empty()) return {Kind::kNoParent, {}};
  std::error_code error;
  for (size_t i = 0; i < path.names.size(); ++i) {
    const bool last = i + 1 == path.names.size();
    const fs::path found = Find(at, path.names[i]);
    if (found.empty()) {
      if (last) return {Kind::kMissing, at / path.names[i]};
      return {Kind::kNoParent, {}};
    }
    if (fs::is_symlink(fs::symlink_status(found, error)) && !Inside(found)) {
      return {Kind::kRefused, found};
    }
    if (last) {
      if (fs::is_directory(found, error)) return {Kind::kDirectory, found};
      if (fs::is_regular_file(found, error)) return {Kind::kFile, found};
      return {Kind::kRefused, found};  // devices, sockets, pipes are no control files
    }
    if (!fs::is_directory(found, error)) return {Kind::kNoParent, {}};
    at = found;
  }
  return {Kind::kDirectory, at};
}

// A directory that cannot be opened gives an empty list, the same as one with no entries.
std::vector<DirectoryRecord> ControlFileSystem::List(const fs::path& directory) const {
  std::vector<DirectoryRecord> records;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (!ControlCanSpell(name)) continue;
    if (fs::is_symlink(fs::symlink_status(entry.path(), error)) && !Inside(entry.path())) continue;
    DirectoryRecord record;
    record.name = name;
    record.timeStamp = TimeStampOf(entry.path());
    const fs::file_status status = fs::status(entry.path(), error);
    if (fs::is_directory(status)) {
      record.attributes = kAttrDirectory;
    } else if (fs::is_regular_file(status)) {
      const uintmax_t size = fs::file_size(entry.path(), error);
      // Sizes that are unreadable or too large for 32 bits become 0xFFFFFFFF, so a 5 GiB file is
      // listed as 4,294,967,295 bytes.
      record.size = error || size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
      if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        record.attributes |= kAttrReadOnly;
      }
    } else {
      continue;
    }
    records.push_back(std::move(record));
  }
  // directory_iterator promises no order; sorting by byte value makes listings repeatable, with
  // "B" before "a".
  std::sort(records.begin(), records.end(),
            [](const DirectoryRecord& a, const DirectoryRecord& b) { return a.name < b.name; });
  return records;
}

// Reports the space of the host file system holding the root, so the partitions are not told
// apart. It is capped at 32 bits, and a failed query reads as a full disk.
uint32_t ControlFileSystem::FreeBytes() const {
  std::error_code error;
  const fs::space_info space = fs::space(root_, error);
  if (error) return 0;
  return space.available > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(space.available);
}

}  // namespace zz::sim
