/*
 * Downloads a build's loot filter and planner file from the site and writes them under the game
 * folder. Names are checked before any request is made; then the filter is fetched and written,
 * and a failure there ends the sync with a sentence for the user. The planner file follows, and
 * its failure merely leaves its path out of the result.
 */
#include "feeds/build_sync.h"

#include "common/atomic_file.h"
#include "common/text.h"

namespace tarvik::feeds {
namespace fs = std::filesystem;
namespace {

// A separator would move the file out of its folder; a NUL would cut the name short.
std::optional<std::string> refuse_part(const char* arg, const std::string& value) {
  // The explicit length 3 keeps the NUL in the set; without it the view would end after the
  // backslash.
  if (value.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos) return std::nullopt;
  return std::string("Refused ") + arg + " \"" + text::lossy_utf8(value) + "\": it must not contain a path separator";
}

}  // namespace

std::string loot_filter_file_name(const std::string& class_slug, const std::string& slug) {
  return "Tarvik-" + class_slug + "-" + slug + ".filter";
}

// The build detection reads this form back: "tarvik-frost-lv60.build" yields slug "frost" and
// level 60.
std::string local_build_file_name(const std::string& slug, uint32_t stage_level) {
  return "tarvik-" + slug + "-lv" + std::to_string(stage_level) + ".build";
}

// The folder and request are taken by value and live in the coroutine, but `client` is a reference
// and must outlive the awaited work.
rt::task<Result<SyncResult>> sync_build_to_poe2(const SiteClient& client, fs::path poe2_dir, SyncRequest req) {
  if (auto refused = refuse_part("classSlug", req.class_slug)) co_return make_error(std::move(*refused));
  if (auto refused = refuse_part("slug", req.slug)) co_return make_error(std::move(*refused));
  const std::string model = req.model_slug ? *req.model_slug : req.default_model_slug;
  if (auto refused = refuse_part("modelSlug", model)) co_return make_error(std::move(*refused));

  const std::string filter_name = loot_filter_file_name(req.class_slug, req.slug);
  const std::string base = client.feed_base();
  // Each part of an address is encoded: a "?" or "#" in a slug stays part of the file asked for.
  http::Outcome filter = co_await client.get(base + "/filters/" + http::percent_encode(filter_name));
  if (filter.failure == http::FailureKind::client) co_return make_error("HTTP client error: " + filter.error);
  if (filter.failure == http::FailureKind::transport)
    co_return make_error("Failed downloading loot filter: " + filter.error);
  // The status is judged before a body failure, since such a failure still carries one: a 404
  // whose body broke off is reported as the 404. The body check then keeps a partial filter from
  // being written.
  const long status = filter.response.status;
  if (status < 200 || status > 299)
    co_return make_error("Loot filter " + filter_name + " returned HTTP " + http::status_text(status));
  if (filter.failure == http::FailureKind::body) co_return make_error("Failed reading filter bytes: " + filter.error);

  const fs::path filter_path = poe2_dir / filter_name;
  if (auto w = write_file_atomic(filter_path, filter.response.body); !w) co_return make_error(w.error());
  filter.response.body.clear();
  // Clearing alone may keep the capacity; this asks for the memory back before the second
  // download.
  filter.response.body.shrink_to_fit();

  SyncResult result;
  result.filter_path = text::path_to_text(filter_path);
  result.poe2_dir = text::path_to_text(poe2_dir);

  // The site names the file by model, the local copy by slug: "{model}-lv60.build" is saved as
  // "tarvik-{slug}-lv60.build". The slashes are joined outside percent_encode, which would escape
  // them.
  const std::string remote = model + "-lv" + std::to_string(req.stage_level) + ".build";
  http::Outcome planner =
      co_await client.get(base + "/poe2-builds/" + http::percent_encode(req.class_slug + "-" + req.slug) + "/" +
                          http::percent_encode(remote));
  const long pstatus = planner.response.status;
  // ok() is needed besides the status, because a body failure can come with a 200 and an
  // incomplete file.
  if (planner.ok() && pstatus >= 200 && pstatus <= 299) {
    const fs::path build_path = poe2_dir / "BuildPlanner" / local_build_file_name(req.slug, req.stage_level);
    if (write_file_atomic(build_path, planner.response.body)) result.build_path = text::path_to_text(build_path);
  }
  co_return result;
}

ordered_json serialize_sync_result(const SyncResult& r) {
  ordered_json o = ordered_json::object();
  o["filter_path"] = r.filter_path;
  // A skipped planner file appears as an explicit null, so the key is present either way.
  o["build_path"] = r.build_path ? ordered_json(*r.build_path) : ordered_json(nullptr);
  o["poe2_dir"] = r.poe2_dir;
  return o;
}

std::string sync_result_to_json(const SyncResult& r) { return serialize_sync_result(r).dump(); }

}  // namespace tarvik::feeds
