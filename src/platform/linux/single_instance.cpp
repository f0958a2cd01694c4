/*
 * Lets one process per folder and application id run as the primary, while later starts pass it
 * their arguments and end. acquire decides by a non-blocking file lock: the winner becomes a
 * Primary, the loser goes through hand_over, which repeats try_hand_over until one shared
 * deadline. The Primary works in GLib main loop callbacks: on_listener accepts, admit gives each
 * connection a Peer with a watch and a timer, and on_peer collects the line, acknowledges it and
 * calls the handler. The lock has to be held before the socket path is touched, and given up only
 * after the path is removed.
 */
#include "platform/linux/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <thread>

namespace tarvik::platform::linux_impl {
namespace {

// lstat does not follow links, so a symbolic link to a folder fails the S_ISDIR test. No
// permission may be left for group or others: 0700 passes, while 0750 & 077 leaves 050 and fails.
bool usable_private_dir(const std::string& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// Reads errno as it stands, so it has to be called before anything else can overwrite it.
std::string errno_text() { return std::strerror(errno); }

using Clock = std::chrono::steady_clock;

// Asks the kernel who is at the other end, so the answer does not depend on anything the peer
// sends. A failed query counts as another user.
bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool socket_address(const std::string& path, sockaddr_un& addr) {
  // The path needs room for its terminating NUL: with Linux's 108-byte sun_path, 107 characters
  // fit and 108 are refused instead of being cut short.
  if (path.size() >= sizeof addr.sun_path) return false;
  addr = {};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Capped at one second, so a longer wait is made of several polls: with 2500 ms left it gives
// 1000. Less than a whole millisecond truncates to 0, which callers take as the deadline having
// passed.
int ms_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000));
}

// Waits for `events` on `fd` until the deadline; false when it passed first.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const int ms = ms_until(deadline);
    if (ms == 0) return false;
    pollfd p{fd, events, 0};
    // A result of 0 means only that this slice ran out, so the loop goes round and asks the clock
    // again, as it does after a signal. An error or hang-up on the socket also gives a positive
    // result, and the caller's next send or recv reveals it.
    const int n = poll(&p, 1, ms);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// `retry` covers what may pass by itself, such as a primary that is still starting; `failed` ends
// the hand-over at once with the reason in `why`.
enum class Attempt { done, retry, failed };

// One connection to the primary: the line out, the acknowledgement back, all before the deadline.
Attempt try_hand_over(const sockaddr_un& addr, const std::string& line, Clock::time_point deadline, std::string& why) {
  // Non-blocking, so that no single call can outlast the deadline; the waiting is done in
  // wait_for.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    why = "cannot open a socket: " + errno_text();
    return Attempt::failed;
  }
  // Closes the socket on each return below, including those that lead to another attempt with a
  // new one.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // Not listening yet (the primary is starting), or its queue is full: try again.
    if (errno == ECONNREFUSED || errno == ENOENT || errno == EAGAIN) return Attempt::retry;
    // Other connect errors are retried too, so a lasting one shows up as hand_over's timeout
    // message.
    if (errno != EINPROGRESS || !wait_for(fd, POLLOUT, deadline)) return Attempt::retry;
  }
  // Checked before the first byte goes out, so the arguments are not sent to another user's
  // process.
  if (!peer_is_same_user(fd)) {
    why = "the instance socket belongs to another user";
    return Attempt::failed;
  }
  for (size_t off = 0; off < line.size();) {
    // MSG_NOSIGNAL turns a closed peer into an error result instead of a SIGPIPE that would end
    // the process. A short send only advances `off`, and the rest follows in the next round.
    const ssize_t n = send(fd, line.data() + off, line.size() - off, MSG_NOSIGNAL);
    if (n > 0) {
      off += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!wait_for(fd, POLLOUT, deadline)) return Attempt::retry;
    } else {
      return Attempt::retry;  // dropped by a busy primary: nothing was handled
    }
  }
  // The acknowledgement says the arguments arrived.
  char ack[8] = {};
  for (;;) {
    if (!wait_for(fd, POLLIN, deadline)) return Attempt::retry;
    const ssize_t n = recv(fd, ack, sizeof ack, 0);
    // Any byte counts as the acknowledgement; its content is not compared.
    if (n > 0) return Attempt::done;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    return Attempt::retry;  // closed before the line was read: a busy primary dropped it
  }
}

Result<void> hand_over(const std::string& path, const std::string& message) {
  sockaddr_un addr{};
  if (!socket_address(path, addr)) return make_error("the instance socket path is too long");
  // The newline is the end mark the primary looks for. JSON escapes newlines inside strings, so
  // the message itself holds none.
  const std::string line = message + "\n";
  // The running instance reads no longer line: refused here at once rather than dropped there.
  if (line.size() > kMaxHandoverBytes)
    return make_error("the arguments are too long to hand to the running Tarvik Companion (" +
                      std::to_string(line.size()) + " bytes; at most " + std::to_string(kMaxHandoverBytes >> 20) +
                      " MiB)");
  // One deadline for all attempts together, so repeated retries can't extend the wait.
  const auto deadline = Clock::now() + kHandOverTimeout;
  std::string why;
  while (Clock::now() < deadline) {
    switch (try_hand_over(addr, line, deadline, why)) {
      case Attempt::done: return {};
      case Attempt::failed: return make_error(why);
      case Attempt::retry: break;
    }
    // Pauses 50 ms between attempts, or less when the deadline is nearer, so that a primary still
    // starting is not polled in a tight loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, ms_until(deadline))));
  }
  return make_error("the running instance did not take the arguments within " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kHandOverTimeout).count()) + " s");
}

// The running instance's end: a listening socket on the main loop that serves a few peers at a time, each
// for one line of bounded size within a time limit.
class Primary final : public SingleInstance {
 public:
  // Takes over the locked descriptor, so the lock lasts as long as this object unless release() is
  // called earlier.
  Primary(int lock_fd, std::string socket_path, Handler handler)
      : lock_fd_(lock_fd), socket_path_(std::move(socket_path)), handler_(std::move(handler)) {}
  ~Primary() override { release(); }

  Result<void> listen() {
    sockaddr_un addr{};
    if (!socket_address(socket_path_, addr)) return make_error("the instance socket path is too long");
    // From here the descriptor is a member, so the error returns below leave its closing to the
    // destructor.
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd_ < 0) return make_error("cannot open a socket: " + errno_text());
    // A socket left by a dead process is replaced: we hold the lock.
    unlink(socket_path_.c_str());
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, SOMAXCONN) != 0)
      return make_error("cannot listen on " + socket_path_ + ": " + errno_text());
    // The mode that bind gives the socket file depends on the umask, so it is set explicitly.
    chmod(socket_path_.c_str(), 0600);
    watch_listener();
    return {};
  }

  // May run twice, first by a caller and then from the destructor: ids are zeroed, the list
  // emptied and descriptors set to -1, so the second run finds nothing to do.
  void release() override {
    if (listen_watch_) g_source_remove(listen_watch_);
    if (backoff_timer_) g_source_remove(backoff_timer_);
    listen_watch_ = backoff_timer_ = 0;
    while (!peers_.empty()) drop(peers_.front().get());
    if (listen_fd_ >= 0) {
      close(listen_fd_);
      listen_fd_ = -1;
      // The path is removed while the lock is still held. After the lock is gone a new primary may
      // already have bound its own socket there, and this would delete it.
      unlink(socket_path_.c_str());
    }
    if (lock_fd_ >= 0) {
      // Closing the descriptor is what gives up the flock; the lock file itself stays on disk.
      close(lock_fd_);
      lock_fd_ = -1;
    }
  }

 private:
  // One accepted connection, owned by `peers_`. `watch` and `timer` are 0 when no source exists,
  // which tells drop what is left to remove.
  struct Peer {
    Primary* self;
    int fd;
    guint watch = 0, timer = 0;
    std::string line;
  };

  void watch_listener() { listen_watch_ = g_unix_fd_add(listen_fd_, G_IO_IN, &Primary::on_listener, this); }

  static gboolean on_listener(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<Primary*>(data);
    // Bounded so that a flood of connections can't hold the main loop. Connections left in the
    // queue keep the descriptor readable, so the watch fires again.
    for (int i = 0; i < kAcceptsPerWake; ++i) {
      const int fd = accept4(self->listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) {
        self->backoff_ms_ = 0;
        self->admit(fd);
        continue;
      }
      // The queue is empty, which is the usual way out.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return G_SOURCE_CONTINUE;
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory: stop listening for a while instead of waking again at once.
      self->backoff_ms_ =
          self->backoff_ms_ ? std::min(self->backoff_ms_ * 2, kAcceptBackoffMaxMs) : kAcceptBackoffFirstMs;
      // Returning G_SOURCE_REMOVE destroys the watch, so its id is cleared first; otherwise
      // release() would remove a source that no longer exists. The pauses run 50, 100, 200, 400,
      // 800, 1600, then 2000 ms, and a successful accept starts them afresh.
      self->listen_watch_ = 0;
      self->backoff_timer_ = g_timeout_add(self->backoff_ms_, &Primary::on_backoff_over, self);
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_backoff_over(gpointer data) {
    auto* self = static_cast<Primary*>(data);
    self->backoff_timer_ = 0;
    self->watch_listener();
    return G_SOURCE_REMOVE;
  }

  void admit(int fd) {
    if (!peer_is_same_user(fd)) {
      close(fd);
      return;
    }
    // At the cap the peer waiting longest makes room: a start that has its line ready is served at once.
    if (peers_.size() >= kMaxPeers) drop(peers_.front().get());
    // Held by pointer because both callbacks keep the Peer's address, which has to stay the same
    // when it moves into the list.
    auto peer = std::make_unique<Peer>(Peer{this, fd});
    peer->watch = g_unix_fd_add(fd, G_IO_IN, &Primary::on_peer, peer.get());
    peer->timer = g_timeout_add(kPeerTimeoutMs, &Primary::on_peer_timeout, peer.get());
    peers_.push_back(std::move(peer));
  }

  // Destroys the Peer, so `peer` dangles afterwards and callers must keep what they still need. A
  // callback running from one of the peer's sources has to clear that id first and return
  // G_SOURCE_REMOVE.
  void drop(Peer* peer) {
    if (peer->watch) g_source_remove(peer->watch);
    if (peer->timer) g_source_remove(peer->timer);
    close(peer->fd);
    peers_.remove_if([peer](const std::unique_ptr<Peer>& p) { return p.get() == peer; });
  }

  static gboolean on_peer_timeout(gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    peer->timer = 0;
    peer->self->drop(peer);
    return G_SOURCE_REMOVE;
  }

  static gboolean on_peer(gint fd, GIOCondition, gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    Primary* self = peer->self;
    char buf[4096];
    for (;;) {
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
      if (n <= 0) break;  // closed before a whole line, or failed
      // Only the newly added bytes are searched for the newline, so a long line arriving in many
      // pieces is not scanned again each time.
      const size_t had = peer->line.size();
      peer->line.append(buf, static_cast<size_t>(n));
      const size_t nl = peer->line.find('\n', had);
      if (nl != std::string::npos) {
        // Copied out because drop destroys the peer, and its buffer, before the line is decoded.
        // Bytes after the newline are discarded.
        std::string line = peer->line.substr(0, nl);
        // A second start that gave up waiting has closed its end: it reported a failure, so its arguments
        // are not acted on late.
        const bool acknowledged = send(fd, "ok\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT) == 3;
        peer->watch = 0;  // removed by returning G_SOURCE_REMOVE
        self->drop(peer);
        if (!acknowledged) return G_SOURCE_REMOVE;
        auto msg = decode_handover(line);
        // Runs last, when the peer is already gone from the list, so the handler may call
        // release() without pulling this connection away underneath. A line that does not decode
        // is ignored, although it was acknowledged.
        if (msg && self->handler_) self->handler_(std::move(msg->argv), std::move(msg->cwd));
        return G_SOURCE_REMOVE;
      }
      // Tested after the search for a newline, so it stops a peer that keeps sending without
      // ending its line.
      if (peer->line.size() > kMaxHandoverBytes) break;
    }
    peer->watch = 0;
    self->drop(peer);
    return G_SOURCE_REMOVE;
  }

  int lock_fd_;
  int listen_fd_ = -1;
  std::string socket_path_;
  Handler handler_;
  guint listen_watch_ = 0, backoff_timer_ = 0;
  // 0 means that the latest accept succeeded, so the next pause starts at the shortest length.
  guint backoff_ms_ = 0;
  std::list<std::unique_ptr<Peer>> peers_;  // oldest first
};

}  // namespace

Result<std::string> instance_dir() {
  // A relative path is ignored, and so is a folder that fails the privacy test; both fall through
  // to the one under /tmp.
  if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt == '/' && usable_private_dir(rt))
    return std::string(rt);
  const std::string dir = "/tmp/tarvik-companion-" + std::to_string(getuid());
  // An existing folder is no error here, since the check that follows decides whether it can be
  // used.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return make_error("cannot create " + dir + ": " + errno_text());
  if (!usable_private_dir(dir)) return make_error(dir + " is not a private folder of this user");
  return dir;
}

std::string encode_handover(const std::vector<std::string>& argv, const std::string& cwd) {
  json j = {{"argv", argv}, {"cwd", cwd}};
  // Arguments and paths on Linux may hold bytes that are not UTF-8, on which dump would throw by
  // default. They are replaced instead, so such a path arrives changed. Without indentation the
  // result is one line.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<Handover> decode_handover(std::string_view line) {
  // With exceptions off, bad JSON gives a discarded value that fails the is_object test, so it
  // ends as an ordinary error.
  const json j = json::parse(line, nullptr, false);
  if (!j.is_object() || !j.contains("argv") || !j["argv"].is_array()) return make_error("malformed hand-over");
  Handover h;
  // A single entry that is not a string rejects the whole message. A missing `cwd` does not; it is
  // left empty.
  for (const auto& a : j["argv"]) {
    if (!a.is_string()) return make_error("malformed hand-over");
    h.argv.push_back(a.get<std::string>());
  }
  if (j.contains("cwd") && j["cwd"].is_string()) h.cwd = j["cwd"].get<std::string>();
  return h;
}

Result<SingleInstance::Acquired> SingleInstance::acquire(const std::string& dir, const std::string& app_id,
                                                         const std::vector<std::string>& argv, const std::string& cwd,
                                                         Handler handler) {
  const std::string base = dir + "/" + app_id;
  const std::string lock_path = base + ".lock";
  const std::string socket_path = base + ".sock";
  // O_CLOEXEC keeps the lock from passing to programs this process executes, which would otherwise
  // still hold it after this one ends.
  const int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return make_error("cannot open " + lock_path + ": " + errno_text());
  if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close may change errno, and the value decides between a real failure and a
    // lock held by another process.
    const int e = errno;
    close(lock_fd);
    if (e != EWOULDBLOCK) return make_error("cannot lock " + lock_path + ": " + std::strerror(e));
    if (auto r = hand_over(socket_path, encode_handover(argv, cwd)); !r) return make_error(r.error());
    return Acquired{Outcome::handed_over, nullptr};
  }
  auto primary = std::make_unique<Primary>(lock_fd, socket_path, std::move(handler));
  // On failure `primary` is destroyed on the way out, which closes the socket and gives up the
  // lock.
  if (auto r = primary->listen(); !r) return make_error(r.error());
  return Acquired{Outcome::primary, std::move(primary)};
}

}  // namespace tarvik::platform::linux_impl
