// Rules the shell applies to what the page asks of it: which shell operations a window's grant allows,
// which addresses the URL opener may open, and which event names are valid.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_context.h"

namespace tarvik::platform {

// A shell operation as the page names it: "plugin:<service>|<op>".
struct ShellOperation {
  std::string service;
  std::string op;
  // The name the grant lists it under: "<service>:<op>".
  std::string permission() const { return service + ":" + op; }
};

// Splits "plugin:window|hide" into {window, hide}; std::nullopt for a name that is not a shell
// operation (the program's own commands).
std::optional<ShellOperation> parse_shell_operation(std::string_view command);

// Whether any grant that applies to `window_label` lists `permission`.
bool grant_allows(const std::vector<Capability>& caps, std::string_view window_label, std::string_view permission);

// The opener's address patterns of the grants that apply to `window_label`.
std::vector<std::string> opener_patterns(const std::vector<Capability>& caps, std::string_view window_label);

// Glob match where '*' stands for any run of characters (none included).
bool glob_match(std::string_view pattern, std::string_view text);

// Whether the opener may open `url`: it matches one of `patterns` (the scheme compared without regard to
// letter case) and holds no control characters or blanks.
bool url_allowed(const std::vector<std::string>& patterns, std::string_view url);

// Event names: one or more of letters, digits, '-', '/', ':' and '_'.
bool valid_event_name(std::string_view name);

}  // namespace tarvik::platform
