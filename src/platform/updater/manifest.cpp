/*
 * Turns the text of a release manifest into a Manifest, or into an error naming the first thing
 * found wrong with it. read_manifest checks the version first, then the optional texts, then the
 * platform entries, and returns at the first failure, so a caller gets a complete Manifest or
 * none. this_platform supplies the name under which a build finds its own entry in the result.
 */
#include "platform/updater/manifest.h"

#include "common/json.h"

namespace tarvik::platform::updater {
namespace {

Error malformed(std::string_view why) { return make_error("The release manifest is malformed: " + std::string(why) + "."); }

// An optional text member: absent or null gives empty.
std::optional<std::string> optional_text(const json& obj, const char* key) {
  // An empty string and nullopt mean different things here: the first is an accepted absence, the
  // second a member of the wrong type, which read_manifest turns into an error.
  if (!obj.contains(key) || obj[key].is_null()) return std::string();
  if (!obj[key].is_string()) return std::nullopt;
  return obj[key].get<std::string>();
}

}  // namespace

std::string_view this_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

Result<Manifest> read_manifest(std::string_view body) {
  // The false argument switches exceptions off, so broken JSON comes back as a discarded value.
  const json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded()) return make_error("The release manifest is not valid JSON.");
  if (!doc.is_object()) return malformed("it is not a JSON object");

  Manifest m;
  if (!doc.contains("version") || !doc["version"].is_string()) return malformed("\"version\" is not a text");
  m.version_text = doc["version"].get<std::string>();
  const auto version = parse_version(m.version_text);
  if (!version)
    return make_error("The release manifest's version \"" + m.version_text + "\" is not a semantic version.");
  m.version = *version;

  const auto date = optional_text(doc, "date");
  if (!date) return malformed("\"date\" is not a text");
  m.date = *date;
  const auto notes = optional_text(doc, "notes");
  if (!notes) return malformed("\"notes\" is not a text");
  m.notes = *notes;

  if (!doc.contains("platforms") || !doc["platforms"].is_object()) return malformed("\"platforms\" is not an object");
  // One bad entry fails the whole manifest, even when it belongs to a platform other than this
  // build's.
  for (const auto& [name, entry] : doc["platforms"].items()) {
    const std::string where = "platform \"" + name + "\"";
    if (!entry.is_object()) return malformed(where + " is not an object");
    if (!entry.contains("url") || !entry["url"].is_string() || entry["url"].get<std::string>().empty())
      return malformed(where + " has no \"url\" text");
    if (!entry.contains("signature") || !entry["signature"].is_string() ||
        entry["signature"].get<std::string>().empty())
      return malformed(where + " has no \"signature\" text");
    m.platforms.emplace(name, Download{entry["url"].get<std::string>(), entry["signature"].get<std::string>()});
  }
  return m;
}

}  // namespace tarvik::platform::updater
