// A data site on loopback whose documents, statuses and requests a test sets and reads back.
#pragma once
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "feeds/site_client.h"
#include "support/loopback_server.h"

namespace tarvik::testing {

class FakeSite {
 public:
  struct Answer {
    int status = 200;
    std::string body;
  };

  FakeSite() {
    server_.server().Get(".*", [this](const httplib::Request& q, httplib::Response& r) {
      Answer a{404, "not here"};
      {
        std::lock_guard lock(mu_);
        requests_.push_back(q.path);
        agents_.push_back(q.get_header_value("User-Agent"));
        std::string extra;
        for (const auto& [name, value] : q.headers)
          if (!kPlainHeaders.contains(name)) extra += (extra.empty() ? "" : ", ") + name;
        extra_headers_.push_back(std::move(extra));
        if (auto it = answers_.find(q.path); it != answers_.end()) a = it->second;
      }
      r.status = a.status;
      r.set_content(a.body, "application/octet-stream");
    });
  }

  void set(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mu_);
    answers_[path] = Answer{status, std::move(body)};
  }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  std::vector<std::string> agents() const {
    std::lock_guard lock(mu_);
    return agents_;
  }
  // Per request: the names of the headers beyond Host, User-Agent and the client's own Accept.
  std::vector<std::string> extra_headers() const {
    std::lock_guard lock(mu_);
    return extra_headers_;
  }
  std::string base() const { return server_.base(); }
  std::string data_url(const std::string& file) const { return base() + "/poe2/data/" + file; }
  httplib::Server& server() { return server_.server(); }
  feeds::SiteClient client(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    return feeds::make_site_client(base(), timeout);
  }

 private:
  // What every request carries, with the peer addresses the server library files among the headers.
  inline static const std::set<std::string, httplib::detail::ci> kPlainHeaders = {
      "Host", "User-Agent", "Accept", "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};

  LoopbackServer server_;
  mutable std::mutex mu_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> requests_;
  std::vector<std::string> agents_;
  std::vector<std::string> extra_headers_;
};

}  // namespace tarvik::testing
