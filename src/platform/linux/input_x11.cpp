// The input layer on X11, over its own XCB connection: XTest for keystrokes, the key map for key state,
// EWMH properties (with ICCCM and input-focus fallbacks) for the foreground window. XCB reports each
// request's error to its caller and may be used from any thread, which the capture tasks need.
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "common/text.h"
#include "platform/input.h"
#include "platform/linux/global_shortcuts.h"
#include "platform/linux/main_thread.h"
#include "platform/shell.h"

namespace tarvik::platform {
namespace {

// XCB hands each reply back as a block from malloc that the caller must free, so a plain delete
// would not do. Held in a Reply, a block is freed on each way out of a method, and a failed
// request is simply an empty pointer to test.
template <class T>
struct FreeDeleter {
  void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// Zero marks a key without a symbol here; keycode_of turns it into key code 0, which send skips
// and key_held reports as not held. The letters use their lowercase symbols, because those stand
// in the unshifted column that keycode_of searches first.
uint32_t keysym_of(uint16_t vk) {
  switch (vk) {
    case vk::kReturn: return XK_Return;
    case vk::kShift: return XK_Shift_L;
    case vk::kControl:
    case vk::kLeftControl: return XK_Control_L;
    case vk::kRightControl: return XK_Control_R;
    case vk::kC: return XK_c;
    case vk::kD: return XK_d;
    case vk::kE: return XK_e;
    case vk::kV: return XK_v;
    default: return 0;
  }
}

// A Latin-1 byte is its own code point, so a byte from 0x80 up needs exactly two UTF-8 bytes. For
// example 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string latin1_to_utf8(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

class X11Input final : public Input {
 public:
  // A failed start leaves conn_ null and the object still usable: its queries then answer 0, false
  // or std::nullopt and its requests do nothing. conn_ is set only once the screen is found, so
  // the early exits must disconnect for themselves.
  X11Input() {
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    // xcb_connect reports failure through a connection object in an error state, and that object
    // still has to be disconnected to free it.
    if (!c || xcb_connection_has_error(c)) {
      if (c) xcb_disconnect(c);
      return;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // The setup lists one root per screen. The display name chose screen_number, so the iterator
    // steps that many times; rem reaching 0 means the list ended first.
    for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
      xcb_disconnect(c);
      return;
    }
    conn_ = c;
    root_ = it.data->root;
    min_keycode_ = setup->min_keycode;
    max_keycode_ = setup->max_keycode;
    const struct {
      const char* name;
      xcb_atom_t* atom;
    } atoms[] = {
        {"_NET_ACTIVE_WINDOW", &net_active_window_},
        {"_NET_WM_NAME", &net_wm_name_},
        {"UTF8_STRING", &utf8_string_},
        {"WM_STATE", &wm_state_},
        {"_NET_WM_STATE", &net_wm_state_},
        {"_NET_WM_STATE_ABOVE", &net_wm_state_above_},
        {"_NET_WM_STATE_HIDDEN", &net_wm_state_hidden_},
        {"_NET_SUPPORTING_WM_CHECK", &net_supporting_wm_check_},
        {"_NET_RESTACK_WINDOW", &net_restack_window_},
        {"_NET_WM_STATE_FULLSCREEN", &net_wm_state_fullscreen_},
        {"_NET_CLIENT_LIST_STACKING", &net_client_list_stacking_},
    };
    // Every request first, then the replies: one round trip.
    xcb_intern_atom_cookie_t cookies[std::size(atoms)];
    // The second argument 0 creates an atom nobody has named yet, so an atom stays XCB_ATOM_NONE
    // only when its request failed.
    for (size_t i = 0; i < std::size(atoms); ++i)
      cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(atoms[i].name)), atoms[i].name);
    for (size_t i = 0; i < std::size(atoms); ++i) {
      Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[i], nullptr));
      *atoms[i].atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    load_keymap();
  }
  ~X11Input() override {
    if (conn_) xcb_disconnect(conn_);
  }

  void send(std::span<const KeyRecord> records) override {
    if (!conn_) return;
    // One batch at a time, so that two captures never interleave their records.
    std::lock_guard lock(send_mu_);
    // This must come before the first record and under the same lock, or the batch's first keys
    // would still go to this program's own grab.
    release_held_hotkeys();
    for (const KeyRecord& r : records) {
      const xcb_keycode_t code = keycode_of(r.vk);
      if (!code) continue;
      xcb_test_fake_input(conn_, static_cast<uint8_t>(r.up ? XCB_KEY_RELEASE : XCB_KEY_PRESS), code, XCB_CURRENT_TIME,
                          XCB_NONE, 0, 0, 0);
    }
    // XCB only queues the requests above. The round trip sends them and returns once the server
    // has handled them, so the keystrokes are injected when send returns.
    sync();
  }

  bool key_held(uint16_t vk) override {
    if (!conn_) return false;
    const xcb_keycode_t code = keycode_of(vk);
    if (!code) return false;
    Reply<xcb_query_keymap_reply_t> r(xcb_query_keymap_reply(conn_, xcb_query_keymap(conn_), nullptr));
    // The key map is 256 bits, one per key code, lowest bit first. Key code 38 is byte 38 / 8 = 4,
    // bit 38 % 8 = 6.
    return r && (r->keys[code / 8] & (1u << (code % 8)));
  }

  uint16_t scan_code(uint16_t vk) override {
    // A key without a key code comes back as 0 and must stay 0 instead of wrapping below zero; key
    // code 38 gives scan code 30.
    const xcb_keycode_t code = keycode_of(vk);
    // X key codes are the kernel's scan codes shifted by 8.
    return code > 8 ? static_cast<uint16_t>(code - 8) : 0;
  }

  NativeWindow foreground_window() override {
    if (!conn_) return 0;
    // A property that is present wins even when it holds 0: the window manager then says that no
    // window is active, and the input focus is not asked.
    if (auto active = window_property(root_, net_active_window_); active) return *active;
    // No window manager sets the active window: the input focus's top-level window.
    Reply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    if (!f || f->focus == XCB_NONE || f->focus == XCB_INPUT_FOCUS_POINTER_ROOT || f->focus == root_) return 0;
    xcb_window_t w = f->focus;
    // The focus often sits on a child inside the application's window, so this climbs until the
    // parent is the root. The step limit bounds the number of round trips, and a window that
    // closes on the way ends the climb with 0.
    for (int depth = 0; depth < 64; ++depth) {
      Reply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, w), nullptr));
      if (!t) return 0;
      if (t->parent == root_ || t->parent == XCB_NONE) return w;
      w = t->parent;
    }
    return 0;
  }

  std::optional<std::string> window_title(NativeWindow w) override {
    if (!conn_ || !w) return std::nullopt;
    const auto win = static_cast<xcb_window_t>(w);
    // The EWMH name is asked for as UTF-8 and needs no conversion. An empty one counts as missing,
    // so the older WM_NAME still gets its chance.
    if (auto t = text_property(win, net_wm_name_, utf8_string_); t && !t->second.empty()) return t->second;
    auto t = text_property(win, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    if (!t || t->second.empty()) return std::nullopt;
    // Only the STRING type means Latin-1. Converting another type as well would encode text that
    // is already UTF-8 a second time.
    if (t->first == XCB_ATOM_STRING) return latin1_to_utf8(t->second);
    return t->second;
  }

  bool is_iconic(NativeWindow w) override {
    if (!conn_ || !w) return false;
    const auto win = static_cast<xcb_window_t>(w);
    // WM_STATE holds two 32-bit values, the state and the icon window, and only the first is read.
    // The length check keeps an empty property from being read; the hidden state below serves
    // windows whose WM_STATE does not say iconic.
    auto cookie = xcb_get_property(conn_, 0, win, wm_state_, wm_state_, 0, 2);
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(conn_, cookie, nullptr));
    if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4 &&
        *static_cast<uint32_t*>(xcb_get_property_value(r.get())) == 3 /* IconicState */)
      return true;
    return has_state(win, net_wm_state_hidden_);
  }

  bool is_fullscreen(NativeWindow w) override {
    return conn_ && w && has_state(static_cast<xcb_window_t>(w), net_wm_state_fullscreen_);
  }

  void set_foreground(NativeWindow w) override {
    if (!conn_ || !w) return;
    const auto win = static_cast<xcb_window_t>(w);
    // A running window manager decides focus and stacking, so it is asked by message. Without one
    // nobody would act on that message, and the server is told directly.
    if (has_window_manager()) {
      // Source 2: a request on the player's behalf, which window managers honour.
      client_message(win, net_active_window_, {2, XCB_CURRENT_TIME, 0, 0, 0});
    } else {
      xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_PARENT, win, XCB_CURRENT_TIME);
      stack_on_top(win);
    }
    sync();
  }

  // With keep_above false the window is still restacked on top once, but loses the lasting "above"
  // state. Without a window manager there is no such state, so keep_above makes no difference
  // there.
  void raise(NativeWindow w, bool keep_above) override {
    if (!conn_ || !w) return;
    const auto win = static_cast<xcb_window_t>(w);
    if (has_window_manager()) {
      // A restack asked for as a pager does (source 2): xfwm4 answers a plain raise request by also
      // focusing the window.
      client_message(win, net_restack_window_, {2, XCB_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
      // _NET_WM_STATE: 1 adds, 0 removes; source 1 (an application).
      client_message(win, net_wm_state_, {keep_above ? 1u : 0u, net_wm_state_above_, 0, 1, 0});
    } else {
      stack_on_top(win);
    }
    sync();
  }

  // An owner of 0 removes the relation. The property holds exactly one 32-bit window id, hence
  // format 32 and length 1.
  void set_transient_for(NativeWindow w, NativeWindow owner) override {
    if (!conn_ || !w) return;
    const auto win = static_cast<xcb_window_t>(w);
    if (owner) {
      const auto o = static_cast<xcb_window_t>(owner);
      // The same id again may name another window now (ids of closed windows come back): a window manager
      // reads a changed value only, so the old one goes first.
      if (window_property(win, XCB_ATOM_WM_TRANSIENT_FOR) == o) {
        xcb_delete_property(conn_, win, XCB_ATOM_WM_TRANSIENT_FOR);
      }
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &o);
    } else {
      xcb_delete_property(conn_, win, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    sync();
  }

  void drop_gone_owner(NativeWindow w) override {
    // Without a window manager nobody keeps the list of managed windows, so an owner missing from
    // it would prove nothing.
    if (!conn_ || !w || !has_window_manager()) return;
    const auto win = static_cast<xcb_window_t>(w);
    const auto owner = window_property(win, XCB_ATOM_WM_TRANSIENT_FOR);
    if (!owner || *owner == XCB_NONE) return;
    const std::vector<xcb_window_t> managed = managed_windows();
    if (std::find(managed.begin(), managed.end(), *owner) != managed.end()) return;
    xcb_delete_property(conn_, win, XCB_ATOM_WM_TRANSIENT_FOR);
    sync();
  }

  bool stacked_above(NativeWindow top, NativeWindow below) override {
    if (!conn_ || !top || !below) return false;
    const std::vector<xcb_window_t> order = managed_windows();  // bottom to top
    const auto t = std::find(order.begin(), order.end(), top), b = std::find(order.begin(), order.end(), below);
    // The positions in the list are compared: with the order A, B, C, asking for C above A
    // compares 2 with 0 and gives true. A window missing from the list, or the same window given
    // twice, gives false.
    return t != order.end() && b != order.end() && t > b;
  }

  void show_no_activate(Window& w) override {
    const NativeWindow id = w.native_id();
    // Only the id travels to the main thread, and the GTK window is looked up there again. A
    // window destroyed in the meantime is then simply not found, where a stored pointer would
    // dangle.
    const bool shown = id && linux_impl::run_on_main([id] {
                         GdkDisplay* display = gdk_display_get_default();
                         if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
                         GdkWindow* gdkw = gdk_x11_window_lookup_for_display(display, id);
                         if (!gdkw) return false;
                         gpointer widget = nullptr;
                         // GDK keeps the owning widget as the window's user data. It may be
                         // missing or be something other than a top-level window, so both are
                         // checked before the cast.
                         gdk_window_get_user_data(gdkw, &widget);
                         if (!widget || !GTK_IS_WINDOW(widget)) return false;
                         GtkWindow* win = GTK_WINDOW(widget);
                         // Mapped with a zero user time: the window manager leaves the focus where it is.
                         const gboolean focus_on_map = gtk_window_get_focus_on_map(win);
                         // The setting is changed only around this one show and then put back, so
                         // that a later ordinary show takes the focus as configured.
                         gtk_window_set_focus_on_map(win, FALSE);
                         gtk_widget_show(GTK_WIDGET(win));
                         gtk_window_set_focus_on_map(win, focus_on_map);
                         return true;
                       });
    if (!shown) (void)w.show();
  }

 private:
  // A hotkey still held keeps this program's passive grab active, and the batch would come back to it
  // instead of reaching the focused window: its release ends the grab (the focused window never sees it).
  void release_held_hotkeys() {
    const std::vector<uint8_t> codes = linux_impl::grabbed_keycodes();
    if (codes.empty()) return;
    // The list alone is not enough: a key in it may have come up since it was read. The server's
    // key map decides, so a release goes only to keys that are really down; without that map
    // nothing is released.
    Reply<xcb_query_keymap_reply_t> km(xcb_query_keymap_reply(conn_, xcb_query_keymap(conn_), nullptr));
    if (!km) return;
    for (uint8_t code : codes)
      if (km->keys[code / 8] & (1u << (code % 8)))
        xcb_test_fake_input(conn_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }

  // Without a window manager: the window itself goes to the top of the stack.
  void stack_on_top(xcb_window_t win) {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(conn_, win, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }

  // The server handles a connection's requests in order, so the answer to this small query proves
  // that all earlier ones were processed. The answer itself is not used.
  void sync() {
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
  }

  // The table is flat: keysyms_per_keycode_ entries for each key, starting at min_keycode_. Key
  // codes 8 to 255 make a count of 248. The reply is awaited before the lock is taken, so no other
  // thread waits on the server; on failure the table stays as it was.
  void load_keymap() {
    const uint8_t count = static_cast<uint8_t>(max_keycode_ - min_keycode_ + 1);
    Reply<xcb_get_keyboard_mapping_reply_t> r(
        xcb_get_keyboard_mapping_reply(conn_, xcb_get_keyboard_mapping(conn_, min_keycode_, count), nullptr));
    if (!r) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
    const int per = r->keysyms_per_keycode;
    std::lock_guard lock(keymap_mu_);
    keymap_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(r.get()));
    keysyms_per_keycode_ = per;
  }

  // With 7 symbols per key and a lowest key code of 8, index 211 is column 211 % 7 = 1 of key 8 +
  // 211 / 7 = 38. Column 1 is not the unshifted one, so that entry counts only in the second pass,
  // where -1 admits each column.
  xcb_keycode_t keycode_of(uint16_t vk) {
    const uint32_t sym = keysym_of(vk);
    if (!sym || !conn_) return 0;
    std::lock_guard lock(keymap_mu_);
    if (keysyms_per_keycode_ <= 0) return 0;
    // The first key that gives the symbol unshifted, else in any column.
    for (int column : {0, -1}) {
      for (size_t i = 0; i < keymap_.size(); ++i) {
        const int col = static_cast<int>(i % keysyms_per_keycode_);
        if ((column < 0 || col == column) && keymap_[i] == sym)
          return static_cast<xcb_keycode_t>(min_keycode_ + i / keysyms_per_keycode_);
      }
    }
    return 0;
  }

  // One 32-bit unit is requested. Type, format and length are all checked before the value is
  // read, because a property of another type comes back with its real type and no value.
  std::optional<xcb_window_t> window_property(xcb_window_t w, xcb_atom_t prop) {
    auto cookie = xcb_get_property(conn_, 0, w, prop, XCB_ATOM_WINDOW, 0, 1);
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(conn_, cookie, nullptr));
    if (!r || r->type != XCB_ATOM_WINDOW || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
      return std::nullopt;
    return *static_cast<xcb_window_t*>(xcb_get_property_value(r.get()));
  }

  // The property's type and bytes (at most 4 KiB), or std::nullopt when the window or property is gone.
  std::optional<std::pair<xcb_atom_t, std::string>> text_property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    // The length is counted in 4-byte units. When the property has another type than the one asked
    // for, the server sends that type and no bytes; the empty string that results counts as no
    // title in window_title.
    auto cookie = xcb_get_property(conn_, 0, w, prop, type, 0, 1024);
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(conn_, cookie, nullptr));
    if (!r || r->type == XCB_ATOM_NONE || r->format != 8) return std::nullopt;
    const auto* p = static_cast<const char*>(xcb_get_property_value(r.get()));
    return std::pair{r->type, std::string(p, static_cast<size_t>(xcb_get_property_value_length(r.get())))};
  }

  // The windows the window manager manages, bottom to top.
  std::vector<xcb_window_t> managed_windows() {
    // At most 4096 windows are read. The length comes back in bytes, so 12 bytes are 3 windows.
    auto cookie = xcb_get_property(conn_, 0, root_, net_client_list_stacking_, XCB_ATOM_WINDOW, 0, 4096);
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(conn_, cookie, nullptr));
    if (!r || r->type != XCB_ATOM_WINDOW || r->format != 32) return {};
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
    return {ids, ids + xcb_get_property_value_length(r.get()) / 4};
  }

  // The state property is a list of atoms, one for each state that is set, so a state that is off
  // is simply absent. An unreadable property counts as off.
  bool has_state(xcb_window_t win, xcb_atom_t state) {
    auto sc = xcb_get_property(conn_, 0, win, net_wm_state_, XCB_ATOM_ATOM, 0, 64);
    Reply<xcb_get_property_reply_t> s(xcb_get_property_reply(conn_, sc, nullptr));
    if (!s || s->format != 32) return false;
    const auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(s.get()));
    const int n = xcb_get_property_value_length(s.get()) / 4;
    for (int i = 0; i < n; ++i)
      if (atoms[i] == state) return true;
    return false;
  }

  // A window manager that follows EWMH names a window of its own in this root property.
  bool has_window_manager() {
    auto check = window_property(root_, net_supporting_wm_check_);
    return check && *check != XCB_NONE;
  }

  // The event goes to the root, where the window manager listens with these two masks, while
  // ev.window names the window meant. The event has room for five values, so data must not hold
  // more; values left out stay zero.
  void client_message(xcb_window_t w, xcb_atom_t type, std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = type;
    size_t i = 0;
    for (uint32_t d : data) ev.data.data32[i++] = d;
    xcb_send_event(conn_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
  }

  // Null means there is no connection. It is set in the constructor and not changed afterwards, so
  // methods on any thread read it without a lock.
  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  xcb_keycode_t min_keycode_ = 8, max_keycode_ = 255;
  xcb_atom_t net_active_window_ = XCB_ATOM_NONE, net_wm_name_ = XCB_ATOM_NONE, utf8_string_ = XCB_ATOM_NONE,
             wm_state_ = XCB_ATOM_NONE, net_wm_state_ = XCB_ATOM_NONE, net_wm_state_above_ = XCB_ATOM_NONE,
             net_wm_state_hidden_ = XCB_ATOM_NONE, net_supporting_wm_check_ = XCB_ATOM_NONE,
             net_restack_window_ = XCB_ATOM_NONE, net_wm_state_fullscreen_ = XCB_ATOM_NONE,
             net_client_list_stacking_ = XCB_ATOM_NONE;
  // send_mu_ covers a whole batch; keymap_mu_ covers keymap_ and keysyms_per_keycode_, which
  // belong together. send takes keymap_mu_ inside send_mu_, so code must not nest them the other
  // way round.
  std::mutex send_mu_, keymap_mu_;
  std::vector<xcb_keysym_t> keymap_;
  int keysyms_per_keycode_ = 0;
};

std::atomic<Input*> replacement{nullptr};

}  // namespace

// The X connection is opened by the first call that finds no replacement, so a test that sets one
// beforehand needs no X server.
Input& input() {
  if (Input* r = replacement.load()) return *r;
  // Never destroyed: capture tasks may still run while the process exits.
  static X11Input* desktop = new X11Input();
  return *desktop;
}

// The replacement is not owned: it must outlive its use by other threads. Null brings the
// desktop's input back.
void set_input_for_testing(Input* r) { replacement.store(r); }

}  // namespace tarvik::platform
