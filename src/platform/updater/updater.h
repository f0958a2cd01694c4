// The self-updater: checks the release manifest at the update endpoint and downloads, verifies and
// installs a newer release of the program's executable. Platform-free; the shell runs it behind its
// updater operations.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "common/runtime.h"
#include "platform/updater/install.h"
#include "platform/updater/manifest.h"

namespace tarvik::platform::updater {

inline constexpr uint64_t kMaxDownloadBytes = 256ull << 20;
// Far above any real manifest (a few hundred bytes per platform).
inline constexpr uint64_t kMaxManifestBytes = 256ull << 10;

struct Settings {
  std::string endpoint;         // the release manifest's address
  std::string pubkey;           // base64 of the minisign public-key file releases are signed with
  std::string current_version;  // the running program's version
  std::string user_agent;
  bool https_only = false;  // refuse addresses other than https (release builds)
  uint64_t max_download_bytes = kMaxDownloadBytes;
  std::filesystem::path executable;                   // the file a release replaces
  std::filesystem::path package_list = kPackageList;  // the package manager's list of the package's files
  std::filesystem::path temp_root;  // where the private download folder is made; empty: $TMPDIR or /tmp
  std::chrono::milliseconds check_timeout{20000};
  std::chrono::milliseconds download_timeout{std::chrono::minutes(30)};
  std::chrono::seconds stall_timeout{30};
};

// A release newer than the running program.
struct Release {
  std::string version;
  std::string current_version;
  std::string date;
  std::string notes;
  Download download;
  std::optional<InstallBlock> blocked;  // set when this program cannot replace itself
};

struct Progress {
  enum class Kind { started, progress, finished };
  Kind kind = Kind::started;
  std::optional<uint64_t> content_length;  // started: the size the server announced
  uint64_t chunk_length = 0;               // progress: bytes since the last event
};

// The newer release, nothing when the manifest names none, or a failure with a plain reason (unreachable
// endpoint, HTTP error, unusable manifest, a release whose signed comment does not name the manifest's
// version and this platform, a key setting that is no minisign key). A release this program cannot
// install itself comes with `blocked` set.
rt::task<Result<std::optional<Release>>> check_for_update(Settings settings);

// Downloads the release into a private temporary folder (reporting progress, the last event "finished"),
// verifies its signature against the key and replaces the executable with it. On failure nothing where
// the program runs from has changed.
rt::task<Result<void>> download_and_install(Settings settings, Release release,
                                            std::function<void(const Progress&)> on_progress);

// The page's update record {version, currentVersion, date, body, installBlocked} (installBlocked: null, or
// {"reason": "package-manager" | "folder-not-writable", "folder"}) and download events
// ({"event": "Started", "data": {"contentLength": n}}, "Progress" with "chunkLength", "Finished").
ordered_json release_json(const Release& r);
ordered_json progress_json(const Progress& p);

}  // namespace tarvik::platform::updater
