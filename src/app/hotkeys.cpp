/*
 * Turns presses of the global shortcuts into actions. F5 sends the hideout action to the blocking
 * pool, because it sleeps and waits for the clipboard; the others raise the window and emit an
 * event, or spawn a task. The hideout action borrows the clipboard: it saves the text, writes the
 * command, sends two key batches and then restores the text.
 */
#include "app/hotkeys.h"

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "app/capture.h"
#include "app/flags.h"
#include "app/handlers.h"
#include "common/runtime.h"

namespace tarvik::app {
namespace {

using platform::KeyRecord;
namespace vk = platform::vk;

// How long the hideout action waits for the shell's clipboard answer before going on without it.
constexpr auto kClipboardWait = std::chrono::seconds(3);

// The callback shares ownership of the promise because the wait can end first; a late answer then
// still finds a live promise. No value means either that there was no text or that the time ran
// out.
std::optional<std::string> read_clipboard_blocking(platform::App& app) {
  auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
  auto future = promise->get_future();
  app.clipboard_read_text([promise](std::optional<std::string> text) { promise->set_value(std::move(text)); });
  if (future.wait_for(kClipboardWait) != std::future_status::ready) return std::nullopt;
  return future.get();
}

// The outcome of the write is not passed on: returning means only that the shell answered or that
// the wait ran out.
void write_clipboard_blocking(platform::App& app, std::string text) {
  auto promise = std::make_shared<std::promise<void>>();
  auto future = promise->get_future();
  app.clipboard_write_text(std::move(text), [promise](Result<void>) { promise->set_value(); });
  (void)future.wait_for(kClipboardWait);
}

}  // namespace

// Control is released before Return goes down, so the game gets a plain Enter and not Ctrl+Enter.
HideoutBatches hideout_batches() {
  auto press = [](uint16_t key) { return KeyRecord{key, 0, false}; };
  auto release = [](uint16_t key) { return KeyRecord{key, 0, true}; };
  return {
      {press(vk::kReturn), release(vk::kReturn)},
      {press(vk::kControl), press(vk::kV), release(vk::kV), release(vk::kControl), press(vk::kReturn),
       release(vk::kReturn)},
  };
}

// The two sleeps add up to 95 ms, and each of the three clipboard calls can add up to
// kClipboardWait. The foreground check comes first, so the clipboard is not touched when another
// program is in front.
void go_to_hideout(platform::App& app) {
  if (!is_game_foreground(app)) return;
  const std::optional<std::string> saved = read_clipboard_blocking(app);
  // The paste must find the command: the write is waited for before the keys go out.
  write_clipboard_blocking(app, std::string(kHideoutCommand));
  const HideoutBatches b = hideout_batches();
  platform::Input& in = platform::input();
  in.send(b.open_chat);
  std::this_thread::sleep_for(std::chrono::milliseconds(35));
  in.send(b.paste_and_send);
  // Without saved text there is nothing to put back, and the command stays on the clipboard.
  if (!saved) return;
  // The game reads the clipboard when it handles Ctrl+V, which is after send returns, so restoring
  // at once could make it paste the old text.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  write_clipboard_blocking(app, *saved);
}

void on_global_shortcut(platform::App& app, platform::Shortcut s, platform::ShortcutState state) {
  using namespace platform;
  // Releases are ignored, so pressing and letting go acts once.
  if (state != ShortcutState::pressed) return;
  auto is = [&s](uint32_t mods, uint32_t key) { return s.mods == mods && s.key == key; };
  // The case labels hold the modifiers from bit 16 up and the key below. `is` then compares both
  // fields in full, so a shortcut whose id merely coincides does nothing.
  switch (s.id()) {
    case kKeyF5:
      // The flag guards no other data, so relaxed order is enough. It is read at the press;
      // clearing it later does not stop an action already posted.
      if (is(0, kKeyF5) && hideout_hotkey_enabled.load(std::memory_order_relaxed))
        asio::post(rt::blocking_pool(), [&app] { go_to_hideout(app); });
      break;
    case (kModAlt << 16) | kKeyF:
      if (is(kModAlt, kKeyF)) {
        show_and_focus_main(app);
        (void)app.emit("open-dump-bar", nullptr);
      }
      break;
    case (kModControl << 16) | kKeyD:
      if (is(kModControl, kKeyD)) rt::spawn(appraise_hotkey_task(app));
      break;
    case ((kModControl | kModShift) << 16) | kKeyE:
      if (is(kModControl | kModShift, kKeyE)) rt::spawn(save_equipped_weapon_task(app));
      break;
    default: break;
  }
}

void on_global_shortcut_shim(platform::App& app, platform::Shortcut s, platform::ShortcutState state) {
  on_global_shortcut(app, s, state);
}

}  // namespace tarvik::app
