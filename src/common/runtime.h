// The asynchronous runtime: a multi-threaded io pool with timers (created on first use) and a separate
// blocking pool for work that must hold a thread (blocking HTTP transfers, the hideout action).
#pragma once
#include <asio.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tarvik::rt {

template <class T = void>
using task = asio::awaitable<T>;

asio::io_context& io();
asio::thread_pool& blocking_pool();

// Starts `t` on the io pool; the handle is dropped, the task runs on. An escaping exception is swallowed.
void spawn(task<void> t);

// Runs a blocking callable on the blocking pool and resumes the awaiting coroutine on its own executor
// with the result. An exception thrown by `f` is rethrown in the awaiting coroutine.
//
// GCC 12 may relocate closure objects that cross a suspension bit by bit, which breaks members that point
// into themselves (short std::string buffers). So the callable is taken by reference and moved to the
// heap at once; only the pointer travels with the operation. Callers bind the job to a named local:
// `auto job = [...] {...}; co_await run_blocking(std::move(job));` — a closure written inside the co_await
// expression is itself such a temporary.
template <class F>
auto run_blocking(F&& f) {
  using Fn = std::decay_t<F>;
  using R = std::invoke_result_t<Fn&>;
  auto box = std::make_unique<Fn>(std::forward<F>(f));
  if constexpr (std::is_void_v<R>) {
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr)>(
        [](auto handler, std::unique_ptr<Fn> fn) {
          auto ex = asio::get_associated_executor(handler);
          asio::post(blocking_pool(), [fn = std::move(fn), ex, handler = std::move(handler)]() mutable {
            std::exception_ptr error;
            try {
              (*fn)();
            } catch (...) {
              error = std::current_exception();
            }
            fn.reset();
            asio::post(ex, [handler = std::move(handler), error]() mutable { std::move(handler)(error); });
          });
        },
        asio::use_awaitable, std::move(box));
  } else {
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, R)>(
        [](auto handler, std::unique_ptr<Fn> fn) {
          auto ex = asio::get_associated_executor(handler);
          asio::post(blocking_pool(), [fn = std::move(fn), ex, handler = std::move(handler)]() mutable {
            std::exception_ptr error;
            std::optional<R> value;
            try {
              value.emplace((*fn)());
            } catch (...) {
              error = std::current_exception();
            }
            fn.reset();
            asio::post(ex, [handler = std::move(handler), error, value = std::move(value)]() mutable {
              if (value) std::move(handler)(error, std::move(*value));
              else std::move(handler)(error, R{});
            });
          });
        },
        asio::use_awaitable, std::move(box));
  }
}

// Sleeps on the runtime's timer without holding a thread.
task<void> sleep_for(std::chrono::steady_clock::duration d);

}  // namespace tarvik::rt
