// The command dispatcher: the page's nine program commands, where each runs, and how its arguments are
// read.
#pragma once
#include <optional>
#include <string>
#include <string_view>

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

// Reading a call's arguments: each failure names the argument and the command.
class ArgReader {
 public:
  struct Invalid {
    std::string message;
  };
  ArgReader(const json& args, std::string command) : args_(args), command_(std::move(command)) {}

  bool boolean(const char* key) const;
  std::string text(const char* key) const;
  uint32_t u32(const char* key) const;
  double number(const char* key) const;
  // Absent or null gives std::nullopt.
  std::optional<std::string> optional_text(const char* key) const;
  // Any JSON value, null included; absent is an error.
  json any(const char* key) const;

 private:
  const json& require(const char* key) const;
  [[noreturn]] void fail(const char* key, const std::string& why) const;
  const json& args_;
  std::string command_;
};

}  // namespace tarvik::app
