/*
 * Drives app::dispatch_invoke with a fake application and a fake responder to check command names,
 * placement, argument errors and the time of the answer. A command placed on main must have
 * answered when the dispatcher returns, while a task command may answer later, so its tests wait
 * on the responder. The overlay and hotkey flags are process-wide, so tests that depend on them
 * reset them first. Task bodies run for real, which is why a global environment points the home
 * and XDG folders at a scratch directory before the tests start.
 */
#include "app/dispatch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/flags.h"
#include "fake_app.h"

using namespace tarvik;
using tarvik::app::Placement;
using tarvik::testing::FakeApp;
using tarvik::testing::FakeResponder;

namespace {

// Task bodies may touch the user's folders: keep them inside a scratch home.
class ScratchHome : public ::testing::Environment {
 public:
  // The process id in the folder name keeps test processes that run at the same time apart. All
  // three variables are set because a set XDG path takes precedence over the default below HOME.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("tarvik-app-tests-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

 private:
  std::filesystem::path dir_;
};
// Initialising this variable registers the environment before main runs the tests. GoogleTest
// takes ownership of the object and deletes it, so nothing here may.
const auto* const scratch_home = ::testing::AddGlobalTestEnvironment(new ScratchHome);

struct Call {
  bool handled;
  std::shared_ptr<FakeResponder> responder;
};

// Does not wait for an answer. The responder is shared between the request and the returned Call,
// so it stays alive for a task that answers after this function has returned.
Call call(FakeApp& app, const std::string& cmd, json args = json::object()) {
  auto r = std::make_shared<FakeResponder>();
  const bool handled = app::dispatch_invoke(app, platform::Invoke{cmd, std::move(args), "main", r});
  return {handled, r};
}

// The flags outlive a single test, so a value left by one would be seen by the next.
void reset_flags() {
  app::overlay_pinned = false;
  app::hideout_hotkey_enabled = false;
}

}  // namespace

TEST(CommandTable, NineNamesWithTheirPlacement) {
  const std::vector<std::pair<std::string, Placement>> table = {
      {"hide_overlay", Placement::main},      {"minimize_overlay", Placement::main},
      {"set_always_on_top", Placement::main}, {"set_hideout_hotkey", Placement::main},
      {"get_poe2_folder", Placement::main},   {"detect_active_build", Placement::main},
      {"load_tarvik_feeds", Placement::task}, {"sync_build_to_poe2", Placement::task},
      {"query_trade2", Placement::task},
  };
  for (const auto& [name, placement] : table) {
    // ASSERT guards the dereference on the next line: an unknown name gives an empty optional.
    ASSERT_TRUE(app::command_placement(name).has_value()) << name;
    EXPECT_EQ(*app::command_placement(name), placement) << name;
  }
}

TEST(CommandTable, NamesMatchExactly) {
  FakeApp fake;
  for (const char* name : {"Hide_overlay", "HIDE_OVERLAY", "hide_overlay ", " hide_overlay", "hide-overlay",
                           "query_trade", "", "plugin:window|hide"}) {
    // The names are near misses: other case, a space at either end, a hyphen for the underscore, a
    // shortened name, an empty one and a plugin command. Each must come back unhandled and
    // unanswered, so that the caller can still reply.
    auto c = call(fake, name);
    EXPECT_FALSE(c.handled) << "'" << name << "'";
    EXPECT_EQ(c.responder->answers(), 0) << "the shell answers an unknown name, not the dispatcher";
  }
  EXPECT_TRUE(fake.window.calls.empty());
}

TEST(CommandTable, MainCommandsAnswerBeforeReturning) {
  FakeApp fake;
  reset_flags();
  const std::vector<std::pair<std::string, json>> table = {
      {"hide_overlay", json::object()},           {"minimize_overlay", json::object()},
      {"set_always_on_top", {{"pinned", false}}}, {"set_hideout_hotkey", {{"enabled", false}}},
      {"get_poe2_folder", json::object()},        {"detect_active_build", json::object()},
  };
  for (const auto& [name, args] : table) {
    auto c = call(fake, name, args);
    EXPECT_TRUE(c.handled) << name;
    // answers() is read without waiting. A command moved to a task could still show 0 here, and
    // one that replied twice would show 2.
    EXPECT_EQ(c.responder->answers(), 1) << name << " must have answered inside dispatch_invoke";
  }
}

TEST(ArgumentErrors, NameTheArgumentAndTheCommand) {
  struct Case {
    std::string command;
    json args;
    std::string argument;
  };
  const json good_sync = {{"classSlug", "druid"}, {"slug", "frost-wolf"}, {"stageLevel", 60}};
  // Takes base by value, so each case alters its own copy of the good arguments. A discarded value
  // erases the key; any other value, null included, is stored under it.
  auto with = [](json base, const std::string& key, json value) {
    if (value.is_discarded()) base.erase(key);
    else base[key] = std::move(value);
    return base;
  };
  // The discarded value stands for "no such key", which leaves null free as a real test value:
  // with(good_sync, "slug", nullptr) sends "slug": null, while passing missing sends no slug at
  // all.
  const json missing = json(json::value_t::discarded);
  const json good_trade = {
      {"league", "Standard"}, {"queryPayload", json::object()}, {"divineEx", 300.0}, {"chaosEx", 0.2}};
  // Each case breaks one argument and leaves the others valid, so the error can be traced to it.
  // Types are not converted: 1 is no boolean and "60" is no number. For stageLevel, -1 lies below
  // the range, 4294967296 is 2^32 and so one above the largest 32-bit unsigned value, and 60.5 is
  // not whole.
  const std::vector<Case> cases = {
      {"set_always_on_top", json::object(), "pinned"},
      {"set_always_on_top", {{"pinned", "true"}}, "pinned"},
      {"set_always_on_top", {{"pinned", 1}}, "pinned"},
      {"set_always_on_top", {{"pinned", nullptr}}, "pinned"},
      {"set_hideout_hotkey", json::object(), "enabled"},
      {"set_hideout_hotkey", {{"enabled", "yes"}}, "enabled"},
      {"load_tarvik_feeds", json::object(), "forceRefresh"},
      {"load_tarvik_feeds", {{"forceRefresh", 0}}, "forceRefresh"},
      {"sync_build_to_poe2", with(good_sync, "classSlug", missing), "classSlug"},
      {"sync_build_to_poe2", with(good_sync, "classSlug", 5), "classSlug"},
      {"sync_build_to_poe2", with(good_sync, "slug", nullptr), "slug"},
      {"sync_build_to_poe2", with(good_sync, "stageLevel", missing), "stageLevel"},
      {"sync_build_to_poe2", with(good_sync, "stageLevel", -1), "stageLevel"},
      {"sync_build_to_poe2", with(good_sync, "stageLevel", 4294967296ULL), "stageLevel"},
      {"sync_build_to_poe2", with(good_sync, "stageLevel", 60.5), "stageLevel"},
      {"sync_build_to_poe2", with(good_sync, "stageLevel", "60"), "stageLevel"},
      {"sync_build_to_poe2", with(good_sync, "modelSlug", 7), "modelSlug"},
      {"query_trade2", with(good_trade, "league", missing), "league"},
      {"query_trade2", with(good_trade, "league", json::array()), "league"},
      {"query_trade2", with(good_trade, "queryPayload", missing), "queryPayload"},
      {"query_trade2", with(good_trade, "divineEx", "300"), "divineEx"},
      {"query_trade2", with(good_trade, "chaosEx", missing), "chaosEx"},
  };
  for (const auto& c : cases) {
    FakeApp fake;
    auto r = call(fake, c.command, c.args);
    ASSERT_TRUE(r.handled) << c.command;
    // Some of these commands run as tasks, so the answer has to be waited for.
    auto answer = r.responder->wait();
    ASSERT_TRUE(answer.has_value()) << c.command << " " << c.args.dump();
    EXPECT_FALSE(answer->ok) << c.command << " " << c.args.dump();
    // The backticks make the match exact: searching for `slug` with its quotes does not hit
    // `classSlug`.
    EXPECT_NE(answer->text.find("`" + c.argument + "`"), std::string::npos) << answer->text;
    EXPECT_NE(answer->text.find(c.command), std::string::npos) << answer->text;
  }
}

TEST(ArgumentErrors, RejectedArgumentLeavesTheFlagAlone) {
  FakeApp fake;
  reset_flags();
  // The flag starts as true, so a "false" string wrongly taken as a boolean would show as a
  // change.
  app::overlay_pinned = true;
  auto c = call(fake, "set_always_on_top", {{"pinned", "false"}});
  ASSERT_FALSE(c.responder->wait()->ok);
  EXPECT_TRUE(app::overlay_pinned);
  EXPECT_TRUE(fake.window.calls.empty());
  reset_flags();
}

TEST(TaskCommands, AcceptAnyQueryPayloadAndAnswerLater) {
  for (json payload : {json::array(), json(5), json("text"), json(nullptr), json::object()}) {
    FakeApp fake;
    // The rates are valid here, with divineEx as the integer 300 where the argument cases use
    // 300.0: a whole number is accepted for it too. Only the payload's type varies, from array to
    // null.
    auto c = call(fake, "query_trade2",
                  {{"league", "Standard"}, {"queryPayload", payload}, {"divineEx", 300}, {"chaosEx", 0.25}});
    ASSERT_TRUE(c.handled);
    auto answer = c.responder->wait();
    ASSERT_TRUE(answer.has_value()) << payload.dump();
    EXPECT_TRUE(answer->ok) << "query_trade2 never rejects once its arguments are read: " << answer->text;
  }
}

TEST(TaskCommands, ModelSlugMayBeAbsentOrNull) {
  // The cases cover modelSlug left out, modelSlug null, and an unknown extra key together with
  // stageLevel 0, the lowest accepted level.
  for (json args : {json{{"classSlug", "druid"}, {"slug", "frost-wolf"}, {"stageLevel", 60}},
                    json{{"classSlug", "druid"}, {"slug", "frost-wolf"}, {"stageLevel", 60}, {"modelSlug", nullptr}},
                    json{{"classSlug", "druid"}, {"slug", "frost-wolf"}, {"stageLevel", 0}, {"extra", true}}}) {
    FakeApp fake;
    auto c = call(fake, "sync_build_to_poe2", args);
    auto answer = c.responder->wait();
    ASSERT_TRUE(answer.has_value());
    // Whatever the sync itself makes of it, the arguments were read.
    EXPECT_EQ(answer->text.find("invalid args"), std::string::npos) << answer->text;
  }
}

TEST(MainWindow, OnlyAWindowHoldingExactlyItsOwnWebView) {
  struct Case {
    std::string window_label;
    std::vector<std::string> webviews;
    bool found;
  };
  // Both halves of the rule are broken once: the second window has the right label but holds a
  // second web view, the third holds the right web view under another label.
  const std::vector<Case> cases = {
      {"main", {"main"}, true},
      {"main", {"main", "other"}, false},
      {"shell", {"main"}, false},
  };
  for (const auto& c : cases) {
    FakeApp fake;
    fake.window.label_ = c.window_label;
    fake.window.webviews_ = c.webviews;
    EXPECT_EQ(app::get_main_window(fake) != nullptr, c.found) << c.window_label;
  }
  // With no window at all the lookup gives a null pointer, not an error.
  FakeApp none;
  none.has_window = false;
  EXPECT_EQ(app::get_main_window(none), nullptr);
}
