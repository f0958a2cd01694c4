#include "app/second_instance.h"

#include "app/capture.h"
#include "app/handlers.h"

namespace tarvik::app {

bool is_deep_link(std::string_view arg) { return arg.starts_with(kDeepLinkPrefix); }

std::vector<std::string> deep_links_of(const std::vector<std::string>& args) {
  std::vector<std::string> links;
  for (const auto& a : args)
    if (is_deep_link(a)) links.push_back(a);
  return links;
}

void on_second_instance(platform::App& app, const std::vector<std::string>& argv, const std::string&) {
  show_and_focus_main(app);
  // The program's path, options and any other text are never passed on. A link is kept until the page
  // listens for links (it may be loading or reloading), then reaches it once.
  for (const auto& link : deep_links_of(argv))
    app.when_listened("deep-link-sync", [&app, link] { (void)app.emit("deep-link-sync", link); });
}

// An empty list leaves the window alone.
void on_deep_link(platform::App& app, const std::vector<std::string>& urls) {
  for (const auto& url : urls) {
    show_and_focus_main(app);
    (void)app.emit("deep-link-sync", url);
  }
}

void on_second_instance_shim(platform::App& app, const std::vector<std::string>& argv, const std::string& cwd) {
  on_second_instance(app, argv, cwd);
}

void on_deep_link_shim(platform::App& app, const std::vector<std::string>& urls) { on_deep_link(app, urls); }

}  // namespace tarvik::app
