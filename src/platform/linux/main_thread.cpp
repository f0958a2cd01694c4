#include "platform/linux/main_thread.h"

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tarvik::platform::linux_impl {
namespace {
std::atomic<std::thread::id> main_id{};
}

void mark_main_thread() { main_id.store(std::this_thread::get_id()); }

bool on_main_thread() { return main_id.load() == std::this_thread::get_id(); }

void post_to_main(std::function<void()> fn) {
  // The destroy notify frees this box when the source goes away, run or not.
  auto* boxed = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void run_or_post(std::function<void()> fn) {
  if (on_main_thread()) fn();
  else post_to_main(std::move(fn));
}

void expect_main_thread([[maybe_unused]] const char* what) {
#if !defined(NDEBUG) || defined(TARVIK_TEST_HOOKS)
  if (on_main_thread()) return;
  std::fprintf(stderr, "Tarvik Companion: %s was called off the main thread.\n", what);
  std::abort();
#endif
}

}  // namespace tarvik::platform::linux_impl
