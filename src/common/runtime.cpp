/*
 * Holds two process-wide pools, each built on the first call to its accessor and left allocated
 * until the process ends. Tasks given to spawn() run on the io workers, while sleep_for() puts its
 * timer on the executor of the coroutine that awaits it.
 */
#include "common/runtime.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace tarvik::rt {
namespace {

struct IoPool {
  asio::io_context ctx;
  // Without this guard, run() would return whenever no work was pending and the workers would end.
  asio::executor_work_guard<asio::io_context::executor_type> guard{ctx.get_executor()};
  std::vector<std::thread> threads;

  IoPool() {
    // hardware_concurrency() may return 0, which becomes 2 workers; 32 becomes 8.
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    for (unsigned i = 0; i < n; ++i)
      threads.emplace_back([this] {
        for (;;) {
          try {
            ctx.run();
            return;
          } catch (...) {
            // A handler threw; keep the worker alive.
          }
        }
      });
    for (auto& t : threads) t.detach();
  }
};

}  // namespace

asio::io_context& io() {
  // Never destroyed: workers may still be running when the process exits.
  static IoPool* pool = new IoPool();
  return pool->ctx;
}

asio::thread_pool& blocking_pool() {
  static auto* pool = new asio::thread_pool(16);
  return *pool;
}

void spawn(task<void> t) {
  asio::co_spawn(io(), std::move(t), [](std::exception_ptr) {});
}

task<void> sleep_for(std::chrono::steady_clock::duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(d);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace tarvik::rt
