/*
 * Tests the runtime's thread and error helpers. start_named_thread runs a body on a new thread
 * with a given name and stack size, and join_thread returns its result, or nothing if the body
 * threw. A throwing body writes a report naming the thread to standard error. fail_fatal writes a
 * similar report with the caller's location and then throws FatalError. The tests capture stderr
 * around these calls to check the text.
 */
#include "shell/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace ambrook {
namespace {

struct ThreadFacts {
  std::string name;
  std::size_t stack_size = 0;  // on Windows: reserved for the thread
};

// Reads the name and stack size from inside the running thread. On Windows the size is the span
// between the stack limits; elsewhere it comes from the thread's pthread attributes and stays zero
// if those cannot be read.
ThreadFacts facts_of_this_thread() {
  ThreadFacts facts;
  facts.name = current_thread_name();
#ifdef _WIN32
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  facts.stack_size = high - low;
#else
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &facts.stack_size);
    pthread_attr_destroy(&attributes);
  }
#endif
  return facts;
}

// The start-up thread that builds the application context has a stack of 8 MiB.
TEST(NamedThread, RunsTheBodyWithItsNameAndStack) {
  // 8388608 bytes is 8 MiB; the check is "at least" because the system may round the size up.
  auto thread = start_named_thread<ThreadFacts>("create-generated-app-context", 8388608,
                                                facts_of_this_thread);
  ASSERT_TRUE(thread.has_value()) << thread.error();
  auto facts = join_thread(std::move(*thread));
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->name, "create-generated-app-context");
  EXPECT_GE(facts->stack_size, 8388608u);
  // The calling thread keeps the name "main", so starting a named thread does not rename its
  // parent.
  EXPECT_EQ(current_thread_name(), "main");
}

TEST(NamedThread, BodyThatThrowsEndsTheThreadAsFailedWithAReport) {
  testing::internal::CaptureStderr();
  // The body throws instead of returning, so join_thread must report failure and the captured
  // stderr must hold both the thread's name and the exception's text.
  auto thread = start_named_thread<int>("failing-body", 1 << 20,
                                        []() -> int { throw std::runtime_error("out of luck"); });
  ASSERT_TRUE(thread.has_value());
  auto result = join_thread(std::move(*thread));
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(result.has_value());
  EXPECT_NE(report.find("fatal error in thread 'failing-body'"), std::string::npos) << report;
  EXPECT_NE(report.find("out of luck"), std::string::npos) << report;
}

TEST(NamedThread, AThreadNobodyJoinsStillRunsToItsEnd) {
  std::atomic<bool> done = false;
  {
    // The thread object is destroyed unjoined at the end of this block, yet the body must still
    // run. The loop below polls for up to about five seconds (1000 times 5 ms).
    auto thread = start_named_thread<int>("detached", 1 << 20, [&done] {
      done = true;
      return 1;
    });
    ASSERT_TRUE(thread.has_value());
  }
  for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(done);
}

// Windows takes any size up to its limit and rounds it up; POSIX refuses one below its minimum.
TEST(NamedThread, AStackSizeTheSystemRefusesIsItsError) {
#ifdef _WIN32
  // 1 << 33 is 8 GiB, beyond what Windows accepts; the error text must carry the system's code in
  // the "(os error N)" form.
  auto thread = start_named_thread<int>("huge", std::size_t{1} << 33, [] { return 0; });
  const char* code = "(os error 87)";
#else
  // A one-byte stack is below the POSIX minimum, so thread creation itself fails with the system's
  // code in the text.
  auto thread = start_named_thread<int>("tiny", 1, [] { return 0; });
  const char* code = "(os error 22)";
#endif
  ASSERT_FALSE(thread.has_value());
  EXPECT_NE(thread.error().find(code), std::string::npos) << thread.error();
}

TEST(FailFatal, ReportsThreadLocationAndCauseThenThrows) {
  testing::internal::CaptureStderr();
  try {
    // fail_fatal must not return; reaching the next line is a failure.
    fail_fatal("running the application failed", "cannot open the display");
    ADD_FAILURE() << "fail_fatal came back";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "running the application failed: cannot open the display");
  }
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("fatal error in thread 'main' at "), std::string::npos) << report;
  // The report names this test's own file, so the location recorded is the caller's.
  EXPECT_NE(report.find("runtime_test.cpp"), std::string::npos) << report;
  EXPECT_NE(report.find("running the application failed: cannot open the display\n"),
            std::string::npos)
      << report;
}

TEST(PrintErrorLine, EndsTheTextWithALineBreak) {
  testing::internal::CaptureStderr();
  print_error_line("one line");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "one line\n");
}

}  // namespace
}  // namespace ambrook
