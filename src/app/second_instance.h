// A second start of the program and the links of its own scheme.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.h"

namespace tarvik::app {

inline constexpr std::string_view kDeepLinkPrefix = "tarvik://";

// Whether a command-line argument is a link of the program's scheme (byte for byte, so case-sensitive).
bool is_deep_link(std::string_view arg);
// The arguments that are links, in order.
std::vector<std::string> deep_links_of(const std::vector<std::string>& args);

}  // namespace tarvik::app
