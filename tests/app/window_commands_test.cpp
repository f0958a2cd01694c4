/*
 * Tests what the window commands reply and which effects they leave on the fake window, the
 * shortcut records and the two process-wide flags. Each request goes through the dispatcher, as in
 * real use, and call() waits for its answer. The recurring rule is that a flag keeps the requested
 * value even when the window or the shortcut registration refuses.
 */
#include "app/window_commands.h"

#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "app/flags.h"
#include "fake_app.h"

using namespace tarvik;
using tarvik::testing::FakeApp;
using tarvik::testing::FakeResponder;

namespace {

// The checks are EXPECT because ASSERT needs a function returning void. If no answer comes, a
// failed one is made up so that the caller can go on.
FakeResponder::Answer call(FakeApp& app, const std::string& cmd, json args = json::object()) {
  auto r = std::make_shared<FakeResponder>();
  EXPECT_TRUE(app::dispatch_invoke(app, platform::Invoke{cmd, std::move(args), "main", r}));
  auto a = r->wait();
  EXPECT_TRUE(a.has_value());
  return a.value_or(FakeResponder::Answer{false, "no answer"});
}

// The flags are globals, so they are cleared before each test and again afterwards, which keeps a
// value from reaching tests outside this fixture.
class Flags : public ::testing::Test {
 protected:
  void SetUp() override {
    app::overlay_pinned = false;
    app::hideout_hotkey_enabled = false;
  }
  void TearDown() override { SetUp(); }
};

}  // namespace

TEST_F(Flags, FalseAtStart) {
  EXPECT_FALSE(app::overlay_pinned.load());
  EXPECT_FALSE(app::hideout_hotkey_enabled.load());
}

TEST_F(Flags, HideAndMinimizeReplyNullWhateverTheWindowDoes) {
  struct Case {
    bool has_window;
    std::optional<std::string> fail;
  };
  // The cases are a working window, one that fails with "no WM", and none at all. The reply is the
  // same each time.
  for (const Case& c : {Case{true, std::nullopt}, Case{true, "no WM"}, Case{false, std::nullopt}}) {
    FakeApp fake;
    fake.has_window = c.has_window;
    fake.window.fail = c.fail;
    for (const char* cmd : {"hide_overlay", "minimize_overlay"}) {
      auto a = call(fake, cmd);
      EXPECT_TRUE(a.ok) << cmd;
      EXPECT_EQ(a.text, "null") << cmd;
    }
    if (c.has_window) {
      // Both requests are recorded in order even when the window fails them, so the failure is
      // swallowed after the attempt.
      EXPECT_EQ(fake.window.calls, (std::vector<std::string>{"hide", "minimize"}));
    }
  }
}

TEST_F(Flags, SetAlwaysOnTopStoresTheFlagFirst) {
  struct Case {
    bool pinned;
    bool has_window;
    std::optional<std::string> fail;
    bool ok;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {true, true, std::nullopt, true, "true"},
      {false, true, std::nullopt, true, "false"},
      {true, false, std::nullopt, true, "true"},  // no window: the flag is stored all the same
      {true, true, "the window manager refused", false, "the window manager refused"},
  };
  for (const auto& c : cases) {
    // Starting from the opposite value makes the store visible. In the last case pinned is true:
    // the flag goes from false to true, the window refuses, the reply is an error, and the flag
    // still reads true.
    app::overlay_pinned = !c.pinned;
    FakeApp fake;
    fake.has_window = c.has_window;
    fake.window.fail = c.fail;
    auto a = call(fake, "set_always_on_top", {{"pinned", c.pinned}});
    EXPECT_EQ(a.ok, c.ok);
    EXPECT_EQ(a.text, c.reply);
    EXPECT_EQ(app::overlay_pinned.load(), c.pinned) << "stored before the window request, whatever follows";
    // The window's own state is compared only where a window exists and accepted the request.
    if (c.has_window && !c.fail) {
      EXPECT_EQ(fake.window.above, c.pinned);
    }
  }
}

TEST_F(Flags, SetHideoutHotkeyRegistersF5AndRepliesAsAsked) {
  FakeApp fake;
  // 164 is the id of F5 without modifiers, as checked below, so this makes the coming registration
  // fail. The reply is still "true" and the attempt is still recorded.
  fake.refused_ids = {164};  // another program holds F5
  auto on = call(fake, "set_hideout_hotkey", {{"enabled", true}});
  EXPECT_TRUE(on.ok);
  EXPECT_EQ(on.text, "true");
  EXPECT_TRUE(app::hideout_hotkey_enabled.load());
  ASSERT_EQ(fake.registered.size(), 1u);
  EXPECT_EQ(fake.registered[0], (platform::Shortcut{0, platform::kKeyF5}));
  EXPECT_EQ(fake.registered[0].id(), 164u);

  // Never registered: unregistering fails, the reply is still as asked.
  auto off = call(fake, "set_hideout_hotkey", {{"enabled", false}});
  EXPECT_TRUE(off.ok);
  EXPECT_EQ(off.text, "false");
  EXPECT_FALSE(app::hideout_hotkey_enabled.load());
  // The unregister request is made even though the registration had failed, and its own failure
  // does not change the reply.
  ASSERT_EQ(fake.unregistered.size(), 1u);
  EXPECT_EQ(fake.unregistered[0].id(), 164u);
}
