// How a subsystem hands an event to the page without knowing the shell.
#pragma once
#include <functional>
#include <string_view>

#include "common/json.h"

namespace tarvik {

// Emits one event to the page; failures are the emitter's to ignore.
using EventSink = std::function<void(std::string_view event, const ordered_json& payload)>;

}  // namespace tarvik
