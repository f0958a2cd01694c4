// The desktop shell: one window with a web view showing the embedded page, the command bridge and
// events, per-window permissions, tray, single-instance lock, deep links, global shortcuts, clipboard,
// URL opener and process control. The program's own code sees only this header (and input.h, folders.h);
// the implementation lives in platform/linux.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "platform/app_context.h"

namespace tarvik::platform {

class App;

// A global shortcut as modifier bits and a key code, in the numbering the rest of the program uses:
// modifiers Alt 0x01, Control 0x08, Shift 0x200; keys D 22, E 23, F 24, F5 164.
struct Shortcut {
  uint32_t mods = 0;
  uint32_t key = 0;
  uint32_t id() const { return (mods << 16) | key; }
  bool operator==(const Shortcut&) const = default;
};
inline constexpr uint32_t kModAlt = 0x01, kModControl = 0x08, kModShift = 0x200;
inline constexpr uint32_t kKeyD = 22, kKeyE = 23, kKeyF = 24, kKeyF5 = 164;

enum class ShortcutState { pressed, released };

// The one-time answer channel of a page call. Thread-safe; the first answer wins, later ones are dropped.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(const ordered_json& value) = 0;
  // Resolves with a value given as its JSON text (valid UTF-8 JSON), which is handed on unchanged.
  virtual void resolve_json(std::string json_text) = 0;
  virtual void reject(std::string message) = 0;
};

struct Invoke {
  std::string command;
  json args;  // an object (camelCase keys)
  std::string webview_label;
  std::shared_ptr<Responder> responder;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  // Number of web views the window holds and their labels.
  virtual std::vector<std::string> webview_labels() const = 0;

  // Window requests: on the main thread they run at once; from other threads they are posted to the
  // event loop and the caller waits for the answer.
  virtual Result<void> hide() = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> minimize() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> set_focus() = 0;
  virtual Result<void> set_always_on_top(bool on) = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_visible() const = 0;
  // The X11 window id of the top-level (0 when not realised), for the input layer.
  virtual unsigned long native_id() const = 0;
};

struct TrayMenuItem {
  std::string id;
  std::string label;
  bool enabled = true;
};

enum class TrayIconEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };
struct TrayIconEvent {
  TrayIconEventKind kind = TrayIconEventKind::click;
  MouseButton button = MouseButton::left;
  bool button_up = true;
};

struct TrayOptions {
  std::vector<TrayMenuItem> menu;
  std::string tooltip;
  std::function<void(App&, const std::string& item_id)> on_menu_event;
  std::function<void(App&, const TrayIconEvent&)> on_icon_event;
  // RGBA pixels, row-major; empty = no image.
  int image_width = 0, image_height = 0;
  std::vector<uint8_t> image_rgba;
};

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// Decodes PNG bytes into RGBA.
Result<RgbaImage> decode_png(std::string_view bytes);

class App {
 public:
  virtual ~App() = default;

  // The window holding the web view `label`, and the labels of every web view the app has.
  virtual Window* window_of_webview(std::string_view webview_label) = 0;
  virtual std::vector<std::string> webview_labels() const = 0;

  // Emits an event to every listener at this moment (nothing is queued). Thread-safe. Fails for a name
  // outside [A-Za-z0-9-/:_] or when the page cannot be reached.
  virtual Result<void> emit(std::string_view event, const ordered_json& payload) = 0;

  // Runs `fn` on the main thread (later, from the event loop). Thread-safe.
  virtual void post(std::function<void()> fn) = 0;

  // Global shortcuts (main thread).
  virtual Result<void> register_shortcut(Shortcut s) = 0;
  virtual Result<void> unregister_shortcut(Shortcut s) = 0;

  // Clipboard text. `read` answers std::nullopt when the clipboard holds no text. Thread-safe: the work
  // runs on the main thread, the callback is called there.
  virtual void clipboard_read_text(std::function<void(std::optional<std::string>)> done) = 0;
  virtual void clipboard_write_text(std::string text, std::function<void(Result<void>)> done) = 0;

  // Opens an address with the system's URL handler (main thread).
  virtual Result<void> open_url(std::string_view url) = 0;

  // Subscribes to the deep-link service's open-URL notification (main thread; never removed).
  virtual void on_open_url(std::function<void(App&, const std::vector<std::string>&)> handler) = 0;

  // Runs `fn` on the main thread once the page has a listener of `event` (at once when it has one now).
  virtual void when_listened(std::string event, std::function<void()> fn) = 0;

  // From now on the last payload emitted for `event` is kept, and a page that starts listening for
  // `event` gets it once, right after its first listener is in place (again after a reload). Later
  // emissions reach the listeners as they happen; none reaches a page twice. Thread-safe.
  virtual void keep_last_event(std::string event) = 0;

  // The command-line arguments this process was started with (without the program name).
  virtual std::vector<std::string> startup_args() const = 0;

  virtual Result<void> build_tray(TrayOptions options) = 0;
  // The default window icon from the bundle icons, when there is one.
  virtual std::optional<RgbaImage> default_window_icon() const = 0;

  // Process control.
  [[noreturn]] virtual void exit(int code) = 0;
  [[noreturn]] virtual void restart() = 0;
};

// What `run` hands the shell before the application is built.
struct Hooks {
  std::function<void(App&, const std::vector<std::string>& argv, const std::string& cwd)> on_second_instance;
  std::function<void(App&, Shortcut, ShortcutState)> on_global_shortcut;
  std::function<Result<void>(App&)> setup;
  // Answers whether it handled the call; an unhandled call is rejected as command-not-found.
  std::function<bool(App&, Invoke)> invoke_handler;
};

// The shell's builder: services are registered in the order they are called.
class Builder {
 public:
  Builder();
  ~Builder();
  Builder& single_instance(decltype(Hooks::on_second_instance) cb);
  Builder& clipboard();
  Builder& opener();
  Builder& process();
  Builder& updater();
  Builder& deep_link();
  Builder& global_shortcut(decltype(Hooks::on_global_shortcut) handler);
  Builder& setup(decltype(Hooks::setup) hook);
  Builder& invoke_handler(decltype(Hooks::invoke_handler) handler);

  // Builds the application and runs its event loop; returns only on failure (with the error), the
  // loop ends the process itself.
  Error build_and_run(const AppContext& ctx, int argc, char** argv);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvik::platform
