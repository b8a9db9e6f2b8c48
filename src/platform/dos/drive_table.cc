/*
 * Builds the table from drive letters to host directories and answers lookups by drive number.
 * Each environment value passes through ParseDriveMapping, and both it and Map make the directory
 * absolute before storing it, so a later change of the host's current directory does not move a
 * drive.
 */
#include "platform/dos/drive_table.h"

#include "platform/dos/host_directory.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zz::dos {

namespace {

int DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

std::optional<uint64_t> ParseBytes(std::string_view text) {
  // Nineteen digits are at most 10^19 - 1, which fits in 64 bits, so the loop below cannot
  // overflow.
  if (text.empty() || text.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

// Folding works on the text alone, without consulting the disk or following links: "/a/./b//../c"
// keeps a, drops b at the "..", and gives "/a/c". A ".." at the root is ignored.
std::string AbsoluteHostPath(std::string_view path) {
  std::string full = (!path.empty() && path.front() == '/')
                         ? std::string(path)
                         : HostCurrentDirectory() + "/" + std::string(path);
  std::vector<std::string> parts;
  size_t start = 0;
  // An empty path after the last slash still gets a pass; its empty part is skipped.
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

void DriveTable::Map(char letter, std::string_view root, std::optional<uint64_t> capacity) {
  int index = DriveIndex(letter);
  // A character that is not a letter leaves the table unchanged.
  if (index < 0) return;
  drives_[index] = DriveMapping{AbsoluteHostPath(root), capacity};
}

void DriveTable::Unmap(char letter) {
  int index = DriveIndex(letter);
  if (index >= 0) drives_[index].reset();
}

// Drive numbers start at 1 and the array at 0. An explicit mapping of C: wins over the host root,
// which comes back once C: is unmapped.
const DriveMapping* DriveTable::Find(int drive) const {
  if (drive < 1 || drive > 26) return nullptr;
  if (drives_[drive - 1]) return &*drives_[drive - 1];
  if (drive == 3) return &hostRoot_;
  return nullptr;
}

std::optional<DriveMapping> ParseDriveMapping(std::string_view value) {
  std::string_view dir = value;
  std::optional<uint64_t> capacity;
  size_t comma = value.find(',');
  if (comma != std::string_view::npos) {
    dir = value.substr(0, comma);
    std::string_view option = value.substr(comma + 1);
    constexpr std::string_view kFreeSize = "freesize=";
    // A shorter option, even an empty one after a trailing comma, compares unequal here and makes
    // the whole value malformed.
    if (option.substr(0, kFreeSize.size()) != kFreeSize) return std::nullopt;
    capacity = ParseBytes(option.substr(kFreeSize.size()));
    if (!capacity) return std::nullopt;
  }
  if (dir.empty()) return std::nullopt;
  return DriveMapping{AbsoluteHostPath(dir), capacity};
}

DriveTable DriveTable::FromEnvironment() {
  DriveTable table;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = std::string("ZIZEZAZ_DRIVE_") + letter;
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) continue;
    std::optional<DriveMapping> mapping = ParseDriveMapping(value);
    if (!mapping) {
      std::fprintf(stderr,
                   "zizezaz: ignoring %s=%s (expected <dir>[,freesize=<bytes>]); drive %c: "
                   "is not mapped\n",
                   name.c_str(), value, letter);
      continue;
    }
    table.drives_[letter - 'A'] = std::move(*mapping);
  }
  return table;
}

}  // namespace zz::dos
