/*
 * Routes a command invoked by the page to the code that answers it. dispatch_invoke looks the name
 * up in one table, then either runs the command at once on the calling thread or spawns a
 * coroutine for it. Both ways read their arguments through ArgReader, whose Invalid exception
 * becomes a rejection, as does any other standard exception. The answer goes through the call's
 * responder, so the return value only tells whether the name was known. get_main_window is the
 * shared lookup of the overlay's window.
 */
#include "app/dispatch.h"

#include <array>
#include <utility>

#include "app/command_api.h"
#include "app/window_commands.h"
#include "common/runtime.h"

namespace tarvik::app {
namespace {

// A name listed here also needs a branch in run_main_command or run_task_command, according to its
// placement; without one the call is accepted but gets no answer. The array size must match the
// list: a spare slot would hold an empty name and match an empty command.
constexpr std::array<std::pair<std::string_view, Placement>, 9> kCommands{{
    {"hide_overlay", Placement::main},
    {"minimize_overlay", Placement::main},
    {"set_always_on_top", Placement::main},
    {"set_hideout_hotkey", Placement::main},
    {"get_poe2_folder", Placement::main},
    {"detect_active_build", Placement::main},
    {"load_tarvik_feeds", Placement::task},
    {"sync_build_to_poe2", Placement::task},
    {"query_trade2", Placement::task},
}};

// Wording for error messages: 3 is "an integer", 3.5 "a number".
std::string type_name(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

// The body of a task command: reads its arguments when it starts, awaits the subsystem and answers.
rt::task<void> run_task_command(platform::Invoke call) {
  // `call` is taken by value and so lives in the coroutine's frame, which keeps the arguments
  // alive across the awaits below.
  auto responder = call.responder;
  try {
    const ArgReader args(call.args, call.command);
    if (call.command == "load_tarvik_feeds") {
      // Arguments are read before the subsystem is awaited, so a bad one rejects the call before
      // any work starts.
      const bool force = args.boolean("forceRefresh");
      auto r = co_await feeds::load_tarvik_feeds_reply(force);
      // This reply is already JSON text and goes out as it is, where the other commands hand over
      // a value to be encoded.
      if (r) responder->resolve_json(std::move(*r));
      else responder->reject(r.error());
    } else if (call.command == "sync_build_to_poe2") {
      std::string class_slug = args.text("classSlug");
      std::string slug = args.text("slug");
      const uint32_t stage = args.u32("stageLevel");
      std::optional<std::string> model = args.optional_text("modelSlug");
      auto r = co_await feeds::sync_build_to_poe2_reply(std::move(class_slug), std::move(slug), stage, std::move(model));
      if (r) responder->resolve(*r);
      else responder->reject(r.error());
    } else if (call.command == "query_trade2") {
      std::string league = args.text("league");
      json payload = args.any("queryPayload");
      const double divine = args.number("divineEx");
      const double chaos = args.number("chaosEx");
      responder->resolve(co_await trade2::query_trade2_reply(std::move(league), std::move(payload), divine, chaos));
    }
  } catch (const ArgReader::Invalid& e) {
    // The message of Invalid already names the command and the key, so it is sent unchanged. Other
    // exceptions get the command's name in front.
    responder->reject(e.message);
  } catch (const std::exception& e) {
    responder->reject(call.command + " failed: " + e.what());
  }
}

// Runs to completion on the calling thread and catches nothing itself: dispatch_invoke turns
// exceptions into rejections.
void run_main_command(platform::App& app, const platform::Invoke& call) {
  const ArgReader args(call.args, call.command);
  const auto& r = call.responder;
  const std::string& c = call.command;
  if (c == "hide_overlay") {
    hide_overlay(app);
    r->resolve(nullptr);
  } else if (c == "minimize_overlay") {
    minimize_overlay(app);
    r->resolve(nullptr);
  } else if (c == "set_always_on_top") {
    // The argument is checked before set_always_on_top is entered, so a bad one leaves the window
    // as it was.
    auto res = set_always_on_top(app, args.boolean("pinned"));
    if (res) r->resolve(*res);
    else r->reject(res.error());
  } else if (c == "set_hideout_hotkey") {
    r->resolve(set_hideout_hotkey(app, args.boolean("enabled")));
  } else if (c == "get_poe2_folder") {
    r->resolve(feeds::get_poe2_folder());
  } else if (c == "detect_active_build") {
    r->resolve(feeds::detect_active_build_reply());
  }
}

}  // namespace

std::optional<Placement> command_placement(std::string_view command) {
  for (const auto& [name, placement] : kCommands)
    if (name == command) return placement;
  return std::nullopt;
}

bool dispatch_invoke(platform::App& app, platform::Invoke call) {
  const auto placement = command_placement(call.command);
  // The responder is left untouched here, so answering an unknown command is up to the caller.
  if (!placement) return false;
  if (*placement == Placement::task) {
    // `call` is moved away here and must not be used afterwards. The main path passes it by
    // reference instead, because its handlers still need the responder.
    rt::spawn(run_task_command(std::move(call)));
    return true;
  }
  try {
    run_main_command(app, call);
  } catch (const ArgReader::Invalid& e) {
    call.responder->reject(e.message);
  } catch (const std::exception& e) {
    call.responder->reject(call.command + " failed: " + e.what());
  }
  return true;
}

bool dispatch_invoke_shim(platform::App& app, platform::Invoke call) { return dispatch_invoke(app, std::move(call)); }

// Gives nullptr unless the window holds exactly one web view and that view's label equals the
// window's. A window with a second view is therefore not accepted, and callers must check for
// null.
platform::Window* get_main_window(platform::App& app) {
  platform::Window* w = app.window_of_webview("main");
  if (!w) return nullptr;
  const auto labels = w->webview_labels();
  if (labels.size() != 1 || labels[0] != w->label()) return nullptr;
  return w;
}

// ---- arguments ----

void ArgReader::fail(const char* key, const std::string& why) const {
  // For a missing `pinned` the text starts "invalid args `pinned` for command `set_always_on_top`:
  // ". It always throws, which is why callers have no return after it.
  throw Invalid{"invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + why};
}

// Returns a reference into the arguments, not a copy. A null value counts as present; the typed
// readers then refuse it by its type.
const json& ArgReader::require(const char* key) const {
  if (!args_.is_object() || !args_.contains(key)) fail(key, "command " + command_ + " missing required key " + key);
  return args_[key];
}

// Nothing is converted: 1 and "true" are both refused.
bool ArgReader::boolean(const char* key) const {
  const json& v = require(key);
  if (!v.is_boolean()) fail(key, "invalid type: " + type_name(v) + ", expected a boolean");
  return v.get<bool>();
}

std::string ArgReader::text(const char* key) const {
  const json& v = require(key);
  if (!v.is_string()) fail(key, "invalid type: " + type_name(v) + ", expected a string");
  return v.get<std::string>();
}

uint32_t ArgReader::u32(const char* key) const {
  const json& v = require(key);
  // The unsigned test comes first because is_number_integer() is also true for unsigned values,
  // and a very large one would not fit int64_t. So 4294967296 is refused here as out of range and
  // -1 in the signed branch, while 5.0 falls through to the type error.
  if (v.is_number_unsigned()) {
    const auto n = v.get<uint64_t>();
    if (n <= UINT32_MAX) return static_cast<uint32_t>(n);
    fail(key, "invalid value: integer `" + std::to_string(n) + "`, expected u32");
  }
  if (v.is_number_integer()) {
    const auto n = v.get<int64_t>();
    if (n >= 0 && n <= static_cast<int64_t>(UINT32_MAX)) return static_cast<uint32_t>(n);
    fail(key, "invalid value: integer `" + std::to_string(n) + "`, expected u32");
  }
  fail(key, "invalid type: " + type_name(v) + ", expected u32");
}

// Integers are accepted too and widened, so 200 reads as 200.0.
double ArgReader::number(const char* key) const {
  const json& v = require(key);
  if (!v.is_number()) fail(key, "invalid type: " + type_name(v) + ", expected a number");
  return v.get<double>();
}

// Absent and null both give std::nullopt, but an empty string is returned as a value.
std::optional<std::string> ArgReader::optional_text(const char* key) const {
  if (!args_.is_object() || !args_.contains(key) || args_[key].is_null()) return std::nullopt;
  const json& v = args_[key];
  if (!v.is_string()) fail(key, "invalid type: " + type_name(v) + ", expected a string or null");
  return v.get<std::string>();
}

// Accepts every JSON type, null included, as long as the key exists. The result is a copy, which
// the caller may move on.
json ArgReader::any(const char* key) const { return require(key); }

}  // namespace tarvik::app
