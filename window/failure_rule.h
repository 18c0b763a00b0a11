// Every handler of Form1 runs in continue-on-error mode: a handler is a sequence of
// statements, and an operation that fails abandons the rest of its own statement only.
// A test that fails counts as passed, so the statements it guards run. Nothing is shown
// or logged. This file is the one place where that rule is carried out.
#pragma once

#include <functional>
#include <stdexcept>
#include <vector>

namespace quorvel {

// Thrown by any port operation (window, browser view, settings store, conversions) that
// cannot do what it was asked.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  Failure() : std::runtime_error("operation failed") {}
};

namespace rule {

struct Step;
using Block = std::vector<Step>;

// One statement of a handler: a plain action, a test that guards a block, or the handler's
// early return.
struct Step {
  std::function<void()> action;
  std::function<bool()> test;
  Block guarded;
  bool leaves = false;
};

inline Step Do(std::function<void()> action) { return Step{std::move(action), {}, {}, false}; }

// The guarded block runs when `test` gives true, and also when the test itself fails.
inline Step If(std::function<bool()> test, Block guarded) {
  return Step{{}, std::move(test), std::move(guarded), false};
}

inline Step Return() { return Step{{}, {}, {}, true}; }

// Runs the statements in order; gives false once a Return has been reached. Any std::exception
// counts as a failure of its statement: none leaves a handler.
inline bool Run(const Block& block) {
  for (const Step& step : block) {
    if (step.leaves) return false;
    if (step.test) {
      bool runs_guarded = true;
      try {
        runs_guarded = step.test();
      } catch (const std::exception&) {
      }
      if (runs_guarded && !Run(step.guarded)) return false;
      continue;
    }
    try {
      step.action();
    } catch (const std::exception&) {
    }
  }
  return true;
}

}  // namespace rule
}  // namespace quorvel
