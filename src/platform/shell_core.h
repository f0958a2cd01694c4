// The shell's platform-free core: the page's event listeners and their ids, events kept until a page
// listens, work waiting for a listener, the links the program was started with, and the bridge's routing
// of a page message (the grant check included). A backend adapts its windows and its event loop to it
// through ShellHost.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "platform/app_context.h"
#include "platform/grant.h"

namespace tarvik::platform {

// What the core needs of the backend.
class ShellHost {
 public:
  virtual ~ShellHost() = default;
  virtual bool on_main_thread() const = 0;
  // Queues `fn` on the main loop (thread-safe); it runs later, never inside this call.
  virtual void post(std::function<void()> fn) = 0;
  // Hands one event to the page in `webview_label` (main thread).
  virtual void dispatch_event(const std::string& webview_label, const std::string& event,
                              const std::string& payload_json) = 0;
};

class ShellCore {
 public:
  explicit ShellCore(ShellHost& host) : host_(host) {}

  // The page in `webview_label` listens for `event` (main thread). Work waiting for a listener of it and
  // the kept payload (for the page's first listener of it) follow from the main loop, after the page has
  // its id back.
  Result<int> add_listener(const std::string& event, const std::string& webview_label);
  void remove_listener(int id);
  // The page in `webview_label` is gone (a new document, a closed window): so are its listeners.
  void forget_page(const std::string& webview_label);
  bool listened(std::string_view event) const;

  // Hands `payload` to every listener of `event` at this moment. Thread-safe.
  Result<void> emit(std::string_view event, const ordered_json& payload);
  // Runs `fn` on the main thread once a page listens for `event` (at once when one does now).
  void when_listened(std::string event, std::function<void()> fn);
  // From now on the last payload of `event` is kept for a page that starts listening. Thread-safe.
  void keep_last_event(std::string event);

 private:
  void deliver(const std::string& event, const std::string& payload_json);
  // Runs `fn` on the main thread: at once there, else from the main loop.
  void on_main(std::function<void()> fn);

  struct Listener {
    std::string event;
    std::string webview_label;
  };
  struct KeptEvent {
    std::optional<std::string> payload_json;  // the last one emitted
    uint64_t emissions = 0;
  };
  ShellHost& host_;
  std::map<int, Listener> listeners_;
  int next_listener_id_ = 1;
  std::vector<std::pair<std::string, std::function<void()>>> waiting_for_listener_;
  std::map<std::string, KeptEvent> kept_events_;
};

// The program's own arguments from its full command line (the program name and test options dropped).
std::vector<std::string> program_args(const std::vector<std::string>& argv);

// The arguments that are links of the program's own schemes, in order.
std::vector<std::string> deep_links(const std::vector<std::string>& args, const std::vector<std::string>& schemes);

// A page message routed: refused with a message, a shell operation the grant allows, or a program command.
struct BridgeCall {
  enum class Kind { refused, shell_operation, command };
  Kind kind = Kind::refused;
  std::string name;  // the name the page called
  std::string refusal;
  ShellOperation operation;
  json args = json::object();
};

// Routes the message `text` (its JSON text; std::nullopt when it has none) from the page in
// `webview_label`. `from_page` tells whether that web view shows the program's own page.
BridgeCall route_bridge_message(std::optional<std::string_view> text, const std::string& webview_label, bool from_page,
                                const std::vector<Capability>& caps);

}  // namespace tarvik::platform
