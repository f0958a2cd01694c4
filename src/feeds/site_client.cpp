/*
 * Builds the site client's settings and turns each GET into an http::Request that carries them.
 */
#include "feeds/site_client.h"

#include <tarvik/settings.h>

namespace tarvik::feeds {

std::string SiteClient::feed_base() const { return data_site_url + "/poe2/data"; }

// The fields are read through `this` inside a coroutine, so the client must outlive the task.
rt::task<http::Outcome> SiteClient::get(std::string url) const {
  http::Request req;
  req.url = std::move(url);
  req.user_agent = user_agent;
  req.timeout = timeout;
  req.max_body_bytes = max_body_bytes;
  co_return co_await http::send(std::move(req));
}

std::string site_user_agent(std::string_view data_site_url) {
  return "TarvikCompanion/" + std::string(settings::version) + " (+" + std::string(data_site_url) + "/poe2)";
}

SiteClient make_site_client(std::string_view data_site_url, std::chrono::milliseconds timeout) {
  SiteClient c;
  c.data_site_url = std::string(data_site_url);
  c.user_agent = site_user_agent(data_site_url);
  c.timeout = timeout;
  // `max_body_bytes` is left at its default, kSiteMaxBodyBytes.
  return c;
}

}  // namespace tarvik::feeds
