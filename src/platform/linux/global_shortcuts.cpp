// Placeholder until the X11 hotkey service lands.
#include "platform/linux/global_shortcuts.h"

namespace tarvik::platform::linux_impl {

Result<std::unique_ptr<GlobalShortcutService>> GlobalShortcutService::create(Handler) {
  return make_error("global shortcuts are not available in this build yet");
}

}  // namespace tarvik::platform::linux_impl
