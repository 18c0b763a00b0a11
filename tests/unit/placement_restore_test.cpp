// The end of Load: the stored placement and state put back on the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fakes.h"

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Placement = fakes::Rig::Placement;

// The caption Load derives from FakeProgram's default name; entries stored elsewhere would not be
// found by the restore.
constexpr const char* kSection = "www.example.com";

class Restore : public ::testing::Test {
 protected:
  void Store(const std::string& key, const std::string& value) {
    rig.store.Put(kSection, key, value);
  }
  // Leaves "windowstate" out. A test that does not store it as well gets both blocks, and so an
  // adjusted placement.
  void StorePlacement(const char* left, const char* top, const char* width, const char* height) {
    Store("left", left);
    Store("top", top);
    Store("width", width);
    Store("height", height);
  }
  std::vector<std::string> StateAssignments() const { return rig.log.Of({"SetWindowState"}); }

  fakes::Rig rig;  // 28800 x 16200 twips screen, started as www.example.com
};

// From the centred 6337.5, 3810 and the design size 16125 x 8580, the maximise block takes 500 off
// each size and adds 200 to each position: 15625 x 8080 at 6537.5, 4010. The window is maximised
// and then set back to normal, so it ends up normal.
TEST_F(Restore, FirstStartOpensNormalShrunkAndShifted) {
  rig.form.Load();
  EXPECT_EQ(rig.placement(), Placement(6537.5f, 4010.0f, 15625.0f, 8080.0f, kNormal));
  // Every read gives "Default": nothing is assigned until the two blocks, which start from
  // what the window reports and set the state last.
  const auto& log = rig.log.entries();
  // Stops the test before end() - 10 could point ahead of the log's start.
  ASSERT_GE(log.size(), 10u);
  EXPECT_THAT(
      std::vector(log.end() - 10, log.end()),
      ElementsAre("Width", "SetWidth 15625", "Height", "SetHeight 8080", "Top", "SetTop 4010",
                  "Left", "SetLeft 6537.5", "SetWindowState 2", "SetWindowState 0"));
  EXPECT_THAT(rig.log.Of({"SetLeft", "SetTop", "SetWidth", "SetHeight", "SetWindowState"}),
              ElementsAre("SetLeft 6337.5", "SetTop 3810", "SetWidth 15625", "SetHeight 8080",
                          "SetTop 4010", "SetLeft 6537.5", "SetWindowState 2", "SetWindowState 0"));
  // Reading writes nothing back.
  EXPECT_EQ(rig.store.entries.size(), 1u);
}

// The first queued caption is used up by the write of "url"; the next five serve left, top, width,
// height and windowstate in that order. State 0 in section "e" keeps both blocks out, so 1, 2, 3
// and 4 arrive unadjusted.
TEST_F(Restore, EachKeyIsReadFromTheCaptionOfItsStatement) {
  // One section per read proves the caption is read anew each time.
  rig.window.caption_reads = {"for url", "a", "b", "c", "d", "e"};
  rig.store.Put("a", "left", "1");
  rig.store.Put("b", "top", "2");
  rig.store.Put("c", "width", "3");
  rig.store.Put("d", "height", "4");
  rig.store.Put("e", "windowstate", "0");
  rig.form.Load();
  EXPECT_EQ(rig.placement(), Placement(1, 2, 3, 4, kNormal));
  EXPECT_THAT(StateAssignments(), IsEmpty());
}

// The state text decides which of the two blocks run.
struct StateCase {
  const char* label;
  std::optional<std::string> state_text;  // nullopt: no entry
  // This block shrinks the size by 500, shifts the position by 200 and sets state 2.
  bool maximise_block;
  // This block only sets state 0 and leaves the placement alone.
  bool normal_block;
};
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.label; }

class StateText : public Restore, public ::testing::WithParamInterface<StateCase> {};

// With the maximise block, 1000, 2000, 12000, 7000 become 1200, 2200, 11500, 6500; without it the
// stored numbers stay.
TEST_P(StateText, SelectsTheBlocks) {
  const StateCase& c = GetParam();
  StorePlacement("1000", "2000", "12000", "7000");
  if (c.state_text) Store("windowstate", *c.state_text);
  rig.window.state = 7;  // tells "not assigned" apart from an assignment of 0

  rig.form.Load();

  // Maximise comes first because the form runs that block first; swapping the two lines would
  // break the cases that run both.
  std::vector<std::string> expected_states;
  if (c.maximise_block) expected_states.push_back("SetWindowState 2");
  if (c.normal_block) expected_states.push_back("SetWindowState 0");
  EXPECT_EQ(StateAssignments(), expected_states);

  // When both blocks run the normal one is last and decides the state. When neither runs, the 7
  // set above remains.
  const std::int16_t final_state = c.normal_block ? kNormal : c.maximise_block ? kMaximized : 7;
  if (c.maximise_block) {
    EXPECT_EQ(rig.placement(), Placement(1200, 2200, 11500, 6500, final_state));
  } else {
    EXPECT_EQ(rig.placement(), Placement(1000, 2000, 12000, 7000, final_state));
  }
}

// The text is compared as a number, so "2.0", " 2" and "2e0" all count as 2, and 1.5 is not
// rounded to either state. Text that is no number runs both blocks, whereas a number other than 1
// or 2 runs neither.
INSTANTIATE_TEST_SUITE_P(
    Texts, StateText,
    ::testing::Values(
        StateCase{"two", "2", true, false}, StateCase{"two_point_zero", "2.0", true, false},
        StateCase{"two_after_blank", " 2", true, false},
        StateCase{"two_as_exponent", "2e0", true, false}, StateCase{"one", "1", false, true},
        StateCase{"zero", "0", false, false}, StateCase{"three", "3", false, false},
        StateCase{"minus_one", "-1", false, false},
        StateCase{"one_and_a_half", "1.5", false, false},
        StateCase{"nearly_two", "1.9999999", false, false},
        // Compared in double precision: these are 1, 2 or no number only in single.
        StateCase{"one_in_single_only", "1.00000001", false, false},
        StateCase{"two_in_single_only", "2.00000001", false, false},
        StateCase{"beyond_single_range", "1e39", false, false},
        StateCase{"default_text", "Default", true, true}, StateCase{"empty", "", true, true},
        StateCase{"not_a_number", "x", true, true}, StateCase{"decimal_comma", "2,0", true, true},
        StateCase{"no_entry", std::nullopt, true, true}),
    [](const auto& info) { return std::string(info.param.label); });

// The stored "2" would run the maximise block alone, so the second assignment shows that a failed
// read counts as no number, not as the stored value.
TEST_F(Restore, UnreadableStateRunsBothBlocks) {
  StorePlacement("1000", "2000", "12000", "7000");
  Store("windowstate", "2");
  rig.faults.FailWhere("GetSetting", "windowstate");
  rig.form.Load();
  EXPECT_THAT(StateAssignments(), ElementsAre("SetWindowState 2", "SetWindowState 0"));
  EXPECT_EQ(rig.placement(), Placement(1200, 2200, 11500, 6500, kNormal));
}

// Size is adjusted before position and the state is assigned last. The nine entries are four pairs
// of read and write plus that state.
TEST_F(Restore, MaximisedStateAdjustsInOrderBeforeMaximising) {
  StorePlacement("1000", "2000", "12000", "7000");
  Store("windowstate", "2");
  rig.form.Load();
  const auto& log = rig.log.entries();
  ASSERT_GE(log.size(), 9u);
  EXPECT_THAT(std::vector(log.end() - 9, log.end()),
              ElementsAre("Width", "SetWidth 11500", "Height", "SetHeight 6500", "Top",
                          "SetTop 2200", "Left", "SetLeft 1200", "SetWindowState 2"));
}

// One bad entry spoils only its own property.
struct BadKey {
  const char* key;
  bool read_fails;  // else the entry holds no number
  // The other three properties as stored, and the spoiled one as it was before the restore.
  Placement expected;
};
void PrintTo(const BadKey& c, std::ostream* os) { *os << c.key; }

class OneBadKey : public Restore, public ::testing::WithParamInterface<BadKey> {};

// State 0 keeps the adjustments out, so a wrong number can only come from restoring the properties
// themselves.
TEST_P(OneBadKey, LeavesOnlyItsPropertyAlone) {
  StorePlacement("1000", "2000", "12000", "7000");
  Store("windowstate", "0");
  if (GetParam().read_fails) {
    // The rule is tied to the key, so the reads of the other four keys still succeed.
    rig.faults.FailWhere("GetSetting", GetParam().key);
  } else {
    Store(GetParam().key, "x");
  }
  rig.form.Load();
  EXPECT_EQ(rig.placement(), GetParam().expected);
  // A failure does not cut the sequence short: the keys after the bad one are still read.
  EXPECT_EQ(rig.log.Of({"GetSetting"}).size(), 5u);
}

// A property that is not restored keeps the centred position or the design size.
INSTANTIATE_TEST_SUITE_P(
    Keys, OneBadKey,
    ::testing::Values(BadKey{"left", false, {6337.5f, 2000, 12000, 7000, kNormal}},
                      BadKey{"top", false, {1000, 3810, 12000, 7000, kNormal}},
                      BadKey{"width", false, {1000, 2000, 16125, 7000, kNormal}},
                      BadKey{"height", false, {1000, 2000, 12000, 8580, kNormal}},
                      BadKey{"left", true, {6337.5f, 2000, 12000, 7000, kNormal}},
                      BadKey{"top", true, {1000, 3810, 12000, 7000, kNormal}},
                      BadKey{"width", true, {1000, 2000, 16125, 7000, kNormal}},
                      BadKey{"height", true, {1000, 2000, 12000, 8580, kNormal}}),
    [](const auto& info) {
      // Each key occurs twice in the table, so the suffix is needed to keep the test names unique.
      return std::string(info.param.key) +
             (info.param.read_fails ? "_read_fails" : "_not_a_number");
    });

// The position is 6337.5 + 200 and 3810 + 200. Centring for the stored width would have started
// from (28800 - 12000) / 2 = 8400 instead.
TEST_F(Restore, OnlySizeStoredKeepsTheDesignCentringPosition) {
  Store("width", "12000");
  Store("height", "7000");
  rig.form.Load();
  // Not re-centred for the stored size; no state stored, so both blocks run.
  EXPECT_EQ(rig.placement(), Placement(6537.5f, 4010, 11500, 6500, kNormal));
}

// Neither negative positions nor sizes beyond the screen are clamped, and fractions are kept.
TEST_F(Restore, ValuesOffTheScreenAreAppliedUnchanged) {
  StorePlacement("-30000", "50000", "100000.5", "0.25");
  Store("windowstate", "0");
  rig.form.Load();
  EXPECT_EQ(rig.placement(), Placement(-30000, 50000, 100000.5f, 0.25f, kNormal));
}

// 100 - 500 = -400 and 499.5 - 500 = -0.5 reach the window as they are.
TEST_F(Restore, ShrinkingBelowZeroIsPassedOn) {
  StorePlacement("0", "0", "100", "499.5");
  Store("windowstate", "2");
  rig.form.Load();
  EXPECT_EQ(rig.placement(), Placement(200, 200, -400, -0.5f, kMaximized));
}

// Both attempts on the width fail, so it keeps the design's 16125. The second attempt is 16125 -
// 500 = 15625, not 11500, because the block starts from the width the window reports rather than
// the stored one.
TEST_F(Restore, RefusedAssignmentLeavesTheRestGoing) {
  StorePlacement("1000", "2000", "12000", "7000");
  Store("windowstate", "2");
  rig.faults.FailEvery("SetWidth");
  rig.form.Load();
  EXPECT_EQ(rig.placement(), Placement(1200, 2200, 16125, 6500, kMaximized));
  EXPECT_THAT(rig.log.Of({"SetWidth"}), ElementsAre("SetWidth 12000 !", "SetWidth 15625 !"));
}

// Without a value for Top no SetTop follows in the block, and the restored 2000 stays. The refused
// state likewise leaves the window at its initial kNormal.
TEST_F(Restore, FailingReadInTheMaximiseBlockSpoilsOnlyItsStatement) {
  StorePlacement("1000", "2000", "12000", "7000");
  Store("windowstate", "2");
  rig.faults.FailCall("Top", 1);  // the only read of Top in Load
  rig.faults.FailEvery("SetWindowState");
  rig.form.Load();
  EXPECT_EQ(rig.placement(), Placement(1200, 2000, 11500, 6500, kNormal));
  // Left is adjusted after Top, so this shows that the block carried on past the failed read.
  EXPECT_EQ(rig.log.Of({"SetLeft"}).back(), "SetLeft 1200");
}

}  // namespace
}  // namespace quorvel
