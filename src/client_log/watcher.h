// The zone watcher: follows the game's log and reports each change of zone.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "common/event_sink.h"
#include "common/json.h"
#include "common/runtime.h"

namespace tarvik::client_log {

inline constexpr std::chrono::milliseconds kZoneTick{1500};
inline constexpr uint32_t kRediscoverEveryTicks = 20;
inline constexpr uint64_t kMaxReadPerTick = 131072;
// How much of what was read before the offset is kept to tell a rewrite from an append.
inline constexpr size_t kSeenTailBytes = 256;

struct ZoneChanged {
  std::string zone;
  std::optional<uint32_t> area_level;
  std::string log_path;
};

// {"zone", "area_level" (null when unknown), "log_path"} in that order.
ordered_json serialize_zone_changed(const ZoneChanged& z);

class LogFile;

struct ZoneWatcherState {
  std::optional<std::filesystem::path> log_path;
  uint64_t offset = 0;
  std::optional<uint32_t> area_level;
  std::string last_zone;
  std::optional<uint32_t> last_area_level;  // of the last event sent
  uint32_t tick = 0;
  // The end of the last read when it stopped inside a line: kept, at most one read cap long, until the
  // line is finished.
  std::string unfinished;
  // The log as last read: its identity and the last bytes before `offset`. A log replaced or rewritten in
  // place, whatever its new length, differs in one of them and is read again from its start.
  std::optional<std::pair<uint64_t, uint64_t>> identity;
  std::string seen_tail;
};

class ZoneWatcher {
 public:
  using Finder = std::function<std::optional<std::filesystem::path>()>;
  using Notify = std::function<void(const ZoneChanged&)>;

  ZoneWatcher(Finder find_log, Notify notify);

  // Finds the log and scans its tail, reporting the zone found there.
  void start();
  // One tick after the sleep: rediscovery when due, then one read of what is new.
  void tick();

  const ZoneWatcherState& state() const { return state_; }

 private:
  void follow(std::filesystem::path path);
  bool rewritten(LogFile& file, uint64_t size);
  void remember(LogFile& file);
  void report(const std::string& zone, std::optional<uint32_t> level);

  Finder find_log_;
  Notify notify_;
  ZoneWatcherState state_;
};

// start, then forever: sleep `period`, tick.
rt::task<void> run_zone_watcher(ZoneWatcher watcher, std::chrono::steady_clock::duration period);

// A watcher over the game's install places that emits "zone-changed" through `emit`.
ZoneWatcher make_zone_watcher(EventSink emit);

}  // namespace tarvik::client_log
