// Paths as the control spells them: a partition ("SYS:", "PLC:", "QMX:"), then names
// separated by backslashes ("QMX:\NEW\SUB\A.H"). A path without a partition is taken
// from the current directory; "." stays, ".." goes up and stays at a partition's root.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zz::sim {

inline constexpr std::array<std::string_view, 3> kPartitions = {"SYS", "PLC", "QMX"};
// Longest path text the control takes (the PC cuts its names to this).
inline constexpr size_t kMaxPathText = 79;

struct ControlPath {
  size_t partition = 2;            // index into kPartitions
  std::vector<std::string> names;  // as given, case kept

  bool IsRoot() const { return names.empty(); }
  bool operator==(const ControlPath&) const = default;
};

// "QMX:\" for a root, "QMX:\NEW\A.H" otherwise.
std::string PathText(const ControlPath& path);

enum class PathProblem { kNone, kInvalidName, kNoSuchPartition };

struct ResolvedPath {
  std::optional<ControlPath> path;
  PathProblem problem = PathProblem::kNone;
};

// `text` as seen from `current`. Refused: "/" or a control character anywhere, a name
// that begins with "." (other than "." and ".."), ":" past the partition, text longer
// than kMaxPathText, an empty text.
ResolvedPath ResolvePath(const ControlPath& current, std::string_view text);

// Whether the control sees a host entry of this name: not hidden (a leading "."), and
// spelled without a separator, a partition colon or control bytes, within kMaxPathText.
bool ControlCanSpell(std::string_view hostName);

// ASCII upper case, as the control compares names.
std::string UpperCase(std::string_view text);

}  // namespace zz::sim
