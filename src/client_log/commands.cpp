// Placeholder until the zone tracker lands.
#include "app/command_api.h"

namespace tarvik::client_log {

rt::task<void> watch_zone_changes(EventSink) { co_return; }

}  // namespace tarvik::client_log
