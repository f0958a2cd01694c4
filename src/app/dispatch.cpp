/*
 * Looks a page call up by name in a constant table and runs its handler, either before
 * dispatch_invoke returns or as a coroutine spawned on the runtime. A handler reads its named
 * arguments through ArgReader, calls the feature code and answers through the call's Responder.
 * Exceptions thrown by a handler of either kind end in reject_failure, while a Result that carries
 * an error is rejected by the answer helpers. The table is the only data shared between calls, and
 * it never changes.
 */
#include "app/dispatch.h"

#include <array>
#include <exception>
#include <utility>

#include "app/window_commands.h"
#include "common/runtime.h"
#include "feeds/commands.h"
#include "trade2/commands.h"

namespace tarvik::app {
namespace {

using platform::Responder;

// Main commands answer before they return; task commands are coroutines the dispatcher awaits.
using MainHandler = void (*)(platform::App& app, const ArgReader& args, Responder& r);
using TaskHandler = rt::task<void> (*)(const ArgReader& args, Responder& r);

// Exactly one of `main` and `task` is set, and it matches `placement`. dispatch_invoke picks the
// pointer by `placement` alone, without a null check, so entries are built through main_command
// and task_command.
struct Command {
  std::string_view name;
  Placement placement;
  MainHandler main = nullptr;
  TaskHandler task = nullptr;
};

constexpr Command main_command(std::string_view name, MainHandler handler) {
  return {name, Placement::main, handler, nullptr};
}
constexpr Command task_command(std::string_view name, TaskHandler handler) {
  return {name, Placement::task, nullptr, handler};
}

// An error held in a Result reaches the page as it is, without the "<command> failed: " prefix
// that reject_failure gives to exceptions.
template <class T>
void answer(Responder& r, Result<T> result) {
  if (result) r.resolve(*result);
  else r.reject(result.error());
}

// For a reply already encoded as JSON text, handed on unchanged.
void answer_json_text(Responder& r, Result<std::string> result) {
  if (result) r.resolve_json(std::move(*result));
  else r.reject(result.error());
}

// The one wording for a call that fails: a bad argument names itself and the command; any other fault
// names the command.
void reject_failure(Responder& r, const std::string& command, const std::exception_ptr& failure) {
  // Rethrowing gives the stored exception its type back, so that one set of catch clauses serves
  // both the synchronous and the coroutine path.
  try {
    std::rethrow_exception(failure);
  } catch (const ArgReader::Invalid& e) {
    r.reject(e.message);
  } catch (const std::exception& e) {
    r.reject(command + " failed: " + e.what());
  }
}

// The size goes up with each new entry: too small does not compile, while too large leaves entries
// with an empty name and null handlers. The lambdas capture nothing, which is what lets them
// convert to plain function pointers.
constexpr std::array<Command, 9> kCommands{{
    main_command("hide_overlay",
                 [](platform::App& app, const ArgReader&, Responder& r) {
                   hide_overlay(app);
                   r.resolve(nullptr);
                 }),
    main_command("minimize_overlay",
                 [](platform::App& app, const ArgReader&, Responder& r) {
                   minimize_overlay(app);
                   r.resolve(nullptr);
                 }),
    main_command("set_always_on_top", [](platform::App& app, const ArgReader& args,
                                         Responder& r) { answer(r, set_always_on_top(app, args.boolean("pinned"))); }),
    main_command("set_hideout_hotkey",
                 [](platform::App& app, const ArgReader& args, Responder& r) {
                   r.resolve(set_hideout_hotkey(app, args.boolean("enabled")));
                 }),
    main_command("get_poe2_folder",
                 [](platform::App&, const ArgReader&, Responder& r) { r.resolve(feeds::get_poe2_folder()); }),
    main_command("detect_active_build",
                 [](platform::App&, const ArgReader&, Responder& r) { r.resolve(feeds::detect_active_build_reply()); }),
    task_command("load_tarvik_feeds",
                 [](const ArgReader& args, Responder& r) -> rt::task<void> {
                   const bool force = args.boolean("forceRefresh");
                   answer_json_text(r, co_await feeds::load_tarvik_feeds_reply(force));
                 }),
    task_command("sync_build_to_poe2",
                 [](const ArgReader& args, Responder& r) -> rt::task<void> {
                   // The order of the reads decides which bad argument is reported: with both
                   // "classSlug" and "stageLevel" invalid, the page hears of "classSlug". All are
                   // read before the sync begins.
                   std::string class_slug = args.text("classSlug");
                   std::string slug = args.text("slug");
                   const uint32_t stage = args.u32("stageLevel");
                   std::optional<std::string> model = args.optional_text("modelSlug");
                   answer(r, co_await feeds::sync_build_to_poe2_reply(std::move(class_slug), std::move(slug), stage,
                                                                      std::move(model)));
                 }),
    task_command("query_trade2",
                 [](const ArgReader& args, Responder& r) -> rt::task<void> {
                   std::string league = args.text("league");
                   json payload = args.any("queryPayload");
                   const double divine = args.number("divineEx");
                   const double chaos = args.number("chaosEx");
                   // No error value is examined here, so a failed query is rejected only when it
                   // arrives as an exception.
                   r.resolve(co_await trade2::query_trade2_reply(std::move(league), std::move(payload), divine, chaos));
                 }),
}};

// The pointer leads into the static table, so it stays valid after the call. Null means that no
// name matches exactly.
const Command* find_command(std::string_view name) {
  for (const Command& c : kCommands)
    if (c.name == name) return &c;
  return nullptr;
}

// The body of a task command: the handler reads its arguments when the task starts.
rt::task<void> run_task_command(TaskHandler handler, platform::Invoke call) {
  // `call` is a by-value parameter and so lives in the coroutine's frame. The command name is
  // still there for the catch block after any suspension.
  const auto responder = call.responder;
  try {
    const ArgReader args(call.args, call.command);
    // Awaiting here keeps `args` and the responder alive until the handler ends; the handler holds
    // both by reference.
    co_await handler(args, *responder);
  } catch (...) {
    reject_failure(*responder, call.command, std::current_exception());
  }
}

}  // namespace

std::optional<Placement> command_placement(std::string_view command) {
  if (const Command* c = find_command(command)) return c->placement;
  return std::nullopt;
}

bool dispatch_invoke(platform::App& app, platform::Invoke call) {
  const Command* command = find_command(call.command);
  // The responder is left untouched here, so the caller can still give the answer.
  if (!command) return false;
  if (command->placement == Placement::task) {
    // Nothing of the caller's is referenced by the task: the handler pointer is copied and the
    // call is moved in.
    rt::spawn(run_task_command(command->task, std::move(call)));
    return true;
  }
  try {
    // The ArgReader is a temporary that ends with this statement, so a main handler must not keep
    // a reference to it.
    command->main(app, ArgReader(call.args, call.command), *call.responder);
  } catch (...) {
    reject_failure(*call.responder, call.command, std::current_exception());
  }
  // True means that the call was taken, not that it succeeded; a rejected call returns true as
  // well.
  return true;
}

bool dispatch_invoke_shim(platform::App& app, platform::Invoke call) { return dispatch_invoke(app, std::move(call)); }

// The single view's label must also equal the window's own label. A window "main" with views
// {"main"} is returned, while one with two views, or with another label of its own, gives null.
platform::Window* get_main_window(platform::App& app) {
  platform::Window* w = app.window_of_webview("main");
  if (!w) return nullptr;
  const auto labels = w->webview_labels();
  if (labels.size() != 1 || labels[0] != w->label()) return nullptr;
  return w;
}

}  // namespace tarvik::app
