/*
 * Shows that `run_blocking` takes a job off the I/O threads and brings its result or exception
 * back to the coroutine that awaits it. Each test writes a coroutine, and `run_on_io` runs it
 * while the test thread waits.
 */
#include "common/runtime.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::rt {
namespace {

template <class T>
T run_on_io(task<T> t) {
  std::promise<T> p;
  auto f = p.get_future();
  // `p` can be held by reference because `f.get()` keeps this frame in place until the handler has
  // set it; a stored exception is rethrown there.
  asio::co_spawn(io(), std::move(t), [&p](std::exception_ptr e, T v) {
    if (e) p.set_exception(e);
    else p.set_value(std::move(v));
  });
  return f.get();
}

TEST(RunBlocking, JobsOwningMemoryRunOffTheIoPoolAndResumeOnIt) {
  auto body = []() -> task<std::string> {
    std::vector<std::string> owned(50, std::string(100, 'x'));
    const auto io_thread = std::this_thread::get_id();
    auto job = [owned = std::move(owned)] { return std::pair{std::this_thread::get_id(), owned.size()}; };
    auto [tid, size] = co_await run_blocking(std::move(job));
    EXPECT_NE(tid, io_thread);
    co_return std::to_string(size);
  };
  for (int i = 0; i < 200; ++i) EXPECT_EQ(run_on_io(body()), "50");
}

TEST(RunBlocking, RethrowsInTheAwaitingCoroutine) {
  auto body = []() -> task<std::string> {
    try {
      // The `unique_ptr` makes the job move-only, so it must be moved all the way.
      auto job = [p = std::make_unique<int>(1)]() -> int { throw std::runtime_error("boom"); };
      co_await run_blocking(std::move(job));
    } catch (const std::runtime_error& e) {
      co_return std::string(e.what());
    }
    co_return std::string("no exception");
  };
  EXPECT_EQ(run_on_io(body()), "boom");
}

TEST(RunBlocking, VoidJobs) {
  auto body = []() -> task<int> {
    int hits = 0;
    // `hits` lives in the coroutine, which stays suspended until the job is done.
    auto job = [&hits, s = std::string(64, 'y')] { hits = static_cast<int>(s.size()); };
    co_await run_blocking(std::move(job));
    co_return hits;
  };
  EXPECT_EQ(run_on_io(body()), 64);
}

}  // namespace
}  // namespace tarvik::rt
