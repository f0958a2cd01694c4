// Item capture: Ctrl+C synthesised for the game, the clipboard polled for the copied text, the overlay
// shown without taking the focus, and the two ways the native side brings window `main` forward.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime.h"
#include "platform/input.h"
#include "platform/shell.h"

namespace tarvik::app {

inline constexpr std::string_view kNotInGameHint =
    "Click inside Path of Exile 2 once, then hover items and press Ctrl+D (Companion won't steal focus!).";
inline constexpr std::string_view kNoItemHint =
    "No PoE2 item under cursor — hover directly over an item in PoE2 and press Ctrl+D.";

struct CaptureResult {
  std::string text;
  bool changed = false;
};

// The two input batches around the 12 ms hold of `send_copy_keystrokes`: the hotkey's keys released and
// Ctrl+C pressed (a left Ctrl only when the player holds none), then C (and that Ctrl) released.
struct CopyBatches {
  std::vector<platform::KeyRecord> press, release;
};
CopyBatches copy_keystroke_batches(bool ctrl_held, platform::Input& in);

// A polled clipboard text counts as the game's copy when it differs from the text before the keystrokes
// and is not blank.
bool is_new_clipboard_text(std::string_view text, std::string_view previous);
// "Item Class:" or "Rarity:" anywhere (case-sensitive).
bool has_item_markers(std::string_view text);

// What `appraise_hotkey_task` sends the page for a capture: the event and its text.
struct AppraiseOutcome {
  std::string_view event;
  std::string text;
  bool operator==(const AppraiseOutcome&) const = default;
};
AppraiseOutcome appraise_outcome(CaptureResult capture, bool game_was_in_front);

// Whether a window title names the game: "path of exile 2" in its lower-cased first 255 characters.
bool is_game_title(std::string_view title);

// Synthesises Ctrl+C; blocks the calling thread for 12 ms.
void send_copy_keystrokes();
// Reads the clipboard, sends Ctrl+C, then up to 8 times waits 25 ms and rereads until a new text arrives.
rt::task<CaptureResult> capture_clipboard_item(platform::App& app);
// The Ctrl+D task: emits "appraise-item" with the captured text, or "appraise-hint".
rt::task<void> appraise_hotkey_task(platform::App& app);
// The Ctrl+Shift+E task: emits "save-equipped-weapon" with whatever text the capture gives.
rt::task<void> save_equipped_weapon_task(platform::App& app);

// Whether `w` is one of the program's own windows.
bool is_own_window(platform::App& app, platform::NativeWindow w);
// True when the foreground window is not one of the program's own and its title names the game.
bool is_game_foreground(platform::App& app);
// Shows window `main` above the others without activating it; it stays above only while pinned. It is
// made transient for the window in front, so that window managers stack it above that window even when
// it is fullscreen. A minimised window is restored, and the foreground handed back once the restore has
// happened (waited for at most kRestoreWait).
void show_overlay_no_activate(platform::App& app);
inline constexpr std::chrono::milliseconds kRestoreWait{500};
// Shows, restores and focuses window `main`.
void show_and_focus_main(platform::App& app);

// The clipboard's text without holding a thread while the shell answers; std::nullopt when it has none.
rt::task<std::optional<std::string>> read_clipboard_text(platform::App& app);

}  // namespace tarvik::app
