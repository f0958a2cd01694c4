// The shell operations the page may call ("plugin:<service>|<op>"), once the grant has allowed them: one
// table row per operation.
#include <gdk/gdk.h>

#include <array>
#include <limits>

#include "common/args.h"
#include "common/numbers.h"
#include "platform/linux/linux_app.h"
#include "platform/linux/main_thread.h"

namespace tarvik::platform::linux_impl {
namespace {

// Gives the page's own spelling of an operation, such as "plugin:window|hide", so that argument
// errors and refusals name the call as the page wrote it.
std::string op_name(const ShellOperation& op) { return "plugin:" + op.service + "|" + op.op; }

// One call as its handler sees it. `window` is the calling window, for the window operations.
struct OpCall {
  // The references point at the parameters and locals of handle_shell_operation, so an OpCall is
  // valid only until its handler returns. Work that finishes later has to copy or move `r` out
  // first.
  LinuxApp& app;
  const std::string& label;
  const ShellOperation& op;
  const ArgReader& args;
  std::shared_ptr<Responder> r;
  // Stays null for each service other than "window"; handle_shell_operation fills it in before the
  // handler runs.
  LinuxWindow* window = nullptr;

  // Dereferences `window` unchecked, as do widget() and scale() through it, so only rows of the
  // "window" service may use them.
  GtkWindow* gtk() const { return window->gtk(); }
  GtkWidget* widget() const { return GTK_WIDGET(window->gtk()); }
  int scale() const { return gtk_widget_get_scale_factor(widget()); }
  // Settles the call from a finished result: success resolves with JSON null, failure rejects with
  // the error's text.
  void answer(const Result<void>& res) const {
    if (res) r->resolve(nullptr);
    else r->reject(res.error());
  }
  // Serves both an operation without a table row and the updater rows when there is no updater. It
  // needs `r` still in place, so it can't follow a move of it.
  void not_available() const { r->reject(op_name(op) + " is not available on this desktop."); }
};

using OpHandler = void (*)(OpCall& c);

// The names are views of string literals, and the handler is a plain function pointer, so a lambda
// used in a row can't capture anything and takes what it needs from OpCall.
struct Operation {
  std::string_view service;
  std::string_view op;
  OpHandler handler;
};

ordered_json size_of(int w, int h) { return ordered_json{{"width", w}, {"height", h}}; }
ordered_json position_of(int x, int y) { return ordered_json{{"x", x}, {"y", y}}; }

// Describes a monitor in device pixels. GDK reports geometry in application pixels, so size and
// position are multiplied by the scale: 1920x1080 at scale 2 becomes 3840x2160. A null monitor
// gives JSON null, which lets callers pass GDK's answer on unchecked, and an unknown model gives a
// null name.
ordered_json monitor_json(GdkMonitor* m) {
  if (!m) return nullptr;
  GdkRectangle r{};
  gdk_monitor_get_geometry(m, &r);
  const char* model = gdk_monitor_get_model(m);
  const int scale = gdk_monitor_get_scale_factor(m);
  return ordered_json{{"name", model ? ordered_json(model) : ordered_json(nullptr)},
                      {"size", size_of(r.width * scale, r.height * scale)},
                      {"position", position_of(r.x * scale, r.y * scale)},
                      {"scaleFactor", scale}};
}

GdkDisplay* display_of(const OpCall& c) { return gtk_widget_get_display(c.widget()); }

// The window has no frame: its inner and outer size and position are the same.
void answer_size(OpCall& c) {
  int width = 0, height = 0;
  gtk_window_get_size(c.gtk(), &width, &height);
  // GTK counts in application pixels and the page gets device pixels: a 400x300 window at scale 2
  // is answered as 800x600.
  c.r->resolve(size_of(width * c.scale(), height * c.scale()));
}

void answer_position(OpCall& c) {
  int x = 0, y = 0;
  gtk_window_get_position(c.gtk(), &x, &y);
  c.r->resolve(position_of(x * c.scale(), y * c.scale()));
}

constexpr int kIntMin = std::numeric_limits<int>::min(), kIntMax = std::numeric_limits<int>::max();

// Searched from the top by handle_shell_operation, where the first row matching both names wins. A
// handler that returns without settling `r` must have passed it on to something that will, or the
// page's promise stays open.
const auto kOperations = std::to_array<Operation>({
    // ---- the calling window ----
    {"window", "hide", [](OpCall& c) { c.answer(c.window->hide()); }},
    {"window", "show", [](OpCall& c) { c.answer(c.window->show()); }},
    {"window", "minimize", [](OpCall& c) { c.answer(c.window->minimize()); }},
    {"window", "unminimize", [](OpCall& c) { c.answer(c.window->unminimize()); }},
    {"window", "set_focus", [](OpCall& c) { c.answer(c.window->set_focus()); }},
    {"window", "set_always_on_top",
     [](OpCall& c) { c.answer(c.window->set_always_on_top(c.args.boolean("alwaysOnTop"))); }},
    {"window", "start_dragging",
     [](OpCall& c) {
       // The drag needs the pointer's current place on the screen, so a display without a seat or
       // pointer is refused before GTK is asked for anything.
       GdkSeat* seat = gdk_display_get_default_seat(display_of(c));
       GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
       if (!pointer) return c.r->reject("No pointer to drag the window with.");
       int x = 0, y = 0;
       gdk_device_get_position(pointer, nullptr, &x, &y);
       // Button 1 is the left button. The window manager carries the move on from here, so
       // resolving means that the drag was requested, not that it has ended.
       gtk_window_begin_move_drag(c.gtk(), 1, x, y, GDK_CURRENT_TIME);
       c.r->resolve(nullptr);
     }},
    {"window", "set_position",
     [](OpCall& c) {
       // Negative coordinates are accepted because a window may lie left of or above the origin.
       gtk_window_move(c.gtk(), c.args.int_in("x", kIntMin, kIntMax), c.args.int_in("y", kIntMin, kIntMax));
       c.r->resolve(nullptr);
     }},
    {"window", "set_size",
     [](OpCall& c) {
       // The lower bound is 1 because GTK accepts only positive sizes here.
       gtk_window_resize(c.gtk(), c.args.int_in("width", 1, kIntMax), c.args.int_in("height", 1, kIntMax));
       c.r->resolve(nullptr);
     }},
    {"window", "inner_size", answer_size},
    {"window", "outer_size", answer_size},
    {"window", "inner_position", answer_position},
    {"window", "outer_position", answer_position},
    {"window", "scale_factor", [](OpCall& c) { c.r->resolve(c.scale()); }},
    {"window", "is_visible", [](OpCall& c) { c.r->resolve(c.window->is_visible()); }},
    {"window", "is_minimized", [](OpCall& c) { c.r->resolve(c.window->is_minimized()); }},
    {"window", "is_maximized", [](OpCall& c) { c.r->resolve(c.window->maximized()); }},
    {"window", "is_focused", [](OpCall& c) { c.r->resolve(static_cast<bool>(gtk_window_is_active(c.gtk()))); }},
    {"window", "is_decorated",
     [](OpCall& c) { c.r->resolve(static_cast<bool>(gtk_window_get_decorated(c.gtk()))); }},
    {"window", "is_resizable",
     [](OpCall& c) { c.r->resolve(static_cast<bool>(gtk_window_get_resizable(c.gtk()))); }},
    {"window", "is_closable", [](OpCall& c) { c.r->resolve(static_cast<bool>(gtk_window_get_deletable(c.gtk()))); }},
    {"window", "is_maximizable", [](OpCall& c) { c.r->resolve(c.window->config().maximizable); }},
    {"window", "is_minimizable", [](OpCall& c) { c.r->resolve(c.window->config().minimizable); }},
    {"window", "is_fullscreen", [](OpCall& c) { c.r->resolve(false); }},
    {"window", "is_always_on_top", [](OpCall& c) { c.r->resolve(c.window->always_on_top()); }},
    {"window", "title",
     [](OpCall& c) {
       // GTK gives null for a window whose title was never set; the page gets an empty string
       // instead.
       const char* title = gtk_window_get_title(c.gtk());
       c.r->resolve(title ? title : "");
     }},
    {"window", "theme", [](OpCall& c) { c.r->resolve(nullptr); }},
    {"window", "current_monitor",
     [](OpCall& c) {
       // A widget has no GdkWindow until it is realized, and the answer is then null rather than a
       // monitor.
       GdkWindow* gdkw = gtk_widget_get_window(c.widget());
       c.r->resolve(gdkw ? monitor_json(gdk_display_get_monitor_at_window(display_of(c), gdkw)) : ordered_json(nullptr));
     }},
    {"window", "primary_monitor",
     [](OpCall& c) { c.r->resolve(monitor_json(gdk_display_get_primary_monitor(display_of(c)))); }},
    {"window", "available_monitors",
     [](OpCall& c) {
       // Unlike the single-monitor operations, this one answers an empty array when the display
       // has no monitors.
       GdkDisplay* display = display_of(c);
       ordered_json list = ordered_json::array();
       for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
         list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
       c.r->resolve(list);
     }},
    // ---- clipboard, opener, process, updater ----
    {"clipboard", "read_text",
     [](OpCall& c) {
       // The callback holds its own share of the responder because `c` may be gone when the text
       // arrives. An empty string still resolves; only an absent value rejects.
       c.app.clipboard_read_text([r = c.r](std::optional<std::string> text) {
         if (text) r->resolve(*text);
         else r->reject("The clipboard holds no text.");
       });
     }},
    {"clipboard", "write_text",
     [](OpCall& c) {
       // The responder is copied into the callback here too, and the page is answered only once
       // the write has reported its result.
       c.app.clipboard_write_text(c.args.text("text"), [r = c.r](Result<void> res) {
         if (res) r->resolve(nullptr);
         else r->reject(res.error());
       });
     }},
    {"opener", "open_url",
     [](OpCall& c) {
       // The patterns are looked up by the calling window's label, so two windows may be allowed
       // different addresses. The check comes before open_url, and a mismatch returns without
       // reaching it.
       const std::string url = c.args.text("url");
       if (!url_allowed(opener_patterns(c.app.context().capabilities, c.label), url))
         return c.r->reject("Not allowed to open " + url + ": the address matches none of the allowed patterns.");
       c.answer(c.app.open_url(url));
     }},
    {"process", "restart", [](OpCall& c) { c.app.restart(); }},
    {"updater", "check",
     [](OpCall& c) {
       // The updater takes the responder over and answers through it, so `c.r` is empty
       // afterwards. The refusal below runs only when nothing was moved.
       if (auto* u = c.app.updater()) return u->check(std::move(c.r));
       c.not_available();
     }},
    {"updater", "download_and_install",
     [](OpCall& c) {
       if (auto* u = c.app.updater()) return u->download_and_install(std::move(c.r));
       c.not_available();
     }},
    // ---- events ----
    {"event", "listen",
     [](OpCall& c) {
       // The listener is recorded under the calling window's label, and the id answered here is
       // what the page passes to "unlisten".
       auto id = c.app.core().add_listener(c.args.text("event"), c.label);
       if (!id) return c.r->reject(id.error());
       c.r->resolve(*id);
     }},
    {"event", "unlisten",
     [](OpCall& c) {
       const json id = c.args.any("id");
       // Only a JSON integer is taken, so 3.0 and "3" both leave `n` empty. The range check runs
       // on a double, before the value is narrowed to int.
       const auto n = id.is_number_integer() ? int_in_range(id.get<double>(), kIntMin, kIntMax) : std::nullopt;
       // fail() has to leave by throwing, since `n` is dereferenced right after it.
       if (!n) c.args.fail("id", "expected a listener id");
       c.app.core().remove_listener(*n);
       c.r->resolve(nullptr);
     }},
    {"event", "emit",
     [](OpCall& c) {
       // Writing the payload out and parsing it again converts it from json to the ordered_json
       // that emit takes.
       c.answer(c.app.emit(c.args.text("event"), ordered_json::parse(c.args.any_or_null("payload").dump())));
     }},
    {"event", "emit_to",
     [](OpCall& c) {
       c.answer(c.app.emit(c.args.text("event"), ordered_json::parse(c.args.any_or_null("payload").dump())));
     }},
    // ---- the application ----
    {"app", "name", [](OpCall& c) { c.r->resolve(c.app.context().product_name); }},
    {"app", "version", [](OpCall& c) { c.r->resolve(c.app.context().version); }},
    {"app", "identifier", [](OpCall& c) { c.r->resolve(c.app.context().identifier); }},
    {"deep-link", "get_current",
     [](OpCall& c) {
       // The links come from the arguments this process was started with. Having none is answered
       // as null, not as an empty array.
       const auto links = deep_links(c.app.startup_args(), c.app.context().deep_link_schemes);
       c.r->resolve(links.empty() ? ordered_json(nullptr) : ordered_json(links));
     }},
});

}  // namespace

void LinuxApp::handle_shell_operation(const std::string& label, const ShellOperation& op, const json& args,
                                      std::shared_ptr<Responder> r) {
  // `name` and `reader` are locals here because the call only refers to them; they have to outlive
  // the handler.
  const std::string name = op_name(op);
  const ArgReader reader(args, name);
  // The responder moves into the call, so from here on each answer has to go through `call.r`; `r`
  // is empty.
  OpCall call{*this, label, op, reader, std::move(r)};
  if (op.service == "window") {
    // Looked up before the table is searched, so a window operation from a closed window is
    // refused as such even if the operation doesn't exist.
    call.window = window_by_label(label);
    if (!call.window || !call.window->gtk()) return call.r->reject("The window " + label + " is closed.");
  }
  for (const auto& row : kOperations) {
    if (row.service != op.service || row.op != op.op) continue;
    try {
      // A handler may throw ArgReader::Invalid while it reads arguments, and that becomes a
      // rejection below. Other exceptions are not caught here.
      row.handler(call);
    } catch (const ArgReader::Invalid& e) {
      call.r->reject(e.message);
    }
    return;
  }
  // Reached only when no row matched, as a matching row returns from inside the loop.
  call.not_available();
}

}  // namespace tarvik::platform::linux_impl
