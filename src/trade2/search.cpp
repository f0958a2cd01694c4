#include "trade2/search.h"

#include <exception>
#include <utility>
#include <vector>

#include <tarvik/settings.h>

#include "common/http.h"
#include "common/text.h"
#include "trade2/cooldown.h"
#include "trade2/listings.h"
#include "trade2/rate_limit.h"

namespace tarvik::trade2 {
namespace {

constexpr size_t kMaxFetchIds = 10;
constexpr size_t kErrorBodyChars = 160;

// The first `n` characters (code points) of a body read as text, ill-formed bytes replaced.
std::string body_start(std::string_view bytes, size_t n) {
  return std::string(text::first_chars(text::lossy_utf8(bytes), n));
}

// A count that is missing, negative or not a whole number reads as 0: -5 gives 0, and so does 7.0,
// which JSON holds as a float.
uint64_t whole_or_zero(const json& reply, const char* key) {
  if (!reply.is_object()) return 0;
  const auto it = reply.find(key);
  if (it == reply.end()) return 0;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  if (it->is_number_integer()) {
    const int64_t v = it->get<int64_t>();
    return v < 0 ? 0 : static_cast<uint64_t>(v);
  }
  return 0;
}

std::string text_or_empty(const json& reply, const char* key) {
  if (!reply.is_object()) return {};
  const auto it = reply.find(key);
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// `error` is written only when parsing fails, so a text the caller put there beforehand survives
// otherwise.
std::optional<json> parse_json(std::string_view body, std::string& error) {
  try {
    return json::parse(body);
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
}

http::Request make_request(const SearchSite& site, std::string method, std::string url) {
  http::Request req;
  req.method = std::move(method);
  req.url = std::move(url);
  req.user_agent = site.user_agent;
  req.timeout = site.timeout;
  req.max_body_bytes = site.max_reply_bytes;
  req.headers = {{"Accept", "application/json"}};
  return req;
}

// Adds the error to what `r` already holds, so a late failure still carries the link, the query id
// and the match count.
TradeResult failed(TradeResult r, std::string error) {
  r.error = std::move(error);
  return r;
}

// Only the two cooldown replies carry `rate_limited_secs`: the page waits those out and runs the search
// again. Every other failure is shown as it is; the deadline it may have set still holds back the next
// search, which then gets the cooldown reply.
TradeResult cooling_down(TradeResult r, uint64_t left) {
  r.rate_limited_secs = left;
  return failed(std::move(r), "Cooling down " + std::to_string(left) + "s to respect GGG Trade2 rate limits.");
}

// The service refused a search or a fetch with 429: the wait is what the headers and the refusal have just
// set (`set`, at least kRefusedWaitSecs), or the deadline an earlier reply set when that is later.
TradeResult rate_limit_hit(TradeResult r, CooldownClock::duration set) {
  const auto set_secs = static_cast<uint64_t>(std::chrono::ceil<std::chrono::seconds>(set).count());
  const uint64_t wait = trade_cooldown_remaining().value_or(set_secs);
  r.rate_limited_secs = wait;
  return failed(std::move(r), "GGG Trade2 rate limit hit — wait ~" + std::to_string(wait) + "s and retry.");
}

std::string status_failure(std::string_view what, const http::Outcome& sent) {
  const std::string cut = sent.ok() ? body_start(sent.response.body, kErrorBodyChars) : std::string();
  return std::string(what) + " returned HTTP " + http::status_text(sent.response.status) + ": " + cut;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

// A reserved request of the own log: settled once it was sent and answered (or failed), released when it
// is never sent.
class Slot {
 public:
  // Takes over a slot that is already reserved; it reserves nothing itself. Copying is deleted
  // because two owners would both release the same slot.
  Slot(Policy policy, RequestSlot slot) : policy_(policy), slot_(slot) {}
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot() {
    // A slot of 0 means it was settled, and its entry must stay in the log to count against the
    // limits.
    if (slot_) release_request(policy_, slot_);
  }
  void settle() {
    settle_request(policy_, slot_);
    // Clearing the slot keeps the destructor from erasing the entry that was just given its time.
    slot_ = 0;
  }

 private:
  Policy policy_;
  RequestSlot slot_;
};

}  // namespace

std::string trade2_user_agent(std::string_view data_site_url, std::string_view contact_address) {
  return "TarvikCompanion/" + std::string(settings::version) + " (+" + std::string(data_site_url) +
         "/poe2; contact: " + std::string(contact_address) + ")";
}

SearchSite configured_site() {
  SearchSite site;
  site.base_url = std::string(settings::trade_site_url);
  site.user_agent = trade2_user_agent(settings::data_site_url, settings::contact_address);
  return site;
}

// Serves as both the request body and the "q" value of the link, so the two describe the same
// query. Ill-formed text is replaced instead of making the dump throw.
std::string compact_query_text(const json& query) {
  // `json` objects are maps ordered by std::string, which compares bytes.
  return query.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string query_link(std::string_view base_url, std::string_view league, const json& query) {
  return std::string(base_url) + "/trade2/search/poe2/" + http::percent_encode(league) +
         "?q=" + http::percent_encode(compact_query_text(query));
}

rt::task<TradeResult> run_trade2_search(SearchSite site, std::string league, json query, double divine_ex,
                                        double chaos_ex) {
  TradeResult r;
  if (!json_depth_within(query))
    co_return failed(std::move(r),
                     "Trade2 query refused: it is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep.");
  const std::string encoded_league = http::percent_encode(league);
  const std::string body = compact_query_text(query);
  r.trade_url = query_link(site.base_url, league, query);

  if (auto left = trade_cooldown_remaining()) co_return cooling_down(std::move(r), *left);

  // The own log of recent requests can hold the search back before the service would have to refuse it.
  const Reservation slots = reserve_trade_requests();
  if (!slots.granted) {
    extend_trade_cooldown_at(CooldownClock::now(), slots.wait);
    co_return cooling_down(std::move(r), trade_cooldown_remaining().value_or(1));
  }
  Slot search_slot{Policy::search, slots.search};
  Slot fetch_slot{Policy::fetch, slots.fetch};

  http::Request search = make_request(site, "POST", site.base_url + "/api/trade2/search/poe2/" + encoded_league);
  search.headers.emplace_back("Content-Type", "application/json");
  search.body = body;
  const http::Outcome sent = co_await http::send(std::move(search));
  if (sent.failure == http::FailureKind::client) co_return failed(std::move(r), "HTTP client error: " + sent.error);
  search_slot.settle();  // whatever came back, the request may have counted
  if (sent.failure == http::FailureKind::transport)
    co_return failed(std::move(r), "Trade2 network error: " + sent.error);

  const bool body_read = sent.ok();  // false: status and headers came, the body did not
  const long status = sent.response.status;
  const auto set = apply_rate_limit_headers(Policy::search, sent.response.headers, status == 429);
  if (status == 429) co_return rate_limit_hit(std::move(r), set);
  if (!is_success(status)) co_return failed(std::move(r), status_failure("Trade2", sent));

  std::string parse_error = "the reply body could not be read: " + sent.error;
  std::optional<json> reply = body_read ? parse_json(sent.response.body, parse_error) : std::nullopt;
  if (!reply) co_return failed(std::move(r), "Invalid Trade2 search JSON: " + parse_error);

  r.query_id = text_or_empty(*reply, "id");
  r.total_matches = whole_or_zero(*reply, "total");
  std::vector<std::string> ids;
  if (reply->is_object() && reply->contains("result"))
    ids = collect_json_strings_limited((*reply)["result"], kMaxFetchIds);

  // The id and the listing ids come from the service; encoding them keeps each one a single path or
  // list element whatever it holds (the service's own ids are unreserved characters, left unchanged).
  if (!r.query_id.empty())
    r.trade_url = site.base_url + "/trade2/search/poe2/" + encoded_league + "/" + http::percent_encode(r.query_id);
  if (r.query_id.empty() || ids.empty()) co_return r;

  std::string joined;
  for (const auto& id : ids) {
    if (!joined.empty()) joined.push_back(',');
    joined += http::percent_encode(id);
  }
  const http::Outcome fetched = co_await http::send(make_request(
      site, "GET", site.base_url + "/api/trade2/fetch/" + joined + "?query=" + http::percent_encode(r.query_id)));
  if (fetched.failure != http::FailureKind::client) fetch_slot.settle();
  if (fetched.failure == http::FailureKind::client || fetched.failure == http::FailureKind::transport)
    co_return failed(std::move(r), "Trade2 fetch error: " + fetched.error);
  const long fetch_status = fetched.response.status;
  const auto fetch_set = apply_rate_limit_headers(Policy::fetch, fetched.response.headers, fetch_status == 429);
  if (fetch_status == 429) co_return rate_limit_hit(std::move(r), fetch_set);

  // Another refusal is an error with its status unless its body still lists something; an empty
  // result is only a result when the service answered it as one.
  parse_error = "the reply body could not be read: " + fetched.error;
  std::optional<json> listing_reply = fetched.ok() ? parse_json(fetched.response.body, parse_error) : std::nullopt;
  std::vector<TradeListing> listings;
  if (listing_reply) listings = read_listings(*listing_reply, divine_ex, chaos_ex);
  if (!is_success(fetch_status) && listings.empty())
    co_return failed(std::move(r), status_failure("Trade2 fetch", fetched));
  if (!listing_reply) co_return failed(std::move(r), "Invalid Trade2 fetch JSON: " + parse_error);

  settle_listings(r, std::move(listings));
  r.rate_limited_secs = trade_cooldown_remaining();
  co_return r;
}

}  // namespace tarvik::trade2
