/*
 * Resolves a DOS path by keeping the host path as a stack of components. ResolveDosPath settles
 * the drive, fills the stack from the base directory, then walks the rest of the text, pushing
 * names and popping for "..". Once a name is missing, later ones are pushed without a lookup until
 * a ".." leads back to something that exists. A name cache, when given, saves system calls on the
 * way.
 */
#include "platform/dos/path_resolver.h"

#include <vector>

#include "charset/cp437.h"
#include "platform/dos/host_directory.h"

namespace zz::dos {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Empty parts are dropped, so "/a//b/" and "/a/b" both give {"a", "b"} and compare equal part by
// part.
std::vector<std::string> SplitHostPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

// Compares whole components, so "/srv/dosx" does not count as being under "/srv/dos".
bool StartsWithParts(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
  if (prefix.size() > path.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (path[i] != prefix[i]) return false;
  }
  return true;
}

std::string_view DropTrailingDots(std::string_view name) {
  size_t end = name.find_last_not_of('.');
  if (end == std::string_view::npos) return name;  // "." and ".." stay
  return name.substr(0, end + 1);
}

}  // namespace

std::pair<std::string_view, std::string_view> SplitLastComponent(std::string_view dosPath) {
  // The scan below stops at this cut, so the two prefix characters stay in the first half, even
  // when DrivePrefix rejects the drive with a negative value.
  size_t cut = DrivePrefix(dosPath) != 0 ? 2 : 0;
  for (size_t i = dosPath.size(); i > cut; --i) {
    if (IsSeparator(dosPath[i - 1])) {
      cut = i;
      break;
    }
  }
  return {dosPath.substr(0, cut), dosPath.substr(cut)};
}

namespace {

// The host name of `name` in `dir`: as spelled when it exists, else the first entry equal
// to it ignoring case.
std::optional<std::string> LookUp(const std::string& dir, std::string_view name,
                                  HostNameCache* names) {
  if (names == nullptr) return MatchHostName(dir, name);
  // The exact spelling is tried first; the cache has to consult a directory listing only on a
  // miss.
  if (HostEntryExists(JoinHostPath(dir, name))) return std::string(name);
  return names->MatchIgnoringCase(dir, name);
}

}  // namespace

ResolvedPath ResolveDosPath(std::string_view dosPath, const DriveContext& context,
                            LastComponent last) {
  ResolvedPath result;
  // Host calls take C strings and would stop at the NUL, opening a different path from the one
  // given.
  if (dosPath.find('\0') != std::string_view::npos) {
    result.error = Error::kInvalid;
    return result;
  }
  int prefix = DrivePrefix(dosPath);
  if (prefix < 0) {
    result.error = Error::kInvalid;
    return result;
  }
  result.drive = prefix > 0 ? prefix : context.currentDrive;
  std::string_view rest = prefix > 0 ? dosPath.substr(2) : dosPath;
  result.mapping = context.drives.Find(result.drive);
  if (result.mapping == nullptr) {
    result.error = Error::kNoMedium;
    return result;
  }

  HostNameCache* names = context.names;
  const std::vector<std::string> rootParts = SplitHostPath(result.mapping->root);
  std::string base;
  if (!rest.empty() && IsSeparator(rest.front())) {
    base = result.mapping->root;
  } else if (result.drive == context.currentDrive) {
    base = names != nullptr ? names->CurrentDirectory() : HostCurrentDirectory();
  } else {
    const std::string& remembered = context.directories[result.drive - 1];
    base = remembered.empty() ? result.mapping->root : remembered;
  }
  std::vector<std::string> parts = SplitHostPath(base);
  // The number of components ".." may not remove. With root "/srv/c" and base "/srv/c/games" it is
  // 2, so "..\..\.." ends at "/srv/c". A base outside the root is bounded only by "/".
  const size_t floor = StartsWithParts(parts, rootParts) ? rootParts.size() : 0;

  bool missing = false;
  bool anyComponent = false;
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    // Names are CP437 here and UTF-8 on the host.
    const std::string hostName = Utf8FromCp437(DropTrailingDots(rest.substr(start, end - start)));
    std::string_view name = hostName;
    start = end + 1;
    if (name.empty() || name == ".") continue;
    anyComponent = true;
    if (name == "..") {
      if (parts.size() > floor) parts.pop_back();
      const std::string path = JoinParts(parts);
      // Checked afresh, because leaving a missing directory can lead back to an existing one:
      // after "NOSUCH\..", lookups resume for the names that follow.
      missing = names != nullptr && names->IsKnownDirectory(path) ? false : !HostEntryExists(path);
      continue;
    }
    // Trailing separators do not count as a further component: in "A\B\" the last one is B.
    const bool isLast = rest.find_first_not_of("\\/", start) == std::string_view::npos;
    if (!missing && isLast && last == LastComponent::kAsSpelled) {
      parts.emplace_back(name);
      result.hostPath = JoinParts(parts);
      return result;  // existence unknown
    }
    if (!missing) {
      const std::string dir = JoinParts(parts);
      // The last component is left out of this shortcut, so its existence is checked on the host
      // even if it was noted earlier.
      if (!isLast && names != nullptr && names->IsKnownDirectory(JoinHostPath(dir, name))) {
        parts.emplace_back(name);
        continue;
      }
      if (std::optional<std::string> match = LookUp(dir, name, names)) {
        parts.push_back(std::move(*match));
        if (!isLast && names != nullptr) names->NoteDirectory(JoinParts(parts));
        continue;
      }
      missing = true;
    }
    parts.emplace_back(name);
  }
  result.hostPath = JoinParts(parts);
  // A path such as "A:\" or "." had nothing to look up, so the base directory itself is checked.
  result.exists = anyComponent ? !missing : HostEntryExists(result.hostPath);
  return result;
}

}  // namespace zz::dos
