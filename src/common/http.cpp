/*
 * Performs HTTP requests with libcurl and reports each as an Outcome. The coroutine send hands the
 * request to rt::run_blocking, where perform sets up a handle and blocks until the transfer ends.
 * Meanwhile curl calls on_header and on_body, which fill the response through a shared Transfer
 * and stop the transfer by returning 0. Afterwards perform turns curl's result and the Transfer's
 * flags into a kind of failure. The functions at the end build message texts and encode URL parts.
 */
#include "common/http.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "common/text.h"

namespace tarvik::http {
namespace {

// 262144 bytes, counted for one header block, not for a whole chain of redirects.
constexpr size_t kMaxHeaderBytes = 256 << 10;

// Runs before the first handle is created, and once only, because perform may be entered from
// several threads and curl's global setup is not thread-safe in every build.
void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one transfer, living on perform's stack. Both pointers are borrowed from there, so it
// must not be used after perform returns.
struct Transfer {
  Response* resp;
  const Request* req;
  bool headers_done = false;
  uint64_t received = 0;
  bool too_large = false;
  size_t header_bytes = 0;  // of the current header block
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->headers_done = true;
  // Counted before anything is kept: a reply that never ends stops at its limit.
  t->received += size * n;
  // A body of exactly the limit passes: with a limit of 1000, chunks of 600 and 400 are kept, and
  // one more byte stops the transfer. Returning less than the chunk size makes curl fail with a
  // write error, so too_large is what tells this case apart later.
  if (t->received > t->req->max_body_bytes) {
    t->too_large = true;
    return 0;
  }
  // With a handler set, the bytes go to it and resp->body stays empty. It can already read the
  // status and headers collected by on_header; returning false ends the transfer.
  if (t->req->on_body) return t->req->on_body(std::string_view(data, size * n), *t->resp) ? size * n : 0;
  t->resp->body.append(data, size * n);
  return size * n;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  t->header_bytes += line.size();
  if (t->header_bytes > kMaxHeaderBytes) return 0;  // headers that never end
  if (line.starts_with("HTTP/")) {
    // A new status line (after a redirect or 100 Continue) starts a new header block.
    t->resp->headers.clear();
    t->header_bytes = line.size();
    // "HTTP/1.1 404 Not Found" has its first space at index 8, so the three characters from index
    // 9 give 404. Stored now because a body handler may need it before perform reads the final
    // status from curl.
    if (const auto sp = line.find(' '); sp != std::string_view::npos)
      t->resp->status = std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
    return size * n;
  }
  if (line == "\r\n" || line == "\n") {
    t->headers_done = true;
    return size * n;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    // Names are lowercased here because Response::header compares them exactly. Repeated headers
    // stay separate entries in order of arrival, and a line without a colon is skipped.
    std::string name = text::ascii_lower(text::trim(line.substr(0, colon)));
    std::string value(text::trim(line.substr(colon + 1)));
    t->resp->headers.emplace_back(std::move(name), std::move(value));
  }
  return size * n;
}

}  // namespace

// Gives the first match only. The name must be passed in lower case: "Content-Type" finds nothing.
// The view points into this Response and lasts only as long as its headers are left unchanged.
std::optional<std::string_view> Response::header(std::string_view lower_name) const {
  for (const auto& [k, v] : headers)
    if (k == lower_name) return std::string_view(v);
  return std::nullopt;
}

// Blocks the calling thread, so coroutines should use send. Only a curl error sets a failure here:
// a complete 404 or 500 reply comes back as a normal response, and the caller must look at the
// status.
Outcome perform(const Request& req) {
  global_init_once();
  Outcome out;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
  if (!h) {
    out.failure = FailureKind::client;
    out.error = "could not create an HTTP handle";
    return out;
  }
  CURL* c = h.get();
  Transfer t{&out.response, &req};
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  // Keeps curl from using signals for its timeouts, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, req.protocols.c_str());
  // Redirects are held to the same schemes as the first URL, so a server cannot send the transfer
  // on to one the request does not allow.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, req.protocols.c_str());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count()));
  // Gives up when the speed stays below 1 byte per second for this many seconds. Curl reports it
  // with the same code as the overall timeout, so timed_out is set for both.
  if (req.stall_timeout.count() > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(req.stall_timeout.count()));
  }
  if (!req.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, req.user_agent.c_str());
  // Refuses a reply whose announced length is over the limit before its body is read; the count in
  // on_body covers replies that announce no length.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.max_body_bytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);

  curl_slist* list = nullptr;
  for (const auto& [k, v] : req.headers) list = curl_slist_append(list, (k + ": " + v).c_str());
  if (req.body) {
    // Without an explicit Expect header curl waits for 100 Continue on larger bodies.
    list = curl_slist_append(list, "Expect:");
    // Curl keeps this pointer without copying, so req.body must stay unchanged until the transfer
    // ends. The explicit size lets a body contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body->size()));
  }
  // Setting POSTFIELDS switches curl to POST, so another method has to be named explicitly: a PUT
  // with a body is sent as PUT, and a GET with a body needs the second branch to remain a GET.
  if (req.method != "GET" && req.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  else if (req.method == "GET" && req.body) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "GET");
  // Curl does not copy the list either, so the guard must live past curl_easy_perform.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> guard(list, &curl_slist_free_all);
  if (list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

  const CURLcode rc = curl_easy_perform(c);
  // Stays 0 when no status line arrived, for example when the connection failed.
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  out.response.status = status;
  if (rc != CURLE_OK) {
    out.error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    while (!out.error.empty() && (out.error.back() == '\n' || out.error.back() == '\r')) out.error.pop_back();
    out.timed_out = rc == CURLE_OPERATION_TIMEDOUT;
    // A reply that broke off after its headers is a body failure. If the first header block
    // exceeds its limit, a status may be known but headers_done is still false, so that counts as
    // transport.
    out.failure = (status != 0 && t.headers_done) ? FailureKind::body : FailureKind::transport;
    // Joins both ways of hitting the limit, the count in on_body and curl's own check, into one
    // outcome with the same message.
    if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
      // The status and headers came; the body is refused whole.
      out.too_large = true;
      out.failure = FailureKind::body;
      out.error = too_large_text(req.max_body_bytes);
      out.response.body.clear();
    }
  }
  return out;
}

// Takes the request by value and moves it into the job, so nothing of the caller's has to stay
// alive while the transfer runs.
rt::task<Outcome> send(Request req) {
  auto job = [r = std::move(req)] { return perform(r); };  // named: see run_blocking
  co_return co_await rt::run_blocking(std::move(job));
}

// Uses a larger unit only when it divides evenly, so the text is exact: 1048576 gives "1 MiB",
// 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
std::string size_text(uint64_t bytes) {
  if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1ull << 10) && bytes % (1ull << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string too_large_text(uint64_t limit) { return "the reply is larger than the " + size_text(limit) + " limit"; }

std::string status_text(long status) {
  const char* phrase = nullptr;
  switch (status) {
    case 100: phrase = "Continue"; break;
    case 101: phrase = "Switching Protocols"; break;
    case 102: phrase = "Processing"; break;
    case 103: phrase = "Early Hints"; break;
    case 200: phrase = "OK"; break;
    case 201: phrase = "Created"; break;
    case 202: phrase = "Accepted"; break;
    case 203: phrase = "Non Authoritative Information"; break;
    case 204: phrase = "No Content"; break;
    case 205: phrase = "Reset Content"; break;
    case 206: phrase = "Partial Content"; break;
    case 207: phrase = "Multi-Status"; break;
    case 208: phrase = "Already Reported"; break;
    case 226: phrase = "IM Used"; break;
    case 300: phrase = "Multiple Choices"; break;
    case 301: phrase = "Moved Permanently"; break;
    case 302: phrase = "Found"; break;
    case 303: phrase = "See Other"; break;
    case 304: phrase = "Not Modified"; break;
    case 305: phrase = "Use Proxy"; break;
    case 307: phrase = "Temporary Redirect"; break;
    case 308: phrase = "Permanent Redirect"; break;
    case 400: phrase = "Bad Request"; break;
    case 401: phrase = "Unauthorized"; break;
    case 402: phrase = "Payment Required"; break;
    case 403: phrase = "Forbidden"; break;
    case 404: phrase = "Not Found"; break;
    case 405: phrase = "Method Not Allowed"; break;
    case 406: phrase = "Not Acceptable"; break;
    case 407: phrase = "Proxy Authentication Required"; break;
    case 408: phrase = "Request Timeout"; break;
    case 409: phrase = "Conflict"; break;
    case 410: phrase = "Gone"; break;
    case 411: phrase = "Length Required"; break;
    case 412: phrase = "Precondition Failed"; break;
    case 413: phrase = "Payload Too Large"; break;
    case 414: phrase = "URI Too Long"; break;
    case 415: phrase = "Unsupported Media Type"; break;
    case 416: phrase = "Range Not Satisfiable"; break;
    case 417: phrase = "Expectation Failed"; break;
    case 418: phrase = "I'm a teapot"; break;
    case 421: phrase = "Misdirected Request"; break;
    case 422: phrase = "Unprocessable Entity"; break;
    case 423: phrase = "Locked"; break;
    case 424: phrase = "Failed Dependency"; break;
    case 426: phrase = "Upgrade Required"; break;
    case 428: phrase = "Precondition Required"; break;
    case 429: phrase = "Too Many Requests"; break;
    case 431: phrase = "Request Header Fields Too Large"; break;
    case 451: phrase = "Unavailable For Legal Reasons"; break;
    case 500: phrase = "Internal Server Error"; break;
    case 501: phrase = "Not Implemented"; break;
    case 502: phrase = "Bad Gateway"; break;
    case 503: phrase = "Service Unavailable"; break;
    case 504: phrase = "Gateway Timeout"; break;
    case 505: phrase = "HTTP Version Not Supported"; break;
    case 506: phrase = "Variant Also Negotiates"; break;
    case 507: phrase = "Insufficient Storage"; break;
    case 508: phrase = "Loop Detected"; break;
    case 510: phrase = "Not Extended"; break;
    case 511: phrase = "Network Authentication Required"; break;
    default: break;
  }
  // An unlisted code keeps its number: 299 gives "299 <unknown status code>".
  return std::to_string(status) + " " + (phrase ? phrase : "<unknown status code>");
}

// Encodes byte by byte, so a UTF-8 "é" becomes "%C3%A9". Slashes and other separators are encoded
// too, which suits a single path segment or query value but would break a whole URL.
std::string percent_encode(std::string_view s) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 3);
  // The unsigned type matters: a signed char above 127 would be negative and c >> 4 would index
  // before the digit table.
  for (unsigned char c : s) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // The high half of the byte comes first: "/" is 0x2F, giving "2" and then "F".
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

}  // namespace tarvik::http
