// The zone tracker's entry point as setup_app spawns it.
#include "client_log/commands.h"

#include <cstdio>

#include "client_log/discovery.h"
#include "client_log/watcher.h"

namespace tarvik::client_log {

rt::task<void> watch_zone_changes(EventSink emit) {
  const platform::KnownFolders folders = platform::known_folders();
  std::fputs(describe_game_search(folders, find_game_install(folders)).c_str(), stderr);
  co_await run_zone_watcher(make_zone_watcher(std::move(emit)), kZoneTick);
}

}  // namespace tarvik::client_log
