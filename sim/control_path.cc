/*
 * Turns path text into a partition with a list of names, and back, by string work alone, without
 * looking at the host. ResolvePath edits a copy of the current path name by name, so "." and ".."
 * are settled here and never added as names, and the caller's path stays as it was.
 */
#include "sim/control_path.h"

namespace zz::sim {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool ControlCanSpell(std::string_view hostName) {
  if (hostName.empty() || hostName.front() == '.' || hostName.size() > kMaxPathText) return false;
  for (char c : hostName) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and count
    // as control characters.
    if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

std::string PathText(const ControlPath& path) {
  std::string text = std::string(kPartitions[path.partition]) + ":";
  if (path.names.empty()) return text + "\\";
  for (const std::string& name : path.names) text += "\\" + name;
  return text;
}

ResolvedPath ResolvePath(const ControlPath& current, std::string_view text) {
  const ResolvedPath invalid{std::nullopt, PathProblem::kInvalidName};
  if (text.empty() || text.size() > kMaxPathText) return invalid;
  for (char c : text) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return invalid;
  }
  ControlPath path = current;
  std::string_view rest = text;
  const size_t colon = text.find(':');
  // Without a backslash, find gives npos, which is larger than `colon`, so "PLC:" alone passes. A
  // colon after a backslash is left to the name check below.
  if (colon != std::string_view::npos && text.find('\\') > colon) {
    const std::string partition = UpperCase(text.substr(0, colon));
    path = ControlPath{};
    bool known = false;
    for (size_t i = 0; i < kPartitions.size(); ++i) {
      if (partition == kPartitions[i]) {
        path.partition = i;
        known = true;
      }
    }
    if (!known) return {std::nullopt, PathProblem::kNoSuchPartition};
    rest = text.substr(colon + 1);
  } else if (rest.front() == '\\') {
    path.names.clear();
  }
  while (!rest.empty()) {
    const size_t end = rest.find('\\');
    const std::string_view name = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (name.empty() || name == ".") continue;
    // From QMX:\NEW, "..\..\A.H" gives QMX:\A.H, as the second ".." finds no name left to drop.
    if (name == "..") {
      if (!path.names.empty()) path.names.pop_back();
      continue;
    }
    if (name.front() == '.' || name.find(':') != std::string_view::npos) return invalid;
    path.names.emplace_back(name);
  }
  return {path, PathProblem::kNone};
}

}  // namespace zz::sim
