// The updater against a loopback release site: the check's answers and failures, and download, verify and
// install into a temporary folder.
#include "platform/updater/updater.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include <asio/use_future.hpp>

#include "common/json.h"
#include "platform/update_fixtures.h"
#include "support/loopback_server.h"

namespace tarvik::platform::updater {
namespace {

namespace fs = std::filesystem;
using tarvik::testing::fixture;
using tarvik::testing::read_text;
using tarvik::testing::signature_of;
using tarvik::testing::test_key_setting;

// Runs a coroutine on the shared io context and blocks the calling thread until it ends. Another
// thread must be running that context, or get() would never return. An exception from the task is
// rethrown by get(), so the dereference below happens only after a value was stored.
template <class T>
T wait(rt::task<T> t) {
  std::optional<T> out;
  // The task and the target pointer go in as parameters, which live in the coroutine frame, not as
  // captures of the lambda. The pointer to the local stays valid because get() waits for the end.
  // The optional lets T be a type without a default constructor.
  auto keep = [](rt::task<T> inner, std::optional<T>* into) -> rt::task<void> { into->emplace(co_await std::move(inner)); };
  asio::co_spawn(rt::io(), keep(std::move(t), &out), asio::use_future).get();
  return std::move(*out);
}

// Gives each test its own folder with a fake program, a release site on loopback and settings that
// together describe an available update from 0.3.3 to 0.3.4. A test then changes one of these and
// runs check() or install().
class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/tarvik-updater-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "tmp");
    exe_ = dir_ / "bin" / "tarvik-companion";
    std::ofstream(exe_, std::ios::binary) << "old program";
    fs::permissions(exe_, fs::perms(0755));

    // The body is looked up when the request arrives, so a test can alter release_body_ after this
    // setup.
    site_.server().Get("/release.bin", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(release_body_, "application/octet-stream");
    });
    // The handler runs on a server thread while tests replace the manifest from their own, hence
    // the lock around both status and text.
    site_.server().Get("/latest.json", [this](const httplib::Request&, httplib::Response& r) {
      std::lock_guard lock(mutex_);
      r.status = manifest_status_;
      r.set_content(manifest_, "application/json");
    });
    set_manifest("0.3.4", "release.bin.minisig");

    settings_.endpoint = site_.url("/latest.json");
    settings_.pubkey = test_key_setting();
    settings_.current_version = "0.3.3";
    settings_.user_agent = "TarvikCompanion/0.3.3";
    settings_.executable = exe_;
    settings_.temp_root = dir_ / "tmp";
    settings_.check_timeout = std::chrono::milliseconds(3000);
    // Must stay well below the 2.5 s pause of the stalled download used further down, or that case
    // would no longer test the stall limit.
    settings_.stall_timeout = std::chrono::seconds(1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Publishes a manifest whose signature and download path can be chosen separately, so a test can
  // pair the right file with a wrong signature or the reverse. The entry is keyed by
  // this_platform(), which lets the tests pass on whichever platform they are built for.
  void set_manifest(const std::string& version, const std::string& minisig, const std::string& path = "/release.bin") {
    std::lock_guard lock(mutex_);
    manifest_ = json{{"version", version},
                     {"date", "2026-12-01T12:00:00Z"},
                     {"notes", "Fixes."},
                     {"platforms", {{std::string(this_platform()), {{"url", site_.url(path)}, {"signature", signature_of(minisig)}}}}}}
                    .dump();
  }

  Result<std::optional<Release>> check() { return wait(check_for_update(settings_)); }

  // Checks, then installs what the check found; the download events are kept.
  Result<void> install() {
    auto found = check();
    // Two layers are unwrapped: the outer result says whether the check worked, the inner optional
    // whether there is an update. Finding none becomes an error here, so a test that expects a
    // download cannot pass without one.
    if (!found) return Error{found.error()};
    if (!*found) return make_error("no update found");
    return wait(download_and_install(settings_, **found, [this](const Progress& p) {
      // The callback is called from the coroutine, not from the test's own thread.
      std::lock_guard lock(mutex_);
      events_.push_back(p);
    }));
  }

  bool temp_root_empty() const { return fs::is_empty(dir_ / "tmp"); }

  tarvik::testing::LoopbackServer site_;
  std::mutex mutex_;
  std::string manifest_;
  int manifest_status_ = 200;
  std::string release_body_ = fixture("release.bin");
  std::vector<Progress> events_;
  Settings settings_;
  fs::path dir_, exe_;
};

TEST_F(Updater, NewerReleaseIsFoundWithItsFacts) {
  const auto found = check();
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  // The exact text pins the field order and the names the receiver relies on: the manifest's notes
  // appear as "body", and the installed version stands beside the new one.
  const ordered_json record = release_json(**found);
  EXPECT_EQ(record.dump(),
            R"({"version":"0.3.4","currentVersion":"0.3.3","date":"2026-12-01T12:00:00Z","body":"Fixes."})");
}

TEST_F(Updater, EqualOrOlderVersionIsNoUpdate) {
  for (const char* version : {"0.3.3", "0.3.2", "0.3.4-beta.1+x" /* newer: control */, "0.3.3+build.9", "0.3.3-rc.1"}) {
    set_manifest(version, "release.bin.minisig");
    const auto found = check();
    ASSERT_TRUE(found) << version << ": " << found.error();
    EXPECT_EQ(found->has_value(), std::string(version) == "0.3.4-beta.1+x") << version;
  }
}

// The first cases break what the server sends, the later ones the settings. The https_only case
// needs no other change because the loopback site is plain HTTP, and the platform case stops its
// expected text at "linux-" because the architecture varies.
TEST_F(Updater, FailedChecksSayWhy) {
  struct Case { std::function<void()> arrange; const char* reason; };
  const Case cases[] = {
      {[&] { manifest_status_ = 404; }, "The update server answered 404 Not Found."},
      {[&] { manifest_ = R"({"version": 34, "platforms": {}})"; }, "\"version\" is not a text"},
      {[&] { manifest_ = "<html>"; }, "The release manifest is not valid JSON."},
      {[&] { manifest_ = R"({"version": "0.3.4", "platforms": {"other-os": {"url": "u", "signature": "s"}}})"; },
       "has no download for linux-"},
      {[&] { settings_.endpoint = "http://127.0.0.1:1/latest.json"; }, "Could not reach the update server: "},
      {[&] { settings_.pubkey = "not base64!"; }, "The update key of this build is not valid: it is not valid base64."},
      {[&] { settings_.https_only = true; }, "does not use HTTPS"},
  };
  for (const auto& c : cases) {
    const Settings saved = settings_;
    c.arrange();
    const auto found = check();
    ASSERT_FALSE(found) << c.reason;
    EXPECT_NE(found.error().find(c.reason), std::string::npos) << found.error();
    // Some cases overwrite the manifest text directly, so restoring the settings is not enough;
    // status and manifest are rebuilt too, or one case would leak into the next.
    settings_ = saved;
    manifest_status_ = 200;
    set_manifest("0.3.4", "release.bin.minisig");
  }
}

TEST_F(Updater, InstallReplacesTheExecutableWithTheSignedBytes) {
  const auto done = install();
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_text(exe_), fixture("release.bin"));
  // The downloaded file must take over the executable bits of the old one, or the program could
  // not be started after the update.
  EXPECT_TRUE(fs::status(exe_).permissions() == fs::perms(0755));
  // At least a start, one chunk and an end. The sum below also shows that the start and end events
  // carry a chunk length of zero.
  ASSERT_GE(events_.size(), 3u);
  EXPECT_EQ(events_.front().kind, Progress::Kind::started);
  EXPECT_EQ(events_.front().content_length, fixture("release.bin").size());
  EXPECT_EQ(events_.back().kind, Progress::Kind::finished);
  uint64_t total = 0;
  for (const auto& e : events_) total += e.chunk_length;
  EXPECT_EQ(total, fixture("release.bin").size());
  EXPECT_TRUE(temp_root_empty());
  EXPECT_EQ(progress_json(events_.back()).dump(), R"({"event":"Finished"})");
}

// Whatever goes wrong, the old program must remain byte for byte and no partial download may stay
// in the temporary folder.
TEST_F(Updater, FailedInstallsLeaveTheExecutableAlone) {
  // Announces 1000 bytes but sends 6 and then gives up, so the client can tell from the length
  // that the body is incomplete.
  site_.server().Get("/truncated.bin", [](const httplib::Request&, httplib::Response& r) {
    r.set_content_provider(1000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // the connection ends after the first part
      sink.write("Tarvik", 6);
      return true;
    });
  });
  // Sends 6 bytes and then stays silent for 2.5 s with the connection open. The 1 s stall limit
  // must end the download first.
  site_.server().Get("/stalled.bin", [](const httplib::Request&, httplib::Response& r) {
    r.set_content_provider(1000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset == 0) sink.write("Tarvik", 6);
      else std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      return offset == 0;
    });
  });
  site_.server().Get("/broken.bin", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });

  struct Case { std::function<void()> arrange; const char* reason; };
  // The flipped bit passes the download and fails at the signature. "/missing.bin" has no handler,
  // so the server itself answers 404. The limit of 10 bytes is below the fixture's size and is
  // worded as 0 MiB because the message gives whole mebibytes.
  const Case cases[] = {
      {[&] { release_body_[3] ^= 1; }, "does not match the downloaded file"},
      {[&] { set_manifest("0.3.4", "release.bin.other-key.minisig"); }, "signed with another key"},
      {[&] { set_manifest("0.3.4", "release.bin.minisig", "/broken.bin"); }, "answered 500 Internal Server Error"},
      {[&] { set_manifest("0.3.4", "release.bin.minisig", "/missing.bin"); }, "answered 404 Not Found"},
      {[&] { set_manifest("0.3.4", "release.bin.minisig", "/truncated.bin"); }, "The update download broke off"},
      {[&] { set_manifest("0.3.4", "release.bin.minisig", "/stalled.bin"); }, "The update download broke off"},
      {[&] { settings_.max_download_bytes = 10; }, "larger than the 0 MiB limit"},
  };
  for (const auto& c : cases) {
    const Settings saved = settings_;
    const std::string body = release_body_;
    c.arrange();
    const auto done = install();
    ASSERT_FALSE(done) << c.reason;
    EXPECT_NE(done.error().find(c.reason), std::string::npos) << done.error();
    EXPECT_EQ(read_text(exe_), "old program") << c.reason;
    EXPECT_TRUE(temp_root_empty()) << c.reason;
    settings_ = saved;
    release_body_ = body;
    set_manifest("0.3.4", "release.bin.minisig");
  }
}

}  // namespace
}  // namespace tarvik::platform::updater
