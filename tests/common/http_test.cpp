/*
 * Checks the HTTP client against a server on the loopback address, together with its small text
 * helpers. A request goes through perform, which returns an Outcome and not an exception: either a
 * response, or a kind of failure with an error text and flags for a time-out or an oversized
 * reply. The tests make the server slow, endless or exact in size to reach these outcomes.
 */
#include "common/http.h"

#include <gtest/gtest.h>
#include "support/loopback_server.h"

#include <thread>

namespace tarvik::http {
namespace {

TEST(StatusText, StandardPhraseOrUnknown) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(503), "503 Service Unavailable");
  EXPECT_EQ(status_text(429), "429 Too Many Requests");
  // A code without a standard phrase keeps its number, so the text still tells what the server
  // sent.
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

TEST(PercentEncode, KeepsOnlyUnreserved) {
  EXPECT_EQ(percent_encode("a-b_c.d~e"), "a-b_c.d~e");
  EXPECT_EQ(percent_encode("{\"a\":1} /"), "%7B%22a%22%3A1%7D%20%2F");
}

class Loopback : public ::testing::Test {
 protected:
  std::string url(const std::string& path) { return site_.url(path); }
  tarvik::testing::LoopbackServer site_;
  // Refers into `site_`, so it must be declared after it; members are built in the order of their
  // declaration.
  httplib::Server& server_ = site_.server();
};

TEST_F(Loopback, SendsAgentHeadersAndBodyAndReadsHeaders) {
  server_.Post("/echo", [](const httplib::Request& q, httplib::Response& r) {
    r.set_header("X-Rate-Limit-Ip", "8:10:60");
    r.set_content(q.get_header_value("User-Agent") + "|" + q.get_header_value("Accept") + "|" + q.body, "text/plain");
  });
  Request req;
  req.method = "POST";
  req.url = url("/echo");
  req.user_agent = "Agent/1";
  req.headers = {{"Accept", "application/json"}};
  req.body = "{}";
  const Outcome o = perform(req);
  ASSERT_TRUE(o.ok()) << o.error;
  EXPECT_EQ(o.response.status, 200);
  EXPECT_EQ(o.response.body, "Agent/1|application/json|{}");
  // Set as "X-Rate-Limit-Ip" and looked up in lower case: the case of a header's name must not
  // matter.
  EXPECT_EQ(o.response.header("x-rate-limit-ip").value_or(""), "8:10:60");
}

TEST_F(Loopback, SilentServerIsATransportTimeout) {
  server_.Get("/slow", [](const httplib::Request&, httplib::Response& r) {
    // Five times the client's limit of 300 ms, so the time-out comes well before any reply.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    r.set_content("late", "text/plain");
  });
  Request req;
  req.url = url("/slow");
  req.timeout = std::chrono::milliseconds(300);
  const Outcome o = perform(req);
  EXPECT_EQ(o.failure, FailureKind::transport);
  EXPECT_TRUE(o.timed_out);
}

// A reply past the request's limit stops while it is read, whether it never ends or announces its size;
// the error names the limit and nothing of the body is kept. One at the limit is read whole.
TEST_F(Loopback, BodyPastItsLimitStopsWhileItIsRead) {
  tarvik::testing::serve_endless(server_, "/endless");
  server_.Post("/endless-post", [](const httplib::Request&, httplib::Response& r) {
    r.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
      // Static, so the 64 KiB block is built once and not for each call. The provider never
      // reports an end, so the reply stops only when writing to the client fails.
      static const std::string chunk(64 << 10, 'x');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  server_.Get("/announced", [](const httplib::Request&, httplib::Response& r) {
    // Announces 64 GiB, a size known from the header before any of the body is read. The shift
    // needs the 64-bit literal, since the result does not fit an int.
    r.set_content_provider(64ull << 30, "application/octet-stream", [](size_t, size_t, httplib::DataSink& sink) {
      static const std::string chunk(64 << 10, 'y');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  server_.Get("/exact", [](const httplib::Request&, httplib::Response& r) {
    // 300 << 10 is 307200 bytes, the very limit set for this path below: the limit itself is still
    // allowed, and only a byte beyond it is refused.
    r.set_content(std::string(300 << 10, 'z'), "text/plain");
  });
  struct Case {
    std::string method, path;
    uint64_t limit;
    bool too_large;
    const char* error;
  };
  const Case cases[] = {
      {"GET", "/endless", 256 << 10, true, "the reply is larger than the 256 KiB limit"},
      {"POST", "/endless-post", 4 << 20, true, "the reply is larger than the 4 MiB limit"},
      {"GET", "/announced", 16 << 20, true, "the reply is larger than the 16 MiB limit"},
      {"GET", "/exact", 300 << 10, false, ""},
  };
  for (const auto& c : cases) {
    Request req;
    req.method = c.method;
    if (c.method == "POST") req.body = "{}";
    req.url = url(c.path);
    req.max_body_bytes = c.limit;
    // Long enough for the limit to be reached first; the check on `timed_out` relies on it.
    req.timeout = std::chrono::milliseconds(10000);
    const Outcome o = perform(req);
    EXPECT_EQ(o.too_large, c.too_large) << c.path;
    EXPECT_FALSE(o.timed_out) << c.path << ": stopped by the limit, not the time-out";
    if (c.too_large) {
      EXPECT_EQ(o.failure, FailureKind::body) << c.path;
      // The status line had arrived before the body was stopped, so it is kept although the body
      // is dropped.
      EXPECT_EQ(o.response.status, 200) << c.path;
      EXPECT_EQ(o.error, c.error) << c.path;
      EXPECT_TRUE(o.response.body.empty()) << c.path;
    } else {
      ASSERT_TRUE(o.ok()) << c.path << ": " << o.error;
      EXPECT_EQ(o.response.body.size(), c.limit);
    }
  }
}

TEST(SizeText, NamesTheLimitInItsUnit) {
  EXPECT_EQ(size_text(256 << 10), "256 KiB");
  EXPECT_EQ(size_text(16 << 20), "16 MiB");
  // 1000 is not a whole number of KiB, so it is given in bytes and not rounded.
  EXPECT_EQ(size_text(1000), "1000 bytes");
}

TEST(Http, RefusedConnectionIsTransportFailure) {
  Request req;
  // Nothing is expected to listen on port 1, so the connection is refused at once and no test
  // server is needed.
  req.url = "http://127.0.0.1:1/";
  const Outcome o = perform(req);
  EXPECT_EQ(o.failure, FailureKind::transport);
  EXPECT_FALSE(o.error.empty());
}

}  // namespace
}  // namespace tarvik::http
