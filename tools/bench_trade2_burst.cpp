// Burst benchmark of the Trade2 search: N searches one after another through the real search code,
// each waiting for the previous reply, against a Trade2 stand-in. Prints what was sent, refused with 429
// and held back by the cooldown. Run through tools/bench_trade2.py, which starts the stand-in.
//
//   bench_trade2_burst BASE_URL [COUNT=60] [--wait-out]
//   --wait-out: after a reply that names a cooldown, wait it out before the next search (as the page's
//               countdown and re-run do) instead of searching again at once. "held-by-cooldown" then
//               counts searches held back after a told wait, and the time ends with the last answer.
#include <asio/use_future.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "trade2/search.h"

int main(int argc, char** argv) {
  using namespace tarvik;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BASE_URL [COUNT] [--wait-out]\n", argv[0]);
    return 2;
  }
  trade2::SearchSite site;
  site.base_url = argv[1];
  site.user_agent = trade2::trade2_user_agent("http://127.0.0.1", "bench@example.org");
  int count = 60;
  bool wait_out = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--wait-out") wait_out = true;
    else count = std::atoi(a.c_str());
  }

  const json query = json::parse(R"({"query":{"status":{"option":"available"},"type":"Gold Ring"},"sort":{"price":"asc"}})");
  int sent = 0, refused = 0, held = 0, failed = 0, with_listings = 0;
  uint64_t waited = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const trade2::TradeResult r =
        asio::co_spawn(rt::io(), trade2::run_trade2_search(site, "Standard", query, 200, 0.1), asio::use_future).get();
    const std::string error = r.error.value_or("");
    if (error.starts_with("Cooling down ")) {
      ++held;
    } else {
      ++sent;
      if (error.starts_with("GGG Trade2 rate limit hit")) ++refused;
      else if (!error.empty()) ++failed;
      else if (!r.listings.empty()) ++with_listings;
    }
    if (wait_out && r.rate_limited_secs && i + 1 < count) {
      waited += *r.rate_limited_secs;
      std::this_thread::sleep_for(std::chrono::seconds(*r.rate_limited_secs));
    }
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("searches %d  sent %d  refused-429 %d  held-by-cooldown %d  other-errors %d  with-listings %d  "
              "waited %llus  elapsed %.1fs\n",
              count, sent, refused, held, failed, with_listings, static_cast<unsigned long long>(waited), secs);
  return 0;
}
