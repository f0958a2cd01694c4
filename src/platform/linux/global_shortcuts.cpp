// Global shortcuts over an XCB connection of their own: passive key grabs on the root window, read on
// the GLib main loop. XCB returns each grab's error to the caller, so a key combination that another
// client holds (BadAccess) is a clean failure without touching the process-wide Xlib error handler.
#include "platform/linux/global_shortcuts.h"

#include <X11/keysym.h>
#include <glib-unix.h>
#include <glib.h>
#include <xcb/xcb.h>
// xkb.h names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/linux/main_thread.h"

namespace tarvik::platform::linux_impl {

// Letters use the lower-case keysym, the one the keyboard table lists for the unshifted key,
// because keycode_of looks for an exact match. Keys without an entry make register_shortcut
// refuse.
std::optional<uint32_t> shortcut_keysym(uint32_t key) {
  switch (key) {
    case kKeyD: return XK_d;
    case kKeyE: return XK_e;
    case kKeyF: return XK_f;
    case kKeyF5: return XK_F5;
    default: return std::nullopt;
  }
}

std::optional<uint16_t> shortcut_x_mask(uint32_t mods) {
  // One unknown modifier bit refuses the whole set; dropping it would grab a different combination
  // from the one asked for.
  if (mods & ~(kModAlt | kModControl | kModShift)) return std::nullopt;
  uint16_t mask = 0;
  // Alt is taken to be Mod1, so Ctrl+Alt gives 4 | 8 = 12.
  if (mods & kModAlt) mask |= XCB_MOD_MASK_1;
  if (mods & kModControl) mask |= XCB_MOD_MASK_CONTROL;
  if (mods & kModShift) mask |= XCB_MOD_MASK_SHIFT;
  return mask;
}

std::string shortcut_label(Shortcut s) {
  std::string out;
  if (s.mods & kModControl) out += "Ctrl+";
  if (s.mods & kModAlt) out += "Alt+";
  if (s.mods & kModShift) out += "Shift+";
  switch (s.key) {
    case kKeyD: return out + "D";
    case kKeyE: return out + "E";
    case kKeyF: return out + "F";
    case kKeyF5: return out + "F5";
    default: return out + "key " + std::to_string(s.key);
  }
}

bool PressFilter::accept(uint8_t keycode, bool pressed, uint32_t time_ms) {
  // A release counts only if its press was recorded, so a stray one is not reported.
  if (!pressed) return down_.erase(keycode) > 0;
  auto [it, fresh] = down_.try_emplace(keycode, time_ms);
  // Unsigned subtraction survives the wrap of the server's 32-bit millisecond clock: from
  // 0xFFFFFFF0 to 0x10 is 32 ms.
  const uint32_t since = time_ms - it->second;
  // Updated on repeats too, so the gap is measured from the last repeat. Measured from the first
  // press, a long hold would look like a new keystroke.
  it->second = time_ms;
  // Repeats follow each other closely; a press long after the last one is a new keystroke whose
  // release went to another client (an active grab of another program).
  return fresh || since > kRepeatGapMs;
}

namespace {

// Guards the list below, which the event code writes and grabbed_keycodes copies out, so a reader
// on another thread sees a whole list.
std::mutex grabbed_mu;
std::vector<uint8_t> grabbed;  // keys holding the grab now

// Each key is listed at most once: a repeated press adds nothing, and releasing an unlisted key
// does nothing.
void publish_grab(uint8_t code, bool held) {
  std::lock_guard lock(grabbed_mu);
  auto it = std::find(grabbed.begin(), grabbed.end(), code);
  if (held && it == grabbed.end()) grabbed.push_back(code);
  if (!held && it != grabbed.end()) grabbed.erase(it);
}

}  // namespace

std::vector<uint8_t> grabbed_keycodes() {
  std::lock_guard lock(grabbed_mu);
  return grabbed;
}

namespace {

constexpr uint16_t kRelevantMods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr uint8_t kBadAccess = 10;

// XCB hands out replies, errors and events as malloc blocks that the caller must release with
// free.
template <class T>
struct FreeDeleter {
  void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// Owns the connection and the grabs made on it. GLib holds its address as callback data, so the
// object must stay in place until the destructor has removed both sources.
class XcbShortcuts final : public GlobalShortcutService {
 public:
  XcbShortcuts(xcb_connection_t* c, xcb_window_t root, Handler handler)
      : conn_(c), root_(root), handler_(std::move(handler)) {
    // A held key then repeats as press, press, ..., release instead of release/press pairs.
    Reply<xcb_xkb_use_extension_reply_t> ext(
        xcb_xkb_use_extension_reply(conn_, xcb_xkb_use_extension(conn_, 1, 0), nullptr));
    // The version exchange has to come before other XKB requests. Without the extension, handle
    // recognises the repeat pairs itself.
    if (ext && ext->supported) {
      Reply<xcb_xkb_per_client_flags_reply_t> r(xcb_xkb_per_client_flags_reply(
          conn_,
          xcb_xkb_per_client_flags(conn_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                   XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
          nullptr));
    }
    // Kept unchanged from here on, because unregistering must release exactly the variants that
    // registering grabbed.
    lock_variants_ = compute_lock_variants();
    source_ = g_unix_fd_add(xcb_get_file_descriptor(conn_), G_IO_IN, &XcbShortcuts::on_readable, this);
  }

  ~XcbShortcuts() override {
    // The sources go before the connection, since their callbacks use it. The server drops the
    // grabs when the connection closes.
    if (source_) g_source_remove(source_);
    if (idle_) g_source_remove(idle_);
    xcb_disconnect(conn_);
  }

  Result<void> register_shortcut(Shortcut s) override {
    expect_main_thread("GlobalShortcutService::register_shortcut");
    for (const auto& e : entries_)
      if (e.shortcut == s) return make_error(shortcut_label(s) + " is already registered.");
    const auto sym = shortcut_keysym(s.key);
    const auto mask = shortcut_x_mask(s.mods);
    if (!sym || !mask) return make_error(shortcut_label(s) + " cannot be used as a global shortcut on this desktop.");
    // Zero serves as "not found"; X keycodes start at 8.
    const xcb_keycode_t code = keycode_of(*sym);
    if (!code) return make_error(shortcut_label(s) + " has no key on this keyboard.");

    std::vector<uint16_t> granted;
    bool failed = false, taken = false;
    // The grabs are sent together and checked afterwards, so they share a round trip to the
    // server.
    std::vector<xcb_void_cookie_t> cookies;
    // A grab matches its modifiers exactly, hence one for each lock state. The asynchronous modes
    // keep keyboard and pointer from freezing while a grab is active.
    for (uint16_t v : lock_variants_)
      cookies.push_back(xcb_grab_key_checked(conn_, 1, root_, static_cast<uint16_t>(*mask | v), code,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    for (size_t i = 0; i < cookies.size(); ++i) {
      Reply<xcb_generic_error_t> err(xcb_request_check(conn_, cookies[i]));
      if (!err) granted.push_back(lock_variants_[i]);
      failed |= err != nullptr;
      // A single BadAccess is enough to report the combination as taken; other errors give the
      // general message.
      taken |= err && err->error_code == kBadAccess;
    }
    schedule_drain();
    if (failed) {
      // All or nothing: if one of four variants is refused, the three granted are given back, so
      // no shortcut works only under some lock states.
      for (uint16_t v : granted) xcb_ungrab_key(conn_, code, root_, static_cast<uint16_t>(*mask | v));
      sync();
      if (taken) return make_error(shortcut_label(s) + " is already taken by another program.");
      return make_error(shortcut_label(s) + " could not be registered.");
    }
    entries_.push_back(Entry{s, code, *mask});
    return {};
  }

  Result<void> unregister_shortcut(Shortcut s) override {
    expect_main_thread("GlobalShortcutService::unregister_shortcut");
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (!(it->shortcut == s)) continue;
      for (uint16_t v : lock_variants_) xcb_ungrab_key(conn_, it->keycode, root_, static_cast<uint16_t>(it->mask | v));
      sync();
      schedule_drain();
      entries_.erase(it);
      return {};
    }
    return make_error(shortcut_label(s) + " is not registered.");
  }

 private:
  struct Entry {
    Shortcut shortcut;
    xcb_keycode_t keycode;
    uint16_t mask;
  };

  static gboolean on_readable(gint, GIOCondition, gpointer self) {
    auto* me = static_cast<XcbShortcuts*>(self);
    // The whole batch is read before it is handled, because handle looks one event ahead to spot
    // repeat pairs.
    std::vector<Reply<xcb_generic_event_t>> events;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(me->conn_)) events.emplace_back(ev);
    // A broken connection can leave its descriptor readable, which would make the loop spin.
    // source_ is cleared because returning G_SOURCE_REMOVE already destroys the source, and the
    // destructor must not remove it again.
    if (xcb_connection_has_error(me->conn_)) {
      me->source_ = 0;
      return G_SOURCE_REMOVE;
    }
    me->handle(events);
    return G_SOURCE_CONTINUE;
  }

  // Events that arrived while a request waited for its reply sit in XCB's queue, not on the socket.
  void schedule_drain() {
    // One pending idle call is enough, as it empties the whole queue.
    if (idle_) return;
    idle_ = g_idle_add(
        [](gpointer self) -> gboolean {
          auto* me = static_cast<XcbShortcuts*>(self);
          // Cleared before the events are handled, so that a handler which registers a shortcut
          // can schedule another drain.
          me->idle_ = 0;
          std::vector<Reply<xcb_generic_event_t>> events;
          while (xcb_generic_event_t* ev = xcb_poll_for_queued_event(me->conn_)) events.emplace_back(ev);
          me->handle(events);
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void handle(std::vector<Reply<xcb_generic_event_t>>& events) {
    for (size_t i = 0; i < events.size(); ++i) {
      // The top bit marks events sent by another client's SendEvent request; masking it leaves the
      // event type.
      const uint8_t type = events[i]->response_type & 0x7f;
      if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) continue;
      const auto* k = reinterpret_cast<xcb_key_press_event_t*>(events[i].get());
      // Without detectable auto-repeat a held key sends release/press pairs with one time stamp.
      if (type == XCB_KEY_RELEASE && i + 1 < events.size() && (events[i + 1]->response_type & 0x7f) == XCB_KEY_PRESS) {
        const auto* next = reinterpret_cast<xcb_key_press_event_t*>(events[i + 1].get());
        // A release and a press of one key both stamped 5000 are a repeat, and both are skipped. A
        // held key then yields its first press and its last release.
        if (next->detail == k->detail && next->time == k->time) {
          ++i;
          continue;
        }
      }
      const bool pressed = type == XCB_KEY_PRESS;
      // Only grabbed keys reach this connection: a press means the grab is active until the release.
      publish_grab(k->detail, pressed);
      if (!filter_.accept(k->detail, pressed, k->time)) continue;
      // The state also carries lock and pointer button bits. With Caps Lock on, Ctrl+D arrives as
      // 4 | 2 = 6 and is reduced to 4, which equals the stored mask.
      const uint16_t mods = k->state & kRelevantMods;
      for (const auto& e : entries_) {
        if (e.keycode != k->detail) continue;
        // A release is reported for the shortcut whose key it is, whatever modifiers are left by then.
        if (pressed && e.mask != mods) continue;
        if (handler_) handler_(e.shortcut, pressed ? ShortcutState::pressed : ShortcutState::released);
        // Leaving right after the call matters: the handler may register or unregister, which
        // changes entries_ and would invalidate this loop's iterator.
        break;
      }
    }
  }

  // Waits for a reply nobody reads: X handles one client's requests in order, so the ungrabs sent
  // before it have taken effect once it arrives.
  void sync() {
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
  }

  xcb_keycode_t keycode_of(uint32_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    Reply<xcb_get_keyboard_mapping_reply_t> r(
        xcb_get_keyboard_mapping_reply(conn_, xcb_get_keyboard_mapping(conn_, setup->min_keycode, count), nullptr));
    // A failed request or an empty table counts as key not found, and the check also prevents a
    // division by zero below.
    if (!r || r->keysyms_per_keycode == 0) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
    const int n = xcb_get_keyboard_mapping_keysyms_length(r.get());
    // The table holds one row of keysyms for each keycode. With a lowest keycode of 8 and 7
    // keysyms a row, index 212 is in row 30, so the keycode is 38. The lowest keycode that matches
    // wins.
    for (int i = 0; i < n; ++i)
      if (syms[i] == sym) return static_cast<xcb_keycode_t>(setup->min_keycode + i / r->keysyms_per_keycode);
    return 0;
  }

  // Every combination of Caps Lock, Num Lock and Scroll Lock, so that a hotkey works whatever lock is on.
  std::vector<uint16_t> compute_lock_variants() {
    // Caps Lock has a fixed modifier bit; the bits of the other two depend on the keyboard mapping
    // and are looked up. One that has no bit, or shares it with Shift, Ctrl or Alt, is left out.
    std::vector<uint16_t> locks{XCB_MOD_MASK_LOCK};
    for (uint32_t sym : {uint32_t{XK_Num_Lock}, uint32_t{XK_Scroll_Lock}})
      if (uint16_t m = modifier_of(sym); m && m != XCB_MOD_MASK_LOCK && !(m & kRelevantMods)) locks.push_back(m);
    std::vector<uint16_t> out;
    // Each value of bits picks one subset of the locks: Caps Lock (2) and Num Lock on Mod2 (16)
    // give 0, 2, 16 and 18. The first stands for no lock at all.
    for (unsigned bits = 0; bits < (1u << locks.size()); ++bits) {
      uint16_t m = 0;
      for (size_t i = 0; i < locks.size(); ++i)
        if (bits & (1u << i)) m |= locks[i];
      out.push_back(m);
    }
    return out;
  }

  uint16_t modifier_of(uint32_t sym) {
    const xcb_keycode_t code = keycode_of(sym);
    // Unused slots in the modifier table hold 0, so a missing key must stop here or it would match
    // one of them.
    if (!code) return 0;
    Reply<xcb_get_modifier_mapping_reply_t> r(
        xcb_get_modifier_mapping_reply(conn_, xcb_get_modifier_mapping(conn_), nullptr));
    if (!r) return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r.get());
    // The eight rows follow the order of the mask bits, Shift first: a key found in row 4 has the
    // mask 1 << 4 = 16, which is Mod2.
    for (int mod = 0; mod < 8; ++mod)
      for (int k = 0; k < r->keycodes_per_modifier; ++k)
        if (codes[mod * r->keycodes_per_modifier + k] == code) return static_cast<uint16_t>(1u << mod);
    return 0;
  }

  xcb_connection_t* conn_;
  xcb_window_t root_;
  Handler handler_;
  std::vector<uint16_t> lock_variants_;
  std::vector<Entry> entries_;
  PressFilter filter_;
  // Zero means that no source is installed.
  guint source_ = 0, idle_ = 0;
};

}  // namespace

Result<std::unique_ptr<GlobalShortcutService>> GlobalShortcutService::create(Handler handler) {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  // xcb_connect returns a connection object even when it fails, and that object still has to be
  // disconnected.
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return make_error("Global shortcuts need an X11 display.");
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps to the screen the display name selects; rem reaches zero if the server has fewer
  // screens.
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return make_error("Global shortcuts need an X11 display.");
  }
  // From here the service owns the connection and closes it in its destructor; the failure paths
  // above close it by hand.
  return std::unique_ptr<GlobalShortcutService>(std::make_unique<XcbShortcuts>(c, it.data->root, std::move(handler)));
}

}  // namespace tarvik::platform::linux_impl
