// System-wide hotkeys on X11: XGrabKey on the root window (with the Caps/Num/Scroll lock variants),
// detectable auto-repeat so a held key reports one press, events delivered on the GLib main loop.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/shell.h"

namespace tarvik::platform::linux_impl {

class GlobalShortcutService {
 public:
  using Handler = std::function<void(Shortcut, ShortcutState)>;

  // Opens its own X connection and attaches it to the default GLib main context. `handler` runs on the
  // main thread for every press and release of a registered shortcut.
  static Result<std::unique_ptr<GlobalShortcutService>> create(Handler handler);
  virtual ~GlobalShortcutService() = default;

  // Main thread. Fails cleanly when the shortcut is already registered here or another client holds
  // the key combination (BadAccess), or the key has no key code on this keyboard.
  virtual Result<void> register_shortcut(Shortcut s) = 0;
  // Main thread. Fails when the shortcut is not registered.
  virtual Result<void> unregister_shortcut(Shortcut s) = 0;
};

// The key codes whose press started this program's passive grab and whose release has not come yet
// (thread-safe). While such a key is held, synthetic keys would come back to this program instead of the
// focused window: the input layer releases it first.
std::vector<uint8_t> grabbed_keycodes();

// The X keysym of a program key code (D, E, F, F5), or std::nullopt.
std::optional<uint32_t> shortcut_keysym(uint32_t key);
// The X modifier mask of program modifier bits, or std::nullopt when a bit has no X modifier here.
std::optional<uint16_t> shortcut_x_mask(uint32_t mods);
// "Ctrl+Shift+E": the shortcut as the player reads it, for messages.
std::string shortcut_label(Shortcut s);

// Turns a key's raw press and release reports into one press per keystroke: a press of a key that is
// already down (auto-repeat) is dropped, and so is a release of a key that is not down. `time_ms` is
// the event's server time.
class PressFilter {
 public:
  static constexpr uint32_t kRepeatGapMs = 1000;
  bool accept(uint8_t keycode, bool pressed, uint32_t time_ms);

 private:
  std::map<uint8_t, uint32_t> down_;  // key -> time of its last press
};

}  // namespace tarvik::platform::linux_impl
