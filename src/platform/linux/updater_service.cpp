#include "platform/linux/updater_service.h"

#include <unistd.h>

#include <climits>

#include "common/runtime.h"

namespace tarvik::platform::linux_impl {
namespace {

rt::task<void> run_check(updater::Settings settings, std::shared_ptr<Responder> r,
                         std::function<void(const updater::Release&)> keep) {
  auto found = co_await updater::check_for_update(std::move(settings));
  if (!found) co_return r->reject(found.error());
  if (!*found) co_return r->resolve(nullptr);
  // Stored before the answer goes out, so a page that reacts by asking for the install finds the
  // release.
  keep(**found);
  r->resolve(updater::release_json(**found));
}

rt::task<void> run_install(updater::Settings settings, updater::Release release, App* app, std::shared_ptr<Responder> r,
                           std::atomic<bool>* installing) {
  auto done = co_await updater::download_and_install(
      std::move(settings), std::move(release),
      [app](const updater::Progress& p) { (void)app->emit(kUpdaterProgressEvent, updater::progress_json(p)); });
  installing->store(false);
  if (done) r->resolve(nullptr);
  else r->reject(done.error());
}

}  // namespace

std::string own_executable_path() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink writes no terminating null, so the length has to come from n.
  return std::string(buf, static_cast<size_t>(n));
}

UpdaterService::UpdaterService(App& app, const AppContext& ctx, std::string executable)
    : app_(app), ctx_(ctx), executable_(std::move(executable)) {}

updater::Settings UpdaterService::settings() const {
  updater::Settings s;
  if (!ctx_.updater.endpoints.empty()) s.endpoint = ctx_.updater.endpoints.front();
  s.pubkey = ctx_.updater.pubkey;
  s.current_version = ctx_.version;
  s.user_agent = "TarvikCompanion/" + ctx_.version;
  s.https_only = ctx_.updater.https_only;
  s.executable = executable_;
  return s;
}

void UpdaterService::check(std::shared_ptr<Responder> r) {
  rt::spawn(run_check(settings(), std::move(r), [this](const updater::Release& found) {
    std::lock_guard lock(mutex_);
    found_ = found;
  }));
}

void UpdaterService::download_and_install(std::shared_ptr<Responder> r) {
  std::optional<updater::Release> release;
  {
    std::lock_guard lock(mutex_);
    release = found_;
  }
  if (!release) return r->reject("No update has been found to install; check for updates first.");
  // The exchange tests and sets in one step, so of two simultaneous calls only one goes on. It
  // comes after the release test because a refusal there would otherwise leave the flag set.
  if (installing_.exchange(true)) return r->reject("An update is already being installed.");
  rt::spawn(run_install(settings(), std::move(*release), &app_, std::move(r), &installing_));
}

}  // namespace tarvik::platform::linux_impl
