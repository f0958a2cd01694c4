/*
 * Looks for a newer signed release at an update endpoint and, as a separate step, downloads,
 * verifies and installs one. check_for_update awaits the manifest request and answers with a
 * Release, an empty optional when nothing newer is offered, or an error. download_and_install
 * takes a Release and hands install_job to rt::run_blocking, because the transfer and the file
 * work block. install_job does not rely on the earlier check: it tests the address, key, folder
 * and signed comment again before it downloads, and the full signature before it replaces the
 * executable. Progress is reported from inside that blocking job.
 */
#include "platform/updater/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "common/http.h"
#include "common/text.h"
#include "platform/updater/install.h"
#include "platform/updater/minisign.h"

namespace tarvik::platform::updater {
namespace {

// 262144 bytes are gathered before a progress report, so that small chunks do not each cause one.
constexpr uint64_t kProgressStep = 256 << 10;

bool is_https(std::string_view url) { return text::ascii_lower(url.substr(0, 8)) == "https://"; }

// Gives an error when the address is refused and nothing when it may be used; with https_only off,
// every address passes.
std::optional<Error> refused_address(const Settings& s, std::string_view url) {
  if (s.https_only && !is_https(url))
    return make_error("The update address " + std::string(url) + " does not use HTTPS.");
  return std::nullopt;
}

http::Request request_for(const Settings& s, std::string url, std::chrono::milliseconds timeout) {
  http::Request req;
  req.url = std::move(url);
  req.user_agent = s.user_agent;
  req.timeout = timeout;
  // Limits the request itself as well, besides the test of the address text in refused_address.
  if (s.https_only) req.protocols = "https";
  return req;
}

// A folder only this user can enter, removed with everything in it when the download is done with.
class PrivateFolder {
 public:
  static Result<std::unique_ptr<PrivateFolder>> make(const std::filesystem::path& root_setting) {
    std::filesystem::path root = root_setting;
    if (root.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      // An empty TMPDIR counts as unset.
      root = tmp && *tmp ? tmp : "/tmp";
    }
    // mkdtemp overwrites the X characters in place, so it needs a writable buffer, which
    // afterwards holds the real path.
    std::string pattern = (root / "tarvik-update-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))  // mode 0700
      return make_error("Could not download the update: cannot create a temporary folder in " +
                        text::path_to_text(root) + ": " + std::generic_category().message(errno));
    return std::unique_ptr<PrivateFolder>(new PrivateFolder(pattern));
  }
  ~PrivateFolder() {
    // The error_code overload reports failure without throwing, as a destructor must not throw. A
    // folder that cannot be removed stays behind.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path p) : path_(std::move(p)) {}
  std::filesystem::path path_;
};

Result<std::string> read_whole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  if (!in.good() && !in.eof()) return make_error("Could not read the downloaded update.");
  return out.str();
}

// Holds its own copies, so the blocking job does not depend on the caller's objects staying alive.
struct DownloadJob {
  Settings settings;
  Release release;
  std::function<void(const Progress&)> on_progress;
};

// Downloads into `file`; blocking.
Result<void> download_to(const DownloadJob& job, const std::filesystem::path& file) {
  const Settings& s = job.settings;
  const auto report = [&](const Progress& p) {
    if (job.on_progress) job.on_progress(p);
  };
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return make_error("Could not download the update: cannot create " + text::path_to_text(file) + ": " +
                      std::generic_category().message(errno));
  // received counts all body bytes, unreported those since the last progress report. announced
  // stays 0 without a content-length header and then cannot exceed the limit.
  uint64_t received = 0, unreported = 0, announced = 0;
  bool started = false, too_large = false, write_failed = false;
  // Takes effect once, at the first chunk of a successful answer or, for an empty body, after the
  // transfer. This puts the started report ahead of all others.
  const auto start = [&](const http::Response& r) {
    if (started) return;
    started = true;
    Progress p;
    if (const auto len = r.header("content-length")) {
      char* end = nullptr;
      const unsigned long long n = std::strtoull(std::string(*len).c_str(), &end, 10);
      if (end && *end == '\0') p.content_length = announced = n;
    }
    report(p);
  };

  http::Request req = request_for(s, job.release.download.url, s.download_timeout);
  req.stall_timeout = s.stall_timeout;
  req.max_body_bytes = s.max_download_bytes;
  // A false return gives up the transfer, and the flags set here tell the code after perform why.
  // The captures by reference hold because perform is done with them before this function returns.
  req.on_body = [&](std::string_view chunk, const http::Response& so_far) {
    if (so_far.status < 200 || so_far.status > 299) {  // an error page: not kept, and not read for long
      received += chunk.size();
      return received < (1u << 20);
    }
    start(so_far);
    received += chunk.size();
    // Sets the flag and returns false in one expression. The test comes before the write, so the
    // file never grows past the limit.
    if (received > s.max_download_bytes || announced > s.max_download_bytes) return !(too_large = true);
    // write may take only part of the data: if it accepts 10000 of 16384 bytes, the next round
    // starts at 10000 with 6384 left. An interrupted call is repeated without moving on.
    for (size_t done = 0; done < chunk.size();) {
      const ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return !(write_failed = true);
      done += static_cast<size_t>(n);
    }
    unreported += chunk.size();
    // Reports carry the bytes since the previous one, not a total. With chunks of 100 KiB, the
    // third brings the count to 300 KiB, which is reported whole before counting restarts at 0.
    if (unreported >= kProgressStep) {
      report(Progress{Progress::Kind::progress, std::nullopt, unreported});
      unreported = 0;
    }
    return true;
  };
  const http::Outcome out = http::perform(req);
  ::close(fd);

  // The callback's own reasons are examined first, since they say more than a general transfer
  // error. The client's size flag counts only for a 2xx answer, so a huge error page is reported
  // by its status instead.
  if (too_large || (out.too_large && out.response.status >= 200 && out.response.status <= 299))
    return make_error("The update download is larger than the " + http::size_text(s.max_download_bytes) + " limit.");
  if (write_failed) return make_error("Could not download the update: the temporary folder is full or unwritable.");
  if (out.failure == http::FailureKind::transport || out.failure == http::FailureKind::client)
    return make_error("Could not download the update: " + out.error);
  if (out.response.status < 200 || out.response.status > 299)
    return make_error("The update download answered " + http::status_text(out.response.status) + ".");
  // By now the status is known to be 2xx, so what is left here is a body that did not arrive
  // completely.
  if (!out.ok()) return make_error("The update download broke off: " + out.error);
  // Does nothing if a chunk already arrived; an empty body never reached on_body, and its started
  // report is sent here.
  start(out.response);
  // The remainder below the reporting step, so that the reported lengths add up to the whole body.
  if (unreported > 0) report(Progress{Progress::Kind::progress, std::nullopt, unreported});
  report(Progress{Progress::Kind::finished, std::nullopt, 0});
  return {};
}

Result<void> install_job(const DownloadJob& job) {
  const Settings& s = job.settings;
  // The local checks run first, so a bad address, key, folder or version ends the job before any
  // network traffic or temporary folder.
  if (auto refused = refused_address(s, job.release.download.url)) return *refused;
  const auto key = parse_public_key(s.pubkey);
  if (!key) return make_error("The update key of this build is not valid: " + key.error() + ".");
  if (s.executable.empty()) return make_error("Could not install the update: the program's own file is unknown.");
  if (auto blocked = install_blocker(s.executable, s.package_list)) return make_error(blocked->message);
  const auto current = parse_version(s.current_version);
  if (!current) return make_error("The program's own version is not a semantic version.");
  // Refused before anything is downloaded; checked again with the file below.
  const auto comment = verify_trusted_comment(job.release.download.signature, *key);
  if (!comment) return Error{comment.error()};
  if (auto ok = check_release_comment(*comment, job.release.version, *current, this_platform()); !ok) return ok;

  // The folder object lives until this function returns, so the download is removed on success and
  // on each failure below.
  auto folder = PrivateFolder::make(s.temp_root);
  if (!folder) return Error{folder.error()};
  const std::filesystem::path file = (*folder)->path() / "release";
  if (auto r = download_to(job, file); !r) return r;
  // The file is read once, and the same buffer is verified and then installed. A change to the
  // file on disk after this point cannot reach the executable.
  const auto bytes = read_whole(file);
  if (!bytes) return Error{bytes.error()};
  // Only bytes that verified are written where the program runs from.
  const auto verified = verify_signature(*bytes, job.release.download.signature, *key);
  if (!verified) return Error{verified.error()};
  if (auto ok = check_release_comment(*verified, job.release.version, *current, this_platform()); !ok) return ok;
  return replace_executable(s.executable, *bytes);
}

}  // namespace

// settings is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the coroutine is suspended.
rt::task<Result<std::optional<Release>>> check_for_update(Settings settings) {
  using Answer = Result<std::optional<Release>>;
  // Parsed here only to fail before the request is sent.
  if (auto key = parse_public_key(settings.pubkey); !key)
    co_return Answer(make_error("The update key of this build is not valid: " + key.error() + "."));
  if (settings.endpoint.empty()) co_return Answer(make_error("This build has no update address."));
  if (auto refused = refused_address(settings, settings.endpoint)) co_return Answer(*refused);
  const auto current = parse_version(settings.current_version);
  if (!current) co_return Answer(make_error("The program's own version is not a semantic version."));

  http::Request req = request_for(settings, settings.endpoint, settings.check_timeout);
  req.max_body_bytes = kMaxManifestBytes;
  const http::Outcome out = co_await http::send(std::move(req));
  if (out.failure == http::FailureKind::transport || out.failure == http::FailureKind::client)
    co_return Answer(make_error("Could not reach the update server: " + out.error));
  // Only 200 counts here, while the download accepts any 2xx. The status is tested before the
  // size, so an oversized error page is reported by its status.
  if (out.response.status != 200)
    co_return Answer(make_error("The update server answered " + http::status_text(out.response.status) + "."));
  if (out.too_large)
    co_return Answer(
        make_error("The release manifest is larger than the " + http::size_text(kMaxManifestBytes) + " limit."));
  if (!out.ok()) co_return Answer(make_error("The release manifest broke off: " + out.error));

  auto manifest = read_manifest(out.response.body);
  if (!manifest) co_return Answer(Error{manifest.error()});
  // An equal or older version ends quietly with an empty optional. As this precedes the platform
  // lookup, a missing download is an error only when the manifest offers something newer.
  if (compare(manifest->version, *current) <= 0) co_return Answer(std::optional<Release>());
  const auto entry = manifest->platforms.find(this_platform());
  if (entry == manifest->platforms.end())
    co_return Answer(make_error("The release manifest has no download for " + std::string(this_platform()) + "."));
  if (auto refused = refused_address(settings, entry->second.url)) co_return Answer(*refused);
  // The manifest itself is signed by nobody: its version counts only when the release's signed comment
  // names it.
  const auto key = parse_public_key(settings.pubkey);
  // The key can be dereferenced unchecked because the same setting parsed successfully at the top.
  const auto comment = verify_trusted_comment(entry->second.signature, *key);
  if (!comment) co_return Answer(Error{comment.error()});
  if (auto ok = check_release_comment(*comment, manifest->version_text, *current, this_platform()); !ok)
    co_return Answer(Error{ok.error()});
  // Filled by position, so the order must follow the members of Release.
  Release found{manifest->version_text, settings.current_version, manifest->date, manifest->notes, entry->second};
  // A blocker does not fail the check: the release is still returned, with the reason attached, so
  // the caller can show both. With no executable set, nothing is noted here, and install_job
  // refuses later.
  if (!settings.executable.empty())
    if (auto blocked = install_blocker(settings.executable, settings.package_list)) found.blocked = *blocked;
  co_return Answer(std::optional<Release>(std::move(found)));
}

rt::task<Result<void>> download_and_install(Settings settings, Release release,
                                            std::function<void(const Progress&)> on_progress) {
  // The lambda owns the settings, release and callback, which keeps them alive for as long as the
  // job exists.
  auto job = [j = DownloadJob{std::move(settings), std::move(release), std::move(on_progress)}] {
    return install_job(j);
  };
  co_return co_await rt::run_blocking(std::move(job));
}

ordered_json release_json(const Release& r) {
  // Stays null when nothing blocks the install. Otherwise only the reason code and the folder are
  // passed on, not the message text.
  ordered_json blocked = nullptr;
  if (r.blocked) {
    blocked =
        ordered_json{{"reason", r.blocked->reason == InstallBlock::Reason::package_manager ? "package-manager"
                                                                                           : "folder-not-writable"},
                     {"folder", text::path_to_text(r.blocked->folder)}};
  }
  return ordered_json{{"version", r.version},
                      {"currentVersion", r.current_version},
                      {"date", r.date.empty() ? ordered_json(nullptr) : ordered_json(r.date)},
                      {"body", r.notes.empty() ? ordered_json(nullptr) : ordered_json(r.notes)},
                      {"installBlocked", std::move(blocked)}};
}

ordered_json progress_json(const Progress& p) {
  // The finished case leaves the switch for the last return, whose event has no "data" member.
  switch (p.kind) {
    case Progress::Kind::started:
      return ordered_json{
          {"event", "Started"},
          {"data", {{"contentLength", p.content_length ? ordered_json(*p.content_length) : ordered_json(nullptr)}}}};
    case Progress::Kind::progress:
      return ordered_json{{"event", "Progress"}, {"data", {{"chunkLength", p.chunk_length}}}};
    case Progress::Kind::finished: break;
  }
  return ordered_json{{"event", "Finished"}};
}

}  // namespace tarvik::platform::updater
