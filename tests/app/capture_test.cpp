// Item capture and the hideout action: the key batches, the capture decision, the clipboard polling, the
// title test and the window moves, against a recording input layer and a scripted clipboard.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/capture.h"
#include "app/capture_fakes.h"
#include "app/flags.h"
#include "app/handlers.h"
#include "app/hotkeys.h"

namespace tarvik::app {
namespace {

using platform::KeyRecord;
using testing::CaptureApp;
using testing::FakeInput;
using testing::InputScope;
using testing::run_task;
namespace vk = platform::vk;

// The third field is the up flag. The scan code, key plus 0x100, repeats FakeInput::scan_code, so
// a batch matches only when its builder took the scan code from the input layer it was given.
KeyRecord down(uint16_t k) { return {k, static_cast<uint16_t>(k + 0x100), false}; }
KeyRecord up(uint16_t k) { return {k, static_cast<uint16_t>(k + 0x100), true}; }

// Holds both marker lines, "Item Class:" and "Rarity:"; the decision table shows that "Rarity:"
// alone is enough.
constexpr const char* kItem = "Item Class: Rings\nRarity: Rare\nDoom Loop\nRuby Ring\n";

TEST(CopyKeystrokes, BatchesReleaseTheHotkeyAndAddCtrlOnlyWhenNoneIsHeld) {
  FakeInput in;
  // The Ctrl state comes from the argument: the fake reports neither Ctrl key as held, yet passing
  // true leaves Ctrl out of the batch.
  const CopyBatches held = copy_keystroke_batches(true, in);
  EXPECT_EQ(held.press, (std::vector{up(vk::kD), up(vk::kE), up(vk::kShift), down(vk::kC)}));
  // No release for Ctrl here: the player holds it, and the batches lift only what they pressed,
  // apart from the hotkey's own keys.
  EXPECT_EQ(held.release, (std::vector{up(vk::kC)}));

  const CopyBatches free = copy_keystroke_batches(false, in);
  EXPECT_EQ(free.press, (std::vector{up(vk::kD), up(vk::kE), up(vk::kShift), down(vk::kLeftControl), down(vk::kC)}));
  // The Ctrl that the press batch added goes up after C, so C is released while Ctrl still counts
  // as down.
  EXPECT_EQ(free.release, (std::vector{up(vk::kC), up(vk::kLeftControl)}));
}

TEST(CopyKeystrokes, EitherCtrlCountsAsHeldAndTheTwoBatchesAreSentApart) {
  for (auto [left, right, ctrl_held] : {std::tuple{true, false, true}, {false, true, true}, {false, false, false}}) {
    FakeInput in;
    in.ctrl_left = left;
    in.ctrl_right = right;
    // send_copy_keystrokes takes no input argument and uses the installed layer, so the fake must
    // be in place before the call.
    InputScope scope(in);
    const auto start = std::chrono::steady_clock::now();
    send_copy_keystrokes();
    // A lower bound on the pause between press and release; with no upper bound, a slow machine
    // does not fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(12));
    const CopyBatches want = copy_keystroke_batches(ctrl_held, in);
    EXPECT_EQ(in.batches, (std::vector{want.press, want.release})) << left << right;
  }
}

TEST(CaptureDecision, Table) {
  const std::string rarity = "Rarity: Unique\nStarkonja's Head";
  struct Case {
    std::string text;
    bool changed, in_front;
    std::string_view event;
    std::string payload;
  };
  // The rows give the rule: item text is appraised when it is new or the game was in front.
  // Otherwise the hint depends on the window: kNoItemHint with the game in front, kNotInGameHint
  // without it. For example, kItem with changed=false and in_front=false gives kNotInGameHint.
  const Case cases[] = {
      {kItem, true, true, "appraise-item", kItem},
      {kItem, true, false, "appraise-item", kItem},
      {kItem, false, true, "appraise-item", kItem},  // the same item copied twice with the game in front
      {kItem, false, false, "appraise-hint", std::string(kNotInGameHint)},
      {rarity, true, false, "appraise-item", rarity},
      {"item class: rings", true, true, "appraise-hint", std::string(kNoItemHint)},  // markers are case-sensitive
      {"some chat text", true, true, "appraise-hint", std::string(kNoItemHint)},
      {"some chat text", false, false, "appraise-hint", std::string(kNotInGameHint)},
      {"", false, true, "appraise-hint", std::string(kNoItemHint)},
      {"  \n\t", false, false, "appraise-hint", std::string(kNotInGameHint)},
  };
  for (const auto& c : cases) {
    const AppraiseOutcome out = appraise_outcome({c.text, c.changed}, c.in_front);
    EXPECT_EQ(out.event, c.event) << c.text << " changed=" << c.changed << " front=" << c.in_front;
    EXPECT_EQ(out.text, c.payload) << c.text;
  }
}

TEST(CaptureDecision, HintTextsAreExact) {
  // Sizes are in bytes, not characters: in UTF-8 the dash in kNoItemHint takes three of its 83.
  EXPECT_EQ(kNotInGameHint.size(), 100u);
  EXPECT_EQ(kNoItemHint.size(), 83u);
  EXPECT_NE(kNoItemHint.find("cursor \u2014 hover"), std::string_view::npos);
}

TEST(CaptureDecision, NewTextMustDifferAndNotBeBlank) {
  // The first argument is the text just read, the second the text from before the keys.
  EXPECT_TRUE(is_new_clipboard_text("b", "a"));
  EXPECT_TRUE(is_new_clipboard_text("a ", "a"));  // byte for byte
  EXPECT_FALSE(is_new_clipboard_text("a", "a"));
  EXPECT_FALSE(is_new_clipboard_text(" \r\n\t", "a"));
  // The previous text is empty here, so the two differ and only the blank rule can refuse this
  // one.
  EXPECT_FALSE(is_new_clipboard_text("\u3000\u00a0\n", ""));  // Unicode white space is blank too
  EXPECT_FALSE(is_new_clipboard_text("", "a"));
}

TEST(GameTitle, Table) {
  // The name must lie within the first 255 characters, whatever its case. It has 15 characters, so
  // 240 in front end it at 255 and match, while 241 end it at 256 and do not. The row of 240 stray
  // bytes becomes 720 bytes of U+FFFD, which would fail if the limit were counted in bytes.
  const std::pair<std::string, bool> cases[] = {
      {"Path of Exile 2", true},
      {"PATH OF EXILE 2", true},
      {"Path of Exile 2 — DirectX 12", true},
      {"[Steam] path of exile 2 (beta)", true},
      {"Path of Exile", false},  // the first game
      {"Path of Exile 1", false},
      {"Path of Exile  2", false},
      {"Ärger: PATH OF EXILE 2", true},  // non-ASCII before the name
      {"Path of Exile \xff\xfe 2", false},
      {std::string("\xc3\x28 Path of Exile 2 \xed\xa0\x80"), true},  // ill-formed bytes do not hide it
      {"", false},
      {std::string(240, 'x') + "Path of Exile 2", true},  // ends at character 255
      {std::string(241, 'x') + "Path of Exile 2", false},
      {std::string(240, '\xc3') + "Path of Exile 2", true},  // counted in characters: 240 U+FFFD
  };
  for (const auto& [title, want] : cases) EXPECT_EQ(is_game_title(title), want) << title;
}

TEST(GameTitle, ForegroundNeedsAWindowWithATitleThatIsNotTheOverlay) {
  struct Case {
    platform::NativeWindow foreground;
    std::optional<std::string> title;
    bool want;
  };
  // The first row has a matching title but handle 0, so the title alone is not enough. In the last
  // row the title names the game too, and only the handle, equal to main_window.id, tells the
  // overlay apart.
  const Case cases[] = {
      {0, "Path of Exile 2", false},  // no window
      {7, std::nullopt, false},
      {7, "", false},
      {7, "Path of Exile 2", true},
      {5, "Tarvik Companion — Path of Exile 2", false},  // the overlay itself, whatever its title says
  };
  for (const auto& c : cases) {
    FakeInput in;
    in.foreground = c.foreground;
    in.title = c.title;
    InputScope scope(in);
    CaptureApp app;
    app.main_window.id = 5;
    EXPECT_EQ(is_game_foreground(app), c.want) << c.foreground << " " << c.title.value_or("<none>");
  }
}

// A game that answers Ctrl+C: when the batch with C pressed arrives, the clipboard gets `copy` after
// `after_reads` more reads.
struct Game {
  CaptureApp& app;
  FakeInput& in;
  std::optional<std::string> copy;
  // An empty `text` makes a game that ignores the keys: the batches are recorded and the clipboard
  // stays as it was.
  Game(CaptureApp& a, FakeInput& i, std::optional<std::string> text) : app(a), in(i), copy(std::move(text)) {
    // The callback runs inside FakeInput::send, so the clipboard has changed before send returns
    // and the next read sees it. It holds `this`, so the Game has to stay in place for as long as
    // keys may be sent.
    in.on_send = [this](const std::vector<KeyRecord>& batch) {
      for (const auto& r : batch)
        if (r.vk == vk::kC && !r.up && copy) app.set_clipboard(copy);
    };
  }
};

TEST(Capture, NewTextEndsThePollingAtOnce) {
  FakeInput in;
  InputScope scope(in);
  CaptureApp app;
  app.clipboard = "old text";
  Game game(app, in, kItem);
  const CaptureResult r = run_task(capture_clipboard_item(app));
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.text, kItem);
  EXPECT_EQ(app.reads, 2);  // before the keys, then the first poll
  // The new text cuts the polling short but not the keys: both press and release were sent.
  EXPECT_EQ(in.batches.size(), 2u);
}

TEST(Capture, UnchangedOrBlankTextGivesThePreviousAfterEightPolls) {
  // The first case is a game that does not answer, the second one that copies only white space.
  // Both must end as "nothing new".
  for (std::optional<std::string> copied : {std::optional<std::string>(), std::optional<std::string>(" \n \n")}) {
    FakeInput in;
    InputScope scope(in);
    CaptureApp app;
    app.clipboard = "old text";
    Game game(app, in, copied);
    const auto start = std::chrono::steady_clock::now();
    const CaptureResult r = run_task(capture_clipboard_item(app));
    EXPECT_FALSE(r.changed);
    // With the blank copy the clipboard itself holds white space by now, so this text must be the
    // one saved before the keys.
    EXPECT_EQ(r.text, "old text");
    // One read before the keys plus eight polls.
    EXPECT_EQ(app.reads, 9);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(app.clipboard, copied ? copied : "old text");  // the clipboard is not restored
  }
}

TEST(Capture, TextArrivingLateIsStillTaken) {
  FakeInput in;
  InputScope scope(in);
  CaptureApp app;
  app.before_read = [&app](int i) {
    // before_read runs ahead of the answer, so the read with index 5 already returns the item.
    // That is the sixth read, or the fifth poll, hence six reads in all.
    if (i == 5) app.clipboard = kItem;
  };
  const CaptureResult r = run_task(capture_clipboard_item(app));
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.text, kItem);
  EXPECT_EQ(app.reads, 6);
}

TEST(Capture, APictureOnTheClipboardCountsAsEmpty) {
  FakeInput in;
  InputScope scope(in);
  CaptureApp app;  // no text
  Game game(app, in, "x");
  const CaptureResult r = run_task(capture_clipboard_item(app));
  EXPECT_TRUE(r.changed);
  // The capture itself does not ask whether the text is an item; appraise_outcome judges that
  // later.
  EXPECT_EQ(r.text, "x");

  // The installed fake still calls `game`, which writes to `app`, so this second clipboard never
  // receives text. Both the previous and the final text are then empty.
  CaptureApp nothing;
  const CaptureResult n = run_task(capture_clipboard_item(nothing));
  EXPECT_FALSE(n.changed);
  EXPECT_EQ(n.text, "");
}

TEST(Capture, TwoCapturesRunSideBySide) {
  FakeInput in;
  InputScope scope(in);
  CaptureApp app;
  app.clipboard = "old";
  Game game(app, in, kItem);
  // Both are spawned before either is waited for, so their reads and keys may interleave in any
  // order.
  auto a = asio::co_spawn(rt::io(), capture_clipboard_item(app), asio::use_future);
  auto b = asio::co_spawn(rt::io(), capture_clipboard_item(app), asio::use_future);
  const CaptureResult ra = a.get(), rb = b.get();
  // Each result is whole: the item with changed, or (for the one that read after the copy) the item
  // as its previous text, unchanged.
  for (const auto& r : {ra, rb}) EXPECT_EQ(r.text, kItem);
  // The clipboard changes only through keys, and a capture reads before it sends its own.
  // Whichever sends first has therefore read "old" and sees the item as new.
  EXPECT_TRUE(ra.changed || rb.changed);
  // Two batches for each capture, none dropped or merged.
  EXPECT_EQ(in.batches_snapshot().size(), 4u);
}

TEST(AppraiseTask, EmitsTheItemOrTheRightHint) {
  struct Case {
    std::optional<std::string> before, copied;
    std::string title;
    std::string event, payload;
  };
  // CaptureApp::emit stores the payload as dumped JSON, so the expected text is quoted and its
  // line breaks are escaped.
  const std::string item_json = ordered_json(kItem).dump();
  const Case cases[] = {
      {"old", kItem, "Path of Exile 2", "appraise-item", item_json},
      {kItem, std::nullopt, "Path of Exile 2", "appraise-item", item_json},
      {kItem, std::nullopt, "Terminal", "appraise-hint", ordered_json(kNotInGameHint).dump()},
      {"old", std::nullopt, "Path of Exile 2", "appraise-hint", ordered_json(kNoItemHint).dump()},
      {std::nullopt, kItem, "Firefox", "appraise-item", item_json},
      // The overlay in front: an old item on the clipboard is not appraised again.
      {kItem, std::nullopt, "overlay", "appraise-hint", ordered_json(kNotInGameHint).dump()},
      {"old", std::nullopt, "overlay", "appraise-hint", ordered_json(kNotInGameHint).dump()},
  };
  for (const auto& c : cases) {
    FakeInput in;
    // "overlay" in the table is a marker, not a title: it puts the overlay's own handle 5 in
    // front, under a title that also names the game.
    const bool overlay = c.title == "overlay";
    in.foreground = overlay ? 5 : 42;
    in.title = overlay ? "Tarvik Companion — Path of Exile 2" : c.title;
    InputScope scope(in);
    CaptureApp app;
    app.main_window.id = 5;
    app.clipboard = c.before;
    Game game(app, in, c.copied);
    run_task(appraise_hotkey_task(app));
    // An ASSERT, because the next line indexes the first event and would read past the end of an
    // empty list.
    ASSERT_EQ(app.events().size(), 1u) << c.title;
    EXPECT_EQ(app.events()[0], (std::pair{c.event, c.payload})) << c.title;
  }
}

TEST(AppraiseTask, NotesTheGameBeforeTheKeystrokes) {
  FakeInput in;
  in.foreground = 42;
  in.title = "Path of Exile 2";
  InputScope scope(in);
  CaptureApp app;
  // The clipboard already holds the item and the keys do not change it, so the result rests on
  // whether the game was in front. A title read after the keys would give the hint instead.
  app.clipboard = kItem;
  // The overlay comes to the front during the capture: the game was still in front when Ctrl+D came.
  in.on_send = [&in](const std::vector<KeyRecord>&) {
    // send has released this mutex before it runs the callback; it is not recursive, so locking it
    // here would otherwise hang.
    std::lock_guard lock(in.mu);
    in.title = "Tarvik Companion";
  };
  run_task(appraise_hotkey_task(app));
  ASSERT_EQ(app.events().size(), 1u);
  EXPECT_EQ(app.events()[0].first, "appraise-item");
}

TEST(WeaponTask, SendsWhateverTextResults) {
  FakeInput in;
  InputScope scope(in);
  CaptureApp app;
  // No game answers the keys, so this is the previous text handed back unchanged, and it is sent
  // although it is no item.
  app.clipboard = "not a weapon";
  run_task(save_equipped_weapon_task(app));
  ASSERT_EQ(app.events().size(), 1u);
  EXPECT_EQ(app.events()[0], (std::pair<std::string, std::string>{"save-equipped-weapon", "\"not a weapon\""}));
  EXPECT_EQ(app.main_window.calls, std::vector<std::string>{"show"});  // no handle: an ordinary show
}

TEST(ShowOverlay, RaisesOnceUnlessPinnedAndRestoresWithoutKeepingTheFocus) {
  struct Case {
    bool iconic, pinned;
    platform::NativeWindow foreground;
    std::vector<std::string> input_calls, window_calls;
    bool already_above = false;
  };
  // Window 9 is another program's and 5 is the overlay. A minimised overlay is restored by
  // unminimize, which can take the focus, so the foreground goes back to 9 afterwards; one that is
  // not minimised is shown without activation. There is no handing back when the overlay was in
  // front itself or nothing was. The raise comes last in all rows.
  const Case cases[] = {
      {false, false, 9, {"transient:5:9", "show_no_activate", "raise:5:once"}, {}},
      {false, true, 9, {"transient:5:9", "show_no_activate", "raise:5:keep"}, {}},
      {true, false, 9, {"transient:5:9", "set_foreground:9", "raise:5:once"}, {"unminimize"}},
      {true, false, 5, {"raise:5:once"}, {"unminimize"}},  // it was the foreground itself
      {false, false, 5, {"show_no_activate", "raise:5:once"}, {}},
      {true, false, 0, {"raise:5:once"}, {"unminimize"}},                 // nothing was in front
      {false, false, 9, {"show_no_activate", "raise:5:once"}, {}, true},  // already above it: left as it is
  };
  for (const auto& c : cases) {
    FakeInput in;
    in.iconic = c.iconic;
    in.foreground = c.foreground;
    in.above_foreground = c.already_above;
    InputScope scope(in);
    CaptureApp app;
    app.main_window.id = 5;
    // This flag outlives the test, so it is cleared again right after the call and later cases
    // start unpinned.
    overlay_pinned = c.pinned;
    show_overlay_no_activate(app);
    overlay_pinned = false;
    EXPECT_EQ(in.calls, c.input_calls) << c.iconic << c.pinned << c.foreground;
    EXPECT_EQ(app.main_window.calls, c.window_calls);
  }
}

TEST(ShowOverlay, AMinimisedWindowHandsTheForegroundBackOnlyOnceRestored) {
  // The window manager restores the window a few reads after the request.
  FakeInput in;
  in.iconic = true;
  in.iconic_reads = 4;
  in.foreground = 9;
  InputScope scope(in);
  CaptureApp app;
  app.main_window.id = 5;
  show_overlay_no_activate(app);
  // Reads 1 to 4 report the window minimised and read 5 reports it restored. A count of 5 proves
  // that the foreground was handed back after that, not straight after the request.
  EXPECT_EQ(in.reads_of_iconic_at_set_foreground, 5);
  EXPECT_EQ(in.calls, (std::vector<std::string>{"transient:5:9", "set_foreground:9", "raise:5:once"}));

  // A window manager that never restores it: the wait ends and the foreground still goes back.
  FakeInput stuck;
  stuck.iconic = true;
  // A count the wait cannot reach, so the window stays minimised until the time limit.
  stuck.iconic_reads = 1 << 30;
  stuck.foreground = 9;
  // Replaces the first fake. Scopes do not nest: leaving one clears the installed input rather
  // than bringing back the earlier one.
  InputScope stuck_scope(stuck);
  const auto start = std::chrono::steady_clock::now();
  show_overlay_no_activate(app);
  EXPECT_GE(std::chrono::steady_clock::now() - start, kRestoreWait);
  EXPECT_EQ(stuck.calls, (std::vector<std::string>{"transient:5:9", "set_foreground:9", "raise:5:once"}));
}

TEST(ShowOverlay, NoWindowDoesNothing) {
  FakeInput in;
  InputScope scope(in);
  CaptureApp app;
  // window_of_webview now returns null, which both calls below have to accept.
  app.has_window = false;
  show_overlay_no_activate(app);
  show_and_focus_main(app);
  EXPECT_TRUE(in.calls.empty());
}

TEST(ShowAndFocus, AsksInOrderAndGoesOnAfterAFailure) {
  CaptureApp app;
  app.main_window.fail = "no";
  show_and_focus_main(app);
  // All three requests are recorded although the window has `fail` set, so an error from one must
  // not stop the next.
  EXPECT_EQ(app.main_window.calls, (std::vector<std::string>{"show", "unminimize", "set_focus"}));
}

TEST(Hideout, BatchesCarryOnlyTheKeys) {
  const HideoutBatches b = hideout_batches();
  // The scan code is 0 here, unlike in the copy batches: hideout_batches takes no input layer to
  // ask for one.
  auto d = [](uint16_t k) { return KeyRecord{k, 0, false}; };
  auto u = [](uint16_t k) { return KeyRecord{k, 0, true}; };
  EXPECT_EQ(b.open_chat, (std::vector{d(vk::kReturn), u(vk::kReturn)}));
  EXPECT_EQ(b.paste_and_send,
            (std::vector{d(vk::kControl), d(vk::kV), u(vk::kV), u(vk::kControl), d(vk::kReturn), u(vk::kReturn)}));
}

TEST(Hideout, PastesTheCommandAndPutsTheTextBack) {
  FakeInput in;
  in.foreground = 3;
  in.title = "Path of Exile 2";
  InputScope scope(in);
  CaptureApp app;
  app.clipboard = "player's text";
  std::vector<std::string> clipboard_at_paste;
  in.on_send = [&](const std::vector<KeyRecord>& batch) {
    // Six records mark the paste batch, as opening the chat sends two. Reading the member directly
    // keeps this look out of clipboard_log.
    if (batch.size() == 6) clipboard_at_paste.push_back(app.clipboard.value_or("<none>"));
  };
  go_to_hideout(app);
  EXPECT_EQ(clipboard_at_paste, std::vector<std::string>{"/hideout"});
  // The order matters: the player's text is saved before the command overwrites it, and written
  // back after the paste.
  EXPECT_EQ(app.clipboard_log, (std::vector<std::string>{"read", "write:/hideout", "write:player's text"}));
  const HideoutBatches b = hideout_batches();
  EXPECT_EQ(in.batches, (std::vector{b.open_chat, b.paste_and_send}));
}

TEST(Hideout, NoTextLeavesTheCommandAndNoGameTouchesNothing) {
  FakeInput in;
  in.foreground = 3;
  in.title = "Path of Exile 2";
  InputScope scope(in);
  CaptureApp picture;  // the clipboard holds no text
  go_to_hideout(picture);
  // There was no text to save, so nothing is written back and the command remains.
  EXPECT_EQ(picture.clipboard, "/hideout");
  EXPECT_EQ(in.batches.size(), 2u);

  // Another window in front, or the overlay itself (its title names the game too).
  for (auto [foreground, title] :
       {std::pair<platform::NativeWindow, std::string>{3, "Terminal"}, {5, "Tarvik Companion — Path of Exile 2"}}) {
    FakeInput other;
    other.foreground = foreground;
    other.title = title;
    InputScope scope2(other);
    CaptureApp app;
    app.main_window.id = 5;
    app.clipboard = "keep";
    go_to_hideout(app);
    // Not even a read: the window in front is checked before the clipboard is touched.
    EXPECT_TRUE(app.clipboard_log.empty()) << title;
    EXPECT_TRUE(other.batches.empty()) << title;
  }
}

// on_global_shortcut spawns its work; these wait for what it leads to.
template <class F>
bool eventually(F f) {
  // The long limit costs time only when a test fails; a condition that holds is noticed within
  // about 5 ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look, for a condition that came true during the final sleep.
  return f();
}

TEST(GlobalShortcut, EachShortcutStartsItsWork) {
  using platform::Shortcut;
  using platform::ShortcutState;
  FakeInput in;
  in.foreground = 3;
  in.title = "Path of Exile 2";
  InputScope scope(in);

  CaptureApp app;
  app.clipboard = kItem;
  on_global_shortcut(app, Shortcut{platform::kModControl, platform::kKeyD}, ShortcutState::pressed);
  EXPECT_TRUE(eventually([&] { return app.events().size() == 1; }));
  EXPECT_EQ(app.events()[0].first, "appraise-item");

  CaptureApp weapon;
  on_global_shortcut(weapon, Shortcut{platform::kModControl | platform::kModShift, platform::kKeyE},
                     ShortcutState::pressed);
  // This clipboard has no text, yet an event still comes, because the weapon task sends whatever
  // the capture returns.
  EXPECT_TRUE(eventually([&] { return weapon.events().size() == 1; }));
  EXPECT_EQ(weapon.events()[0].first, "save-equipped-weapon");

  CaptureApp dump;
  on_global_shortcut(dump, Shortcut{platform::kModAlt, platform::kKeyF}, ShortcutState::pressed);
  // Checked without waiting: this shortcut does its work within the call, while the others are
  // polled for.
  EXPECT_EQ(dump.main_window.calls, (std::vector<std::string>{"show", "unminimize", "set_focus"}));
  EXPECT_EQ(dump.events(), (std::vector<std::pair<std::string, std::string>>{{"open-dump-bar", "null"}}));

  CaptureApp hideout;
  hideout_hotkey_enabled = true;
  on_global_shortcut(hideout, Shortcut{0, platform::kKeyF5}, ShortcutState::pressed);
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(hideout.mu);
    // The command stays visible only because this clipboard began without text; with some, it
    // would be put back and the poll could miss the command.
    return hideout.clipboard == "/hideout";
  }));
  // The flag is shared with the other tests, and the next one relies on F5 being off.
  hideout_hotkey_enabled = false;
}

TEST(GlobalShortcut, ReleasesUnknownShortcutsAndADisabledF5DoNothing) {
  using platform::Shortcut;
  using platform::ShortcutState;
  FakeInput in;
  in.foreground = 3;
  in.title = "Path of Exile 2";
  InputScope scope(in);
  CaptureApp app;
  // With an item on the clipboard and the game in front, a capture started by mistake would end in
  // an event.
  app.clipboard = kItem;
  const Shortcut presses[] = {
      {0, platform::kKeyF5},                     // F5 while the action is off
      {platform::kModControl, platform::kKeyE},  // not a shortcut of the program
      {platform::kModShift, platform::kKeyD},
      {0, 0x80016},  // the id of Ctrl+D, but not its modifiers and key
  };
  for (const auto& s : presses) on_global_shortcut(app, s, ShortcutState::pressed);
  // Both are real shortcuts of the program, so only the released state can keep them from acting.
  for (const auto& s : {Shortcut{platform::kModControl, platform::kKeyD}, Shortcut{platform::kModAlt, platform::kKeyF}})
    on_global_shortcut(app, s, ShortcutState::released);
  // Gives wrongly spawned work time to show itself: a capture that finds nothing new polls for at
  // least 200 ms before its event, though its first read and keys would appear sooner.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(app.events().empty());
  EXPECT_TRUE(app.clipboard_log.empty());
  EXPECT_TRUE(in.batches_snapshot().empty());
  EXPECT_TRUE(app.main_window.calls.empty());
}

}  // namespace
}  // namespace tarvik::app
