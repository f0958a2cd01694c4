// The feeds subsystem's commands in the form the dispatcher calls them: arguments already read, replies
// already encoded in their fixed field order.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "common/runtime.h"

namespace tarvik::feeds {

// The game's Documents folder as text.
std::string get_poe2_folder();
// A DetectedBuild record or null.
ordered_json detect_active_build_reply();
// A FeedsPayload record as its JSON text, or the failure sentence.
rt::task<Result<std::string>> load_tarvik_feeds_reply(bool force_refresh);
// A SyncResult record, or the failure sentence.
rt::task<Result<ordered_json>> sync_build_to_poe2_reply(std::string class_slug, std::string slug, uint32_t stage_level,
                                                        std::optional<std::string> model_slug);

}  // namespace tarvik::feeds
