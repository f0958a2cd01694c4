#include "platform/linux/single_instance.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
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
  void SetUp() override {
    char tmpl[] = "/tmp/tarvik-si-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Iterates the default main context until `done` or the time-out.
  template <class F>
  bool pump_until(F done, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE), usleep(1000);
    return done();
  }

  std::string dir_;
};

}  // namespace

TEST(Handover, RoundTripAndMalformedLines) {
  const std::vector<std::string> argv = {"/usr/bin/tarvik-companion", "tarvik://sync?build=druid/frost-wolf&lvl=60",
                                         "--flag", "caf\xC3\xA9", ""};
  auto h = decode_handover(encode_handover(argv, "/home/p\xC3\xA9"));
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->argv, argv);
  EXPECT_EQ(h->cwd, "/home/p\xC3\xA9");
  EXPECT_EQ(encode_handover(argv, "x").find('\n'), std::string::npos) << "one line on the wire";
  for (const char* bad : {"", "not json", "[]", "{\"argv\":\"x\"}", "{\"argv\":[1]}", "{\"cwd\":\"/\"}"})
    EXPECT_FALSE(decode_handover(bad).ok()) << bad;
}

TEST_F(SingleInstanceTest, ASecondStartHandsOverItsArgumentsAndWorkingDirectory) {
  std::vector<std::string> got_argv;
  std::string got_cwd;
  int calls = 0;
  auto first = SingleInstance::acquire(dir_, "test.app", {"prog"}, "/", [&](std::vector<std::string> a, std::string c) {
    got_argv = std::move(a);
    got_cwd = std::move(c);
    ++calls;
  });
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_EQ(first->outcome, SingleInstance::Outcome::primary);

  auto second = std::async(std::launch::async, [&] {
    return SingleInstance::acquire(dir_, "test.app", {"prog", "tarvik://x"}, "/work", nullptr);
  });
  ASSERT_TRUE(pump_until([&] { return calls == 1; }));
  auto result = second.get();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->outcome, SingleInstance::Outcome::handed_over);
  EXPECT_EQ(result->service, nullptr);
  EXPECT_EQ(got_argv, (std::vector<std::string>{"prog", "tarvik://x"}));
  EXPECT_EQ(got_cwd, "/work");

  // Released: the next start becomes the primary.
  first->service->release();
  auto third = SingleInstance::acquire(dir_, "test.app", {"prog"}, "/", nullptr);
  ASSERT_TRUE(third.ok()) << third.error();
  EXPECT_EQ(third->outcome, SingleInstance::Outcome::primary);
}

TEST_F(SingleInstanceTest, AStaleSocketIsReplaced) {
  // A socket file left by a process that died: bound once, nobody listens.
  const std::string path = dir_ + "/test.app.sock";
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
  auto second = std::async(std::launch::async, [&] { return SingleInstance::acquire(dir_, "test.app", {"p"}, "/", nullptr); });
  ASSERT_TRUE(pump_until([&] { return calls == 1; }));
  EXPECT_EQ(second.get()->outcome, SingleInstance::Outcome::handed_over);
}

TEST_F(SingleInstanceTest, InstanceFolderMustBePrivate) {
  const char* saved = getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved ? saved : "";
  chmod(dir_.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  auto own = instance_dir();
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(*own, dir_);

  chmod(dir_.c_str(), 0755);  // readable by others: not used
  auto fallback = instance_dir();
  ASSERT_TRUE(fallback.ok()) << fallback.error();
  EXPECT_NE(*fallback, dir_);
  struct stat st{};
  ASSERT_EQ(stat(fallback->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());

  if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}
