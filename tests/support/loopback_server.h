// An in-process HTTP stand-in on 127.0.0.1 with a free port, for tests of the HTTP paths.
#pragma once
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace tarvik::testing {

// Binds first and listens on its own thread afterwards, so the port is known before that thread
// starts. The constructor returns once the server is running, and requests can follow at once.
class LoopbackServer {
 public:
  LoopbackServer() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    // Stopping makes the listen call return; joining first would wait forever.
    server_.stop();
    thread_.join();
  }
  // The thread holds this object's address, so the object must stay in place.
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return server_; }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return base() + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace tarvik::testing
