/*
 * Tests how a second start finds the running instance over a Unix socket, hands it the arguments
 * and working directory, and ends. The first acquire in a folder becomes the primary, and its
 * callback runs when the test iterates GLib's default main context. A second acquire blocks until
 * it is served, so tests that expect success run it on another thread while pump_until turns the
 * loop on the test thread. Further tests cover the line format, a stale socket file, the instance
 * folder's mode, idle or endless peers, a full descriptor table, a time-out and the size limit.
 */
#include "platform/linux/single_instance.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

using namespace tarvik::platform::linux_impl;
namespace fs = std::filesystem;

namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X characters in place, so tmpl must be a writable array. It gives each
  // test a new folder, so no test meets another's socket.
  void SetUp() override {
    char tmpl[] = "/tmp/tarvik-si-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Iterates the default main context until `done` or the time-out.
  template <class F>
  bool pump_until(F done, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    // The iterations do not block, so the deadline is noticed even when no event arrives, and the
    // short sleep keeps the wait from using a whole core.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE), usleep(1000);
    // Asking once more counts a condition that came true in the last iteration before the
    // deadline.
    return done();
  }

  std::string dir_;
};

}  // namespace

TEST(Handover, RoundTripAndMalformedLines) {
  // The arguments include JSON-neutral link characters, a UTF-8 letter and an empty string; all
  // must come back unchanged, and the empty one must not be dropped.
  const std::vector<std::string> argv = {"/usr/bin/tarvik-companion", "tarvik://sync?build=druid/frost-wolf&lvl=60",
                                         "--flag", "caf\xC3\xA9", ""};
  auto h = decode_handover(encode_handover(argv, "/home/p\xC3\xA9"));
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->argv, argv);
  EXPECT_EQ(h->cwd, "/home/p\xC3\xA9");
  // A line end closes the message, so the encoded text itself must not contain one.
  EXPECT_EQ(encode_handover(argv, "x").find('\n'), std::string::npos) << "one line on the wire";
  // The bad lines are empty, not JSON, not an object, or have an argv that is no list, holds a
  // number or is absent.
  for (const char* bad : {"", "not json", "[]", "{\"argv\":\"x\"}", "{\"argv\":[1]}", "{\"cwd\":\"/\"}"})
    EXPECT_FALSE(decode_handover(bad).ok()) << bad;
}

TEST_F(SingleInstanceTest, ASecondStartHandsOverItsArgumentsAndWorkingDirectory) {
  std::vector<std::string> got_argv;
  std::string got_cwd;
  int calls = 0;
  // The callback runs inside g_main_context_iteration on the test thread, so these captured
  // variables need no lock.
  auto first = SingleInstance::acquire(dir_, "test.app", {"prog"}, "/", [&](std::vector<std::string> a, std::string c) {
    got_argv = std::move(a);
    got_cwd = std::move(c);
    ++calls;
  });
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_EQ(first->outcome, SingleInstance::Outcome::primary);

  // Called on the test thread, this acquire would stop the loop that has to serve it and would end
  // in the hand-over time-out.
  auto second = std::async(std::launch::async, [&] {
    return SingleInstance::acquire(dir_, "test.app", {"prog", "tarvik://x"}, "/work", nullptr);
  });
  ASSERT_TRUE(pump_until([&] { return calls == 1; }));
  auto result = second.get();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->outcome, SingleInstance::Outcome::handed_over);
  // A start that handed over owns no socket, so it gets no service object to release.
  EXPECT_EQ(result->service, nullptr);
  EXPECT_EQ(got_argv, (std::vector<std::string>{"prog", "tarvik://x"}));
  EXPECT_EQ(got_cwd, "/work");

  // Released: the next start becomes the primary.
  first->service->release();
  // This can run on the test thread: with the first instance released there is nobody to wait for.
  auto third = SingleInstance::acquire(dir_, "test.app", {"prog"}, "/", nullptr);
  ASSERT_TRUE(third.ok()) << third.error();
  EXPECT_EQ(third->outcome, SingleInstance::Outcome::primary);
}

TEST_F(SingleInstanceTest, AStaleSocketIsReplaced) {
  // A socket file left by a process that died: bound once, nobody listens.
  const std::string path = dir_ + "/test.app.sock";
  // bind creates the socket file, and close does not remove it. Since listen was never called, a
  // later connect to the path is refused, just as after a crash.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  ASSERT_TRUE(fs::exists(path));

  int calls = 0;
  auto first = SingleInstance::acquire(dir_, "test.app", {"prog"}, "/", [&](auto, auto) { ++calls; });
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->outcome, SingleInstance::Outcome::primary);
  // Being primary is not enough: a second start has to reach the new socket for the replacement to
  // have worked.
  auto second =
      std::async(std::launch::async, [&] { return SingleInstance::acquire(dir_, "test.app", {"p"}, "/", nullptr); });
  ASSERT_TRUE(pump_until([&] { return calls == 1; }));
  EXPECT_EQ(second.get()->outcome, SingleInstance::Outcome::handed_over);
}

TEST_F(SingleInstanceTest, InstanceFolderMustBePrivate) {
  const char* saved = getenv("XDG_RUNTIME_DIR");
  // setenv may invalidate the pointer from getenv, so the old value is copied before it is
  // changed.
  const std::string keep = saved ? saved : "";
  chmod(dir_.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  auto own = instance_dir();
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(*own, dir_);

  chmod(dir_.c_str(), 0755);  // readable by others: not used
  auto fallback = instance_dir();
  ASSERT_TRUE(fallback.ok()) << fallback.error();
  // A folder with mode 0755 is passed over without an error; another one must be returned that has
  // mode 0700 exactly and belongs to this user.
  EXPECT_NE(*fallback, dir_);
  struct stat st {};
  ASSERT_EQ(stat(fallback->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());

  // A variable that was not set before is removed again, since an empty value is not the same as
  // none.
  if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

namespace {

// Returns a connected descriptor that the caller must close, or -1. The kernel completes the
// connection as soon as it is queued, so success does not mean the instance has accepted it. The
// path must fit into sun_path with its terminator.
int connect_unix(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// Other programs of the same user can reach the socket: idle peers, an endless line, a full descriptor
// table. None of them keeps a second start from handing over.
TEST_F(SingleInstanceTest, IdlePeersAndAnEndlessLineDoNotStopASecondStart) {
  int calls = 0;
  std::vector<std::string> got;
  auto first = SingleInstance::acquire(dir_, "test.app", {"prog"}, "/", [&](std::vector<std::string> a, std::string) {
    got = std::move(a);
    ++calls;
  });
  ASSERT_TRUE(first.ok()) << first.error();
  const std::string path = dir_ + "/test.app.sock";

  std::vector<int> idle;
  // The loop does not run during these connects, so all 200 have to fit into the listen queue; a
  // blocking connect would wait on a full one.
  for (int i = 0; i < 200; ++i) {
    const int fd = connect_unix(path);
    ASSERT_GE(fd, 0) << i;
    idle.push_back(fd);
  }
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);

  // A line without an end: the peer is cut off once it passes the message limit.
  auto endless = std::async(std::launch::async, [&] {
    const int fd = connect_unix(path);
    const std::string chunk(64 * 1024, 'x');
    size_t sent = 0;
    // The 64 MiB bound ends the thread even if the peer is never cut off. MSG_NOSIGNAL turns a
    // write to a closed socket into an error, where SIGPIPE would end the test process.
    while (sent < 64u * 1024 * 1024) {
      const ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    close(fd);
    return sent;
  });
  // A wait of zero seconds only asks whether the thread is done, so the loop keeps running and can
  // read and cut off the peer.
  ASSERT_TRUE(pump_until([&] { return endless.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  // sent counts what the kernel took, including bytes still in socket buffers, so it may pass the
  // limit itself; the factor 4 leaves room for that.
  EXPECT_LT(endless.get(), 4u * kMaxHandoverBytes) << "cut off near the limit, not buffered whole";

  const auto t0 = std::chrono::steady_clock::now();
  auto second = std::async(std::launch::async, [&] {
    return SingleInstance::acquire(dir_, "test.app", {"prog", "tarvik://x"}, "/", nullptr);
  });
  ASSERT_TRUE(pump_until([&] { return calls == 1; }));
  auto result = second.get();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->outcome, SingleInstance::Outcome::handed_over);
  EXPECT_EQ(got, (std::vector<std::string>{"prog", "tarvik://x"}));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3))
      << "served at once, not after the idle ones";

  // The idle peers are closed: the ones still held once they time out, the others to make room.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeerTimeoutMs + 1000);
  while (std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE), usleep(1000);
  int closed = 0;
  for (int fd : idle) {
    char c;
    // recv gives 0 once the other side has closed. A connection that is still open gives -1 at
    // once because of MSG_DONTWAIT, and is not counted.
    if (recv(fd, &c, 1, MSG_DONTWAIT) == 0) ++closed;
    close(fd);
  }
  EXPECT_EQ(closed, 200);
}

TEST_F(SingleInstanceTest, AFullDescriptorTableBacksOffInsteadOfSpinning) {
  auto first = SingleInstance::acquire(dir_, "test.app", {"prog"}, "/", [](auto, auto) {});
  ASSERT_TRUE(first.ok()) << first.error();
  const std::string path = dir_ + "/test.app.sock";
  // Connected before the table is filled, so the listening socket stays readable throughout the
  // shortage.
  const int waiting = connect_unix(path);
  ASSERT_GE(waiting, 0);

  // Every descriptor in use: accept fails with "Too many open files" while the connection waits.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // Only the soft limit is lowered, so it can be raised again afterwards, and 256 keeps the number
  // of descriptors to fill small.
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> fillers;
  // dup takes the lowest free descriptor each time and fails when none is left below the limit.
  for (int fd; (fd = dup(0)) >= 0;) fillers.push_back(fd);
  int wakes = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // An iteration returns true when it dispatched something. Without a back-off the waiting
  // connection would make nearly every pass count, far beyond 50 within the second.
  while (std::chrono::steady_clock::now() < until)
    if (g_main_context_iteration(nullptr, FALSE)) ++wakes;
    else usleep(1000);
  for (int fd : fillers) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_LT(wakes, 50) << "the main loop woke for the listening socket again and again";

  // Descriptors are free again: the waiting connection is taken once the back-off ends.
  char c;
  // End of stream proves two steps: the connection was accepted after the shortage, then closed as
  // an idle peer.
  ASSERT_TRUE(pump_until([&] { return recv(waiting, &c, 1, MSG_DONTWAIT) == 0; }, std::chrono::seconds(10)))
      << "the connection was never accepted (and so never timed out)";
  close(waiting);
}

TEST_F(SingleInstanceTest, ASecondStartGivesUpOnAnInstanceThatDoesNotAnswer) {
  auto first = SingleInstance::acquire(dir_, "test.app", {"prog"}, "/", [](auto, auto) {});
  ASSERT_TRUE(first.ok()) << first.error();
  // The main loop is never run here: the instance listens but takes nothing.
  const auto t0 = std::chrono::steady_clock::now();
  // Running this on the test thread is deliberate: it keeps the loop still. The connect succeeds
  // through the listen queue, but no one reads the message.
  auto second = SingleInstance::acquire(dir_, "test.app", {"prog"}, "/", nullptr);
  const auto took = std::chrono::steady_clock::now() - t0;
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.error().find("did not take the arguments"), std::string::npos) << second.error();
  // The lower bound shows that the start did wait before giving up, with 100 ms of tolerance; the
  // upper one shows that it does not hang.
  EXPECT_GE(took, kHandOverTimeout - std::chrono::milliseconds(100));
  EXPECT_LT(took, kHandOverTimeout + std::chrono::seconds(3));
}

TEST_F(SingleInstanceTest, AnOverLongHandOverIsRefusedAtOnceAndTheLongestThatFitsGoesThrough) {
  int calls = 0;
  std::vector<std::string> got;
  auto first = SingleInstance::acquire(dir_, "test.app", {"prog"}, "/", [&](std::vector<std::string> a, auto) {
    got = std::move(a);
    ++calls;
  });
  ASSERT_TRUE(first.ok()) << first.error();
  // The longest link whose hand-over line (the JSON and its line end) fits, and one byte more.
  const std::string frame = encode_handover({"prog", "tarvik://"}, "/") + "\n";
  // frame measures everything except the filler, and each 'a' adds one byte because JSON does not
  // escape it. With a limit of 1048576 bytes and a frame of, say, 40, the filler is 1048536
  // letters and the line meets the limit exactly.
  const std::string fits = "tarvik://" + std::string(kMaxHandoverBytes - frame.size(), 'a');
  const std::string too_long = fits + "a";

  const auto t0 = std::chrono::steady_clock::now();
  // No loop runs meanwhile, so a quick return shows that the length is checked before any waiting.
  auto refused = SingleInstance::acquire(dir_, "test.app", {"prog", too_long}, "/", nullptr);
  const auto took = std::chrono::steady_clock::now() - t0;
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("the arguments are too long to hand to the running Tarvik Companion"),
            std::string::npos)
      << refused.error();
  EXPECT_NE(refused.error().find("at most 1 MiB"), std::string::npos) << refused.error();
  EXPECT_LT(took, std::chrono::seconds(1)) << "refused without waiting for the instance";

  auto second = std::async(std::launch::async, [&] {
    return SingleInstance::acquire(dir_, "test.app", {"prog", fits}, "/", nullptr);
  });
  ASSERT_TRUE(pump_until([&] { return calls == 1; }));
  auto result = second.get();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(got, (std::vector<std::string>{"prog", fits}));
}
