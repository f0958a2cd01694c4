#include "feeds/load_feeds.h"

#include "client_log/discovery.h"
#include "common/text.h"
#include "feeds/cache.h"
#include "feeds/game_folder.h"

namespace tarvik::feeds {

json empty_anoints_document() { return json{{"anoints", json::array()}, {"emotions", json::array()}}; }

rt::task<Result<FeedsPayload>> load_tarvik_feeds(FeedsContext ctx, bool force_refresh) {
  FeedsPayload p;
  auto weights = co_await fetch_feed_cached(ctx.client, ctx.cache_dir, kBuildWeightsFile, force_refresh);
  if (!weights) co_return make_error(weights.error());
  auto economy = co_await fetch_feed_cached(ctx.client, ctx.cache_dir, kEconomyFile, force_refresh);
  if (!economy) co_return make_error(economy.error());
  auto anoints = co_await fetch_feed_cached(ctx.client, ctx.cache_dir, kAnointsFile, force_refresh);
  bool anoints_cached = true;
  if (anoints) {
    p.anoints = std::move(anoints->doc);
    anoints_cached = anoints->cached;
  } else {
    p.anoints = empty_anoints_document();
  }
  p.build_weights = std::move(weights->doc);
  p.economy = std::move(economy->doc);
  p.from_cache = weights->cached && economy->cached && anoints_cached;

  p.poe2_dir = text::path_to_text(locate_poe2_folder(ctx.folders));
  if (auto log = client_log::find_client_log(client_log::client_log_candidates(ctx.folders)))
    p.client_log_path = text::path_to_text(*log);
  p.detected_build = find_active_build(ctx.folders);
  co_return p;
}

ordered_json serialize_feeds_payload(const FeedsPayload& p) {
  ordered_json o = ordered_json::object();
  o["build_weights"] = ordered_json(p.build_weights);
  o["economy"] = ordered_json(p.economy);
  o["anoints"] = ordered_json(p.anoints);
  o["from_cache"] = p.from_cache;
  o["poe2_dir"] = p.poe2_dir;
  o["client_log_path"] = p.client_log_path;
  o["detected_build"] = serialize_detected_build(p.detected_build);
  return o;
}

std::string feeds_payload_to_json(const FeedsPayload& p) { return serialize_feeds_payload(p).dump(); }

}  // namespace tarvik::feeds
