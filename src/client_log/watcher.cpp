#include "client_log/watcher.h"

#include "client_log/discovery.h"
#include "client_log/log_file.h"
#include "common/text.h"

#include <algorithm>

namespace tarvik::client_log {
namespace fs = std::filesystem;

ordered_json serialize_zone_changed(const ZoneChanged& z) {
  ordered_json o = ordered_json::object();
  o["zone"] = z.zone;
  o["area_level"] = z.area_level ? ordered_json(*z.area_level) : ordered_json(nullptr);
  o["log_path"] = z.log_path;
  return o;
}

ZoneWatcher::ZoneWatcher(Finder find_log, Notify notify) : find_log_(std::move(find_log)), notify_(std::move(notify)) {}

void ZoneWatcher::report(const std::string& zone, std::optional<uint32_t> level) {
  if (!notify_) return;
  try {
    // Needs a followed log: follow() sets log_path before it reports, and tick() returns early
    // without one.
    notify_(ZoneChanged{zone, level, text::path_to_text(*state_.log_path)});
  } catch (...) {
    // A failed emission is dropped; the watcher goes on.
  }
}

// Switches to `path` with a fresh tail scan; the zone found there is reported without comparing it with
// the last one sent.
void ZoneWatcher::follow(fs::path path) {
  const ClientLogScan scan = scan_client_log_tail(path);
  state_.log_path = std::move(path);
  state_.offset = scan.offset;
  state_.unfinished.clear();
  if (LogFile file(*state_.log_path); file.is_open()) remember(file);
  if (scan.zone) {
    state_.area_level = scan.zone->area_level;
    state_.last_zone = scan.zone->zone;
    state_.last_area_level = scan.zone->area_level;
    report(scan.zone->zone, scan.zone->area_level);
  }
}

// Keeps the file's identity and the bytes just before the offset, as the file holds them now.
void ZoneWatcher::remember(LogFile& file) {
  state_.identity = file.identity();
  state_.seen_tail.clear();
  const uint64_t n = std::min<uint64_t>(state_.offset, kSeenTailBytes);
  if (n > 0 && file.seek(state_.offset - n))
    if (auto bytes = file.read_up_to(n); bytes && bytes->size() == n) state_.seen_tail = std::move(*bytes);
}

// Whether the file is no longer the one read up to the offset: another file, shorter than what was
// read, or other bytes where the last read ended.
bool ZoneWatcher::rewritten(LogFile& file, uint64_t size) {
  if (size < state_.offset) return true;
  if (state_.identity && file.identity() && *file.identity() != *state_.identity) return true;
  const uint64_t n = state_.seen_tail.size();
  if (n == 0 || !file.seek(state_.offset - n)) return false;
  const auto bytes = file.read_up_to(n);
  return bytes && *bytes != state_.seen_tail;
}

void ZoneWatcher::start() {
  if (auto path = find_log_()) follow(std::move(*path));
}

void ZoneWatcher::tick() {
  ++state_.tick;
  if (!state_.log_path || state_.tick % kRediscoverEveryTicks == 0) {
    auto found = find_log_();
    if (found && (!state_.log_path || *found != *state_.log_path)) follow(std::move(*found));
  }
  if (!state_.log_path) return;

  LogFile file(*state_.log_path);
  if (!file.is_open()) return;
  const auto size = file.length();
  if (!size) return;
  if (rewritten(file, *size)) {
    state_.offset = 0;
    state_.unfinished.clear();
    state_.seen_tail.clear();
    state_.identity = file.identity();
  }
  if (!state_.identity) state_.identity = file.identity();
  if (*size == state_.offset) return;
  const bool skipping = *size - state_.offset > kMaxReadPerTick;
  const uint64_t start = skipping ? *size - kMaxReadPerTick : state_.offset;
  if (!file.seek(start)) return;
  const auto bytes = file.read_up_to(*size - start);
  if (!bytes) return;
  state_.offset = start + bytes->size();
  state_.seen_tail += *bytes;
  if (state_.seen_tail.size() > kSeenTailBytes) state_.seen_tail.erase(0, state_.seen_tail.size() - kSeenTailBytes);

  // Only complete lines are parsed, decoded after joining what the last read left unfinished.
  std::string data = skipping ? std::string() : std::move(state_.unfinished);
  data += *bytes;
  const size_t complete = complete_lines_length(data);
  state_.unfinished = data.substr(complete);
  if (state_.unfinished.size() > kMaxReadPerTick)
    state_.unfinished.erase(0, state_.unfinished.size() - kMaxReadPerTick);
  data.resize(complete);
  const auto zone = parse_client_log_chunk(text::lossy_utf8(data), state_.area_level);
  // The same zone entered again at another area level is news too.
  if (zone && (zone->zone != state_.last_zone || zone->area_level != state_.last_area_level)) {
    state_.last_zone = zone->zone;
    state_.last_area_level = zone->area_level;
    report(zone->zone, zone->area_level);
  }
}

rt::task<void> run_zone_watcher(ZoneWatcher watcher, std::chrono::steady_clock::duration period) {
  watcher.start();
  for (;;) {
    co_await rt::sleep_for(period);
    try {
      watcher.tick();
    } catch (...) {
      // Every failure is retried by a later tick.
    }
  }
}

ZoneWatcher make_zone_watcher(EventSink emit) {
  return ZoneWatcher([] { return find_client_log(); },
                     [emit = std::move(emit)](const ZoneChanged& z) {
                       if (emit) emit("zone-changed", serialize_zone_changed(z));
                     });
}

}  // namespace tarvik::client_log
