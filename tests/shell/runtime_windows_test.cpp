#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "shell/runtime.h"

namespace ambrook {
namespace {

struct ThreadFacts {
  std::string name;
  ULONG_PTR stack_size = 0;  // reserved for the thread
};

ThreadFacts facts_of_this_thread() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return {std::string(current_thread_name()), high - low};
}

// The start-up thread that builds the application context has a stack of 8 MiB.
TEST(NamedThread, RunsTheBodyWithItsNameAndStackOnWindows) {
  auto thread = start_named_thread<ThreadFacts>("create-generated-app-context", 8388608,
                                                facts_of_this_thread);
  ASSERT_TRUE(thread.has_value()) << thread.error();
  auto facts = join_thread(std::move(*thread));
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->name, "create-generated-app-context");
  EXPECT_GE(facts->stack_size, 8388608u);
  EXPECT_EQ(current_thread_name(), "main");
}

}  // namespace
}  // namespace ambrook
