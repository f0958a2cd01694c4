#include "app/capture.h"

#include <chrono>
#include <memory>
#include <thread>

#include "app/dispatch.h"
#include "app/flags.h"
#include "common/text.h"

namespace tarvik::app {

using platform::KeyRecord;
namespace vk = platform::vk;

CopyBatches copy_keystroke_batches(bool ctrl_held, platform::Input& in) {
  auto rec = [&in](uint16_t key, bool up) { return KeyRecord{key, in.scan_code(key), up}; };
  CopyBatches b;
  // The keys of the hotkey the player may still hold, so that the game sees Ctrl+C and nothing else.
  b.press.push_back(rec(vk::kD, true));
  b.press.push_back(rec(vk::kE, true));
  b.press.push_back(rec(vk::kShift, true));
  if (!ctrl_held) b.press.push_back(rec(vk::kLeftControl, false));
  b.press.push_back(rec(vk::kC, false));
  b.release.push_back(rec(vk::kC, true));
  if (!ctrl_held) b.release.push_back(rec(vk::kLeftControl, true));
  return b;
}

bool is_new_clipboard_text(std::string_view text, std::string_view previous) {
  return text != previous && !text::trim(text).empty();
}

bool has_item_markers(std::string_view text) {
  return text.find("Item Class:") != std::string_view::npos || text.find("Rarity:") != std::string_view::npos;
}

AppraiseOutcome appraise_outcome(CaptureResult capture, bool game_was_in_front) {
  if (has_item_markers(capture.text)) {
    if (capture.changed || game_was_in_front) return {"appraise-item", std::move(capture.text)};
    // An old item text still on the clipboard while the game was not in front is not appraised again.
    return {"appraise-hint", std::string(kNotInGameHint)};
  }
  return {"appraise-hint", std::string(game_was_in_front ? kNoItemHint : kNotInGameHint)};
}

bool is_game_title(std::string_view title) {
  const std::string valid = text::lossy_utf8(title);
  // At most 255 characters of the title are looked at.
  return text::unicode_lower(text::first_chars(valid, 255)).find("path of exile 2") != std::string::npos;
}

void send_copy_keystrokes() {
  platform::Input& in = platform::input();
  const bool ctrl_held = in.key_held(vk::kLeftControl) || in.key_held(vk::kRightControl);
  const CopyBatches b = copy_keystroke_batches(ctrl_held, in);
  in.send(b.press);
  std::this_thread::sleep_for(std::chrono::milliseconds(12));
  in.send(b.release);
}

rt::task<std::optional<std::string>> read_clipboard_text(platform::App& app) {
  auto ex = co_await asio::this_coro::executor;
  // Named before the co_await: GCC 12 destroys owning lambdas written inside one twice.
  auto initiate = [&app, ex](auto handler) {
    auto h = std::make_shared<decltype(handler)>(std::move(handler));
    // Answered on the main thread; resumed on the runtime.
    app.clipboard_read_text([h, ex](std::optional<std::string> text) {
      asio::post(ex, [h, text = std::move(text)]() mutable {
        auto& resume = *h;
        std::move(resume)(std::move(text));
      });
    });
  };
  std::optional<std::string> text =
      co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<std::string>)>(
          std::move(initiate), asio::use_awaitable);
  co_return text;
}

rt::task<CaptureResult> capture_clipboard_item(platform::App& app) {
  // Each awaited value is stored before use: GCC 12 mishandles temporaries that live across co_await.
  std::optional<std::string> read = co_await read_clipboard_text(app);
  std::string previous = read ? std::move(*read) : std::string();
  send_copy_keystrokes();
  for (int step = 0; step < 8; ++step) {
    co_await rt::sleep_for(std::chrono::milliseconds(25));
    std::optional<std::string> polled = co_await read_clipboard_text(app);
    if (polled && is_new_clipboard_text(*polled, previous)) co_return CaptureResult{std::move(*polled), true};
  }
  co_return CaptureResult{std::move(previous), false};
}

rt::task<void> appraise_hotkey_task(platform::App& app) {
  const bool in_front = is_game_foreground(app);
  CaptureResult capture = co_await capture_clipboard_item(app);
  show_overlay_no_activate(app);
  AppraiseOutcome out = appraise_outcome(std::move(capture), in_front);
  (void)app.emit(out.event, out.text);
}

rt::task<void> save_equipped_weapon_task(platform::App& app) {
  CaptureResult capture = co_await capture_clipboard_item(app);
  show_overlay_no_activate(app);
  (void)app.emit("save-equipped-weapon", capture.text);
}

bool is_own_window(platform::App& app, platform::NativeWindow w) {
  for (const auto& label : app.webview_labels())
    if (platform::Window* own = app.window_of_webview(label); own && own->native_id() == w) return true;
  return false;
}

bool is_game_foreground(platform::App& app) {
  platform::Input& in = platform::input();
  const platform::NativeWindow w = in.foreground_window();
  // The overlay's own title names the game too.
  if (!w || is_own_window(app, w)) return false;
  const auto title = in.window_title(w);
  return title && !title->empty() && is_game_title(*title);
}

void show_overlay_no_activate(platform::App& app) {
  platform::Window* w = get_main_window(app);
  if (!w) return;
  const platform::NativeWindow handle = w->native_id();
  if (!handle) {
    (void)w->show();
    return;
  }
  platform::Input& in = platform::input();
  const platform::NativeWindow foreground = in.foreground_window();
  // Above the window in front in its own layer: window managers keep a fullscreen window above every
  // window that is not its own, keep-above ones included.
  if (foreground && foreground != handle && !in.stacked_above(handle, foreground))
    in.set_transient_for(handle, foreground);
  if (in.is_iconic(handle)) {
    // Restoring activates the window: the foreground goes back to where it was. The window manager
    // restores it in its own time, and hands it the focus then: hand the foreground back after that.
    (void)w->unminimize();
    if (foreground && foreground != handle) {
      const auto deadline = std::chrono::steady_clock::now() + kRestoreWait;
      while (in.is_iconic(handle) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      in.set_foreground(foreground);
    }
  } else {
    in.show_no_activate(*w);
  }
  in.raise(handle, overlay_pinned.load(std::memory_order_relaxed));
}

void show_and_focus_main(platform::App& app) {
  platform::Window* w = get_main_window(app);
  if (!w) return;
  (void)w->show();
  (void)w->unminimize();
  (void)w->set_focus();
}

}  // namespace tarvik::app
