// One HTTP request per call over libcurl: a fresh easy handle with the caller's user agent, headers and
// whole-request time-out. Blocking; use `http_send` from a coroutine so no io worker is held.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/runtime.h"

namespace tarvik::http {

struct Response;

inline constexpr uint64_t kDefaultMaxBodyBytes = 1ull << 20;

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent as given
  std::optional<std::string> body;                           // sent when set (POST)
  std::string user_agent;
  std::chrono::milliseconds timeout{20000};  // from connecting until the whole body has been read
  // Schemes the request and its redirects may use.
  std::string protocols = "http,https";
  // When set, the transfer fails once less than one byte a second has arrived for this long.
  std::chrono::seconds stall_timeout{0};
  // The most body bytes this use may read (kept or handed to `on_body`); past it the transfer stops as a
  // body failure with `Outcome::too_large` set. A length announced above it fails at once.
  uint64_t max_body_bytes = kDefaultMaxBodyBytes;
  // When set, body bytes are handed here as they arrive (with the status and headers read so far)
  // instead of being kept in Response::body; answering false ends the transfer as a body failure.
  std::function<bool(std::string_view chunk, const Response& so_far)> on_body;
};

struct Response {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, in arrival order
  std::string body;                                          // raw bytes

  // The first header of that (lower-case) name.
  std::optional<std::string_view> header(std::string_view lower_name) const;
};

enum class FailureKind {
  none,
  client,     // the handle could not be made or set up
  transport,  // no response arrived: connection, TLS, time-out before the status line
  body,       // the status and headers arrived, reading the body failed (time-out included)
};

struct Outcome {
  FailureKind failure = FailureKind::none;
  std::string error;       // the client's description of the failure
  bool timed_out = false;  // the failure was the time-out
  bool too_large = false;  // the body went past the request's max_body_bytes
  Response response;       // status and headers are filled for FailureKind::body too

  bool ok() const { return failure == FailureKind::none; }
};

Outcome perform(const Request& req);

// `perform` on the blocking pool, resuming on the io pool.
rt::task<Outcome> send(Request req);

// "256 KiB", "16 MiB": a size limit as messages name it.
std::string size_text(uint64_t bytes);

// "the reply is larger than the 16 MiB limit": the error of a body past its limit.
std::string too_large_text(uint64_t limit);

// "404 Not Found", "503 Service Unavailable", "599 <unknown status code>".
std::string status_text(long status);

// RFC 3986 percent-encoding of everything but unreserved characters.
std::string percent_encode(std::string_view s);

}  // namespace tarvik::http
