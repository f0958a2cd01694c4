#include "platform/linux/single_instance.h"

#include "platform/linux/unix_socket.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace tarvik::platform::linux_impl {
namespace {

bool usable_private_dir(const std::string& dir) {
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string errno_text() { return std::strerror(errno); }

// Connects to the primary's socket; -1 when nobody listens.
int connect_to(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

Result<void> hand_over(const std::string& path, const std::string& message) {
  // The primary may still be setting up its socket: try for a few seconds.
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    fd = connect_to(path);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (fd < 0) return make_error("the running instance does not answer");
  if (!peer_is_same_user(fd)) {
    close(fd);
    return make_error("the instance socket belongs to another user");
  }
  std::string line = message + "\n";
  size_t off = 0;
  while (off < line.size()) {
    const ssize_t n = send(fd, line.data() + off, line.size() - off, MSG_NOSIGNAL);
    if (n <= 0) {
      close(fd);
      return make_error("cannot send to the running instance: " + errno_text());
    }
    off += static_cast<size_t>(n);
  }
  // Wait for the acknowledgement so the arguments are known to have arrived.
  pollfd p{fd, POLLIN, 0};
  char ack[8] = {};
  const bool answered = poll(&p, 1, 10000) == 1 && recv(fd, ack, sizeof ack, 0) > 0;
  close(fd);
  if (!answered) return make_error("the running instance did not acknowledge");
  return {};
}

class Primary final : public SingleInstance {
 public:
  Primary(int lock_fd, std::string socket_path, Handler handler)
      : lock_fd_(lock_fd), socket_path_(std::move(socket_path)), handler_(std::move(handler)) {}
  ~Primary() override { release(); }

  Result<void> listen() {
    // A socket left by a dead process is replaced: we hold the lock.
    auto service = listen_unix_socket(socket_path_, &Primary::on_incoming, this);
    if (!service) return make_error(service.error());
    service_ = *service;
    return {};
  }

  void release() override {
    if (service_) {
      g_socket_service_stop(service_);
      g_socket_listener_close(G_SOCKET_LISTENER(service_));
      g_object_unref(service_);
      service_ = nullptr;
      unlink(socket_path_.c_str());
    }
    if (lock_fd_ >= 0) {
      close(lock_fd_);
      lock_fd_ = -1;
    }
  }

 private:
  struct Client {
    Primary* self;
    GSocketConnection* conn;
    GDataInputStream* in;
  };

  static gboolean on_incoming(GSocketService*, GSocketConnection* conn, GObject*, gpointer data) {
    auto* self = static_cast<Primary*>(data);
    GSocket* sock = g_socket_connection_get_socket(conn);
    if (!peer_is_same_user(g_socket_get_fd(sock))) return TRUE;  // dropped: the connection closes
    auto* client = new Client{self, G_SOCKET_CONNECTION(g_object_ref(conn)),
                              g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(conn)))};
    g_data_input_stream_read_line_async(client->in, G_PRIORITY_DEFAULT, nullptr, &Primary::on_line, client);
    return TRUE;
  }

  static void on_line(GObject* source, GAsyncResult* res, gpointer data) {
    auto* client = static_cast<Client*>(data);
    gsize len = 0;
    char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), res, &len, nullptr);
    if (line) {
      auto msg = decode_handover(std::string_view(line, len));
      g_free(line);
      GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(client->conn));
      g_output_stream_write_all(out, "ok\n", 3, nullptr, nullptr, nullptr);
      if (msg && client->self->handler_) client->self->handler_(std::move(msg->argv), std::move(msg->cwd));
    }
    g_io_stream_close(G_IO_STREAM(client->conn), nullptr, nullptr);
    g_object_unref(client->in);
    g_object_unref(client->conn);
    delete client;
  }

  int lock_fd_;
  std::string socket_path_;
  Handler handler_;
  GSocketService* service_ = nullptr;
};

}  // namespace

Result<std::string> instance_dir() {
  if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt == '/' && usable_private_dir(rt))
    return std::string(rt);
  const std::string dir = "/tmp/tarvik-companion-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return make_error("cannot create " + dir + ": " + errno_text());
  if (!usable_private_dir(dir)) return make_error(dir + " is not a private folder of this user");
  return dir;
}

std::string encode_handover(const std::vector<std::string>& argv, const std::string& cwd) {
  json j = {{"argv", argv}, {"cwd", cwd}};
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<Handover> decode_handover(std::string_view line) {
  const json j = json::parse(line, nullptr, false);
  if (!j.is_object() || !j.contains("argv") || !j["argv"].is_array()) return make_error("malformed hand-over");
  Handover h;
  for (const auto& a : j["argv"]) {
    if (!a.is_string()) return make_error("malformed hand-over");
    h.argv.push_back(a.get<std::string>());
  }
  if (j.contains("cwd") && j["cwd"].is_string()) h.cwd = j["cwd"].get<std::string>();
  return h;
}

Result<SingleInstance::Acquired> SingleInstance::acquire(const std::string& dir, const std::string& app_id,
                                                         const std::vector<std::string>& argv,
                                                         const std::string& cwd, Handler handler) {
  const std::string base = dir + "/" + app_id;
  const std::string lock_path = base + ".lock";
  const std::string socket_path = base + ".sock";
  const int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return make_error("cannot open " + lock_path + ": " + errno_text());
  if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    close(lock_fd);
    if (e != EWOULDBLOCK) return make_error("cannot lock " + lock_path + ": " + std::strerror(e));
    if (auto r = hand_over(socket_path, encode_handover(argv, cwd)); !r) return make_error(r.error());
    return Acquired{Outcome::handed_over, nullptr};
  }
  auto primary = std::make_unique<Primary>(lock_fd, socket_path, std::move(handler));
  if (auto r = primary->listen(); !r) return make_error(r.error());
  return Acquired{Outcome::primary, std::move(primary)};
}

}  // namespace tarvik::platform::linux_impl
