/*
 * Turns a host directory into the list of entries a DOS search would return. FindInHostDirectory
 * drops the names whose CP437 form misses the pattern, has DescribeHostEntry stat the others and
 * WantedEntry filter them by attributes, then sorts what is left. The pattern is tested first, so
 * only matching names cost a stat call.
 */
#include "platform/dos/host_find.h"

#include <sys/stat.h>

#include <algorithm>

#include "charset/ascii_case.h"
#include "charset/cp437.h"
#include "platform/dos/dos_wildcard.h"
#include "platform/dos/host_directory.h"

namespace zz::dos {

namespace {

// Entries with these attributes are found only when asked for.
constexpr uint8_t kSpecialAttributes =
    FileAttributes::kHidden | FileAttributes::kSystem | FileAttributes::kDirectory;

}  // namespace

std::optional<FoundFile> DescribeHostEntry(const std::string& path, std::string_view name) {
  struct stat info;
  // stat follows symbolic links: a link is described as its target, and a dangling one counts as
  // gone.
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  FoundFile found;
  found.name = Cp437FromUtf8(name);  // a character without a CP437 form shows as "?"
  if (S_ISDIR(info.st_mode)) {
    found.attributes |= FileAttributes::kDirectory;
  } else if (S_ISREG(info.st_mode)) {
    found.attributes |= FileAttributes::kArchive;
    // A size beyond 32 bits is clamped, not wrapped: a 5 GiB file reports 4294967295 instead of 1
    // GiB.
    found.size = static_cast<uint32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(info.st_size), UINT32_MAX));
  } else {
    found.attributes |= FileAttributes::kSystem;
  }
  // `name` must not be empty, since front() of an empty view is undefined.
  if (name.front() == '.') found.attributes |= FileAttributes::kHidden;
  if ((info.st_mode & S_IWUSR) == 0) found.attributes |= FileAttributes::kReadOnly;
  return found;
}

bool WantedEntry(const FoundFile& entry, uint8_t attributes) {
  // Each special bit of the entry must be asked for: a hidden directory needs both kHidden and
  // kDirectory. Read-only and archive bits exclude nothing.
  return (entry.attributes & kSpecialAttributes & ~attributes) == 0;
}

std::vector<FoundFile> FindInHostDirectory(const std::string& hostDir,
                                           std::string_view namePattern, uint8_t attributes) {
  std::vector<FoundFile> found;
  std::optional<std::vector<std::string>> names = ListHostDirectory(hostDir);
  if (!names) return found;
  for (const std::string& name : *names) {
    if (!MatchesDosPattern(Cp437FromUtf8(name), namePattern)) continue;
    std::optional<FoundFile> entry = DescribeHostEntry(JoinHostPath(hostDir, name), name);
    if (!entry || !WantedEntry(*entry, attributes)) continue;
    found.push_back(std::move(*entry));
  }
  // Bytes compare as unsigned so that CP437 characters from 0x80 up sort after ASCII. Names that
  // differ only in ASCII case keep their listing order.
  std::stable_sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) {
    return std::lexicographical_compare(
        a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
          return static_cast<unsigned char>(AsciiLower(x)) <
                 static_cast<unsigned char>(AsciiLower(y));
        });
  });
  return found;
}

}  // namespace zz::dos
