// Reaching the GLib main loop from any thread.
#pragma once
#include <functional>
#include <future>
#include <type_traits>

namespace tarvik::platform::linux_impl {

// Marks the calling thread as the main thread (called once, before the loop starts).
void mark_main_thread();
bool on_main_thread();

// Queues `fn` on the main loop (thread-safe); it runs later, never inside this call.
void post_to_main(std::function<void()> fn);

// Runs `fn` at once on the main thread, else queues it on the main loop (thread-safe).
void run_or_post(std::function<void()> fn);

// In debug and test builds, stops the program with a message when `what`, which needs the main thread,
// is called from another thread. Nothing in a release build.
void expect_main_thread(const char* what);

// Runs `fn` on the main thread and returns its result: at once on the main thread, else posted and
// waited for.
template <class F>
auto run_on_main(F fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_main_thread()) return fn();
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  post_to_main([promise, fn = std::move(fn)]() mutable {
    if constexpr (std::is_void_v<R>) {
      fn();
      promise->set_value();
    } else {
      promise->set_value(fn());
    }
  });
  return future.get();
}

}  // namespace tarvik::platform::linux_impl
