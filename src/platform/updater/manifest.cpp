/*
 * Turns a manifest body into a Manifest and holds a release's signed comment against it. Parsing
 * is all or nothing: the first missing or mistyped member ends it with a message, so a caller
 * never receives a half-filled value. The entries of all platforms are checked, not just the one
 * for this build, while unknown members are ignored. The name from this_platform serves both as
 * the key into the platform map and as the expected last word of the signed comment, so both must
 * spell it the same way.
 */
#include "platform/updater/manifest.h"

#include "common/json.h"
#include "common/text.h"

namespace tarvik::platform::updater {
namespace {

Error malformed(std::string_view why) {
  return make_error("The release manifest is malformed: " + std::string(why) + ".");
}

// An optional text member: absent or null gives empty.
std::optional<std::string> optional_text(const json& obj, const char* key) {
  if (!obj.contains(key) || obj[key].is_null()) return std::string();
  // Empty optional is kept for a wrong type, such as a number, so the caller can tell a bad member
  // from an absent one.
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
  // With exceptions turned off, a syntax error comes back as a discarded value instead of being
  // thrown.
  const json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded()) return make_error("The release manifest is not valid JSON.");
  if (!doc.is_object()) return malformed("it is not a JSON object");

  Manifest m;
  if (!doc.contains("version") || !doc["version"].is_string()) return malformed("\"version\" is not a text");
  // The original spelling stays beside the parsed version: check_release_comment matches the text,
  // while ordering uses the parsed form.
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
  for (const auto& [name, entry] : doc["platforms"].items()) {
    const std::string where = "platform \"" + name + "\"";
    if (!entry.is_object()) return malformed(where + " is not an object");
    // The type is tested before get, which would throw on a value that is not a string.
    if (!entry.contains("url") || !entry["url"].is_string() || entry["url"].get<std::string>().empty())
      return malformed(where + " has no \"url\" text");
    if (!entry.contains("signature") || !entry["signature"].is_string() ||
        entry["signature"].get<std::string>().empty())
      return malformed(where + " has no \"signature\" text");
    m.platforms.emplace(name, Download{entry["url"].get<std::string>(), entry["signature"].get<std::string>()});
  }
  return m;
}

std::string release_comment(std::string_view version, std::string_view platform) {
  // The words follow the order in which check_release_comment reads them back, separated by single
  // spaces, so neither argument may contain a space.
  return std::string(kReleaseProgram) + " " + std::string(version) + " " + std::string(platform);
}

Result<void> check_release_comment(std::string_view comment, std::string_view manifest_version, const Version& running,
                                   std::string_view platform) {
  const auto words = text::split(comment, ' ');
  // Testing parse_version here is what allows the result to be dereferenced without a check
  // further down.
  if (words.size() != 3 || words[0] != kReleaseProgram || !parse_version(words[1]) || words[2].empty())
    return make_error(
        "The update's signature does not say which release of Tarvik Companion it is for; it is refused.");
  const std::string_view version = words[1];
  // Compared as text, so two spellings of an equal version do not match.
  if (version != manifest_version)
    return make_error("The update's signature is for version " + std::string(version) +
                      ", but the release manifest says " + std::string(manifest_version) + "; it is refused.");
  // An equal version is refused too: with 0.3.4 running, a comment for 0.3.4 compares as 0 and
  // fails, while 0.3.5 passes. A valid signature on an old release therefore cannot bring about a
  // downgrade.
  if (compare(*parse_version(version), running) <= 0)
    return make_error("The update's signature is for version " + std::string(version) +
                      ", which is not newer than the running program; it is refused.");
  if (words[2] != platform)
    return make_error("The update's signature is for " + std::string(words[2]) + ", not for this computer (" +
                      std::string(platform) + "); it is refused.");
  return {};
}

}  // namespace tarvik::platform::updater
