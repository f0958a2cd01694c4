/*
 * Runs the program on Linux: GTK windows that each hold a WebKit view, and the application object
 * that creates them, serves their page and links them to the desktop. All windows share one web
 * context, whose page scheme is answered from the program's assets; messages from a page go to the
 * application, and events go back as script. GTK and WebKit belong to the main thread, so calls
 * from other threads are passed over to it. A closed window stays in the list with null GTK
 * pointers, and code that finds one tests for that. Start-up makes the windows and then begins
 * following the window manager, which keeps the always-on-top ones above a fullscreen window.
 */
#include "platform/linux/linux_app.h"

#include <gdk/gdkx.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/assets.h"
#include "platform/input.h"
#include "platform/linux/glib_ptr.h"
#include "platform/linux/main_thread.h"

namespace tarvik::platform::linux_impl {
namespace {

constexpr double kMemoryPollSeconds = 60;

// A content process that dies is replaced after this pause; more than kMaxPageReloads deaths within
// kReloadWindow are a loop that reloading will not end.
constexpr unsigned kPageReloadDelayMs = 1000;
// The count includes the latest death: three within the window are each followed by a reload, the
// fourth is not.
constexpr size_t kMaxPageReloads = 3;
constexpr auto kReloadWindow = std::chrono::minutes(1);

constexpr const char* kPageFailedMessage =
    "The overlay's page stopped working several times within a minute, so it is not loaded again.\n"
    "Quit Tarvik Companion from its tray icon and start it again.";

const char* termination_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "it used too much memory";
    default: return "it was ended";
  }
}

// The XDG rules accept absolute paths only, so an unset, empty or relative variable is ignored.
// With HOME set to /home/u the fallback ".cache" gives /home/u/.cache; without HOME, GLib finds
// the home directory.
std::string user_dir(const char* env, const char* fallback_under_home) {
  if (const char* v = std::getenv(env); v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : g_get_home_dir()) + "/" + fallback_under_home;
}

// Each request must be finished exactly once, with an error or with a response, or the page would
// wait for it for good.
void serve_page_file(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<LinuxApp*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // The slash is part of the prefix, so a host that merely begins with the same text does not
  // match. Such a request keeps the error set below and ends as not found.
  const std::string prefix = std::string(kPageOrigin) + "/";
  Result<ServedFile> file = make_error("unknown host");
  if (uri && std::string_view(uri).starts_with(prefix))
    file = serve_asset(app->context(), webkit_uri_scheme_request_get_path(request));
  if (!file) {
    g_autoptr(GError) err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, file.error().c_str());
    webkit_uri_scheme_request_finish_error(request, err);
    return;
  }
  // WebKit may read the stream after this function has returned, so the bytes move to a string on
  // the heap. The GBytes points into that string and deletes it when its last user lets go.
  auto* bytes = new std::string(std::move(file->bytes));
  g_autoptr(GBytes) gb = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(gb);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(gb)));
  webkit_uri_scheme_response_set_content_type(response, file->mime.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// FALSE leaves a decision, such as one about a response, to WebKit's default; TRUE says that it
// was made here.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* app = static_cast<LinuxApp*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri ? uri : "";
  // Only a navigation inside the view may use the page's address. A request for a new window is
  // not granted, even for that address, and takes the path below.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && app->is_page_uri(target)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // The web view never leaves the page: other addresses go to the system's handler when the grant of
  // this window's opener allows them, and are dropped otherwise.
  webkit_policy_decision_ignore(decision);
  // The signal brings only the view, while grants are kept by label, so the label is searched for
  // among the open windows. When none matches it stays empty, and the grants are asked for that
  // empty label.
  std::string label;
  for (const auto& l : app->webview_labels())
    if (auto* w = app->window_by_label(l); w && w->webview() == view) label = l;
  if (url_allowed(opener_patterns(app->context().capabilities, label), target)) (void)app->open_url(target);
  return TRUE;
}

}  // namespace

// ---- windows ----

struct WindowSignals {
  LinuxApp* app;
  LinuxWindow* window;
};

// The order matters: whatever decides how the X window is created, above all the visual, is set
// before anything is shown, and the window itself is shown last, once its content and signal
// handlers are in place.
LinuxWindow::LinuxWindow(LinuxApp& app, const WindowConfig& cfg) : app_(app), cfg_(cfg), label_(cfg.label) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, cfg.title.c_str());
  gtk_window_set_default_size(window_, static_cast<int>(cfg.width), static_cast<int>(cfg.height));
  GdkGeometry hints{};
  int mask = 0;
  // GDK takes width and height together under one flag, so the one not configured needs a neutral
  // value. A minimum width of 400 alone becomes 400 by 0, and a missing maximum becomes
  // G_MAXSHORT.
  if (cfg.min_width || cfg.min_height) {
    hints.min_width = static_cast<int>(cfg.min_width.value_or(0));
    hints.min_height = static_cast<int>(cfg.min_height.value_or(0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (cfg.max_width || cfg.max_height) {
    hints.max_width = static_cast<int>(cfg.max_width.value_or(G_MAXSHORT));
    hints.max_height = static_cast<int>(cfg.max_height.value_or(G_MAXSHORT));
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask) gtk_window_set_geometry_hints(window_, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  if (cfg.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(window_, cfg.decorations);
  gtk_window_set_resizable(window_, cfg.resizable);
  gtk_window_set_deletable(window_, cfg.closable);
  gtk_window_set_skip_taskbar_hint(window_, cfg.skip_taskbar);
  gtk_window_set_accept_focus(window_, cfg.focusable);
  gtk_window_set_focus_on_map(window_, cfg.focus);
  if (cfg.always_on_top) {
    gtk_window_set_keep_above(window_, TRUE);
    // Recorded at once, because the window manager's confirmation reaches on_state only later and
    // follow_window_manager may ask before that.
    above_ = true;
  }
  if (cfg.visible_on_all_workspaces) gtk_window_stick(window_);
  if (cfg.maximized) gtk_window_maximize(window_);
  if (cfg.fullscreen) gtk_window_fullscreen(window_);
  if (auto icon = app.default_window_icon()) {
    g_autoptr(GdkPixbuf) pb = pixbuf_from_rgba(*icon);
    gtk_window_set_icon(window_, pb);
  }
  if (cfg.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
    // The visual is fixed when the X window is created, so it has to be chosen before the first
    // show. A screen without an alpha visual keeps its normal one.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window_), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  }

  g_autoptr(WebKitUserContentManager) ucm = webkit_user_content_manager_new();
  // The name must equal the detail after the double colon in the signal below, or the page's
  // messages would reach no handler.
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "tarvik", nullptr);
  // The closure owns this pair and deletes it when the handler is disconnected, which includes the
  // end of the content manager. The two pointers inside are borrowed.
  auto* sig = new WindowSignals{&app, this};
  g_signal_connect_data(
      ucm, "script-message-with-reply-received::tarvik",
      G_CALLBACK(
          +[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer d) -> gboolean {
            auto* s = static_cast<WindowSignals*>(d);
            s->app->on_message(s->window->label(), value, reply);
            return TRUE;
          }),
      sig, [](gpointer d, GClosure*) { delete static_cast<WindowSignals*>(d); }, static_cast<GConnectFlags>(0));

  // Context and content manager can be set only while the view is being constructed, so they are
  // passed here as properties.
  webview_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(), "user-content-manager", ucm, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(webview_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  // The page draws flat layers and needs no GPU: compositing it in software costs far less memory and
  // start-up time than a GL context in every web-view process.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (cfg.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(webview_, &clear);
  }
  g_signal_connect(webview_, "decide-policy", G_CALLBACK(on_decide_policy), &app);
  g_signal_connect(webview_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent ev, gpointer d) {
                     auto* w = static_cast<LinuxWindow*>(d);
                     w->app_.on_page_load(w->label(), ev);
                   }),
                   this);
  // No context menu ("Reload", "Inspect", "Back"): the page is the whole interface.
  g_signal_connect(webview_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                  gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  g_signal_connect(webview_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer d) {
                     static_cast<LinuxWindow*>(d)->on_content_process_ended(reason);
                   }),
                   this);
  // The stack lets the failure message take the page's place without destroying the view, so
  // webview_ stays valid.
  stack_ = GTK_STACK(gtk_stack_new());
  gtk_stack_add_named(stack_, GTK_WIDGET(webview_), "page");
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(stack_));

  g_signal_connect(window_, "window-state-event", G_CALLBACK(&LinuxWindow::on_state), this);
  // The pointers are cleared before the application hears of it, so code it runs already sees the
  // window as closed. The LinuxWindow object itself lives on.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                     auto* w = static_cast<LinuxWindow*>(d);
                     w->window_ = nullptr;
                     w->webview_ = nullptr;
                     w->app_.on_window_destroyed(w);
                   }),
                   this);
  // Showing a window does not show its children. They are made visible even when the window starts
  // hidden, or a later show would bring up an empty one.
  gtk_widget_show(GTK_WIDGET(webview_));
  gtk_widget_show(GTK_WIDGET(stack_));
  if (cfg.visible) gtk_widget_show(GTK_WIDGET(window_));
}

// The deque holds the times of recent deaths, oldest first. Deaths at 0, 10, 20 and 30 seconds
// leave four entries, so the last one brings up the message. Had the fourth come at 65 seconds,
// the entry for 0 would be dropped, and the three left allow another reload.
void LinuxWindow::on_content_process_ended(WebKitWebProcessTerminationReason reason) {
  const auto now = std::chrono::steady_clock::now();
  while (!content_process_ends_.empty() && now - content_process_ends_.front() > kReloadWindow)
    content_process_ends_.pop_front();
  content_process_ends_.push_back(now);
  if (content_process_ends_.size() > kMaxPageReloads) {
    std::fprintf(stderr, "The page's content process ended (%s), %zu times within a minute: not reloading it.\n",
                 termination_reason(reason), content_process_ends_.size());
    GtkWidget* label = gtk_label_new(kPageFailedMessage);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 56);
    gtk_widget_set_name(label, "page-failed");
    g_autoptr(GtkCssProvider) css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css, "#page-failed { background-color: #15110d; color: #eadfc8; padding: 24px; font-size: 15px; }", -1,
        nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(label), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // A stack switches only to a child that is itself visible, so the label is shown before it is
    // chosen.
    gtk_widget_show(label);
    gtk_stack_add_named(stack_, label, "page-failed");
    gtk_stack_set_visible_child(stack_, label);
    return;
  }
  std::fprintf(stderr, "The page's content process ended (%s): loading the page again.\n", termination_reason(reason));
  // The timer runs once. The window may be closed during the pause; its null webview_ then tells
  // the callback to do nothing.
  g_timeout_add(
      kPageReloadDelayMs,
      [](gpointer d) -> gboolean {
        auto* w = static_cast<LinuxWindow*>(d);
        // The page comes back as at a start: its settings and history from local storage.
        if (w->webview_) w->load(w->app_.page_uri(w->cfg_));
        return G_SOURCE_REMOVE;
      },
      this);
}

gboolean LinuxWindow::on_state(GtkWidget*, GdkEventWindowState* e, gpointer self) {
  auto* w = static_cast<LinuxWindow*>(self);
  w->minimized_ = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  w->maximized_ = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  w->focused_ = (e->new_window_state & GDK_WINDOW_STATE_FOCUSED) != 0;
  // The other flags are copied from each event, this one only when it changed. set_always_on_top
  // writes above_ before the window manager has acted, and an unrelated event in between, such as
  // a focus change, would otherwise put the old value back.
  if (e->changed_mask & GDK_WINDOW_STATE_ABOVE) w->above_ = (e->new_window_state & GDK_WINDOW_STATE_ABOVE) != 0;
  return FALSE;
}

// The view must still exist. create_windows calls this right after construction, and the reload
// timer tests webview_ first.
void LinuxWindow::load(const std::string& uri) { webkit_web_view_load_uri(webview_, uri.c_str()); }

static Result<void> gone() { return make_error("the window is closed"); }

// Like the methods below, this tests window_ inside the function that runs on the main thread.
// Tested before the switch, the window could still be destroyed in between.
Result<void> LinuxWindow::hide() {
  return run_on_main([this]() -> Result<void> {
    if (!window_) return gone();
    gtk_widget_hide(GTK_WIDGET(window_));
    return {};
  });
}
Result<void> LinuxWindow::show() {
  return run_on_main([this]() -> Result<void> {
    if (!window_) return gone();
    gtk_widget_show(GTK_WIDGET(window_));
    return {};
  });
}
Result<void> LinuxWindow::minimize() {
  return run_on_main([this]() -> Result<void> {
    if (!window_) return gone();
    gtk_window_iconify(window_);
    return {};
  });
}
Result<void> LinuxWindow::unminimize() {
  return run_on_main([this]() -> Result<void> {
    if (!window_) return gone();
    gtk_window_deiconify(window_);
    return {};
  });
}
Result<void> LinuxWindow::set_focus() {
  return run_on_main([this]() -> Result<void> {
    if (!window_) return gone();
    // Asked for now, on the player's behalf (a hotkey, the tray, a link): with the server's time of now,
    // not GTK's last input time, which a window manager preventing focus stealing (KWin) refuses.
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
    // The server's time can be asked only through an existing X window. A window that is hidden or
    // not created yet takes the plain call, which also shows it.
    if (gw && GDK_IS_X11_WINDOW(gw) && gtk_widget_get_visible(GTK_WIDGET(window_)))
      gtk_window_present_with_time(window_, gdk_x11_get_server_time(gw));
    else gtk_window_present(window_);
    return {};
  });
}
Result<void> LinuxWindow::set_always_on_top(bool on) {
  return run_on_main([this, on]() -> Result<void> {
    if (!window_) return gone();
    gtk_window_set_keep_above(window_, on);
    above_ = on;
    // A fullscreen window may be active already, and no property change would then announce it, so
    // the check is made right away.
    if (on) app_.follow_window_manager();
    return {};
  });
}
bool LinuxWindow::is_visible() const {
  return run_on_main([this] { return window_ && gtk_widget_get_visible(GTK_WIDGET(window_)); });
}
// The X window exists only once GTK has realized the widget, so a window that was never shown may
// answer 0. The input layer takes 0 as no window and does nothing with it.
unsigned long LinuxWindow::native_id() const {
  return run_on_main([this]() -> unsigned long {
    if (!window_) return 0;
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!gw || !GDK_IS_X11_WINDOW(gw)) return 0;
    return gdk_x11_window_get_xid(gw);
  });
}

// ---- application ----

LinuxApp::LinuxApp(const AppContext& ctx, Hooks hooks, std::vector<std::string> argv)
    : ctx_(ctx), hooks_(std::move(hooks)), argv_(std::move(argv)), executable_(own_executable_path()) {}

// Built on first use and then shared by all windows, so that they have one data store and one page
// scheme. The scheme handler keeps a pointer to this object, which therefore has to outlive the
// context.
WebKitWebContext* LinuxApp::web_context() {
  if (web_context_) return web_context_;
  const std::string data_dir = user_dir("XDG_DATA_HOME", ".local/share") + "/" + ctx_.identifier;
  const std::string cache_dir = user_dir("XDG_CACHE_HOME", ".cache") + "/" + ctx_.identifier;
  // WebKit measures each web-view process's memory at this interval to decide when to free caches; its
  // short default keeps an idle overlay waking up to re-read its memory map.
  const auto pressure = adopt<webkit_memory_pressure_settings_free>(webkit_memory_pressure_settings_new());
  // The same settings go to the network process and, through the context's property, to the web
  // processes.
  webkit_memory_pressure_settings_set_poll_interval(pressure.get(), kMemoryPollSeconds);
  webkit_website_data_manager_set_memory_pressure_settings(pressure.get());  // the network process
  g_autoptr(WebKitWebsiteDataManager) data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  web_context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                 "memory-pressure-settings", pressure.get(), nullptr));
  webkit_web_context_register_uri_scheme(web_context_, kPageScheme, serve_page_file, this, nullptr);
  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(web_context_);
  // Marked as secure, the page gets the browser features kept for secure origins; marked for CORS,
  // the scheme can be the target of cross-origin requests that follow the CORS rules.
  webkit_security_manager_register_uri_scheme_as_secure(sec, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, kPageScheme);
  return web_context_;
}

// This succeeds even when a service cannot be created. Its pointer then stays null, and the
// methods that use it test for that on each call.
Result<void> LinuxApp::start_services(bool clipboard, bool shortcuts) {
  if (clipboard) clipboard_ = ClipboardService::create();  // absent: reads answer no text
  if (shortcuts) {
    auto svc = GlobalShortcutService::create([this](Shortcut s, ShortcutState st) {
      // An empty hook must be skipped, since calling an empty std::function throws.
      if (hooks_.on_global_shortcut) hooks_.on_global_shortcut(*this, s, st);
    });
    if (svc) shortcuts_ = std::move(*svc);  // absent: registrations fail, the program runs on
  }
  return {};
}

// A development address replaces the built-in origin completely. is_page_uri makes the same
// choice, and the two must agree, or the views would refuse their own page.
std::string LinuxApp::page_uri(const WindowConfig& cfg) const {
  if (!ctx_.dev_url.empty()) return ctx_.dev_url + "/" + cfg.url;
  return std::string(kPageOrigin) + "/" + cfg.url;
}

bool LinuxApp::is_page_uri(std::string_view uri) const {
  const std::string origin = ctx_.dev_url.empty() ? std::string(kPageOrigin) : ctx_.dev_url;
  // With the origin X, both "X" and "X/a" belong to the page but "Xy/a" does not; comparing
  // without the slash would let that one in.
  return uri.starts_with(origin + "/") || uri == origin;
}

// The first call on X11 installs a filter on the root window, which calls this again after each
// change of the active window or the stacking. Those calls skip the installation and only look at
// the windows again.
void LinuxApp::follow_window_manager() {
  expect_main_thread("LinuxApp::follow_window_manager");
  if (!watching_active_window_) {
    GdkWindow* root = gdk_get_default_root_window();
    GdkDisplay* display = gdk_display_get_default();
    if (!root || !display || !GDK_IS_X11_DISPLAY(display)) return;
    watching_active_window_ = true;
    // The new mask is added to the current one; setting it alone would cancel the root events that
    // GDK already listens for.
    gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(
        root,
        [](GdkXEvent* xevent, GdkEvent*, gpointer data) -> GdkFilterReturn {
          auto* self = static_cast<LinuxApp*>(data);
          const auto* ev = static_cast<XEvent*>(xevent);
          // A new active window, or a restack (as when the active window goes fullscreen).
          GdkDisplay* d = gdk_display_get_default();
          if (ev->type == PropertyNotify &&
              (ev->xproperty.atom == gdk_x11_get_xatom_by_name_for_display(d, "_NET_ACTIVE_WINDOW") ||
               ev->xproperty.atom == gdk_x11_get_xatom_by_name_for_display(d, "_NET_CLIENT_LIST_STACKING")))
            self->follow_window_manager();
          // The event is only observed here, and GDK still has to process it.
          return GDK_FILTER_CONTINUE;
        },
        this);
  }
  Input& in = input();
  const NativeWindow active = in.foreground_window();
  // The attempts are counted per active window and shared by all windows of the program. A newly
  // active window starts the count again.
  if (active != pinned_owner_) {
    pinned_owner_ = active;
    pinned_attempts_ = 0;
  }
  // This runs before the return below, so a window loses an owner that has closed even when
  // nothing is fullscreen now.
  for (auto& w : windows_)
    if (w->gtk()) in.drop_gone_owner(w->native_id());
  if (!active || !in.is_fullscreen(active)) return;
  for (auto& w : windows_) {
    if (!w->gtk() || !w->always_on_top() || !w->is_visible()) continue;
    const NativeWindow own = w->native_id();
    // Each attempt restacks, which calls this again: a few per newly active window are enough, also
    // under a window manager that keeps the fullscreen window on top whatever it is asked.
    if (!own || own == active || in.stacked_above(own, active) || pinned_attempts_ >= kMaxPinnedAttempts) continue;
    ++pinned_attempts_;
    // Window managers keep a window above the one it is transient for, so the fullscreen window
    // becomes its owner first and the restack follows.
    in.set_transient_for(own, active);
    in.raise(own, true);
  }
}

Result<void> LinuxApp::create_windows() {
  for (const auto& cfg : ctx_.windows) {
    auto w = std::make_unique<LinuxWindow>(*this, cfg);
    w->load(page_uri(cfg));
    // The list owns the windows for good: closing one only lowers live_windows_. Raw pointers held
    // by signal handlers and the reload timer rely on that.
    windows_.push_back(std::move(w));
    ++live_windows_;
  }
  // This comes last because it goes through windows_, and a fullscreen window may be active at the
  // start.
  follow_window_manager();
  return {};
}

Result<void> LinuxApp::start_test_hook() {
  // An empty socket path means that the hook was not asked for, which is no error.
  if (test_eval_socket_.empty()) return {};
  return start_eval_socket(*this, test_eval_socket_);
}

// Closed windows are found too, so a caller that needs a live one must also test gtk() or
// webview().
LinuxWindow* LinuxApp::window_by_label(std::string_view label) {
  for (auto& w : windows_)
    if (w->label() == label) return w.get();
  return nullptr;
}

// Null covers both an unknown label and a window already closed.
Window* LinuxApp::window_of_webview(std::string_view webview_label) {
  auto* w = window_by_label(webview_label);
  return w && w->gtk() ? w : nullptr;
}

std::vector<std::string> LinuxApp::webview_labels() const {
  std::vector<std::string> out;
  for (const auto& w : windows_)
    if (w->gtk()) out.push_back(w->label());
  return out;
}

void LinuxApp::on_window_destroyed(LinuxWindow* w) {
  core_.forget_page(w->label());
  // Closing the last window ends the program; hiding does not.
  if (--live_windows_ == 0) exit(0);
}

void LinuxApp::on_page_load(const std::string& webview_label, WebKitLoadEvent event) {
  expect_main_thread("LinuxApp::on_page_load");
  if (event == WEBKIT_LOAD_STARTED) {
    // A new document: the old one's listeners are gone with it.
    core_.forget_page(webview_label);
  }
#ifdef TARVIK_TEST_HOOKS
  // Reported once, for the first page that finishes, also when several windows load or a page is
  // loaded again.
  if (event == WEBKIT_LOAD_FINISHED && !ready_announced_) {
    ready_announced_ = true;
    std::fputs("TARVIK_READY\n", stdout);
    std::fflush(stdout);
  }
#endif
}

bool LinuxApp::on_main_thread() const { return linux_impl::on_main_thread(); }

void LinuxApp::dispatch_event(const std::string& webview_label, const std::string& event,
                              const std::string& payload_json) {
  expect_main_thread("LinuxApp::dispatch_event");
  LinuxWindow* w = window_by_label(webview_label);
  if (!w || !w->webview()) return;
  // Writing the name as JSON quotes and escapes it, so that it is a valid script literal.
  // payload_json goes in unchanged and must already be valid JSON: event x with {"a":1} becomes
  // dispatch("x",{"a":1}).
  const std::string name = json(event).dump();
  const std::string script =
      "window.__TARVIK_IPC__&&window.__TARVIK_IPC__.dispatch(" + name + "," + payload_json + ");";
  // The script tests for the page's dispatcher first, so an event that arrives before the page has
  // set it up is dropped without a script error. No callback is given, and the outcome is not
  // looked at.
  webkit_web_view_evaluate_javascript(w->webview(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
#ifdef TARVIK_TEST_HOOKS
  std::fputs(("TARVIK_EVENT " + event + " " + payload_json + "\n").c_str(), stdout);
  std::fflush(stdout);
#endif
}

Result<void> LinuxApp::emit(std::string_view event, const ordered_json& payload) { return core_.emit(event, payload); }

void LinuxApp::post(std::function<void()> fn) { post_to_main(std::move(fn)); }

Result<void> LinuxApp::register_shortcut(Shortcut s) {
  // The service accepts calls on the main thread only, so its pointer is tested and used there.
  // The caller gets the service's own error, such as a combination that is already taken.
  return run_on_main([this, s]() -> Result<void> {
    if (!shortcuts_) return make_error("Global shortcuts are not available on this desktop.");
    return shortcuts_->register_shortcut(s);
  });
}

Result<void> LinuxApp::unregister_shortcut(Shortcut s) {
  return run_on_main([this, s]() -> Result<void> {
    if (!shortcuts_) return make_error("Global shortcuts are not available on this desktop.");
    return shortcuts_->unregister_shortcut(s);
  });
}

void LinuxApp::clipboard_read_text(std::function<void(std::optional<std::string>)> done) {
  // The closure owns the callback and hands it on to the clipboard, which is why it is mutable.
  // Without a clipboard the callback still runs, with no text, so the caller is not left waiting.
  auto work = [this, done = std::move(done)]() mutable {
    if (!clipboard_) return done(std::nullopt);
    clipboard_->read_text(std::move(done));
  };
  run_or_post(std::move(work));
}

void LinuxApp::clipboard_write_text(std::string text, std::function<void(Result<void>)> done) {
  // Text and callback move into the closure, so it can run after this call has returned. Here an
  // empty callback is allowed, for callers that do not need the outcome.
  auto work = [this, text = std::move(text), done = std::move(done)]() {
    Result<void> r =
        clipboard_ ? clipboard_->write_text(text) : Result<void>(make_error("The clipboard is not available."));
    if (done) done(std::move(r));
  };
  run_or_post(std::move(work));
}

Result<void> LinuxApp::open_url(std::string_view url) {
  // The copy adds the terminating null that GLib needs and a string_view does not promise.
  std::string u(url);
  return run_on_main([u]() -> Result<void> {
    g_autoptr(GError) err = nullptr;
    if (!g_app_info_launch_default_for_uri(u.c_str(), nullptr, &err))
      return make_error("Failed to open " + u + ": " + (err ? err->message : "no handler"));
    return {};
  });
}

void LinuxApp::on_open_url(std::function<void(App&, const std::vector<std::string>&)> handler) {
  // A running program receives later links as a second start's arguments (the desktop starts the program
  // with the link). A link that launched this process is handed over once the page listens for links,
  // so that it is not lost while the page loads.
  const std::vector<std::string> launch_links = deep_links(startup_args(), ctx_.deep_link_schemes);
  if (!launch_links.empty())
    when_listened("deep-link-sync", [this, handler, launch_links] { handler(*this, launch_links); });
  // The handler is moved only here, after the closure above has copied it; moved earlier, that
  // copy would be empty and the launch link lost.
  open_url_handlers_.push_back(std::move(handler));
}

void LinuxApp::when_listened(std::string event, std::function<void()> fn) {
  core_.when_listened(std::move(event), std::move(fn));
}

void LinuxApp::keep_last_event(std::string event) { core_.keep_last_event(std::move(event)); }

std::vector<std::string> LinuxApp::startup_args() const { return program_args(argv_); }

std::optional<RgbaImage> LinuxApp::default_window_icon() const {
  if (ctx_.window_icon_png.empty()) return std::nullopt;
  // A picture that cannot be decoded is treated like none: the window keeps the desktop's default
  // icon, and the start goes on.
  auto img = decode_png(ctx_.window_icon_png);
  if (!img) return std::nullopt;
  return std::move(*img);
}

void LinuxApp::exit(int code) {
  // Callers on other threads may rely on this not returning. They hand the work to the main thread
  // and wait until the process ends; pause returns after a handled signal, hence the loop.
  if (!on_main_thread()) {
    post_to_main([this, code] { exit(code); });
    for (;;) pause();
  }
  if (instance_) instance_->release();
  // _exit runs no destructors and does not write out buffered output, so both streams are flushed
  // by hand. Skipping the destructors matters because other threads may still be using those
  // objects.
  std::fflush(stdout);
  std::fflush(stderr);
  // Web processes end by themselves when their connection to this process closes.
  _exit(code);
}

void LinuxApp::restart() {
  if (!on_main_thread()) {
    post_to_main([this] { restart(); });
    for (;;) pause();
  }
  // A successful execv does not return and runs no destructors, so the instance is released and
  // the output flushed beforehand.
  if (instance_) instance_->release();
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<char*> args;
  // The pointers refer to the strings in argv_, which stay unchanged until execv copies them. The
  // closing null marks the end of the list for execv.
  for (auto& a : argv_) args.push_back(a.data());
  args.push_back(nullptr);
  // The file at the program's path, which an installed update has replaced; /proc/self/exe would run the
  // replaced one.
  if (!executable_.empty()) execv(executable_.c_str(), args.data());
  // Reached only when the path is unknown or could not be started. If this fails too, the instance
  // is already released, so the process ends with an error and does not run on.
  execv("/proc/self/exe", args.data());
  std::fprintf(stderr, "Tarvik Companion could not restart itself.\n");
  _exit(1);
}

}  // namespace tarvik::platform::linux_impl
