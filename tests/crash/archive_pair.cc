/*
 * Parses the raw bytes of an archive and the text of its list into sets of names that can be
 * compared directly. The archive side follows the directory offset in the header and walks the
 * records to the end of the file; the list side goes line by line and keeps track of whether it is
 * inside a wanted section.
 */
#include "tests/crash/archive_pair.h"

#include <cstdint>
#include <string_view>

namespace zz::testing {

namespace {

constexpr size_t kMagicLength = 29;
// The 29 bytes of magic, then the directory's offset in 4 bytes.
constexpr size_t kHeaderLength = 33;
constexpr size_t kRecordHead = 10;  // data offset, size, continued flag
constexpr unsigned char kDeletedMark = 0xFA;

// Least significant byte first: 21 01 00 00 in hex gives 0x121, or 289. The caller makes sure that
// four bytes follow `at`.
uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A line as the program reads it: up to a NUL (a hole a power loss left reads as an
// empty line), without its comment and the blanks around it.
std::string_view Trimmed(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  line = line.substr(0, line.find(';'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

}  // namespace

std::optional<std::set<std::string>> LiveArchiveNames(const std::string& archive) {
  if (archive.size() < kHeaderLength) return std::nullopt;
  const std::string_view magic(archive.data(), kMagicLength);
  if (magic != "QMX BACKUP File - Version 1.0" && magic != "QMX PACKED BACKUP File - V1.0") {
    return std::nullopt;
  }
  std::set<std::string> names;
  const uint32_t directory = U32At(archive, kMagicLength);
  // The characters "0000" read as 0x30303030, an offset far past the end of a test archive.
  if (directory >= archive.size()) return names;  // "0000": the directory was never written
  for (size_t at = directory; at < archive.size();) {
    if (archive.size() - at < kRecordHead) return std::nullopt;
    const size_t name = at + kRecordHead;
    const size_t end = archive.find('\0', name);
    if (end == std::string::npos) return std::nullopt;
    if (static_cast<unsigned char>(archive[name]) != kDeletedMark) {
      names.insert(archive.substr(name, end - name));
    }
    // Records vary in length: 10 bytes, the name and its NUL, so an 8-character name takes 19.
    // Deleted records are stepped over in the same way.
    at = end + 1;
  }
  return names;
}

std::set<std::string> ListedNames(const std::string& list) {
  std::set<std::string> names;
  bool inList = false;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    const std::string_view line = Trimmed(std::string_view(list).substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line.front() == '[') {
      // Another section's heading ends the list, and a later [BACKUPLIST] resumes it.
      inList = line.starts_with("[BACKUPLIST]");
      continue;
    }
    if (inList) names.emplace(line.substr(0, line.find_first_of(" \t")));
  }
  return names;
}

}  // namespace zz::testing
