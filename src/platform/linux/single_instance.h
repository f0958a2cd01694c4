// Single instance per user: a lock file and a Unix-domain socket in the user's runtime folder, both named
// from the application identifier. The first start holds the lock and listens; a later start connects,
// hands over its arguments and working directory as one JSON line and ends.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace tarvik::platform::linux_impl {

// Bounds of the instance socket: other programs of the same user may connect to it too.
inline constexpr size_t kMaxPeers = 16;                   // served at once; the oldest makes room
inline constexpr size_t kMaxHandoverBytes = 1024 * 1024;  // one hand-over line
inline constexpr unsigned kPeerTimeoutMs = 5000;          // for a peer to send its line
inline constexpr unsigned kAcceptBackoffFirstMs = 50, kAcceptBackoffMaxMs = 2000;
inline constexpr int kAcceptsPerWake = 64;
// A second start gives up after this long and reports the failure.
inline constexpr std::chrono::seconds kHandOverTimeout{10};

// The folder holding the lock and the socket: $XDG_RUNTIME_DIR when it is set and usable, else a folder
// of this user's under /tmp created with mode 0700 (refused when another user owns it).
Result<std::string> instance_dir();

// The hand-over message and its parsing (peers are other starts of the same program).
std::string encode_handover(const std::vector<std::string>& argv, const std::string& cwd);
struct Handover {
  std::vector<std::string> argv;
  std::string cwd;
};
Result<Handover> decode_handover(std::string_view line);

class SingleInstance {
 public:
  using Handler = std::function<void(std::vector<std::string> argv, std::string cwd)>;

  enum class Outcome { primary, handed_over };
  struct Acquired {
    Outcome outcome = Outcome::primary;
    std::unique_ptr<SingleInstance> service;  // set for the primary
  };

  // Takes the lock and starts listening on the default GLib main context (the handler runs on the main
  // thread for every later start of the same user), or, when another process holds the lock, hands
  // `argv` and `cwd` to it and answers handed_over; a running instance that has not taken them within
  // kHandOverTimeout is an error. A socket left behind by a dead process is replaced.
  static Result<Acquired> acquire(const std::string& dir, const std::string& app_id,
                                  const std::vector<std::string>& argv, const std::string& cwd, Handler handler);

  virtual ~SingleInstance() = default;
  // Stops listening and releases the lock (before the process re-executes itself or ends).
  virtual void release() = 0;
};

}  // namespace tarvik::platform::linux_impl
