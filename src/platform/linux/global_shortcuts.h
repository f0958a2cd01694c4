// System-wide hotkeys on X11: XGrabKey on the root window (with the Caps/Num/Scroll lock variants),
// detectable auto-repeat so a held key reports one press, events delivered on the GLib main loop.
#pragma once
#include <functional>
#include <memory>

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

}  // namespace tarvik::platform::linux_impl
