// The command dispatcher: the page's nine program commands, where each runs, and how its arguments are
// read.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/args.h"
#include "common/json.h"
#include "platform/shell.h"

namespace tarvik::app {

// Main: synchronously on the main thread inside dispatch_invoke. Task: on the asynchronous runtime.
enum class Placement { main, task };

// Where the command runs, or std::nullopt when the name is not one of the nine (exact, case-sensitive).
std::optional<Placement> command_placement(std::string_view command);

// Handles one call on the main thread; false for a name that is not a program command (the shell then
// rejects it as not found). Task commands read their arguments and answer when their task runs.
bool dispatch_invoke(platform::App& app, platform::Invoke call);
bool dispatch_invoke_shim(platform::App& app, platform::Invoke call);

// The window that holds web view "main", when it holds exactly that one web view.
platform::Window* get_main_window(platform::App& app);

// The arguments of a call, read with one wording for every failure.
using tarvik::ArgReader;

}  // namespace tarvik::app
