/*
 * Checks how a list of statements behaves when some of them fail: a failure costs only the rest of
 * its own statement, while a Return ends the whole run. Statements append words to a shared list,
 * and each test compares that list with the expected order, so both skipped and surplus steps
 * show. The result of Run tells the two endings apart: true when the end was reached, false after
 * a Return.
 */
#include "failure_rule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using rule::Do;
using rule::If;
using rule::Return;
using ::testing::ElementsAre;

class FailureRule : public ::testing::Test {
 protected:
  std::function<void()> Say(std::string text) {
    // The text is captured by value because the closure runs after Say has returned. It also holds
    // the fixture's address, so it must not outlive the test.
    return [this, text] { said.push_back(text); };
  }
  std::vector<std::string> said;
};

TEST_F(FailureRule, FailingStatementAbandonsOnlyItsOwnRest) {
  const bool ran_to_end = rule::Run({
      Do(Say("1")),
      Do([&] {
        // What a statement did before it failed stays done: "2a" remains in the list, and only
        // "2b" is lost.
        said.push_back("2a");
        throw Failure();
        said.push_back("2b");
      }),
      Do(Say("3")),
  });
  // A failure inside a statement does not count as an early end, so the result is still true.
  EXPECT_TRUE(ran_to_end);
  EXPECT_THAT(said, ElementsAre("1", "2a", "3"));
}

TEST_F(FailureRule, AnyStandardExceptionCountsAsAFailure) {
  // The rule is not tied to Failure: at(1) on an empty string throws std::out_of_range from the
  // library itself, and the run goes on.
  EXPECT_NO_THROW(rule::Run({
      Do([] { throw std::out_of_range("at"); }),
      Do([] { (void)std::string().at(1); }),
      Do(Say("after")),
  }));
  EXPECT_THAT(said, ElementsAre("after"));
}

// A test guards the block that follows it; one that fails lets the block run.
struct TestCase {
  // Becomes part of the generated test name, so it may hold only letters, digits and underscores.
  const char* name;
  std::function<bool()> test;
  bool block_runs;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TestCase.
void PrintTo(const TestCase& c, std::ostream* os) { *os << c.name; }

class FailureRuleTest : public FailureRule, public ::testing::WithParamInterface<TestCase> {};

// Inside the block the same rule holds again: the throwing statement between the two guarded ones
// does not keep "guarded 2" from running.
TEST_P(FailureRuleTest, GuardedBlockRunsWhenTheTestHoldsOrFails) {
  const bool ran_to_end = rule::Run({
      Do(Say("before")),
      If(GetParam().test,
         {Do(Say("guarded 1")), Do([] { throw Failure(); }), Do(Say("guarded 2"))}),
      Do(Say("behind")),
  });
  EXPECT_TRUE(ran_to_end);
  if (GetParam().block_runs) {
    EXPECT_THAT(said, ElementsAre("before", "guarded 1", "guarded 2", "behind"));
  } else {
    EXPECT_THAT(said, ElementsAre("before", "behind"));
  }
}

// The throwing lambda spells out its bool result, since without a return statement it would be
// deduced as void and not fit std::function<bool()>.
INSTANTIATE_TEST_SUITE_P(Tests, FailureRuleTest,
                         ::testing::Values(TestCase{"holds", [] { return true; }, true},
                                           TestCase{"does_not_hold", [] { return false; }, false},
                                           TestCase{"fails", []() -> bool { throw Failure(); },
                                                    true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FailureRule, ReturnEndsTheRun) {
  EXPECT_FALSE(rule::Run({Do(Say("1")), Return(), Do(Say("2"))}));
  EXPECT_THAT(said, ElementsAre("1"));
}

TEST_F(FailureRule, ReturnInAGuardedBlockEndsTheWholeRun) {
  EXPECT_FALSE(rule::Run({
      If([] { return true; }, {Do(Say("guarded")), Return(), Do(Say("after return"))}),
      Do(Say("behind")),
  }));
  EXPECT_THAT(said, ElementsAre("guarded"));
}

// A failing test lets its block run, so a guarded Return takes effect just as if the test had
// held, and "behind" is never reached.
TEST_F(FailureRule, FailingTestGuardingAReturnEndsTheRun) {
  EXPECT_FALSE(rule::Run({
      If([]() -> bool { throw Failure(); }, {Return()}),
      Do(Say("behind")),
  }));
  EXPECT_TRUE(said.empty());
}

// A Return counts only when it is executed; in a skipped block it leaves the result true.
TEST_F(FailureRule, SkippedReturnLeavesTheRunGoing) {
  EXPECT_TRUE(rule::Run({If([] { return false; }, {Return()}), Do(Say("behind"))}));
  EXPECT_THAT(said, ElementsAre("behind"));
}

TEST_F(FailureRule, NestedBlocks) {
  // The inner test fails, so its block runs; its Return ends both blocks and the run.
  EXPECT_FALSE(rule::Run({
      If([] { return true; },
         {
             Do(Say("outer 1")),
             If([] { return false; }, {Do(Say("skipped"))}),
             Do(Say("outer 2")),
             If([]() -> bool { throw Failure(); }, {Do(Say("inner")), Return()}),
             Do(Say("outer 3")),
         }),
      Do(Say("behind")),
  }));
  EXPECT_THAT(said, ElementsAre("outer 1", "outer 2", "inner"));

  // The list keeps growing across runs within one test, so it is emptied before the second one.
  said.clear();
  EXPECT_TRUE(rule::Run({
      If([] { return true; }, {If([] { return true; }, {Do(Say("inner"))}), Do(Say("outer"))}),
      Do(Say("behind")),
  }));
  EXPECT_THAT(said, ElementsAre("inner", "outer", "behind"));
}

}  // namespace
}  // namespace quorvel
