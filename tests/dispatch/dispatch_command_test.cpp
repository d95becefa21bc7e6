/*
 * Checks dispatch_command and CommandReply: names must match exactly, an inline command is
 * answered before the call returns, and a task command is answered later, naming the first bad
 * argument. Every call is answered exactly once, even when four threads dispatch at once. Answers
 * is the shared sink: each reply_for hands out a CommandReply tagged with a call number, and its
 * callback records the outcome under a mutex and wakes any waiter. A test therefore dispatches
 * first and then waits for a count of answers. One test uses a loopback HTTP server whose handler
 * holds each request until all three have arrived, which shows that the requests overlap.
 */
#include "dispatch/dispatch_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"

namespace ambrook {
namespace {

// Collects the answers of many calls, from any thread.
class Answers {
 public:
  // The call number lets a test tell the answers apart, because task answers can arrive in any
  // order and from any thread.
  CommandReply reply_for(int call) {
    return CommandReply([this, call](ReplyOutcome outcome) {
      std::lock_guard lock(mutex_);
      got_.push_back({call, std::move(outcome)});
      changed_.notify_all();
    });
  }
  // Waits until `count` answers are in, or a generous limit passes.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate form rechecks the count after every wakeup, so spurious wakeups and answers
    // that came in before the wait are both handled; false means 30 seconds passed first.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return got_.size() >= count; });
  }
  // Returns a copy taken under the lock, so a caller can iterate it while more answers arrive.
  std::vector<std::pair<int, ReplyOutcome>> got() {
    std::lock_guard lock(mutex_);
    return got_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<int, ReplyOutcome>> got_;
};

CommandCall call_of(std::string name, CommandPayload payload, CommandReply reply) {
  return CommandCall{std::move(name), std::move(payload), std::move(reply), {}};
}

std::string error_of(const ReplyOutcome& outcome) {
  // A successful outcome maps to "<success>", so a row that expected an error fails by comparison
  // instead of reading an error that is not there.
  return outcome ? "<success>" : outcome.error().get<std::string>();
}

TEST(DispatchCommand, NamesMatchExactly) {
  for (const char* name : {"FETCH_OFX_VERSIONS", "fetch_ofx_versions ", " fetch_ofx_versions",
                           "fetch_ofx", "Plugin:opener|open_url", ""}) {
    SCOPED_TRACE(name);
    Answers answers;
    // Case, surrounding spaces, a prefix and the empty name all make dispatch_command return
    // false, and the reply callback must never run.
    EXPECT_FALSE(dispatch_command(call_of(name, nlohmann::json::object(), answers.reply_for(0))));
    EXPECT_TRUE(answers.got().empty());
  }
}

TEST(DispatchCommand, InlineCommandIsAnsweredBeforeReturning) {
  for (CommandPayload payload :
       {CommandPayload{nlohmann::json::object()}, CommandPayload{nlohmann::json{{"x", 1}}},
        CommandPayload{RawBytes{{1, 2}}}}) {
    Answers answers;
    EXPECT_TRUE(dispatch_command(
        call_of("get_installed_ofx_version", std::move(payload), answers.reply_for(0))));
    // The count is read without waiting: an inline command must have answered before
    // dispatch_command returned, whatever the payload kind, raw bytes included.
    EXPECT_EQ(answers.got().size(), 1u);
  }
}

TEST(DispatchCommand, TaskCommandsReadTheirArgumentsInOrder) {
  struct Case {
    const char* command;
    const char* payload;
    const char* error;
  } cases[] = {
      {"install_ofx", R"({})",
       "invalid args `serverUrl` for command `install_ofx`: command install_ofx missing required "
       "key "
       "serverUrl"},
      {"install_ofx", R"({"serverUrl": "x", "filename": 7})",
       "invalid args `filename` for command `install_ofx`: invalid type: integer `7`, expected a "
       "string"},
      {"fetch_ofx_versions",
       R"({"serverUrl": "x", "platform": "Win", "username": 1, "password": 2})",
       "invalid args `username` for command `fetch_ofx_versions`: invalid type: integer `1`, "
       "expected a "
       "string"},
      {"fetch_url_text", R"({})",
       "invalid args `url` for command `fetch_url_text`: command fetch_url_text missing required "
       "key url"},
      {"fetch_versions", R"({"serverUrl": null})",
       "invalid args `serverUrl` for command `fetch_versions`: invalid type: null, expected a "
       "string"},
      {"install_dctl", R"({"serverUrl": "x", "filename": "f", "password": []})",
       "invalid args `password` for command `install_dctl`: invalid type: sequence, expected a "
       "string"},
  };
  // Each row's error names the first key that fails in the command's reading order; for example,
  // install_ofx with a bad filename gets past serverUrl and then stops at filename.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.payload);
    Answers answers;
    ASSERT_TRUE(dispatch_command(
        call_of(c.command, nlohmann::json::parse(c.payload), answers.reply_for(0))));
    ASSERT_TRUE(answers.wait_for(1));
    EXPECT_EQ(error_of(answers.got()[0].second), c.error);
  }
}

TEST(DispatchCommand, EveryConcurrentCallIsAnsweredExactlyOnce) {
  constexpr int kCalls = 400;
  Answers answers;
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&answers, t] {
      // Thread t issues calls t, t+4, t+8 and so on, so the four threads together cover indices 0
      // to 399 once each, 100 apiece.
      for (int i = t; i < kCalls; i += 4) {
        dispatch_command(call_of("fetch_url_text", nlohmann::json::object(), answers.reply_for(i)));
      }
    });
  }
  for (auto& caller : callers) caller.join();
  ASSERT_TRUE(answers.wait_for(kCalls));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a second answer would show here
  std::vector<int> seen(kCalls, 0);
  // Counting by index catches both a call that was never answered and a call that was answered
  // twice.
  for (const auto& [call, outcome] : answers.got()) ++seen[call];
  EXPECT_THAT(seen, ::testing::Each(1));
}

// Each slow request is answered only once all three have reached the server: the commands have
// their requests in flight at once.
TEST(DispatchCommand, SlowCommandsStartedTogetherAreAnsweredTogether) {
  constexpr int kCalls = 3;
  std::mutex mutex;
  std::condition_variable arrived;
  int requests = 0;
  testing::LoopbackServer server;
  server.routes().Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
    std::unique_lock lock(mutex);
    ++requests;
    arrived.notify_all();
    // The handler blocks for up to 20 seconds until three requests have arrived; if the commands
    // ran one after another, the first would time out and answer "alone".
    const bool together =
        arrived.wait_for(lock, std::chrono::seconds(20), [&] { return requests >= kCalls; });
    response.set_content(together ? "together" : "alone", "text/plain");
  });
  Answers answers;
  for (int i = 0; i < kCalls; ++i) {
    ASSERT_TRUE(dispatch_command(call_of(
        "fetch_url_text", nlohmann::json{{"url", server.url("/slow")}}, answers.reply_for(i))));
  }
  ASSERT_TRUE(answers.wait_for(kCalls));
  for (const auto& [call, outcome] : answers.got()) {
    SCOPED_TRACE(call);
    ASSERT_TRUE(outcome.has_value());
    // The reply text is the body as a JSON string, quotes included.
    EXPECT_EQ(outcome->text(), R"("together")");
  }
}

TEST(CommandReply, TheFirstAnswerUsesItUp) {
  int answers = 0;
  CommandReply reply([&answers](ReplyOutcome) { ++answers; });
  EXPECT_TRUE(reply.answer(std::string("1")));
  // A second answer is refused with false and never reaches the callback, whose count stays at 1.
  EXPECT_FALSE(reply.answer(std::string("2")));
  EXPECT_TRUE(reply.answered());
  EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace ambrook
