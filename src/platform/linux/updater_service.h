// The shell's updater operations: "check" keeps the release it found, "download_and_install" installs
// that one, sending the page its download events ("updater://progress"). Calls answer from the io pool.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/app_context.h"
#include "platform/shell.h"
#include "platform/updater/updater.h"

namespace tarvik::platform::linux_impl {

inline constexpr const char* kUpdaterProgressEvent = "updater://progress";

class UpdaterService {
 public:
  UpdaterService(App& app, const AppContext& ctx, std::string executable);

  void check(std::shared_ptr<Responder> r);
  void download_and_install(std::shared_ptr<Responder> r);

  // The program's own file, as it was when the program started.
  const std::string& executable() const { return executable_; }

 private:
  updater::Settings settings() const;

  App& app_;
  const AppContext& ctx_;
  std::string executable_;
  std::mutex mutex_;
  std::optional<updater::Release> found_;
  std::atomic<bool> installing_{false};
};

// The running executable's path (/proc/self/exe resolved), empty when it cannot be read.
std::string own_executable_path();

}  // namespace tarvik::platform::linux_impl
