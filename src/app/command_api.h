// The command bodies that live in the other subsystems, in the form the dispatcher calls them: arguments
// already read, replies already encoded in their fixed field order. Each subsystem implements its own.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "common/runtime.h"

namespace tarvik {

// Emits one event to the page; failures are the emitter's to ignore.
using EventSink = std::function<void(std::string_view event, const ordered_json& payload)>;

namespace feeds {
// The game's Documents folder as text.
std::string get_poe2_folder();
// A DetectedBuild record or null.
ordered_json detect_active_build_reply();
// A FeedsPayload record as its JSON text, or the failure sentence.
rt::task<Result<std::string>> load_tarvik_feeds_reply(bool force_refresh);
// A SyncResult record, or the failure sentence.
rt::task<Result<ordered_json>> sync_build_to_poe2_reply(std::string class_slug, std::string slug,
                                                        uint32_t stage_level,
                                                        std::optional<std::string> model_slug);
}  // namespace feeds

namespace trade2 {
// A TradeResult record; never fails once the arguments are read.
rt::task<ordered_json> query_trade2_reply(std::string league, json query_payload, double divine_ex,
                                          double chaos_ex);
}  // namespace trade2

namespace client_log {
// Follows the game's log for the life of the process, emitting "zone-changed".
rt::task<void> watch_zone_changes(EventSink emit);
}  // namespace client_log

}  // namespace tarvik
