// The zone tracker's entry point as setup_app spawns it.
#pragma once
#include "common/event_sink.h"
#include "common/runtime.h"

namespace tarvik::client_log {

// Follows the game's log for the life of the process, emitting "zone-changed".
rt::task<void> watch_zone_changes(EventSink emit);

}  // namespace tarvik::client_log
