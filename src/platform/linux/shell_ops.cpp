// The shell operations the page may call ("plugin:<service>|<op>"), once the grant has allowed them.
#include <gdk/gdk.h>

#include <limits>

#include "common/numbers.h"

#include "platform/linux/linux_app.h"
#include "platform/linux/main_thread.h"

namespace tarvik::platform::linux_impl {
namespace {

// Thrown by the argument helpers below and caught at the end of handle_shell_operation(), which
// rejects the request with this text.
struct ArgError {
  std::string text;
};

std::string op_name(const ShellOperation& op) { return "plugin:" + op.service + "|" + op.op; }

// The reference points into args and lives as long as it does. The contains() test must come
// first, since operator[] on a const object has no defined result for a missing key. A key present
// with null passes here and fails in the typed helpers.
const json& arg(const json& args, const ShellOperation& op, const char* key) {
  if (!args.is_object() || !args.contains(key))
    throw ArgError{"invalid args `" + std::string(key) + "` for command `" + op_name(op) + "`: missing required key"};
  return args[key];
}

bool bool_arg(const json& args, const ShellOperation& op, const char* key) {
  const json& v = arg(args, op, key);
  if (!v.is_boolean())
    throw ArgError{"invalid args `" + std::string(key) + "` for command `" + op_name(op) + "`: expected a boolean"};
  return v.get<bool>();
}

std::string string_arg(const json& args, const ShellOperation& op, const char* key) {
  const json& v = arg(args, op, key);
  if (!v.is_string())
    throw ArgError{"invalid args `" + std::string(key) + "` for command `" + op_name(op) + "`: expected a string"};
  return v.get<std::string>();
}

// Integers pass too and become doubles; a numeric string such as "5" is refused, not converted.
double number_arg(const json& args, const ShellOperation& op, const char* key) {
  const json& v = arg(args, op, key);
  if (!v.is_number())
    throw ArgError{"invalid args `" + std::string(key) + "` for command `" + op_name(op) + "`: expected a number"};
  return v.get<double>();
}

// A number of pixels for the window: a number from `lo` to `hi` (its fraction dropped), refused otherwise.
int pixels_arg(const json& args, const ShellOperation& op, const char* key, int lo, int hi) {
  if (auto v = int_in_range(number_arg(args, op, key), lo, hi)) return *v;
  throw ArgError{"invalid args `" + std::string(key) + "` for command `" + op_name(op) + "`: expected a number from " +
                 std::to_string(lo) + " to " + std::to_string(hi)};
}

ordered_json size_of(int w, int h) { return ordered_json{{"width", w}, {"height", h}}; }
ordered_json position_of(int x, int y) { return ordered_json{{"x", x}, {"y", y}}; }

// GDK gives the geometry in application pixels; multiplying by the scale yields device pixels, so
// 1920 by 1080 at scale 2 is reported as 3840 by 2160. A null monitor becomes JSON null.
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

// Success carries no value, so the page gets null.
void reply_result(const std::shared_ptr<Responder>& r, const Result<void>& res) {
  if (res) r->resolve(nullptr);
  else r->reject(res.error());
}

}  // namespace

// Picks the service, then the operation. A matched operation normally returns after replying or
// after handing r to something that replies later. One with no match falls out of its branch and
// reaches the final reject, so a new branch must return as well or the request gets a second
// reply.
void LinuxApp::handle_shell_operation(const std::string& label, const ShellOperation& op, const json& args,
                                      std::shared_ptr<Responder> r) {
  const std::string& s = op.service;
  const std::string& o = op.op;
  try {
    if (s == "window") {
      LinuxWindow* w = window_by_label(label);
      if (!w || !w->gtk()) return r->reject("The window " + label + " is closed.");
      GtkWindow* gw = w->gtk();
      GtkWidget* widget = GTK_WIDGET(gw);
      const int scale = gtk_widget_get_scale_factor(widget);
      if (o == "hide") return reply_result(r, w->hide());
      if (o == "show") return reply_result(r, w->show());
      if (o == "minimize") return reply_result(r, w->minimize());
      if (o == "unminimize") return reply_result(r, w->unminimize());
      if (o == "set_focus") return reply_result(r, w->set_focus());
      if (o == "set_always_on_top") return reply_result(r, w->set_always_on_top(bool_arg(args, op, "alwaysOnTop")));
      if (o == "start_dragging") {
        // There is no button event to take the position from, so the pointer is asked for its
        // current place on the screen. Button 1 is the primary button, taken as the one held down.
        GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer) return r->reject("No pointer to drag the window with.");
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        gtk_window_begin_move_drag(gw, 1, x, y, GDK_CURRENT_TIME);
        return r->resolve(nullptr);
      }
      if (o == "set_position") {
        constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        // Both values are checked before the window moves, as a bad one throws while the arguments
        // are evaluated.
        gtk_window_move(gw, pixels_arg(args, op, "x", lo, hi), pixels_arg(args, op, "y", lo, hi));
        return r->resolve(nullptr);
      }
      if (o == "set_size") {
        // GTK needs a size of at least 1, so 0 is refused here instead of reaching it.
        constexpr int hi = std::numeric_limits<int>::max();
        gtk_window_resize(gw, pixels_arg(args, op, "width", 1, hi), pixels_arg(args, op, "height", 1, hi));
        return r->resolve(nullptr);
      }
      if (o == "inner_size" || o == "outer_size") {
        // Inner and outer give the same answer, in device pixels: 800 by 600 at scale 2 resolves
        // to 1600 by 1200.
        int width = 0, height = 0;
        gtk_window_get_size(gw, &width, &height);
        return r->resolve(size_of(width * scale, height * scale));
      }
      if (o == "inner_position" || o == "outer_position") {
        int x = 0, y = 0;
        gtk_window_get_position(gw, &x, &y);
        return r->resolve(position_of(x * scale, y * scale));
      }
      if (o == "scale_factor") return r->resolve(scale);
      if (o == "is_visible") return r->resolve(w->is_visible());
      if (o == "is_minimized") return r->resolve(w->is_minimized());
      if (o == "is_maximized") return r->resolve(w->maximized());
      if (o == "is_focused") return r->resolve(static_cast<bool>(gtk_window_is_active(gw)));
      if (o == "is_decorated") return r->resolve(static_cast<bool>(gtk_window_get_decorated(gw)));
      if (o == "is_resizable") return r->resolve(static_cast<bool>(gtk_window_get_resizable(gw)));
      if (o == "is_closable") return r->resolve(static_cast<bool>(gtk_window_get_deletable(gw)));
      if (o == "is_maximizable") return r->resolve(w->config().maximizable);
      if (o == "is_minimizable") return r->resolve(w->config().minimizable);
      if (o == "is_fullscreen") return r->resolve(false);
      if (o == "is_always_on_top") return r->resolve(w->always_on_top());
      // GTK returns null for a window with no title, which turns into an empty string.
      if (o == "title") return r->resolve(gtk_window_get_title(gw) ? gtk_window_get_title(gw) : "");
      if (o == "theme") return r->resolve(nullptr);
      GdkDisplay* display = gtk_widget_get_display(widget);
      if (o == "current_monitor") {
        // The GdkWindow exists only once the widget is realized; before that there is no monitor
        // to name and the answer is null.
        GdkWindow* gdkw = gtk_widget_get_window(widget);
        return r->resolve(gdkw ? monitor_json(gdk_display_get_monitor_at_window(display, gdkw)) : ordered_json(nullptr));
      }
      if (o == "primary_monitor") return r->resolve(monitor_json(gdk_display_get_primary_monitor(display)));
      if (o == "available_monitors") {
        // Made an array explicitly, so that no monitors gives [] and not null.
        ordered_json list = ordered_json::array();
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
          list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
        return r->resolve(list);
      }
    } else if (s == "clipboard") {
      if (o == "read_text") {
        // The callback holds its own reference to r, which keeps the responder alive if the
        // clipboard answers after this method has returned.
        clipboard_read_text([r](std::optional<std::string> text) {
          if (text) r->resolve(*text);
          else r->reject("The clipboard holds no text.");
        });
        return;
      }
      if (o == "write_text") {
        clipboard_write_text(string_arg(args, op, "text"), [r](Result<void> res) { reply_result(r, res); });
        return;
      }
    } else if (s == "opener") {
      if (o == "open_url") {
        const std::string url = string_arg(args, op, "url");
        // Tested against the patterns for the calling window's label before anything is opened.
        if (!url_allowed(opener_patterns(ctx_.capabilities, label), url))
          return r->reject("Not allowed to open " + url + ": the address matches none of the allowed patterns.");
        return reply_result(r, open_url(url));
      }
    } else if (s == "process") {
      // If restart() returns, control runs on to the final reject.
      if (o == "restart") restart();
    } else if (s == "updater") {
      // Without an updater both operations fall through to the final reject; r is moved only on a
      // path that returns, so it is still usable there.
      if (updater_ && o == "check") return updater_->check(std::move(r));
      if (updater_ && o == "download_and_install") return updater_->download_and_install(std::move(r));
    } else if (s == "event") {
      if (o == "listen") {
        // The id given back is what unlisten expects; the listener is registered under the calling
        // window's label.
        auto id = add_listener(string_arg(args, op, "event"), label);
        if (!id) return r->reject(id.error());
        return r->resolve(*id);
      }
      if (o == "unlisten") {
        const json& id = arg(args, op, "id");
        // A float such as 5.0 and a string are refused, and so is 2147483648, one past the int
        // range. Going through double loses nothing here, because it holds every int exactly.
        const auto n = id.is_number_integer() ? int_in_range(id.get<double>(), std::numeric_limits<int>::min(),
                                                               std::numeric_limits<int>::max())
                                              : std::nullopt;
        if (!n) throw ArgError{"invalid args `id` for command `" + op_name(op) + "`: expected a listener id"};
        remove_listener(*n);
        return r->resolve(nullptr);
      }
      if (o == "emit" || o == "emit_to") {
        const std::string event = string_arg(args, op, "event");
        // A missing payload becomes null. json and ordered_json are separate types, so the value
        // is carried over as text.
        const json payload = args.contains("payload") ? args["payload"] : json();
        return reply_result(r, emit(event, ordered_json::parse(payload.dump())));
      }
    } else if (s == "app") {
      if (o == "name") return r->resolve(ctx_.product_name);
      if (o == "version") return r->resolve(ctx_.version);
      if (o == "identifier") return r->resolve(ctx_.identifier);
    } else if (s == "deep-link") {
      if (o == "get_current") {
        ordered_json links = ordered_json::array();
        for (const auto& a : startup_args())
          for (const auto& scheme : ctx_.deep_link_schemes)
            if (a.starts_with(scheme + "://")) links.push_back(a);
        return r->resolve(links.empty() ? ordered_json(nullptr) : links);
      }
    }
  } catch (const ArgError& e) {
    return r->reject(e.text);
  }
  r->reject(op_name(op) + " is not available on this desktop.");
}

}  // namespace tarvik::platform::linux_impl
