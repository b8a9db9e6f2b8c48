// Small host directory queries shared by the path resolver, find and free space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zz::dos {

std::string HostCurrentDirectory();

// The names in `dir` without "." and "..", sorted by bytes; none when it cannot be read.
std::optional<std::vector<std::string>> ListHostDirectory(const std::string& dir);

// Whether `path` names anything (a dangling symbolic link counts).
bool HostEntryExists(const std::string& path);
bool HostIsDirectory(const std::string& path);

// The name in `dir` that `name` stands for: `name` itself when it exists, else the
// first entry equal to it ignoring ASCII case; none when there is neither.
std::optional<std::string> MatchHostName(const std::string& dir, std::string_view name);

// ASCII case-insensitive equality; bytes above 0x7F compare exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// `dir` + "/" + `name`, without doubling the root's slash.
std::string JoinHostPath(const std::string& dir, std::string_view name);

}  // namespace zz::dos
