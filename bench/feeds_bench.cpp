// Prints how long load_tarvik_feeds takes from a fresh cache with a 5 MB economy document, next to the
// time it takes only to read the three files, and the zone watcher's CPU time per tick on a 50 MB log.
// Run by hand: build/<dir>/bench/feeds_bench (tools/bench-feeds measures the same load through the page).
#include <time.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "client_log/watcher.h"
#include "common/json.h"
#include "feeds/load_feeds.h"

namespace fs = std::filesystem;
using namespace tarvik;

namespace {

// The size is taken before reading, so the string is allocated once at full length; a missing file
// makes `file_size` throw.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string s(fs::file_size(p), '\0');
  in.read(s.data(), static_cast<std::streamsize>(s.size()));
  return s;
}

// The stream closes on return, so the bytes have reached the file before the caller goes on.
// `append` adds to the end, otherwise the old content is dropped.
void write_file(const fs::path& p, const std::string& s, bool append = false) {
  std::ofstream out(p, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << s;
}

// CPU time of the whole process, its other threads included, so time spent waiting does not count.
// 2 s and 500,000,000 ns give 2500 ms.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Takes a copy, so the caller's order is kept. It needs at least one value; of 9 sorted values it
// returns the fifth, and an even count would give the upper of the middle two.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The sample site's documents when they are in the tree, else small stand-ins.
json sample(const char* name, const char* fallback) {
  const fs::path p = fs::path(TARVIK_SOURCE_DIR) / "scripts/dev_sites/site/poe2/data" / name;
  if (fs::exists(p)) return json::parse(read_file(p));
  return json::parse(fallback);
}

// Grows the economy's unique table with renamed copies of its entries until the text reaches `target`.
std::string scaled_economy(json economy, size_t target) {
  json& uniques = economy["uniques_by_name"];
  // With the fallback document "{}" the lookup above has just added a null member, which becomes a
  // table of one entry here, since the loop below needs something to copy.
  if (!uniques.is_object() || uniques.empty())
    uniques = {
        {"seed", {{"name", "Seed"}, {"base", "Ring"}, {"icon", "https://example.invalid/i.webp"}, {"price_ex", 1.5}}}};
  // The loop inserts into `uniques`, so it walks a separate copy: otherwise it would iterate over
  // a table that is changing and would copy its own copies.
  const json originals = uniques;
  size_t size = economy.dump().size();
  for (int round = 0; size < target; ++round) {
    for (const auto& [k, v] : originals.items()) {
      json copy = v;
      copy["name"] = v.value("name", k) + " " + std::to_string(round);
      const std::string key = k + " " + std::to_string(round);
      // A running count saves dumping the whole document for each entry. The 4 stands for the
      // key's two quotes, the colon and the comma.
      size += copy.dump().size() + key.size() + 4;
      // The round number keeps keys apart: "seed" becomes "seed 0" in round 0 and "seed 1" in
      // round 1.
      uniques[key] = std::move(copy);
      if (size >= target) break;
    }
  }
  return economy.dump();
}

// Runs a task on the runtime and blocks the calling thread until it ends; `get` rethrows what the
// task threw. The optional lets `T` do without a default constructor.
template <class T>
T run(rt::task<T> t) {
  std::optional<T> out;
  // The task and the pointer are parameters, not captures, so they live in the coroutine's own
  // frame. `out` stays valid because `get` waits for the end.
  auto wrap = [](rt::task<T> in, std::optional<T>* o) -> rt::task<void> { o->emplace(co_await std::move(in)); };
  asio::co_spawn(rt::io(), wrap(std::move(t), &out), asio::use_future).get();
  return std::move(*out);
}

void bench_feeds(const fs::path& root) {
  const fs::path cache = root / "cache";
  fs::create_directories(cache);
  // 5u << 20 is 5,242,880 bytes.
  const std::string economy = scaled_economy(sample("economy-live.json", "{}"), 5u << 20);
  const std::string weights = sample("build-weights.json", R"({"builds":[]})").dump();
  const std::string anoints = sample("anoints.json", R"({"anoints":[],"emotions":[]})").dump();
  write_file(cache / feeds::kEconomyFile, economy);
  write_file(cache / feeds::kBuildWeightsFile, weights);
  write_file(cache / feeds::kAnointsFile, anoints);

  feeds::FeedsContext ctx;
  ctx.client = feeds::make_site_client("http://127.0.0.1:9");  // never asked: the cache is fresh
  ctx.cache_dir = cache;
  ctx.folders.home = root / "home";
  ctx.folders.documents = root / "home" / "Documents";

  std::vector<double> load_ms, reply_ms, read_ms;
  size_t reply_size = 0;
  for (int i = 0; i < 9; ++i) {
    // The plain read comes first in each round, so the timed load after it finds the files just
    // read, and both figures are for warm files.
    const auto r0 = std::chrono::steady_clock::now();
    size_t bytes = 0;
    for (const char* f : {feeds::kBuildWeightsFile, feeds::kEconomyFile, feeds::kAnointsFile})
      bytes += read_file(cache / f).size();
    read_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r0).count());
    // The total is used here, and with nothing read there is no baseline to compare with.
    if (bytes == 0) return;
    const auto t0 = std::chrono::steady_clock::now();
    auto r = run(feeds::load_tarvik_feeds(ctx, false));
    const auto t1 = std::chrono::steady_clock::now();
    // A load that failed or bypassed the cache would measure something else, so the figures are
    // given up.
    if (!r || !r->from_cache) {
      std::printf("load failed: %s\n", r ? "not from cache" : r.error().c_str());
      return;
    }
    // Encoding is timed from t1, apart from the load; the size is kept for the last line printed.
    reply_size = feeds::feeds_payload_to_json(*r).size();
    const auto t2 = std::chrono::steady_clock::now();
    load_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    reply_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::printf("load_tarvik_feeds, fresh cache: economy %.2f MB, build weights %.2f MB, anoints %.1f KB\n",
              economy.size() / 1048576.0, weights.size() / 1048576.0, anoints.size() / 1024.0);
  std::printf("  load (read + check, 3 documents): median %.1f ms, min %.1f ms\n", median(load_ms),
              *std::min_element(load_ms.begin(), load_ms.end()));
  std::printf("  baseline, reading the 3 files:     median %.1f ms\n", median(read_ms));
  std::printf("  reply encoding (%.2f MB):           median %.1f ms\n", reply_size / 1048576.0, median(reply_ms));
}

void bench_watcher(const fs::path& root) {
  // The inner block closes the stream, so the whole log is on file before the watcher starts.
  const fs::path log = root / "Client.txt";
  {
    std::ofstream out(log, std::ios::binary);
    // A fixed seed makes the same log on every run, so results can be compared.
    std::mt19937 rng(7);
    const std::string zones[] = {"Clearfell", "The Grelwood", "The Red Vale", "Ogham Farmlands"};
    size_t size = 0;
    for (size_t n = 0; size < (50u << 20); ++n) {
      std::string line = "2025/01/02 10:00:00 123456789 abcdef01 [DEBUG Client 1234] ";
      if (n % 200 == 0) line += "[SCENE] Set Source [" + zones[rng() % 4] + "]";
      else if (n % 200 == 1) line += "Generating level " + std::to_string(rng() % 80) + " area \"G1_1\" with seed 1";
      else line += "Connected to instance server with latency " + std::to_string(rng() % 200) + " ms";
      line += "\r\n";
      size += line.size();
      out << line;
    }
  }
  client_log::ZoneWatcher w([&] { return std::optional<fs::path>(log); }, [](const client_log::ZoneChanged&) {});
  double t = cpu_ms();
  // The ticks below follow this start, so they measure only what comes after the first scan.
  w.start();
  const double start_ms = cpu_ms() - t;

  auto per_tick = [&](size_t append_bytes, int ticks) {
    std::vector<double> v;
    std::string chunk;
    while (chunk.size() < append_bytes)
      chunk += "2025/01/02 10:00:01 1 a [INFO Client 1] : You have entered The Red Vale.\r\n";
    // Cuts the chunk to the exact size, often inside a line: 2048 bytes hold 27 lines of 74 bytes
    // and 50 bytes of the next. For 0 the chunk stays empty.
    chunk.resize(append_bytes);
    for (int i = 0; i < ticks; ++i) {
      // The append lies outside the timed part, so only the tick's own CPU time is counted.
      if (append_bytes) write_file(log, chunk, true);
      const double c = cpu_ms();
      w.tick();
      v.push_back(cpu_ms() - c);
    }
    return median(v);
  };
  // The size is read before any tick appends to the log.
  std::printf("zone watcher on a %.0f MB log (CPU time):\n", fs::file_size(log) / 1048576.0);
  std::printf("  start (tail scan of 24 KiB):      %.3f ms\n", start_ms);
  std::printf("  tick, nothing new:                %.4f ms\n", per_tick(0, 19));
  std::printf("  tick, 2 KiB new:                  %.4f ms\n", per_tick(2048, 19));
  std::printf("  tick, 300 KiB new (128 KiB read): %.4f ms\n", per_tick(300 << 10, 19));
}

}  // namespace

int main() {
  std::random_device rd;
  // The random suffix gives each run its own directory, so runs side by side do not share files.
  const fs::path root = fs::temp_directory_path() / ("tarvik-bench-" + std::to_string(rd()));
  fs::create_directories(root);
  bench_feeds(root);
  bench_watcher(root);
  // The watcher is already destroyed here, as it was local to `bench_watcher`.
  fs::remove_all(root);
  return 0;
}
