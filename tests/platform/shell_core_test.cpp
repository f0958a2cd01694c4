/*
 * Drives ShellCore through a fake host whose main loop moves only when a test calls run(). That
 * separates what the core dispatches at once from what it posts for later, which is the main point
 * of the event tests. They register listeners per window, emit events and compare the host's list
 * of dispatched events in full, so an extra delivery fails as surely as a missing one. The
 * remaining tests call plain functions that pick links out of the start arguments and sort the
 * page's messages into refusals, shell operations and commands.
 */
#include "platform/shell_core.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

using namespace tarvik;
using namespace tarvik::platform;

namespace {

// A main loop run by hand: posted work waits until run() is called.
class FakeHost final : public ShellHost {
 public:
  // The defaulted comparison lets whole lists of events be checked in one expectation.
  struct Dispatched {
    std::string label, event, payload;
    bool operator==(const Dispatched&) const = default;
  };
  // The main thread is the one that built the host, so create the host on the thread that will
  // call run().
  bool on_main_thread() const override { return std::this_thread::get_id() == main_; }
  // Only queues the work. The lock is needed because emit may post from another thread.
  void post(std::function<void()> fn) override {
    std::lock_guard lock(mu_);
    posted_.push_back(std::move(fn));
  }
  // Takes no lock, so it must be called on the main thread only, either straight from emit or
  // through run().
  void dispatch_event(const std::string& label, const std::string& event, const std::string& payload) override {
    dispatched.push_back({label, event, payload});
  }
  // Goes on until the queue is empty, including work that was posted while it ran.
  void run() {
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard lock(mu_);
        if (posted_.empty()) return;
        fn = std::move(posted_.front());
        posted_.pop_front();
      }
      // Called with the lock released: a function that posts more work would otherwise lock the
      // same mutex twice and hang.
      fn();
    }
  }
  size_t pending() {
    std::lock_guard lock(mu_);
    return posted_.size();
  }
  std::vector<Dispatched> dispatched;

 private:
  std::thread::id main_ = std::this_thread::get_id();
  std::mutex mu_;
  std::deque<std::function<void()>> posted_;
};

using D = FakeHost::Dispatched;

// Two listeners in one page still mean one dispatch, since events go to windows and not to single
// listeners.
TEST(ShellEvents, ReachEachListeningPageOnceAndNoOther) {
  FakeHost host;
  ShellCore core(host);
  ASSERT_TRUE(core.add_listener("zone-changed", "main"));
  ASSERT_TRUE(core.add_listener("zone-changed", "main"));
  ASSERT_TRUE(core.add_listener("other", "tools"));
  auto gone = core.add_listener("zone-changed", "tools");
  // Removed by the id that add_listener returned; after this the window tools listens only to
  // "other".
  core.remove_listener(*gone);
  // Emitted on the main thread, so it is dispatched without a call to run().
  ASSERT_TRUE(core.emit("zone-changed", ordered_json{{"zone", "Clearfell"}}));
  EXPECT_EQ(host.dispatched, (std::vector<D>{{"main", "zone-changed", R"({"zone":"Clearfell"})"}}));

  // A new document in the window drops the old one's listeners.
  core.forget_page("main");
  EXPECT_FALSE(core.listened("zone-changed"));
  host.dispatched.clear();
  // An event nobody listens to is still a successful emit.
  ASSERT_TRUE(core.emit("zone-changed", 1));
  EXPECT_TRUE(host.dispatched.empty());
}

TEST(ShellEvents, RefuseNamesOutsideTheAllowedMarks) {
  FakeHost host;
  ShellCore core(host);
  // Both listening and emitting must refuse the name; the null payload is valid and cannot be the
  // cause.
  for (const char* name : {"", "zone changed", "zone.changed", "zone<script>"}) {
    EXPECT_FALSE(core.add_listener(name, "main")) << name;
    EXPECT_FALSE(core.emit(name, nullptr)) << name;
  }
  EXPECT_TRUE(core.add_listener("deep-link-sync/a:b_c", "main"));
}

TEST(ShellEvents, EmittedOffTheMainThreadArriveFromTheLoop) {
  FakeHost host;
  ShellCore core(host);
  ASSERT_TRUE(core.add_listener("e", "main"));
  // After join the emission is complete, so an empty list means that the event is waiting in the
  // queue and not merely late.
  std::thread([&] { ASSERT_TRUE(core.emit("e", "é")); }).join();
  EXPECT_TRUE(host.dispatched.empty());
  host.run();
  // ASCII-only JSON, which is also script text.
  EXPECT_EQ(host.dispatched, (std::vector<D>{{"main", "e", R"("\u00e9")"}}));
}

TEST(KeptEvents, ThePageGetsTheLastOneOnceAfterItsFirstListener) {
  FakeHost host;
  ShellCore core(host);
  // Has to be called before the emissions, as only names marked here are stored.
  core.keep_last_event("zone-changed");
  // No page listens yet: "last" takes the place of "first", and the event that was not marked is
  // lost.
  ASSERT_TRUE(core.emit("zone-changed", "first"));
  ASSERT_TRUE(core.emit("zone-changed", "last"));
  ASSERT_TRUE(core.emit("not-kept", "x"));
  ASSERT_TRUE(host.dispatched.empty());

  ASSERT_TRUE(core.add_listener("zone-changed", "main"));
  // Not inside the listen call: the page has no id for its listener yet.
  EXPECT_TRUE(host.dispatched.empty());
  // A second listener added before the loop runs must not bring a second delivery.
  ASSERT_TRUE(core.add_listener("zone-changed", "main"));
  ASSERT_TRUE(core.add_listener("not-kept", "main"));
  host.run();
  EXPECT_EQ(host.dispatched, (std::vector<D>{{"main", "zone-changed", R"("last")"}}));

  // A reload listens again and gets it again.
  core.forget_page("main");
  // Only the dispatched list is cleared. The core still holds "last", since delivering a kept
  // payload does not use it up.
  host.dispatched.clear();
  ASSERT_TRUE(core.add_listener("zone-changed", "main"));
  host.run();
  EXPECT_EQ(host.dispatched, (std::vector<D>{{"main", "zone-changed", R"("last")"}}));
}

TEST(KeptEvents, ALaterEmissionReplacesTheKeptOneAndNoneArrivesTwice) {
  FakeHost host;
  ShellCore core(host);
  core.keep_last_event("zone-changed");
  ASSERT_TRUE(core.emit("zone-changed", "old"));
  ASSERT_TRUE(core.add_listener("zone-changed", "main"));
  // The delivery of the kept payload is still outstanding when this is emitted. Exactly one
  // dispatch with "new" is expected, so the pending one may neither send "old" nor repeat "new".
  ASSERT_TRUE(core.emit("zone-changed", "new"));
  host.run();
  EXPECT_EQ(host.dispatched, (std::vector<D>{{"main", "zone-changed", R"("new")"}}));

  // A page that stops listening before the kept payload is due does not get it.
  core.forget_page("main");
  host.dispatched.clear();
  auto id = core.add_listener("zone-changed", "main");
  // Queued work has to look again at who is listening when it runs, because the listener may be
  // gone by then.
  core.remove_listener(*id);
  host.run();
  EXPECT_TRUE(host.dispatched.empty());
}

TEST(WhenListened, RunsAtOnceOrAfterTheFirstListenerFromTheLoop) {
  FakeHost host;
  ShellCore core(host);
  std::vector<std::string> ran;
  core.when_listened("deep-link-sync", [&] { ran.push_back("link"); });
  // Nobody ever listens to this name, so its callback must not run at all.
  core.when_listened("other", [&] { ran.push_back("other"); });
  EXPECT_TRUE(ran.empty());
  ASSERT_TRUE(core.add_listener("deep-link-sync", "main"));
  // Still empty: the callback waits for the loop even though the listener is now registered.
  EXPECT_TRUE(ran.empty());
  host.run();
  EXPECT_EQ(ran, std::vector<std::string>{"link"});

  // Once only, and at once while a page listens.
  ASSERT_TRUE(core.add_listener("deep-link-sync", "main"));
  host.run();
  core.when_listened("deep-link-sync", [&] { ran.push_back("now"); });
  EXPECT_EQ(ran, (std::vector<std::string>{"link", "now"}));
  // The callback ran inside when_listened itself, and nothing was posted besides.
  EXPECT_EQ(host.pending(), 0u);
}

TEST(StartupArgs, LinksOfTheProgramsSchemesInOrder) {
  const auto args = program_args({"/usr/bin/tarvik-companion", "--test-eval-socket=/tmp/s", "tarvik://b/1", "x",
                                  "tarvikx://no", "tarvik:/bad", "other://a"});
  // The program's path and the --test-eval-socket option are dropped; all else stays in order,
  // even if it is no link.
  EXPECT_EQ(args, (std::vector<std::string>{"tarvik://b/1", "x", "tarvikx://no", "tarvik:/bad", "other://a"}));
  EXPECT_EQ(deep_links(args, {"tarvik", "other"}), (std::vector<std::string>{"tarvik://b/1", "other://a"}));
  EXPECT_TRUE(deep_links(args, {}).empty());
  EXPECT_TRUE(program_args({"/usr/bin/tarvik-companion"}).empty());
}

TEST(BridgeRouting, RefusesWhatIsNotAGrantedCallFromThePage) {
  const std::vector<Capability> caps = {{.windows = {"main"}, .permissions = {"window:hide"}}};
  // These brackets are never closed, so the message is not valid JSON either. The expected refusal
  // names the depth, which must therefore be noticed before the broken end.
  const std::string deep(300, '[');
  struct Case {
    std::optional<std::string> text;
    bool from_page;
    BridgeCall::Kind kind;
    std::string refusal_or_name;
  };
  // Capabilities are checked for plugin: calls only. With window:hide granted, show is refused and
  // hide passes, while hide_overlay passes as a command although no permission names it. The first
  // case shows that a well-formed call is still refused when it does not come from the page.
  const std::vector<Case> cases = {
      {R"({"cmd":"hide_overlay"})", false, BridgeCall::Kind::refused,
       "The bridge answers the program's own page only."},
      {std::nullopt, true, BridgeCall::Kind::refused, "The message is not a command call."},
      {"not json", true, BridgeCall::Kind::refused, "The message is not a command call."},
      {R"(["hide_overlay"])", true, BridgeCall::Kind::refused, "The message is not a command call."},
      {R"({"cmd":5})", true, BridgeCall::Kind::refused, "The message is not a command call."},
      {R"({"cmd":"x","args":)" + deep + "}", true, BridgeCall::Kind::refused,
       "The message is nested more than 256 levels deep."},
      {R"({"cmd":"plugin:window|show"})", true, BridgeCall::Kind::refused,
       "plugin:window|show is not allowed for window main."},
      {R"({"cmd":"plugin:window|hide"})", true, BridgeCall::Kind::shell_operation, "plugin:window|hide"},
      {R"({"cmd":"hide_overlay"})", true, BridgeCall::Kind::command, "hide_overlay"},
  };
  for (const auto& c : cases) {
    const auto call = route_bridge_message(c.text, "main", c.from_page, caps);
    // Cut to 40 characters to keep the deeply nested case readable in a failure message.
    const std::string label = c.text.value_or("(no text)").substr(0, 40);
    ASSERT_EQ(call.kind, c.kind) << label;
    // A refused call is judged by its refusal text, any other by its name.
    EXPECT_EQ(call.kind == BridgeCall::Kind::refused ? call.refusal : call.name, c.refusal_or_name) << label;
  }
  // The same operation from a window without the grant.
  EXPECT_EQ(route_bridge_message(R"({"cmd":"plugin:window|hide"})", "tools", true, caps).refusal,
            "plugin:window|hide is not allowed for window tools.");
}

TEST(BridgeRouting, HandsOnTheOperationAndTheArguments) {
  const std::vector<Capability> caps = {{.windows = {"main"}, .permissions = {"event:listen"}}};
  auto op = route_bridge_message(R"({"cmd":"plugin:event|listen","args":{"event":"e"}})", "main", true, caps);
  ASSERT_EQ(op.kind, BridgeCall::Kind::shell_operation);
  EXPECT_EQ(op.operation.service, "event");
  EXPECT_EQ(op.operation.op, "listen");
  // Arguments are handed on as parsed, without the surrounding call.
  EXPECT_EQ(op.args, (json{{"event", "e"}}));
  // Absent or null arguments are an empty object.
  for (const char* text : {R"({"cmd":"get_feed_status"})", R"({"cmd":"get_feed_status","args":null})"})
    EXPECT_EQ(route_bridge_message(text, "main", true, caps).args, json::object()) << text;
  // Arguments need not be an object: an array is passed on unchanged.
  EXPECT_EQ(route_bridge_message(R"({"cmd":"c","args":[1]})", "main", true, caps).args, json::array({1}));
}

}  // namespace
