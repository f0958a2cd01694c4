// Temporary folders, files with chosen times, a silent listener and a way to await a task in a test.
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "common/runtime.h"

namespace tarvik::testing {

// Owns one folder from construction to destruction. It cannot be copied, since the first copy
// destroyed would delete the folder under the other.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // The process id and the random number keep test programs running side by side apart; the
    // counter does so for folders within one program.
    path_ = std::filesystem::temp_directory_path() /
            ("tarvik-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()) + std::to_string(counter()++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The overload with an error code reports a failed removal without throwing, and an exception
    // leaving a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

 private:
  static std::atomic<int>& counter() {
    static std::atomic<int> c{0};
    return c;
  }
  std::filesystem::path path_;
};

// Creates missing parent folders and replaces old content. The stream is closed on return, so a
// time set afterwards stays.
inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Creates the file if needed but not its folder, which must exist.
inline void append_file(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sets the last-write time to `offset` from now (negative: in the past).
inline void set_age(const std::filesystem::path& p, std::chrono::seconds age) {
  // A positive age lies in the past: 72h gives a time three days ago.
  std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() - age);
}

// Blocks the calling thread until the task is done, so the io context must be running on another
// thread; called from its only thread, this would wait for ever.
template <class T>
T run_task(rt::task<T> t) {
  // Optional, so T needs no default constructor.
  std::optional<T> out;
  // Captures nothing on purpose: parameters are kept in the coroutine's frame, whereas captures
  // would live in the lambda object and have to outlast the coroutine.
  auto wrapper = [](rt::task<T> inner, std::optional<T>* dest) -> rt::task<void> {
    dest->emplace(co_await std::move(inner));
  };
  // get() rethrows what the task threw, so the line below is reached only with a value in place.
  asio::co_spawn(rt::io(), wrapper(std::move(t), &out), asio::use_future).get();
  return std::move(*out);
}

// A TCP port whose connections the kernel accepts and nobody ever answers.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname then reads back which one it was.
    a.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// An address where nothing listens (a port bound and closed again).
inline std::string unreachable_base() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  // Connections are refused as long as no other process takes the freed port.
  return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

}  // namespace tarvik::testing
