#include "feeds/load_feeds.h"

#include "client_log/discovery.h"
#include "common/text.h"
#include "feeds/cache.h"
#include "feeds/game_folder.h"

namespace tarvik::feeds {

rt::task<Result<FeedsPayload>> load_tarvik_feeds(FeedsContext ctx, bool force_refresh) {
  FeedsPayload p;
  auto weights = co_await fetch_feed_cached(ctx.client, ctx.cache_dir, kBuildWeightsFile, force_refresh);
  if (!weights) co_return make_error(weights.error());
  auto economy = co_await fetch_feed_cached(ctx.client, ctx.cache_dir, kEconomyFile, force_refresh);
  if (!economy) co_return make_error(economy.error());
  auto anoints = co_await fetch_feed_cached(ctx.client, ctx.cache_dir, kAnointsFile, force_refresh);
  // Starts as true so that a failed anoints fetch does not count against `from_cache`: with the
  // other two from the cache, the payload still reports true.
  bool anoints_cached = true;
  if (anoints) {
    p.anoints = std::move(anoints->text);
    anoints_cached = anoints->cached;
  } else {
    p.anoints = kEmptyAnointsDocument;
  }
  p.build_weights = std::move(weights->text);
  p.economy = std::move(economy->text);
  p.from_cache = weights->cached && economy->cached && anoints_cached;

  p.poe2_dir = text::path_to_text(locate_poe2_folder(ctx.folders));
  if (auto log = client_log::find_game_install(ctx.folders).client_log) p.client_log_path = text::path_to_text(*log);
  p.detected_build = find_active_build(ctx.folders);
  co_return p;
}

std::string feeds_payload_to_json(const FeedsPayload& p) {
  // ASCII like the documents, so that the whole reply stays one byte a character in the page.
  auto ascii = [](const auto& v) { return v.dump(-1, ' ', /*ensure_ascii=*/true, json::error_handler_t::replace); };
  // The `replace` handler matters for paths, whose bytes need not be valid UTF-8; the default
  // handler would throw on them.
  const std::string poe2_dir = ascii(json(p.poe2_dir));
  const std::string log_path = ascii(json(p.client_log_path));
  const std::string build = ascii(serialize_detected_build(p.detected_build));
  std::string out;
  // The fixed keys and punctuation take at most 108 characters, so the 128 extra cover them and
  // the appends below need no reallocation.
  out.reserve(p.build_weights.size() + p.economy.size() + p.anoints.size() + poe2_dir.size() + log_path.size() +
              build.size() + 128);
  out += R"({"build_weights":)";
  // Spliced without quoting or checking, so each document must be a complete JSON value; an empty
  // string would make the whole reply invalid.
  out += p.build_weights;
  out += R"(,"economy":)";
  out += p.economy;
  out += R"(,"anoints":)";
  out += p.anoints;
  out += p.from_cache ? R"(,"from_cache":true)" : R"(,"from_cache":false)";
  out += R"(,"poe2_dir":)";
  out += poe2_dir;
  out += R"(,"client_log_path":)";
  out += log_path;
  out += R"(,"detected_build":)";
  out += build;
  out += '}';
  return out;
}

}  // namespace tarvik::feeds
