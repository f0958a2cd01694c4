// Semantic versions (MAJOR.MINOR.PATCH, optional -pre-release, ignored +build) and their order.
#pragma once
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::platform::updater {

struct Version {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers; empty for a release
};

// The version `text` names, or nothing when it is not a semantic version (leading zeros, missing
// parts, empty identifiers and a leading "v" are refused).
std::optional<Version> parse_version(std::string_view text);

// Precedence as semantic versioning orders it: a pre-release comes before its release, numeric
// identifiers compare as numbers and before alphanumeric ones, build metadata does not count.
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace tarvik::platform::updater
