// The updater against a loopback release site: the check's answers and failures, and download, verify and
// install into a temporary folder.
#include "platform/updater/updater.h"

#include <gtest/gtest.h>

#include <atomic>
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

// Runs a coroutine on the loop of `rt::io()` and blocks the calling thread until it ends. Calling
// it from the thread that runs that loop would hang, since the loop could not finish the work
// waited for.
template <class T>
T wait(rt::task<T> t) {
  // An optional holds the result, so `T` needs no default constructor.
  std::optional<T> out;
  // The lambda captures nothing: parameters are moved into the coroutine's own frame, whereas
  // captures would stay in the closure object and depend on its lifetime.
  auto keep = [](rt::task<T> inner, std::optional<T>* into) -> rt::task<void> {
    into->emplace(co_await std::move(inner));
  };
  // `get()` keeps `out` alive for as long as the coroutine holds a pointer to it. It also rethrows
  // an exception from the task, so the empty optional is not read after a failure.
  asio::co_spawn(rt::io(), keep(std::move(t), &out), asio::use_future).get();
  return std::move(*out);
}

// Gives each test its own folder tree, loopback site and settings. `bin` holds the program to be
// replaced and `tmp` takes the downloader's working files, so leftovers show up apart from the
// program. Route handlers run on the server's threads and read the members at request time, so a
// test changes the answer by changing a member.
class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/tarvik-updater-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "tmp");
    exe_ = dir_ / "bin" / "tarvik-companion";
    std::ofstream(exe_, std::ios::binary) << "old program";
    // The mode is set outright instead of being left to the umask, because the install test
    // expects the replaced file to have exactly 0755.
    fs::permissions(exe_, fs::perms(0755));

    site_.server().Get("/release.bin", [this](const httplib::Request&, httplib::Response& r) {
      // The count lets a test prove that a refusal came before any download began.
      ++release_requests_;
      r.set_content(release_body_, "application/octet-stream");
    });
    site_.server().Get("/latest.json", [this](const httplib::Request&, httplib::Response& r) {
      std::lock_guard lock(mutex_);
      r.status = manifest_status_;
      r.set_content(manifest_, "application/json");
    });
    set_manifest("0.3.4", kSigned);

    settings_.endpoint = site_.url("/latest.json");
    settings_.pubkey = test_key_setting();
    settings_.current_version = "0.3.3";
    settings_.user_agent = "TarvikCompanion/0.3.3";
    settings_.executable = exe_;
    settings_.temp_root = dir_ / "tmp";
    settings_.check_timeout = std::chrono::milliseconds(3000);
    // Must stay well below the 2.5 s pause of the `/stalled.bin` route, or that case would no
    // longer run into the stall limit.
    settings_.stall_timeout = std::chrono::seconds(1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The release signed as "tarvik-companion 0.3.4 linux-x86_64".
  static constexpr const char* kSigned = "release.bin.v0.3.4.minisig";

  // Takes the name of a signature fixture; `set_manifest_signature` takes the signature text
  // itself, for signatures that were altered or that come from a table.
  void set_manifest(const std::string& version, const std::string& minisig, const std::string& path = "/release.bin") {
    set_manifest_signature(version, signature_of(minisig), path);
  }
  void set_manifest_signature(const std::string& version, const std::string& signature,
                              const std::string& path = "/release.bin") {
    // The mutex is not recursive, so callers must not hold it when they set a manifest.
    std::lock_guard lock(mutex_);
    // The only platform entry is the one for the running platform, so a check always finds a
    // download here. A test for a missing platform has to write its manifest by hand.
    manifest_ =
        json{{"version", version},
             {"date", "2026-12-01T12:00:00Z"},
             {"notes", "Fixes."},
             {"platforms", {{std::string(this_platform()), {{"url", site_.url(path)}, {"signature", signature}}}}}}
            .dump();
  }

  Result<std::optional<Release>> check() { return wait(check_for_update(settings_)); }

  // Checks, then installs what the check found; the download events are kept.
  Result<void> install() {
    // A failed check and a check without an update both end here as errors, so a test of a failing
    // install sees its reason whether the check or the download gave it.
    auto found = check();
    if (!found) return Error{found.error()};
    if (!*found) return make_error("no update found");
    // Events are appended and not cleared, so counts and sums over `events_` mean something only
    // after a single install in a test.
    return wait(download_and_install(settings_, **found, [this](const Progress& p) {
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
  std::atomic<int> release_requests_{0};
  Settings settings_;
  fs::path dir_, exe_;
};

TEST_F(Updater, NewerReleaseIsFoundWithItsFacts) {
  const auto found = check();
  // Two layers are tested: the outer result says that the check worked, the inner optional that it
  // found an update.
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  // The ordered JSON type keeps the keys in insertion order, so the dumped text can be compared as
  // a whole. A changed key order fails this test too.
  const ordered_json record = release_json(**found);
  EXPECT_EQ(
      record.dump(),
      R"({"version":"0.3.4","currentVersion":"0.3.3","date":"2026-12-01T12:00:00Z","body":"Fixes.","installBlocked":null})");
}

TEST_F(Updater, EqualOrOlderVersionIsNoUpdate) {
  // The running version is 0.3.3. Build metadata does not make a version newer, and a release
  // candidate comes before its release, so both count as no update. The signature is for 0.3.4 in
  // every round, yet 0.3.2 must give "no update" and not an error about the signed version. The
  // 0.3.4 entry shows that the same setup can find an update.
  for (const char* version : {"0.3.3", "0.3.2", "0.3.4" /* newer: control */, "0.3.3+build.9", "0.3.3-rc.1"}) {
    set_manifest(version, kSigned);
    const auto found = check();
    ASSERT_TRUE(found) << version << ": " << found.error();
    EXPECT_EQ(found->has_value(), std::string(version) == "0.3.4") << version;
  }
}

TEST_F(Updater, FailedChecksSayWhy) {
  struct Case {
    std::function<void()> arrange;
    const char* reason;
  };
  // Each entry breaks one thing in an otherwise working setup. Port 1 on loopback normally has no
  // listener, so connecting fails at once. The site speaks plain HTTP, so turning on `https_only`
  // is enough to have it refused.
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
    // Copied before `arrange`, because some cases change the settings and others the manifest or
    // its status. All three are put back after the check, so that a case fails for its own reason
    // only.
    const Settings saved = settings_;
    c.arrange();
    const auto found = check();
    ASSERT_FALSE(found) << c.reason;
    // Only a part of the message is compared, as the rest can hold the platform's name or the
    // system's own error text.
    EXPECT_NE(found.error().find(c.reason), std::string::npos) << found.error();
    settings_ = saved;
    manifest_status_ = 200;
    set_manifest("0.3.4", kSigned);
  }
}

TEST_F(Updater, InstallReplacesTheExecutableWithTheSignedBytes) {
  const auto done = install();
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_text(exe_), fixture("release.bin"));
  EXPECT_TRUE(fs::status(exe_).permissions() == fs::perms(0755));
  // At least one started, one chunk and one finished event. The number of chunks depends on how
  // the data arrives, so it is not fixed.
  ASSERT_GE(events_.size(), 3u);
  EXPECT_EQ(events_.front().kind, Progress::Kind::started);
  EXPECT_EQ(events_.front().content_length, fixture("release.bin").size());
  EXPECT_EQ(events_.back().kind, Progress::Kind::finished);
  // The sum runs over all events, so the started and finished events must carry a chunk length of
  // 0 for the total to equal the file size.
  uint64_t total = 0;
  for (const auto& e : events_) total += e.chunk_length;
  EXPECT_EQ(total, fixture("release.bin").size());
  EXPECT_TRUE(temp_root_empty());
  EXPECT_EQ(progress_json(events_.back()).dump(), R"({"event":"Finished"})");
}

TEST_F(Updater, FailedInstallsLeaveTheExecutableAlone) {
  site_.server().Get("/truncated.bin", [](const httplib::Request&, httplib::Response& r) {
    // Announces 1000 bytes but sends 6. The second call comes with offset 6 and returns false,
    // which closes the connection with 994 bytes still owed.
    r.set_content_provider(1000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // the connection ends after the first part
      sink.write("Tarvik", 6);
      return true;
    });
  });
  site_.server().Get("/stalled.bin", [](const httplib::Request&, httplib::Response& r) {
    // Sends 6 bytes, then stays silent for 2.5 s against a stall limit of 1 s. The pause is finite
    // and ends with false, so the server's thread comes free and the server can be stopped after
    // the test.
    r.set_content_provider(1000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset == 0) sink.write("Tarvik", 6);
      else std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      return offset == 0;
    });
  });
  site_.server().Get("/broken.bin", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
  tarvik::testing::serve_endless(site_.server(), "/endless.bin");

  struct Case {
    std::function<void()> arrange;
    const char* reason;
  };
  // Flipping one bit in the fourth byte keeps the length the same, so only the signature can
  // reveal the change. The size limit is tried twice: on a body sent with its length, and on an
  // endless one without a length, where only counting the received bytes can stop it.
  const Case cases[] = {
      {[&] { release_body_[3] ^= 1; }, "does not match the downloaded file"},
      {[&] { set_manifest("0.3.4", "release.bin.other-key.minisig"); }, "signed with another key"},
      {[&] { set_manifest("0.3.4", kSigned, "/broken.bin"); }, "answered 500 Internal Server Error"},
      {[&] { set_manifest("0.3.4", kSigned, "/missing.bin"); }, "answered 404 Not Found"},
      {[&] { set_manifest("0.3.4", kSigned, "/truncated.bin"); }, "The update download broke off"},
      {[&] { set_manifest("0.3.4", kSigned, "/stalled.bin"); }, "The update download broke off"},
      {[&] { settings_.max_download_bytes = 10; }, "larger than the 10 bytes limit"},
      {[&] {
         // 1 << 20 is 1048576 bytes, reached after 16 of the endless route's 64 KiB chunks.
         settings_.max_download_bytes = 1 << 20;
         set_manifest("0.3.4", kSigned, "/endless.bin");
       },
       "The update download is larger than the 1 MiB limit."},
  };
  for (const auto& c : cases) {
    const Settings saved = settings_;
    const std::string body = release_body_;
    c.arrange();
    const auto done = install();
    ASSERT_FALSE(done) << c.reason;
    EXPECT_NE(done.error().find(c.reason), std::string::npos) << done.error();
    // Checked in every round, together with the empty temporary folder, so the next case also
    // starts from the old program and without leftovers.
    EXPECT_EQ(read_text(exe_), "old program") << c.reason;
    EXPECT_TRUE(temp_root_empty()) << c.reason;
    settings_ = saved;
    release_body_ = body;
    set_manifest("0.3.4", kSigned);
  }
}

// The manifest's version is signed by nobody; the release's trusted comment is. Only a comment naming the
// program, exactly the manifest's version and this platform lets a release be offered or installed.
TEST_F(Updater, TheSignedCommentMustNameTheManifestsVersionAndThisPlatform) {
  // Changes only the version in the signed comment and leaves the signatures as they were. The
  // manifest in that case says 0.3.9 too, so comparing versions would let it pass and only the
  // signature over the comment can expose it. If the fixture lacked the text, `replace` would
  // throw instead of testing an unedited file.
  std::string edited = fixture(kSigned);
  edited.replace(edited.find(" 0.3.4 "), 7, " 0.3.9 ");
  struct Case {
    const char* what;
    std::string version;
    std::string signature;
    const char* reason;
  };
  // A null reason marks the accepted case. In the third entry the manifest's 0.3.4 is newer than
  // the running 0.3.3 while the signed file is 0.3.2, so trusting the manifest alone would install
  // an older program.
  const Case cases[] = {
      {"right version", "0.3.4", signature_of(kSigned), nullptr},
      {"older than the manifest (a rollback)", "0.3.9", signature_of("release.bin.v0.3.2.minisig"),
       "is for version 0.3.2, but the release manifest says 0.3.9; it is refused."},
      {"older, manifest just above the running one", "0.3.4", signature_of("release.bin.v0.3.2.minisig"),
       "is for version 0.3.2, but the release manifest says 0.3.4"},
      {"newer than the manifest", "0.3.4", signature_of("release.bin.v0.3.5.minisig"),
       "is for version 0.3.5, but the release manifest says 0.3.4"},
      {"other platform", "0.3.4", signature_of("release.bin.aarch64.minisig"),
       "is for linux-aarch64, not for this computer (linux-x86_64)"},
      {"missing (minisign's default comment)", "0.3.4", signature_of("release.bin.minisig"),
       "does not say which release of Tarvik Companion it is for"},
      {"edited after signing", "0.3.9", tarvik::testing::to_base64(edited),
       "trusted comment does not match its signature"},
  };
  for (const auto& c : cases) {
    set_manifest_signature(c.version, c.signature);
    const auto found = check();
    if (!c.reason) {
      ASSERT_TRUE(found && *found) << c.what << ": " << (found ? "none" : found.error());
      // The accepted release must not go on to the forced install: it would be downloaded, and the
      // request count below would no longer be 0.
      continue;
    }
    ASSERT_FALSE(found) << c.what;
    EXPECT_NE(found.error().find(c.reason), std::string::npos) << c.what << ": " << found.error();

    // Installing such a record anyway (it did not come from a check) is refused before any download.
    Release forced{c.version, "0.3.3", "", "", Download{site_.url("/release.bin"), c.signature}};
    const auto done = wait(download_and_install(settings_, forced, nullptr));
    ASSERT_FALSE(done) << c.what;
    EXPECT_NE(done.error().find(c.reason), std::string::npos) << c.what << ": " << done.error();
    EXPECT_EQ(read_text(exe_), "old program") << c.what;
    // The counter is not reset between rounds, so 0 here covers all cases so far. A check reads
    // only the manifest and does not raise it.
    EXPECT_EQ(release_requests_.load(), 0) << c.what;
  }
}

TEST_F(Updater, AProgramThatCannotReplaceItselfIsToldSoAtTheCheckAndDownloadsNothing) {
  const fs::path list = dir_ / "tarvik-companion.list";
  // Naming the executable in a package's file list is what marks it as owned by the package
  // manager.
  std::ofstream(list) << exe_.string() << "\n";
  settings_.package_list = list;
  const auto found = check();
  ASSERT_TRUE(found && *found) << (found ? "none" : found.error());
  // The check itself succeeds and still reports the new version; the block is an extra fact on the
  // release, not an error.
  ASSERT_TRUE((*found)->blocked);
  EXPECT_EQ(release_json(**found)["installBlocked"].dump(),
            ordered_json({{"reason", "package-manager"}, {"folder", (dir_ / "bin").string()}}).dump());
  const auto done = wait(download_and_install(settings_, **found, nullptr));
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().find("update it through the package manager"), std::string::npos) << done.error();
  EXPECT_EQ(release_requests_.load(), 0);
  EXPECT_EQ(read_text(exe_), "old program");
}

TEST_F(Updater, AManifestThatNeverEndsStopsAtItsLimit) {
  site_.server().Get("/endless.json", [](const httplib::Request&, httplib::Response& r) {
    r.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
      // Blanks are allowed before a JSON value, so the content gives no ground for rejecting it
      // and only the size limit ends the read. Four chunks make 256 KiB.
      static const std::string chunk(64 << 10, ' ');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  settings_.endpoint = site_.url("/endless.json");
  // The write returns false once the client hangs up, which ends the route's reply.
  const auto found = check();
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "The release manifest is larger than the 256 KiB limit.");
}

}  // namespace
}  // namespace tarvik::platform::updater
