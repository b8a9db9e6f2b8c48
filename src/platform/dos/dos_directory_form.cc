/*
 * Turns an absolute host directory into a DOS path by cutting a drive's root off its front and
 * flipping the slashes. The search over drives 1 to 26 tries this on each drive found and keeps
 * the longest root. Paths are compared as plain text, case included, without asking the host.
 */
#include "platform/dos/dos_directory_form.h"

#include <algorithm>

namespace zz::dos {

std::string DriveLetterForm(int drive, std::string_view rest) {
  std::string text;
  text.reserve(2 + rest.size());
  text.push_back(static_cast<char>('A' + drive - 1));
  text.push_back(':');
  text.append(rest);
  return text;
}

std::optional<std::string> DosFormOnDrive(const DriveTable& drives, int drive,
                                          const std::string& hostDir) {
  const DriveMapping* mapping = drives.Find(drive);
  if (mapping == nullptr) return std::nullopt;
  const std::string& root = mapping->root;
  std::string_view tail;
  if (root == "/") {
    tail = hostDir;
  } else if (hostDir == root) {
    tail = "/";
  } else if (hostDir.size() > root.size() && hostDir.compare(0, root.size(), root) == 0 &&
             hostDir[root.size()] == '/') {
    // The slash check keeps root /srv/d from claiming /srv/data; /srv/d/PROG leaves "/PROG", so D:
    // gives "D:\PROG".
    tail = std::string_view(hostDir).substr(root.size());
  } else {
    return std::nullopt;
  }
  std::string rest(tail);
  std::replace(rest.begin(), rest.end(), '/', '\\');
  return DriveLetterForm(drive, rest);
}

std::optional<std::string> ClosestDosFormOf(const DriveTable& drives, const std::string& hostDir) {
  std::optional<std::string> best;
  size_t bestRoot = 0;
  for (int drive = 1; drive <= 26; ++drive) {
    const DriveMapping* mapping = drives.Find(drive);
    if (mapping == nullptr) continue;
    std::optional<std::string> text = DosFormOnDrive(drives, drive, hostDir);
    // Strictly longer, so of two drives with equal roots the lower letter wins.
    if (text && (!best || mapping->root.size() > bestRoot)) {
      best = std::move(text);
      bestRoot = mapping->root.size();
    }
  }
  return best;
}

}  // namespace zz::dos
