// Trade2 responses of any header values, in any order with reservations: no crash or overflow, and the
// cooldown always covers the wait a response asked for.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "trade2/rate_limit.h"

using namespace tarvik::trade2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reset_trade_cooldown_for_tests();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto now = CooldownClock::now();
  std::vector<Reservation> held;
  // Records separated by "\n\n": one op byte, then up to three header values separated by "\n".
  while (!in.empty()) {
    const size_t end = in.find("\n\n");
    std::string_view record = in.substr(0, end);
    in = end == std::string_view::npos ? std::string_view() : in.substr(end + 2);
    if (record.empty()) continue;
    const unsigned op = static_cast<unsigned char>(record[0]);
    record.remove_prefix(1);
    now += std::chrono::milliseconds((op >> 4) * 250);
    switch (op & 3) {
      case 0: {
        const Reservation r = reserve_trade_requests(now);
        if (r.granted) held.push_back(r);
        else if (r.wait <= CooldownClock::duration::zero()) std::abort();
        break;
      }
      case 1:
        if (!held.empty()) {
          settle_request(Policy::search, held.back().search, now);
          if (op & 8) settle_request(Policy::fetch, held.back().fetch, now);
          else release_request(Policy::fetch, held.back().fetch);
          held.pop_back();
        }
        break;
      default: {
        HeaderList headers;
        const char* names[] = {"retry-after", "x-rate-limit-ip", "x-rate-limit-ip-state"};
        for (const char* name : names) {
          const size_t nl = record.find('\n');
          headers.emplace_back(name, std::string(record.substr(0, nl)));
          if (nl == std::string_view::npos) break;
          record.remove_prefix(nl + 1);
        }
        (void)parse_rate_limit_numbers(headers.back().second);
        const auto wait = apply_rate_limit_headers((op & 4) ? Policy::fetch : Policy::search, headers, op & 8, now);
        if (wait < CooldownClock::duration::zero()) std::abort();
        if (wait > CooldownClock::duration::zero() && !trade_cooldown_remaining_at(now)) std::abort();
      }
    }
  }
  return 0;
}
