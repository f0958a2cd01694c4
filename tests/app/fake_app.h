// A platform::App without GTK: records what the program asks of the shell.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace tarvik::testing {

// Requests that change the window go through request(), which logs them in call order. The queries
// return fixed values or what the test has put into the fields.
class FakeWindow : public platform::Window {
 public:
  std::string label_ = "main";
  std::vector<std::string> webviews_{"main"};
  std::optional<std::string> fail;  // every request fails with this text
  std::vector<std::string> calls;
  bool above = false;

  std::string label() const override { return label_; }
  std::vector<std::string> webview_labels() const override { return webviews_; }
  // Logs the name before looking at fail, so calls also holds the requests that were refused.
  Result<void> request(const std::string& name) {
    calls.push_back(name);
    if (fail) return make_error(*fail);
    return {};
  }
  Result<void> hide() override { return request("hide"); }
  Result<void> show() override { return request("show"); }
  Result<void> minimize() override { return request("minimize"); }
  Result<void> unminimize() override { return request("unminimize"); }
  Result<void> set_focus() override { return request("set_focus"); }
  // Logged as "above:on" or "above:off". above follows only when the request succeeded, so a test
  // can tell what was asked from what took effect.
  Result<void> set_always_on_top(bool on) override {
    auto r = request(on ? "above:on" : "above:off");
    if (r) above = on;
    return r;
  }
  bool is_minimized() const override { return false; }
  bool is_visible() const override { return true; }
  unsigned long native_id() const override { return 0; }
};

// Has no event loop: posted functions and callbacks run on the calling thread before the method
// returns. Tests set the public fields first and read the records afterwards.
class FakeApp : public platform::App {
 public:
  FakeWindow window;
  bool has_window = true;
  std::vector<platform::Shortcut> registered, unregistered;
  std::vector<uint32_t> refused_ids;  // registrations that fail
  // The event name and its payload, dumped to JSON text.
  std::vector<std::pair<std::string, std::string>> emitted;
  std::optional<platform::TrayOptions> tray;
  std::optional<std::string> tray_error;
  std::optional<platform::RgbaImage> window_icon;
  int open_url_subscriptions = 0;
  std::vector<std::string> kept_events;

  // Searches the webview labels, not the window's own label, so a window called "shell" that holds
  // the webview "main" is still found.
  platform::Window* window_of_webview(std::string_view label) override {
    if (!has_window) return nullptr;
    for (const auto& w : window.webviews_)
      if (w == label) return &window;
    return nullptr;
  }
  std::vector<std::string> webview_labels() const override {
    return has_window ? window.webviews_ : std::vector<std::string>{};
  }
  Result<void> emit(std::string_view event, const ordered_json& payload) override {
    std::lock_guard lock(mu_);
    emitted.emplace_back(std::string(event), payload.dump());
    return {};
  }
  // Runs fn before returning. A caller that holds a lock which fn also takes would deadlock here.
  void post(std::function<void()> fn) override { fn(); }
  Result<void> register_shortcut(platform::Shortcut s) override {
    // Recorded before the refusal check, so registered lists the attempts, including those that
    // failed.
    registered.push_back(s);
    for (auto id : refused_ids)
      if (id == s.id()) return make_error("taken by another program");
    return {};
  }
  Result<void> unregister_shortcut(platform::Shortcut s) override {
    unregistered.push_back(s);
    // Fails each time, after recording the request, so callers have to cope with a shortcut that
    // was not registered.
    return make_error("not registered");
  }
  // Answers as if the clipboard held no text.
  void clipboard_read_text(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
  void clipboard_write_text(std::string, std::function<void(Result<void>)> done) override {
    // The callback may be empty, and calling an empty std::function would throw.
    if (done) done({});
  }
  Result<void> open_url(std::string_view) override { return {}; }
  void on_open_url(std::function<void(App&, const std::vector<std::string>&)>) override { ++open_url_subscriptions; }
  // Treats the page as listening already, whatever the event is called.
  void when_listened(std::string, std::function<void()> fn) override { fn(); }
  void keep_last_event(std::string event) override { kept_events.push_back(std::move(event)); }
  std::vector<std::string> startup_args() const override { return {}; }
  Result<void> build_tray(platform::TrayOptions options) override {
    // On failure tray stays unset, so a test can see that no tray was built.
    if (tray_error) return make_error(*tray_error);
    tray = std::move(options);
    return {};
  }
  std::optional<platform::RgbaImage> default_window_icon() const override { return window_icon; }
  // Must not return, so an unexpected exit or restart ends the whole test process.
  [[noreturn]] void exit(int) override { std::abort(); }
  [[noreturn]] void restart() override { std::abort(); }

 private:
  std::mutex mu_;
};

// Records the one answer of a call; waits for it when the answer comes from another thread.
class FakeResponder : public platform::Responder {
 public:
  void resolve(const ordered_json& value) override { answer(true, value.dump()); }
  // Takes text that is already JSON and stores it as it is. Dumping it again would turn it into a
  // quoted string.
  void resolve_json(std::string json_text) override { answer(true, std::move(json_text)); }
  void reject(std::string message) override { answer(false, std::move(message)); }

  struct Answer {
    bool ok;
    std::string text;  // the value's JSON, or the rejection
  };
  // The condition is checked under the lock before sleeping, so an answer given earlier is
  // returned at once. Returns a copy, or an empty optional after the time-out.
  std::optional<Answer> wait(std::chrono::seconds timeout = std::chrono::seconds(30)) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, timeout, [&] { return answer_.has_value(); });
    return answer_;
  }
  // Counts repeated answers too, so a command that answers twice shows as 2.
  int answers() {
    std::lock_guard lock(mu_);
    return count_;
  }

 private:
  void answer(bool ok, std::string text) {
    std::lock_guard lock(mu_);
    ++count_;
    // The first answer stays. A reject after a resolve raises count_ but leaves the stored text
    // alone.
    if (!answer_) answer_ = Answer{ok, std::move(text)};
    cv_.notify_all();
  }
  // Guards answer_ and count_, which a task thread may write while the test thread reads.
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<Answer> answer_;
  int count_ = 0;
};

}  // namespace tarvik::testing
