/*
 * Starts the program: registers the callbacks on a builder, builds the context on a separate
 * thread, then hands the context to the event loop. A failed context ends the process with code
 * 101, a return from the loop with code 1.
 */
#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "app/context.h"
#include "app/dispatch.h"
#include "app/handlers.h"
#include "app/setup.h"
#include "platform/embedded_assets.h"

namespace tarvik::app {
namespace {

// An empty `ctx` after the join means failure, with `failure` holding the reason.
struct ContextJob {
  std::optional<platform::AppContext> ctx;
  std::string failure;
};

// No exception may leave a pthread entry function, so a thrown one becomes text in the job.
void* build_context_thread(void* p) {
  auto* job = static_cast<ContextJob*>(p);
  try {
    job->ctx.emplace(build_app_context_thunk(platform::embedded_assets()));
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

// Builds the context on its own thread with an 8 MiB stack and waits for it.
platform::AppContext build_context_on_thread() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, 0x800000) != 0 ||
      pthread_create(&thread, &attr, build_context_thread, &job) != 0) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::exit(101);
  }
  pthread_attr_destroy(&attr);
  pthread_setname_np(thread, "app-context");
  // The thread writes into `job` on this stack, so the join must come before `job` is read or goes
  // out of scope.
  pthread_join(thread, nullptr);
  if (!job.ctx) {
    std::fprintf(stderr, "the generated application context failed during creation: %s\n", job.failure.c_str());
    std::exit(101);
  }
  return std::move(*job.ctx);
}

}  // namespace

void run(int argc, char** argv) {
  platform::Builder builder;
  builder.single_instance(on_second_instance_shim)
      .clipboard()
      .opener()
      .process()
      .updater()
      .deep_link()
      .global_shortcut(on_global_shortcut_shim)
      .setup(setup_app)
      .invoke_handler(dispatch_invoke_shim);

  // Lives for the life of the process.
  static platform::AppContext ctx = build_context_on_thread();
  const Error e = builder.build_and_run(ctx, argc, argv);
  std::fprintf(stderr, "error while running Tarvik Companion: %s\n", e.message.c_str());
  std::exit(1);
}

}  // namespace tarvik::app
