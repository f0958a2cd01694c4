// Placeholder bodies until the feeds subsystem lands.
#include "app/command_api.h"

namespace tarvik::feeds {

std::string get_poe2_folder() { return {}; }

ordered_json detect_active_build_reply() { return nullptr; }

rt::task<Result<ordered_json>> load_tarvik_feeds_reply(bool) {
  co_return make_error("Loading the feeds is not available in this build yet.");
}

rt::task<Result<ordered_json>> sync_build_to_poe2_reply(std::string, std::string, uint32_t,
                                                        std::optional<std::string>) {
  co_return make_error("Build sync is not available in this build yet.");
}

}  // namespace tarvik::feeds
