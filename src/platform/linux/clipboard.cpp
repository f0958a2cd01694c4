// Placeholder until the clipboard service lands.
#include "platform/linux/clipboard.h"

namespace tarvik::platform::linux_impl {

std::unique_ptr<ClipboardService> ClipboardService::create() { return nullptr; }

}  // namespace tarvik::platform::linux_impl
