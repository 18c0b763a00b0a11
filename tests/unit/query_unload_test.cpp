// QueryUnload: the placement written at a close request, and read back at the next start.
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
using ::testing::Optional;
using Placement = fakes::Rig::Placement;

// Doubles as the window's caption and the section name, since the form files its entries under the
// caption; Stored finds nothing if the two differ.
constexpr const char* kSection = "www.example.com";

class Unload : public ::testing::Test {
 protected:
  // The left edge has a half, which a float holds exactly, so a handler that rounded to whole
  // units would show up in the texts.
  Unload() {
    rig.window.caption = kSection;
    SetPlacement(6537.5f, 4010, 15625, 8080, kNormal);
  }
  void SetPlacement(float left, float top, float width, float height, std::int16_t state) {
    rig.window.left = left;
    rig.window.top = top;
    rig.window.width = width;
    rig.window.height = height;
    rig.window.state = state;
  }
  // The handler takes the flag by reference, so this local copy catches any change; with the
  // default of 0, each use also checks that the close isn't cancelled.
  void Close(int cancel = 0) {
    rig.form.QueryUnload(cancel, UnloadMode::kFormControlMenu);
    EXPECT_EQ(cancel, 0);
  }
  std::optional<std::string> Stored(const char* key) const {
    return rig.store.Entry(kSection, key);
  }

  fakes::Rig rig;
};

// Expects 1 + 5 * 3 = 16 entries. WindowState is read twice: first by the test for a minimised
// window, then as the last value to be saved.
TEST_F(Unload, WritesFiveKeysInOrderEachUnderACaptionReadFirst) {
  Close();
  // The state test, then per key: the section, the property, the write.
  std::vector<std::string> expected{"WindowState"};
  const std::pair<const char*, const char*> writes[] = {{"Left", "left=6537.5"},
                                                        {"Top", "top=4010"},
                                                        {"Width", "width=15625"},
                                                        {"Height", "height=8080"},
                                                        {"WindowState", "windowstate=0"}};
  for (const auto& [property, entry] : writes) {
    expected.insert(expected.end(), {"Caption", property,
                                     std::string("SaveSetting quorvel/www.example.com/") + entry});
  }
  EXPECT_EQ(rig.log.entries(), expected);
}

// Hands out a different caption at each read; a section read once and kept would put all five
// entries under a.
TEST_F(Unload, ReadsTheCaptionAnewForEveryWrite) {
  rig.window.caption_reads = {"a", "b", "c", "d", "e"};
  Close();
  EXPECT_THAT(rig.log.Of({"SaveSetting"}),
              ElementsAre("SaveSetting quorvel/a/left=6537.5", "SaveSetting quorvel/b/top=4010",
                          "SaveSetting quorvel/c/width=15625", "SaveSetting quorvel/d/height=8080",
                          "SaveSetting quorvel/e/windowstate=0"));
}

struct Written {
  const char* label;
  Placement window;
  std::vector<std::string> texts;  // left, top, width, height, windowstate
};
void PrintTo(const Written& c, std::ostream* os) { *os << c.label; }

class WrittenTexts : public Unload, public ::testing::WithParamInterface<Written> {};

TEST_P(WrittenTexts, AreTheNumberTextsOfWhatTheWindowReports) {
  const auto& [left, top, width, height, state] = GetParam().window;
  SetPlacement(left, top, width, height, state);
  Close();
  std::vector<std::string> texts;
  for (const char* key : {"left", "top", "width", "height", "windowstate"}) {
    texts.push_back(Stored(key).value_or("(none)"));
  }
  EXPECT_EQ(texts, GetParam().texts);
}

// The fractions case covers a value printed with an exponent, 1e7 as 1e+07, and 0.1f, which must
// read 0.1 though the float is only near it.
INSTANTIATE_TEST_SUITE_P(Placements, WrittenTexts,
                         ::testing::Values(Written{"normal",
                                                   {6537.5f, 4010, 15625, 8080, kNormal},
                                                   {"6537.5", "4010", "15625", "8080", "0"}},
                                           Written{"maximised",
                                                   {-60, -60, 28920, 16110, kMaximized},
                                                   {"-60", "-60", "28920", "16110", "2"}},
                                           Written{"fractions",
                                                   {-862.25f, 0.1f, 1e7f, 123.456f, kNormal},
                                                   {"-862.25", "0.1", "1e+07", "123.456", "0"}}),
                         [](const auto& info) { return std::string(info.param.label); });

// The seeded entry tells a skipped write from an overwriting one: the early Return ends the
// handler before its first save, so 100 survives and the store still holds one entry.
TEST_F(Unload, MinimisedWritesNothingAndKeepsEarlierEntries) {
  rig.store.Put(kSection, "left", "100");
  SetPlacement(-32000, -32000, 2400, 500, kMinimized);
  Close();
  EXPECT_THAT(rig.log.entries(), ElementsAre("WindowState"));
  EXPECT_THAT(Stored("left"), Optional(std::string("100")));
  EXPECT_EQ(rig.store.entries.size(), 1u);
}

// A test that throws counts as passed, so the guarded Return runs and an unreadable state is
// handled like a minimised one.
TEST_F(Unload, FailingStateTestWritesNothing) {
  rig.faults.FailCall("WindowState", 1);
  Close();
  EXPECT_THAT(rig.log.entries(), ElementsAre("WindowState !"));
  EXPECT_THAT(rig.store.entries, IsEmpty());
}

// A failure anywhere in one write statement leaves that key as it was.
struct WriteFault {
  const char* label;
  const char* failing;
  int nth;             // 0: every call
  const char* detail;  // for the store: the key
  const char* untouched;
};
void PrintTo(const WriteFault& c, std::ostream* os) { *os << c.label; }

class OneWriteFails : public Unload, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(OneWriteFails, LeavesThatKeyAloneAndWritesTheOthers) {
  const WriteFault& f = GetParam();
  // Seeds the five keys, so that one left alone reads old rather than being absent.
  for (const char* key : {"left", "top", "width", "height", "windowstate"}) {
    rig.store.Put(kSection, key, "old");
  }
  if (f.detail) {
    rig.faults.FailWhere(f.failing, f.detail);
  } else if (f.nth) {
    rig.faults.FailCall(f.failing, f.nth);
  } else {
    rig.faults.FailEvery(f.failing);
  }
  Close();
  const std::vector<std::pair<const char*, const char*>> fresh{{"left", "6537.5"},
                                                               {"top", "4010"},
                                                               {"width", "15625"},
                                                               {"height", "8080"},
                                                               {"windowstate", "0"}};
  for (const auto& [key, text] : fresh) {
    // The string_view compares characters; comparing the two const char pointers would test
    // addresses.
    EXPECT_THAT(Stored(key),
                Optional(std::string(std::string_view(key) == f.untouched ? "old" : text)))
        << key;
  }
}

// The caption is read once per save, in the order left, top, width, height, windowstate, so the
// 2nd read belongs to top and the 5th to windowstate. The 2nd WindowState read is the one for
// saving; failing the 1st too would trigger the early Return and leave all five keys old.
INSTANTIATE_TEST_SUITE_P(
    Faults, OneWriteFails,
    ::testing::Values(
        WriteFault{"write_left", "SaveSetting", 0, "left", "left"},
        WriteFault{"write_top", "SaveSetting", 0, "top", "top"},
        WriteFault{"write_width", "SaveSetting", 0, "width", "width"},
        WriteFault{"write_height", "SaveSetting", 0, "height", "height"},
        WriteFault{"write_windowstate", "SaveSetting", 0, "windowstate", "windowstate"},
        WriteFault{"caption_of_top", "Caption", 2, nullptr, "top"},
        WriteFault{"caption_of_windowstate", "Caption", 5, nullptr, "windowstate"},
        WriteFault{"read_width", "Width", 0, nullptr, "width"},
        WriteFault{"read_state_for_writing", "WindowState", 2, nullptr, "windowstate"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Unload, NeverCancelsAndLeavesTheFlagAsHanded) {
  for (const std::int16_t state : {kNormal, kMinimized, kMaximized}) {
    for (const int handed : {0, 1, -1, 7}) {
      for (const UnloadMode mode : {UnloadMode::kFormControlMenu, UnloadMode::kFormCode,
                                    UnloadMode::kAppWindows, UnloadMode::kTaskManager}) {
        rig.window.state = state;
        // Calls the handler directly because Close expects 0, and the values handed in here
        // include others.
        int cancel = handed;
        rig.form.QueryUnload(cancel, mode);
        EXPECT_EQ(cancel, handed) << "state " << state << " mode " << static_cast<int>(mode);
      }
    }
  }
  // Every failure at once still hands the flag back as it was.
  rig.faults.FailEvery("WindowState");
  int cancel = 3;
  EXPECT_NO_THROW(rig.form.QueryUnload(cancel, UnloadMode::kAppWindows));
  EXPECT_EQ(cancel, 3);
}

// The log is cleared before each close, so each list holds one mode's calls and can be compared
// with the first.
TEST_F(Unload, CloseReasonChangesNothing) {
  std::vector<std::vector<std::string>> logs;
  for (const UnloadMode mode : {UnloadMode::kFormControlMenu, UnloadMode::kFormCode,
                                UnloadMode::kAppWindows, UnloadMode::kTaskManager}) {
    rig.log.Clear();
    int cancel = 0;
    rig.form.QueryUnload(cancel, mode);
    logs.push_back(rig.log.entries());
  }
  for (const auto& log : logs) EXPECT_EQ(log, logs.front());
}

// A close and the next start through the same store.
class RoundTrip : public ::testing::TestWithParam<Placement> {};

// The store outlives the three cycles while the window and form are rebuilt, as in a new process.
// Cycle 0 puts the placement in by hand, cycle 1 checks what was restored, and cycle 2 checks what
// was saved from a restored window, where any drift would show.
TEST_P(RoundTrip, NormalPlacementComesBackExactly) {
  fakes::CallLog log;
  fakes::Faults faults;
  fakes::FakeStore store{log, faults};
  const Placement saved = GetParam();
  for (int cycle = 0; cycle < 3; ++cycle) {
    fakes::FakeWindow window{log, faults};
    fakes::FakeScreen screen{log, faults};
    fakes::FakeProgram program{log, faults};
    fakes::FakeBrowser browser{log, faults};
    Form1 form{window, screen, program, browser, store, std::string(fakes::kProductPage)};
    form.Load();
    // Comes after Load, which sets the caption that the close uses as its section.
    if (cycle == 0)
      std::tie(window.left, window.top, window.width, window.height, window.state) = saved;
    EXPECT_EQ(Placement(window.left, window.top, window.width, window.height, window.state), saved)
        << "cycle " << cycle;
    int cancel = 0;
    form.QueryUnload(cancel, UnloadMode::kFormControlMenu);
  }
}

// The normal state returns unchanged because its text, 0, matches neither the 2 nor the 1 that
// Load tests for. The values reach from the largest float down to a tiny negative one.
INSTANTIATE_TEST_SUITE_P(Placements, RoundTrip,
                         ::testing::Values(Placement{6537.5f, 4010, 15625, 8080, kNormal},
                                           Placement{-862.25f, 0.1f, 123.456f, 16777216, kNormal},
                                           Placement{3.4028235e38f, -1e-30f, 1, 0, kNormal}));

// Load shrinks both sizes by 500 and moves both edges by 200: 28920 - 500 = 28420, 16110 - 500 =
// 15610, -60 + 200 = 140.
TEST(RoundTripMaximised, ComesBackMaximisedOverTheAdjustedPlacement) {
  fakes::Rig closing;
  closing.window.caption = kSection;
  std::tie(closing.window.left, closing.window.top, closing.window.width, closing.window.height,
           closing.window.state) = Placement(-60, -60, 28920, 16110, kMaximized);
  int cancel = 0;
  closing.form.QueryUnload(cancel, UnloadMode::kFormControlMenu);

  fakes::Rig starting;
  // Just the entries cross over, as they would in a real restart. They are found only if Load
  // gives the new window the caption kSection.
  starting.store.entries = closing.store.entries;
  starting.form.Load();
  EXPECT_EQ(starting.placement(), Placement(140, 140, 28420, 15610, kMaximized));
}

}  // namespace
}  // namespace quorvel
