/*
 * Exercises `perform` over real sockets against a loopback server, next to two text helpers. A
 * reply arrives in `response`, while the lack of one shows as a `transport` failure in the same
 * `Outcome` and not as an exception.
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
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

TEST(PercentEncode, KeepsOnlyUnreserved) {
  EXPECT_EQ(percent_encode("a-b_c.d~e"), "a-b_c.d~e");
  // Hex digits are upper case, and a blank becomes %20, not a plus sign.
  EXPECT_EQ(percent_encode("{\"a\":1} /"), "%7B%22a%22%3A1%7D%20%2F");
}

class Loopback : public ::testing::Test {
 protected:
  std::string url(const std::string& path) { return site_.url(path); }
  tarvik::testing::LoopbackServer site_;
  // Refers into `site_`, so it has to be declared after it.
  httplib::Server& server_ = site_.server();
};

TEST_F(Loopback, SendsAgentHeadersAndBodyAndReadsHeaders) {
  server_.Post("/echo", [](const httplib::Request& q, httplib::Response& r) {
    r.set_header("X-Rate-Limit-Ip", "8:10:60");
    // Echoes what arrived, joined by bars, so one comparison of the body checks agent, header and
    // request body together.
    r.set_content(q.get_header_value("User-Agent") + "|" + q.get_header_value("Accept") + "|" + q.body,
                  "text/plain");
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
  // Looked up in lower case although it was sent as X-Rate-Limit-Ip: header names match in either
  // case.
  EXPECT_EQ(o.response.header("x-rate-limit-ip").value_or(""), "8:10:60");
}

TEST_F(Loopback, SilentServerIsATransportTimeout) {
  server_.Get("/slow", [](const httplib::Request&, httplib::Response& r) {
    // Five times the 300 ms the request allows, so a slow machine does not blur the result.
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

TEST(Http, RefusedConnectionIsTransportFailure) {
  Request req;
  // Counts on nothing listening on port 1.
  req.url = "http://127.0.0.1:1/";
  const Outcome o = perform(req);
  EXPECT_EQ(o.failure, FailureKind::transport);
  EXPECT_FALSE(o.error.empty());
}

}  // namespace
}  // namespace tarvik::http
