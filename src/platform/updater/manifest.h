// The release manifest, our own JSON document at the update endpoint:
//   {"version": "0.3.4", "date": "2026-12-01T12:00:00Z", "notes": "...",
//    "platforms": {"linux-x86_64": {"url": "https://.../tarvik-companion-0.3.4-linux-x86_64",
//                                   "signature": "<base64 of the minisign signature file>"}}}
// "date" and "notes" may be absent or null; every other member is required with the type shown.
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/updater/version.h"

namespace tarvik::platform::updater {

struct Download {
  std::string url;
  std::string signature;
};

struct Manifest {
  std::string version_text;
  Version version;
  std::string date;
  std::string notes;
  std::map<std::string, Download, std::less<>> platforms;
};

// Reads a manifest; a document that is not one fails with a plain reason ("The release manifest ...").
Result<Manifest> read_manifest(std::string_view body);

// The platform name of this build in the manifest ("linux-x86_64").
std::string_view this_platform();

// The program's name in a release's trusted comment.
inline constexpr std::string_view kReleaseProgram = "tarvik-companion";

// The trusted comment a release is signed with: "tarvik-companion 0.3.4 linux-x86_64". The manifest's
// version is covered by no signature; this comment is.
std::string release_comment(std::string_view version, std::string_view platform);

// A release may be installed only when its signed comment names this program, exactly the manifest's
// version, a version newer than the running one, and `platform`. Fails with the reason otherwise.
Result<void> check_release_comment(std::string_view comment, std::string_view manifest_version, const Version& running,
                                   std::string_view platform);

}  // namespace tarvik::platform::updater
