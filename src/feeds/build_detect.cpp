/*
 * Works out the player's current build from three places in the game folder, tried in order until
 * one answers. The configured filter and the synced filters yield a full build key taken from the
 * file name, while planner files yield hints: a slug, a name and a stage level. Where several
 * files compete, the latest modification time decides. Unreadable files and folders count as
 * having no answer, so the search moves on. The result is then written as JSON for its consumer.
 */
#include "feeds/build_detect.h"

#include <glib.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "common/text.h"
#include "feeds/game_folder.h"

namespace tarvik::feeds {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kConfigFile = "poe2_production_Config.ini";
constexpr std::string_view kItemFilterKey = "item_filter=";

// Ill-formed UTF-8 is treated like an unreadable file, so callers can pass the content to JSON and
// text functions without repairing it.
std::optional<std::string> read_utf8_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !text::is_valid_utf8(bytes)) return std::nullopt;
  return bytes;
}

std::optional<DetectedBuild> from_game_config(const fs::path& folder) {
  const auto content = read_utf8_file(folder / kConfigFile);
  if (!content) return std::nullopt;
  std::string_view rest(*content);
  while (!rest.empty()) {
    const auto lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    // Trimming also drops the "\r" of a CRLF line ending. The key must then open the line exactly,
    // lower case and with no space before "=".
    line = text::trim(line);
    if (!line.starts_with(kItemFilterKey)) continue;
    const std::string_view value = text::trim(line.substr(kItemFilterKey.size()));
    // A value that is not one of this program's filter names does not end the search; a later
    // item_filter line may still match.
    if (auto key = filter_name_to_build_key(value)) {
      DetectedBuild b;
      b.build_key = std::move(key);
      b.source = "Active PoE2 filter (" + std::string(value) + ")";
      return b;
    }
  }
  return std::nullopt;
}

std::optional<std::string> name_hint_of(const fs::path& file) {
  const auto content = read_utf8_file(file);
  if (!content) return std::nullopt;
  // With exceptions turned off, a syntax error gives a discarded value, which is not an object and
  // so ends at the next check.
  const json doc = json::parse(*content, nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  const auto it = doc.find("name");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  const std::string_view name = text::trim(it->get_ref<const std::string&>());
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

struct PlannerCandidate {
  DetectedBuild build;
  fs::file_time_type time;
};

std::optional<DetectedBuild> from_build_planner(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder / "BuildPlanner", ec);
  if (ec) return std::nullopt;
  std::optional<PlannerCandidate> best;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    // A failed step ends the listing but keeps the best candidate found so far.
    if (ec) break;
    const fs::directory_entry& entry = *it;
    const fs::path file_name = entry.path().filename();
    const std::string ext = file_name.extension().native();
    // The extension includes its dot, so a size below 2 means none or a bare ".". Any letter case
    // of "build" is accepted.
    if (ext.size() < 2 || !text::is_valid_utf8(ext) || text::ascii_lower(ext.substr(1)) != "build") continue;
    std::error_code tec;
    const auto time = entry.last_write_time(tec);
    if (tec) continue;

    const std::string name = text::path_to_text(file_name);
    const std::string lower = text::unicode_lower(name);
    DetectedBuild b;
    // 13 is "tarvik-" (7) plus ".build" (6). The byte size is at least the character count, so the
    // subtraction below cannot wrap. "tarvik-frost-nova-lv60.build" leaves "frost-nova-lv60",
    // giving slug "frost-nova" and level 60; without "-lv" the whole stem is the slug.
    if (text::char_count(lower) >= 13 && lower.starts_with("tarvik-") && lower.ends_with(".build")) {
      const std::string_view stem = std::string_view(lower).substr(7, lower.size() - 13);
      if (const auto split = rsplit_once_lv(stem)) {
        if (!split->first.empty()) b.slug_hint = std::string(split->first);
        b.stage_level = text::parse_u32(split->second);
      } else if (!stem.empty()) {
        b.slug_hint = std::string(stem);
      }
    } else {
      // Files under other names give at most a level here: "my-lv45.build" gives 45. Their slug
      // stays unset, so they depend on the name inside the file.
      std::string_view rest(lower);
      if (rest.ends_with(".build")) rest.remove_suffix(6);
      if (const auto split = rsplit_once_lv(rest)) b.stage_level = text::parse_u32(split->second);
    }
    b.name_hint = name_hint_of(entry.path());
    // A level from the file name takes precedence; the document's name is searched only when that
    // gave none. "Frost LV 82 mapper" is lower-cased, "lv " is found at byte 6, and the digits
    // from byte 9 give 82.
    if (b.name_hint && !b.stage_level) {
      const std::string hint = text::unicode_lower(*b.name_hint);
      if (const auto pos = find_lv_marker(hint))
        b.stage_level = text::parse_u32(leading_digits(std::string_view(hint).substr(*pos + 3)));
    }
    // A level alone identifies no build. Dropping the file before the time comparison keeps it
    // from displacing an older but usable one.
    if (!b.slug_hint && !b.name_hint) continue;
    // Strictly newer, so on equal times the file listed first stays.
    if (!best || time > best->time) {
      b.source = "PoE2 BuildPlanner (" + name + ")";
      best = PlannerCandidate{std::move(b), time};
    }
  }
  if (best) return std::move(best->build);
  return std::nullopt;
}

// Looks at the filters directly in the game folder. Names that do not convert to a build key are
// passed over before their time is read, so other filters cannot win by being newer.
std::optional<DetectedBuild> from_synced_filters(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::optional<std::pair<DetectedBuild, fs::file_time_type>> best;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = text::path_to_text(it->path().filename());
    const std::string lower = text::unicode_lower(name);
    if (text::char_count(lower) < 7 || !lower.ends_with(".filter")) continue;
    auto key = filter_name_to_build_key(name);
    if (!key) continue;
    std::error_code tec;
    const auto time = it->last_write_time(tec);
    if (tec) continue;
    if (!best || time > best->second) {
      DetectedBuild b;
      b.build_key = std::move(key);
      b.source = "Synced filter (" + name + ")";
      best.emplace(std::move(b), time);
    }
  }
  if (best) return std::move(best->first);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> filter_name_to_build_key(std::string_view name) {
  const std::string lower = text::unicode_lower(text::trim(name));
  if (text::char_count(lower) < 7 || !lower.starts_with("tarvik-")) return std::nullopt;
  const std::string_view rest = std::string_view(lower).substr(7);
  const auto dot = rest.find(".filter");
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view core = rest.substr(0, dot);
  // The first dash ends the class, so a class cannot contain one but a slug can:
  // "Tarvik-Witch-frost-nova.filter" becomes "witch/frost-nova".
  const auto dash = core.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view cls = core.substr(0, dash), slug = core.substr(dash + 1);
  if (cls.empty() || slug.empty()) return std::nullopt;
  return std::string(cls) + "/" + std::string(slug);
}

// Splitting at the last marker keeps an earlier "-lv" in the left part: "a-lv1-lv60" gives "a-lv1"
// and "60". The match is case-sensitive, so callers pass lower-cased text. Both parts are views
// into `s`.
std::optional<std::pair<std::string_view, std::string_view>> rsplit_once_lv(std::string_view s) {
  const auto pos = s.rfind("-lv");
  if (pos == std::string_view::npos) return std::nullopt;
  return std::pair{s.substr(0, pos), s.substr(pos + 3)};
}

std::optional<size_t> find_lv_marker(std::string_view s) {
  const auto pos = s.find("lv ");
  if (pos == std::string_view::npos) return std::nullopt;
  return pos;
}

std::string leading_digits(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  return std::string(s.substr(0, n));
}

std::optional<DetectedBuild> find_active_build_in(const fs::path& folder) {
  std::error_code ec;
  // With the error code overload a failed status lookup reads as not existing instead of throwing.
  if (!fs::exists(fs::status(folder, ec))) return std::nullopt;
  // The configured filter comes first because it states the choice directly; the other two infer
  // it from file times.
  if (auto b = from_game_config(folder)) return b;
  if (auto b = from_build_planner(folder)) return b;
  return from_synced_filters(folder);
}

std::optional<DetectedBuild> find_active_build(const platform::KnownFolders& folders) {
  return find_active_build_in(locate_poe2_folder(folders));
}

std::optional<DetectedBuild> find_active_build() { return find_active_build(platform::known_folders()); }

ordered_json serialize_detected_build(const std::optional<DetectedBuild>& b) {
  if (!b) return nullptr;
  const auto text_or_null = [](const std::optional<std::string>& s) -> ordered_json {
    return s ? ordered_json(*s) : ordered_json(nullptr);
  };
  ordered_json o = ordered_json::object();
  o["build_key"] = text_or_null(b->build_key);
  o["slug_hint"] = text_or_null(b->slug_hint);
  o["name_hint"] = text_or_null(b->name_hint);
  o["stage_level"] = b->stage_level ? ordered_json(*b->stage_level) : ordered_json(nullptr);
  o["source"] = b->source;
  return o;
}

// The library's dump throws on ill-formed UTF-8. Detected values meet that rule because file names
// pass through path_to_text and file contents are validated on reading.
std::string detected_build_to_json(const std::optional<DetectedBuild>& b) { return serialize_detected_build(b).dump(); }

}  // namespace tarvik::feeds
