// A second start, deep links, launch links, the tray handlers and the hotkey service's key handling.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/capture_fakes.h"
#include "app/handlers.h"
#include "app/second_instance.h"
#include "platform/linux/global_shortcuts.h"

namespace tarvik::app {
namespace {

using testing::CaptureApp;
using Events = std::vector<std::pair<std::string, std::string>>;
// The calls expected on the main window, in this order, whenever a handler brings it to the front.
const std::vector<std::string> kShowAndFocus{"show", "unminimize", "set_focus"};

TEST(SecondStart, OnlyLinksOfTheSchemePassInArgumentOrder) {
  struct Case {
    std::vector<std::string> argv;
    Events events;
  };
  // The prefix must match byte for byte from the start of the argument, so capitals, a leading
  // space or a single slash make it no link. In the last case the link is the first argument,
  // which shows that index 0 is examined like the others.
  const Case cases[] = {
      {{"/usr/bin/tarvik-companion", "tarvik://sync?build=druid/frost-wolf&lvl=30", "--verbose"},
       {{"deep-link-sync", "\"tarvik://sync?build=druid/frost-wolf&lvl=30\""}}},
      {{"/usr/bin/tarvik-companion"}, {}},
      {{"/usr/bin/tarvik-companion", "TARVIK://sync?build=x", "Tarvik://x", " tarvik://x", "tarvik:/x"}, {}},
      {{"/usr/bin/tarvik-companion", "tarvik://a", "file.txt", "tarvik://b"},
       {{"deep-link-sync", "\"tarvik://a\""}, {"deep-link-sync", "\"tarvik://b\""}}},
      {{"tarvik://"}, {{"deep-link-sync", "\"tarvik://\""}}},  // a bare prefix counts
  };
  for (const auto& c : cases) {
    CaptureApp app;
    on_second_instance(app, c.argv, "/home/player");
    EXPECT_EQ(app.events(), c.events) << c.argv.size();
    EXPECT_EQ(app.main_window.calls, kShowAndFocus);  // once, whatever the arguments
  }
}

// With has_window false the lookup of "main" gives null. The event must not depend on that lookup,
// or a link would be lost.
TEST(SecondStart, WithoutTheWindowLinksStillReachThePage) {
  CaptureApp app;
  app.has_window = false;
  on_second_instance(app, {"prog", "tarvik://x"}, "");
  EXPECT_EQ(app.events(), (Events{{"deep-link-sync", "\"tarvik://x\""}}));
}

TEST(DeepLink, EachUrlShowsTheWindowThenGoesToThePage) {
  CaptureApp app;
  on_deep_link(app, {"tarvik://one", "tarvik://two"});
  EXPECT_EQ(app.events(), (Events{{"deep-link-sync", "\"tarvik://one\""}, {"deep-link-sync", "\"tarvik://two\""}}));
  // Two links with three window calls each.
  EXPECT_EQ(app.main_window.calls.size(), 6u);
}

TEST(Tray, MenuItems) {
  struct Case {
    std::string id;
    Events events;
    std::vector<std::string> window_calls;
  };
  // Ids are compared exactly: "Open" is not "open", and an unknown or empty id has no effect. The
  // "null" payloads are the JSON text of an event without data.
  const Case cases[] = {
      {"open", {{"open-appraiser", "null"}}, kShowAndFocus},
      {"dump", {{"open-dump-bar", "null"}}, kShowAndFocus},
      {"refresh", {{"refresh-feeds", "null"}}, {}},  // the window stays hidden
      {"Open", {}, {}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    CaptureApp app;
    on_tray_menu_event(app, c.id);
    EXPECT_EQ(app.events(), c.events) << c.id;
    EXPECT_EQ(app.main_window.calls, c.window_calls) << c.id;
  }
}

class ExitingApp : public CaptureApp {
 public:
  // The handler may rely on exit not coming back, so the override has to end the process. _Exit
  // does so without running static destructors, and its code is what the death test reads.
  [[noreturn]] void exit(int code) override { std::_Exit(code); }
};

TEST(TrayDeathTest, QuitEndsTheProgramWithZero) {
  // This style runs the test program anew for the child instead of going on from a bare fork,
  // which is unreliable once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ExitingApp app;
  EXPECT_EXIT(on_tray_menu_event(app, "quit"), ::testing::ExitedWithCode(0), "");
}

TEST(Tray, OnlyTheReleaseOfALeftClickShowsTheWindow) {
  using platform::MouseButton;
  using platform::TrayIconEventKind;
  struct Case {
    platform::TrayIconEvent event;
    bool shows;
  };
  // The last field is true for the release of the button. Kind, button and release must all fit,
  // so a double click does not show the window through its own event.
  const Case cases[] = {
      {{TrayIconEventKind::click, MouseButton::left, true}, true},
      {{TrayIconEventKind::click, MouseButton::left, false}, false},
      {{TrayIconEventKind::click, MouseButton::right, true}, false},
      {{TrayIconEventKind::click, MouseButton::middle, true}, false},
      {{TrayIconEventKind::double_click, MouseButton::left, true}, false},
      {{TrayIconEventKind::enter, MouseButton::left, true}, false},
      {{TrayIconEventKind::move, MouseButton::left, true}, false},
  };
  for (const auto& c : cases) {
    CaptureApp app;
    on_tray_icon_event(app, c.event);
    EXPECT_EQ(app.main_window.calls, c.shows ? kShowAndFocus : std::vector<std::string>{});
    EXPECT_TRUE(app.events().empty());
  }
}

using platform::linux_impl::PressFilter;

// The arguments are the key, whether it went down, and the time. State is kept per key: key 41 is
// accepted while 40 is down, and a release is accepted only for a key that is down.
TEST(PressFilter, AHeldKeyIsOnePress) {
  PressFilter f;
  EXPECT_TRUE(f.accept(40, true, 1000));
  EXPECT_FALSE(f.accept(40, true, 1660));  // auto-repeat
  EXPECT_FALSE(f.accept(40, true, 1700));
  EXPECT_TRUE(f.accept(41, true, 1710));  // another key
  EXPECT_TRUE(f.accept(40, false, 1800));
  EXPECT_FALSE(f.accept(40, false, 1810));  // not down
  EXPECT_TRUE(f.accept(40, true, 1900));
}

TEST(PressFilter, APressLongAfterALostReleaseCounts) {
  PressFilter f;
  EXPECT_TRUE(f.accept(40, true, 0xFFFFFF00u));
  // In unsigned 32-bit arithmetic 0x400 - 0xFFFFFF00 is 0x500, or 1280, while the repeat refused
  // in the test above came after 660. Comparing the two times directly would put the second press
  // before the first.
  EXPECT_TRUE(f.accept(40, true, 0x00000400u));  // past the gap, across the server clock's wrap
}

TEST(ShortcutMapping, ProgramKeysAndModifiersToX) {
  using namespace platform;
  using namespace platform::linux_impl;
  // The keysym of a Latin letter is its character code, here in lower case: 0x64 is 'd'.
  EXPECT_EQ(shortcut_keysym(kKeyD), 0x64u);
  EXPECT_EQ(shortcut_keysym(kKeyE), 0x65u);
  EXPECT_EQ(shortcut_keysym(kKeyF), 0x66u);
  EXPECT_EQ(shortcut_keysym(kKeyF5), 0xffc2u);
  EXPECT_EQ(shortcut_keysym(99), std::nullopt);
  EXPECT_EQ(shortcut_x_mask(0), 0);
  EXPECT_EQ(shortcut_x_mask(kModControl | kModShift), 0x4 | 0x1);
  EXPECT_EQ(shortcut_x_mask(kModAlt), 0x8);
  // An unknown modifier bit refuses the whole mask; dropping it would register a different
  // shortcut. No modifiers at all is valid and gives 0.
  EXPECT_EQ(shortcut_x_mask(0x02), std::nullopt);
  EXPECT_EQ(shortcut_label({kModControl | kModShift, kKeyE}), "Ctrl+Shift+E");
  // The id holds the modifiers above bit 16 and the key below: 0x208 for Ctrl+Shift and 0x17 for E
  // give 0x2080017.
  EXPECT_EQ((Shortcut{kModControl | kModShift, kKeyE}.id()), 0x2080017u);
}

}  // namespace
}  // namespace tarvik::app
