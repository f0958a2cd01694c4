// The Linux shell's application: GTK 3 windows with WebKitGTK web views, the bridge, events, the services.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/app_context.h"
#include "platform/grant.h"
#include "platform/linux/clipboard.h"
#include "platform/linux/global_shortcuts.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/updater_service.h"
#include "platform/shell.h"
#include "platform/shell_core.h"

namespace tarvik::platform::linux_impl {

// The page's address: the embedded files under this scheme and host.
inline constexpr const char* kPageScheme = "tarvik-app";
// Scheme and host without a trailing slash; code that builds or compares addresses adds the slash
// itself.
inline constexpr const char* kPageOrigin = "tarvik-app://localhost";

class LinuxApp;

class LinuxWindow final : public Window {
 public:
  LinuxWindow(LinuxApp& app, const WindowConfig& cfg);
  std::string label() const override { return label_; }
  std::vector<std::string> webview_labels() const override { return {label_}; }
  Result<void> hide() override;
  Result<void> show() override;
  Result<void> minimize() override;
  Result<void> unminimize() override;
  Result<void> set_focus() override;
  Result<void> set_always_on_top(bool on) override;
  // Answers from the last window-state event, without asking GTK or changing threads.
  bool is_minimized() const override { return minimized_; }
  bool is_visible() const override;
  unsigned long native_id() const override;

  // Null once the window has been destroyed; this is the test for whether it is still open.
  GtkWindow* gtk() const { return window_; }
  WebKitWebView* webview() const { return webview_; }
  bool always_on_top() const { return above_; }
  bool maximized() const { return maximized_; }
  bool focused() const { return focused_; }
  const WindowConfig& config() const { return cfg_; }
  // Must be called while the web view exists, since it does not check for a closed window.
  void load(const std::string& uri);

 private:
  static gboolean on_state(GtkWidget*, GdkEventWindowState* e, gpointer self);
  // The page's content process ended: the page is loaded again, unless it has ended too often lately.
  void on_content_process_ended(WebKitWebProcessTerminationReason reason);

  LinuxApp& app_;
  WindowConfig cfg_;
  std::string label_;
  GtkWindow* window_ = nullptr;
  GtkStack* stack_ = nullptr;  // the web view, and the message shown in its place when it keeps failing
  WebKitWebView* webview_ = nullptr;
  std::deque<std::chrono::steady_clock::time_point> content_process_ends_;
  // The first three follow window-state events only. `above_` is also set directly on request, so
  // it may run ahead of the window manager.
  bool minimized_ = false, maximized_ = false, focused_ = false, above_ = false;
};

class LinuxApp final : public App, private ShellHost {
 public:
  LinuxApp(const AppContext& ctx, Hooks hooks, std::vector<std::string> argv);

  // Shell start-up, in order: windows, then services, then the setup hook.
  Result<void> start_services(bool clipboard, bool shortcuts);
  Result<void> create_windows();
  void set_instance(std::unique_ptr<SingleInstance> s) { instance_ = std::move(s); }
  void set_test_eval_socket(std::string path) { test_eval_socket_ = std::move(path); }
  // Passes on `executable_` as found at construction, the same path that `restart` runs.
  void enable_updater() { updater_ = std::make_unique<UpdaterService>(*this, ctx_, executable_); }
  Result<void> start_test_hook();

  // App
  Window* window_of_webview(std::string_view webview_label) override;
  std::vector<std::string> webview_labels() const override;
  Result<void> emit(std::string_view event, const ordered_json& payload) override;
  void post(std::function<void()> fn) override;
  Result<void> register_shortcut(Shortcut s) override;
  Result<void> unregister_shortcut(Shortcut s) override;
  void clipboard_read_text(std::function<void(std::optional<std::string>)> done) override;
  void clipboard_write_text(std::string text, std::function<void(Result<void>)> done) override;
  Result<void> open_url(std::string_view url) override;
  void on_open_url(std::function<void(App&, const std::vector<std::string>&)> handler) override;
  void when_listened(std::string event, std::function<void()> fn) override;
  void keep_last_event(std::string event) override;
  std::vector<std::string> startup_args() const override;
  Result<void> build_tray(TrayOptions options) override;
  std::optional<RgbaImage> default_window_icon() const override;
  // Can be called from any thread; off the main thread the caller blocks for good while the main
  // thread ends the process.
  [[noreturn]] void exit(int code) override;
  [[noreturn]] void restart() override;

  // Used by the windows and the bridge.
  const AppContext& context() const { return ctx_; }
  const Hooks& hooks() const { return hooks_; }
  WebKitWebContext* web_context();
  LinuxWindow* window_by_label(std::string_view label);
  void on_message(const std::string& webview_label, JSCValue* message, WebKitScriptMessageReply* reply);
  void on_page_load(const std::string& webview_label, WebKitLoadEvent event);
  void on_window_destroyed(LinuxWindow* w);
  // Follows the window manager's active window and stacking (from the first call on): a pinned window
  // stays above a fullscreen window that becomes the active one (window managers keep that above
  // keep-above windows) by being made transient for it; a window the windows are transient for that
  // has gone is forgotten.
  void follow_window_manager();
  bool is_page_uri(std::string_view uri) const;
  std::string page_uri(const WindowConfig& cfg) const;

  // Events, listeners and what waits for them.
  ShellCore& core() { return core_; }
  // The updater's operations, when the updater is enabled.
  UpdaterService* updater() { return updater_.get(); }

  // Handles one "plugin:<service>|<op>" call from the page in `webview_label` (shell_ops.cpp).
  void handle_shell_operation(const std::string& webview_label, const ShellOperation& op, const json& args,
                              std::shared_ptr<Responder> responder);

 private:
  // ShellHost (with post above)
  bool on_main_thread() const override;
  void dispatch_event(const std::string& webview_label, const std::string& event,
                      const std::string& payload_json) override;

  const AppContext& ctx_;
  Hooks hooks_;
  std::vector<std::string> argv_;
  std::string executable_;  // the program's file as it was at start (restart runs what is there now)
  std::unique_ptr<UpdaterService> updater_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<ClipboardService> clipboard_;
  std::unique_ptr<GlobalShortcutService> shortcuts_;
  std::vector<std::function<void(App&, const std::vector<std::string>&)>> open_url_handlers_;
  std::vector<std::unique_ptr<LinuxWindow>> windows_;
  size_t live_windows_ = 0;
  WebKitWebContext* web_context_ = nullptr;
  ShellCore core_{*this};
  std::string test_eval_socket_;
  bool ready_announced_ = false;
  bool watching_active_window_ = false;
  static constexpr int kMaxPinnedAttempts = 3;
  unsigned long pinned_owner_ = 0;  // the active window last seen
  int pinned_attempts_ = 0;

 public:
  struct Tray;

 private:
  // A shared pointer works with the type merely declared here, because it takes its deleter from
  // the place where the object is created.
  std::shared_ptr<Tray> tray_;
};

// Decodes PNG bytes into a pixbuf-backed RGBA image (png.cpp).
GdkPixbuf* pixbuf_from_rgba(const RgbaImage& img);

// Test hook: evaluates page scripts sent over a Unix socket (test_hook.cpp).
Result<void> start_eval_socket(LinuxApp& app, const std::string& path);

}  // namespace tarvik::platform::linux_impl
