// Stand-ins for the capture tests: an input layer that records what it is asked and an application whose
// clipboard and window handle a test scripts.
#pragma once
#include <asio/use_future.hpp>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/fake_app.h"
#include "common/runtime.h"
#include "platform/input.h"

namespace tarvik::testing {

class FakeInput : public platform::Input {
 public:
  // What the desktop reports.
  bool ctrl_left = false, ctrl_right = false;
  platform::NativeWindow foreground = 0;
  std::optional<std::string> title;
  bool iconic = false;
  // How many reads report an iconic window iconic: the window manager restores it after that.
  int iconic_reads = 1;
  int reads_of_iconic = 0;
  int reads_of_iconic_at_set_foreground = -1;

  // Every call, in order: "send", "set_foreground:<id>", "raise:<id>:<keep>", "transient:<id>:<owner>",
  // "show_no_activate".
  std::vector<std::string> calls;
  std::vector<std::vector<platform::KeyRecord>> batches;
  // Runs after each batch is recorded (a test's game answering the keys).
  std::function<void(const std::vector<platform::KeyRecord>&)> on_send;

  void send(std::span<const platform::KeyRecord> records) override {
    std::function<void(const std::vector<platform::KeyRecord>&)> cb;
    std::vector<platform::KeyRecord> batch(records.begin(), records.end());
    {
      std::lock_guard lock(mu);
      calls.push_back("send");
      batches.push_back(batch);
      cb = on_send;
    }
    if (cb) cb(batch);
  }
  bool key_held(uint16_t vk) override {
    std::lock_guard lock(mu);
    return (vk == platform::vk::kLeftControl && ctrl_left) || (vk == platform::vk::kRightControl && ctrl_right);
  }
  // Visible in the records: the key's number plus 0x100.
  uint16_t scan_code(uint16_t vk) override { return static_cast<uint16_t>(vk + 0x100); }
  platform::NativeWindow foreground_window() override {
    std::lock_guard lock(mu);
    return foreground;
  }
  std::optional<std::string> window_title(platform::NativeWindow w) override {
    std::lock_guard lock(mu);
    return w == foreground ? title : std::nullopt;
  }
  bool is_fullscreen(platform::NativeWindow) override { return false; }
  void drop_gone_owner(platform::NativeWindow) override {}
  // The overlay is already above the window in front.
  bool above_foreground = false;
  bool stacked_above(platform::NativeWindow, platform::NativeWindow) override { return above_foreground; }
  bool is_iconic(platform::NativeWindow) override {
    std::lock_guard lock(mu);
    return iconic && ++reads_of_iconic <= iconic_reads;
  }
  void set_foreground(platform::NativeWindow w) override {
    {
      std::lock_guard lock(mu);
      reads_of_iconic_at_set_foreground = reads_of_iconic;
    }
    record("set_foreground:" + std::to_string(w));
  }
  void raise(platform::NativeWindow w, bool keep) override {
    record("raise:" + std::to_string(w) + ":" + (keep ? "keep" : "once"));
  }
  void set_transient_for(platform::NativeWindow w, platform::NativeWindow owner) override {
    record("transient:" + std::to_string(w) + ":" + std::to_string(owner));
  }
  void show_no_activate(platform::Window&) override { record("show_no_activate"); }

  std::vector<std::string> calls_snapshot() {
    std::lock_guard lock(mu);
    return calls;
  }
  std::vector<std::vector<platform::KeyRecord>> batches_snapshot() {
    std::lock_guard lock(mu);
    return batches;
  }

  std::mutex mu;

 private:
  void record(std::string c) {
    std::lock_guard lock(mu);
    calls.push_back(std::move(c));
  }
};

// Installs a FakeInput for the life of a test.
struct InputScope {
  explicit InputScope(platform::Input& in) { platform::set_input_for_testing(&in); }
  ~InputScope() { platform::set_input_for_testing(nullptr); }
};

class HandleWindow : public FakeWindow {
 public:
  unsigned long id = 0;
  unsigned long native_id() const override { return id; }
};

// A clipboard the test owns: reads answer its current text (std::nullopt for no text), writes replace it.
class CaptureApp : public FakeApp {
 public:
  HandleWindow main_window;
  std::optional<std::string> clipboard;
  std::vector<std::string> clipboard_log;  // "read", "write:<text>"
  // Called before each read answers (index 0 is the first read), to change the clipboard.
  std::function<void(int read_index)> before_read;
  std::optional<int> exit_code;

  platform::Window* window_of_webview(std::string_view label) override {
    return has_window && label == "main" ? &main_window : nullptr;
  }
  void clipboard_read_text(std::function<void(std::optional<std::string>)> done) override {
    std::optional<std::string> text;
    {
      std::lock_guard lock(mu);
      if (before_read) before_read(reads);
      ++reads;
      clipboard_log.push_back("read");
      text = clipboard;
    }
    done(std::move(text));
  }
  void clipboard_write_text(std::string text, std::function<void(Result<void>)> done) override {
    {
      std::lock_guard lock(mu);
      clipboard_log.push_back("write:" + text);
      clipboard = std::move(text);
    }
    if (done) done({});
  }
  void set_clipboard(std::optional<std::string> text) {
    std::lock_guard lock(mu);
    clipboard = std::move(text);
  }
  std::vector<std::pair<std::string, std::string>> events() {
    std::lock_guard lock(mu);
    return emitted;
  }
  Result<void> emit(std::string_view event, const ordered_json& payload) override {
    std::lock_guard lock(mu);
    emitted.emplace_back(std::string(event), payload.dump());
    return {};
  }

  std::recursive_mutex mu;
  int reads = 0;
};

// Runs a task on the runtime and waits for its result.
template <class T>
T run_task(rt::task<T> t) {
  return asio::co_spawn(rt::io(), std::move(t), asio::use_future).get();
}
inline void run_task(rt::task<void> t) { asio::co_spawn(rt::io(), std::move(t), asio::use_future).get(); }

}  // namespace tarvik::testing
