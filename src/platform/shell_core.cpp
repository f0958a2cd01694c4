#include "platform/shell_core.h"

#include <algorithm>

namespace tarvik::platform {
namespace {

std::string invalid_event(std::string_view event) {
  return "Event name `" + std::string(event) + "` is invalid: use letters, digits, '-', '/', ':' and '_' only.";
}

}  // namespace

void ShellCore::on_main(std::function<void()> fn) {
  if (host_.on_main_thread()) fn();
  else host_.post(std::move(fn));
}

bool ShellCore::listened(std::string_view event) const {
  for (const auto& [id, l] : listeners_)
    if (l.event == event) return true;
  return false;
}

Result<int> ShellCore::add_listener(const std::string& event, const std::string& webview_label) {
  if (!valid_event_name(event)) return make_error(invalid_event(event));
  bool first_of_page = true;
  for (const auto& [id, l] : listeners_)
    if (l.event == event && l.webview_label == webview_label) first_of_page = false;
  const int id = next_listener_id_++;
  listeners_[id] = Listener{event, webview_label};
  std::vector<std::function<void()>> due;
  if (auto kept = kept_events_.find(event); first_of_page && kept != kept_events_.end() && kept->second.payload_json) {
    // A later emission before this runs has reached the new listener already and replaces the kept one.
    due.push_back(
        [this, event, webview_label, payload = *kept->second.payload_json, emissions = kept->second.emissions] {
          auto k = kept_events_.find(event);
          if (k == kept_events_.end() || k->second.emissions != emissions) return;
          for (const auto& [id, l] : listeners_)
            if (l.event == event && l.webview_label == webview_label)
              return host_.dispatch_event(webview_label, event, payload);
        });
  }
  for (auto it = waiting_for_listener_.begin(); it != waiting_for_listener_.end();) {
    if (it->first == event) {
      due.push_back(std::move(it->second));
      it = waiting_for_listener_.erase(it);
    } else {
      ++it;
    }
  }
  // After the page has its id back, so that it already routes the event to its handler.
  for (auto& fn : due) host_.post(std::move(fn));
  return id;
}

void ShellCore::remove_listener(int id) { listeners_.erase(id); }

void ShellCore::forget_page(const std::string& webview_label) {
  for (auto it = listeners_.begin(); it != listeners_.end();)
    it = it->second.webview_label == webview_label ? listeners_.erase(it) : std::next(it);
}

void ShellCore::deliver(const std::string& event, const std::string& payload_json) {
  if (auto kept = kept_events_.find(event); kept != kept_events_.end()) {
    kept->second.payload_json = payload_json;
    ++kept->second.emissions;
  }
  // Each page once, in the order it first listened.
  std::vector<std::string> pages;
  for (const auto& [id, l] : listeners_)
    if (l.event == event && std::find(pages.begin(), pages.end(), l.webview_label) == pages.end())
      pages.push_back(l.webview_label);
  for (const auto& label : pages) host_.dispatch_event(label, event, payload_json);
}

Result<void> ShellCore::emit(std::string_view event, const ordered_json& payload) {
  if (!valid_event_name(event)) return make_error(invalid_event(event));
  // ASCII-only JSON is also valid script text.
  std::string payload_json = payload.dump(-1, ' ', true, ordered_json::error_handler_t::replace);
  on_main([this, name = std::string(event), payload_json = std::move(payload_json)] { deliver(name, payload_json); });
  return {};
}

void ShellCore::when_listened(std::string event, std::function<void()> fn) {
  on_main([this, event = std::move(event), fn = std::move(fn)]() mutable {
    if (listened(event)) return fn();
    waiting_for_listener_.emplace_back(std::move(event), std::move(fn));
  });
}

void ShellCore::keep_last_event(std::string event) {
  on_main([this, event = std::move(event)] { kept_events_.try_emplace(event); });
}

std::vector<std::string> program_args(const std::vector<std::string>& argv) {
  std::vector<std::string> out;
  for (size_t i = 1; i < argv.size(); ++i)
    if (!argv[i].starts_with("--test-eval-socket=")) out.push_back(argv[i]);
  return out;
}

std::vector<std::string> deep_links(const std::vector<std::string>& args, const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  for (const auto& a : args)
    for (const auto& scheme : schemes)
      if (a.starts_with(scheme + "://")) links.push_back(a);
  return links;
}

BridgeCall route_bridge_message(std::optional<std::string_view> text, const std::string& webview_label, bool from_page,
                                const std::vector<Capability>& caps) {
  BridgeCall call;
  // Only the embedded page may use the bridge.
  if (!from_page) {
    call.refusal = "The bridge answers the program's own page only.";
    return call;
  }
  if (text && !json_text_depth_within(*text)) {
    call.refusal = "The message is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep.";
    return call;
  }
  json msg = text ? json::parse(*text, nullptr, false) : json();
  if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) {
    call.refusal = "The message is not a command call.";
    return call;
  }
  call.name = msg["cmd"].get<std::string>();
  if (msg.contains("args") && !msg["args"].is_null()) call.args = std::move(msg["args"]);
  if (auto op = parse_shell_operation(call.name)) {
    if (!grant_allows(caps, webview_label, op->permission())) {
      call.refusal = call.name + " is not allowed for window " + webview_label + ".";
      return call;
    }
    call.kind = BridgeCall::Kind::shell_operation;
    call.operation = std::move(*op);
    return call;
  }
  call.kind = BridgeCall::Kind::command;
  return call;
}

}  // namespace tarvik::platform
