// Resize: the browser view takes the client area's size in the form's scale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>

#include "fakes.h"

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

class ResizeTest : public ::testing::Test {
 protected:
  fakes::Rig rig;
};

// The design width, 0.9787498 to seven digits, is not a whole unit: it must pass bit for bit.
TEST_F(ResizeTest, WidthBeforeHeightWithTheDesignScaleUnrounded) {
  rig.form.Resize();
  // Each statement reads one scale and hands it to the view before the next begins, hence the
  // strict alternation.
  EXPECT_THAT(rig.log.entries(), ElementsAre("ScaleWidth", "Browser.SetWidth 0.97874975",
                                             "ScaleHeight", "Browser.SetHeight 1"));
  // Stops the test here if no width arrived, since dereferencing an empty optional is undefined.
  ASSERT_TRUE(rig.browser.width);
  // Comparing the bits rejects even the neighbouring float, which a tolerance would let through.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*rig.browser.width), 0x3F7A8F58u);
  EXPECT_THAT(rig.browser.height, Optional(1.0f));
}

// The scale changes between the second and third event; a value kept from earlier would repeat
// 0.97874975 instead of giving 1.5.
TEST_F(ResizeTest, ReadsTheScaleAnewAtEveryEvent) {
  rig.form.Resize();
  rig.form.Resize();
  rig.window.scale_width = 1.5f;
  rig.window.scale_height = 0.25f;
  rig.form.Resize();
  EXPECT_THAT(rig.log.Of({"Browser.SetWidth", "Browser.SetHeight"}),
              ElementsAre("Browser.SetWidth 0.97874975", "Browser.SetHeight 1",
                          "Browser.SetWidth 0.97874975", "Browser.SetHeight 1",
                          "Browser.SetWidth 1.5", "Browser.SetHeight 0.25"));
  // Nothing but the view's size: no window property written, no store, no page.
  EXPECT_TRUE(rig.log
                  .Of({"SetLeft", "SetTop", "SetWidth", "SetHeight", "SetWindowState", "SetCaption",
                       "GetSetting", "SaveSetting", "Navigate", "WindowState"})
                  .empty());
}

// Unlike QueryUnload, Resize has no test for the minimised state, so both sizes are still set.
TEST_F(ResizeTest, RunsWhileMinimised) {
  rig.window.state = kMinimized;
  rig.form.Resize();
  EXPECT_EQ(rig.log.Of({"Browser.SetWidth", "Browser.SetHeight"}).size(), 2u);
}

struct ResizeFault {
  const char* failing;
  // The two flags tell whether that size still reaches the view when the named operation fails.
  bool width_set;
  bool height_set;
};
void PrintTo(const ResizeFault& c, std::ostream* os) { *os << c.failing; }

class ResizeFaults : public ResizeTest, public ::testing::WithParamInterface<ResizeFault> {};

// Width and height are separate statements: a failed ScaleWidth abandons SetWidth with it, but the
// height pair still runs.
TEST_P(ResizeFaults, EachSizeFailsOnItsOwn) {
  rig.faults.FailEvery(GetParam().failing);
  EXPECT_NO_THROW(rig.form.Resize());
  EXPECT_EQ(rig.browser.width.has_value(), GetParam().width_set);
  EXPECT_EQ(rig.browser.height.has_value(), GetParam().height_set);
}

INSTANTIATE_TEST_SUITE_P(Operations, ResizeFaults,
                         ::testing::Values(ResizeFault{"ScaleWidth", false, true},
                                           ResizeFault{"Browser.SetWidth", false, true},
                                           ResizeFault{"ScaleHeight", true, false},
                                           ResizeFault{"Browser.SetHeight", true, false}),
                         [](const auto& info) {
                           std::string name = info.param.failing;
                           // Test names may hold only letters, digits and underscores, so
                           // Browser.SetWidth becomes BrowserSetWidth.
                           std::erase(name, '.');
                           return name;
                         });

}  // namespace
}  // namespace quorvel
