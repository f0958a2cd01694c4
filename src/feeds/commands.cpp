// The feeds subsystem's commands as the dispatcher calls them, filled from the build's settings and the
// known folders.
#include "feeds/commands.h"

#include <tarvik/settings.h>

#include "common/text.h"
#include "feeds/build_detect.h"
#include "feeds/build_sync.h"
#include "feeds/cache.h"
#include "feeds/game_folder.h"
#include "feeds/load_feeds.h"

namespace tarvik::feeds {

std::string get_poe2_folder() { return text::path_to_text(locate_poe2_folder()); }

ordered_json detect_active_build_reply() { return serialize_detected_build(find_active_build()); }

// The reply is text and not an ordered_json because the documents are spliced in without being
// parsed again.
rt::task<Result<std::string>> load_tarvik_feeds_reply(bool force_refresh) {
  FeedsContext ctx;
  ctx.client = make_site_client(settings::data_site_url);
  ctx.folders = platform::known_folders();
  // The cache folder is derived from `ctx.folders`, so the folders must be filled in first, and
  // both before `ctx` is moved into the load.
  ctx.cache_dir = feed_cache_dir(ctx.folders);
  auto r = co_await load_tarvik_feeds(std::move(ctx), force_refresh);
  // The error is wrapped anew because the two Result types carry different values.
  if (!r) co_return make_error(r.error());
  co_return feeds_payload_to_json(*r);
}

rt::task<Result<ordered_json>> sync_build_to_poe2_reply(std::string class_slug, std::string slug, uint32_t stage_level,
                                                        std::optional<std::string> model_slug) {
  // The client is a local of this coroutine and so stays alive until the awaited sync has
  // finished.
  const SiteClient client = make_site_client(settings::data_site_url);
  SyncRequest req;
  req.class_slug = std::move(class_slug);
  req.slug = std::move(slug);
  req.stage_level = stage_level;
  req.model_slug = std::move(model_slug);
  // The default travels beside the optional `model_slug`, so the sync can tell a model that was
  // asked for from the build's default.
  req.default_model_slug = std::string(settings::default_model_slug);
  auto r = co_await sync_build_to_poe2(client, locate_poe2_folder(), std::move(req));
  if (!r) co_return make_error(r.error());
  co_return serialize_sync_result(*r);
}

}  // namespace tarvik::feeds
