/*
 * Pins down the arithmetic between twips and pixels, the limits a window's position and size must
 * keep, and the splitting of program paths into names. Most tests walk a table of cases and print
 * the failing input. The conversions take the twips per pixel as an argument, so a resolution is
 * first turned into that ratio and then handed on. The tests share no state and can run in any
 * order.
 */
#include "conversions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

namespace quorvel::conversions {
namespace {

// The ratio is 1440 twips per inch divided by the dpi, so 1440 / 96 = 15. These quotients are
// whole numbers that a float holds exactly, which is why plain equality works.
TEST(Twips, PerPixelAtCommonResolutions) {
  EXPECT_EQ(TwipsPerPixel(96), 15.0f);
  EXPECT_EQ(TwipsPerPixel(120), 12.0f);
  EXPECT_EQ(TwipsPerPixel(144), 10.0f);
  EXPECT_EQ(TwipsPerPixel(72), 20.0f);
}

TEST(Twips, ToPixelsRoundsToNearestHalvesAwayFromZero) {
  struct Case {
    float twips;
    float per_pixel;
    long pixels;
  };
  // 6537.5 / 15 is 435.83 and gives 436. The halves fix the rounding rule: 0.5 must give 1, where
  // rounding to even would give 0, and -0.5 must give -1, where rounding halves upward would give
  // 0.
  const Case cases[] = {
      // The first-start frame on a 1920 x 1080 screen at 96 dpi.
      {6537.5f, 15, 436}, {4010, 15, 267}, {15625, 15, 1042}, {8080, 15, 539},   {0, 15, 0},
      {7, 15, 0},         {7.5f, 15, 1},   {22.5f, 15, 2},    {-7.5f, 15, -1},   {-862.5f, 15, -58},
      {-7, 15, 0},        {6, 12, 1},      {5.9f, 12, 0},     {28800, 15, 1920},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TwipsToPixels(c.twips, c.per_pixel), c.pixels) << c.twips << " at " << c.per_pixel;
  }
}

// 436 pixels give 6540 twips, not the 6537.5 that rounded to 436 above: going through pixels loses
// the fraction.
TEST(Twips, FromPixels) {
  EXPECT_EQ(PixelsToTwips(436, 15), 6540.0f);
  EXPECT_EQ(PixelsToTwips(-58, 15), -870.0f);
  EXPECT_EQ(PixelsToTwips(0, 15), 0.0f);
  EXPECT_EQ(PixelsToTwips(1920, 12), 23040.0f);
}

// Only this direction is lossless, since whole pixels times a whole ratio land exactly on a
// multiple of it. ASSERT stops at the first mismatch instead of reporting hundreds.
TEST(Twips, WholePixelsSurviveTheRoundTrip) {
  for (const double dpi : {96.0, 120.0, 144.0, 72.0}) {
    const float per_pixel = TwipsPerPixel(dpi);
    for (long pixels = -2000; pixels <= 4000; pixels += 7) {
      ASSERT_EQ(TwipsToPixels(PixelsToTwips(pixels, per_pixel), per_pixel), pixels)
          << pixels << " at " << dpi << " dpi";
    }
  }
}

TEST(Names, LastComponent) {
  struct Case {
    std::string_view path, separators, component;
  };
  // The separators are a set of characters, and the last occurrence of any of them counts, even in
  // a path that mixes both kinds. A trailing separator leaves an empty component.
  const Case cases[] = {
      {"/usr/local/bin/www.example.com", "/", "www.example.com"},
      {"quorvel", "/", "quorvel"},
      {"./127.0.0.1:8765", "/", "127.0.0.1:8765"},
      {"../sites/tesmar", "/", "tesmar"},
      {"dir/", "/", ""},
      {"", "/", ""},
      {"/", "/", ""},
      // A backslash is an ordinary character in a Linux file name.
      {"a\\b", "/", "a\\b"},
      {"C:\\Program Files\\Quorvel\\quorvel.exe", "\\/", "quorvel.exe"},
      {"C:/sites\\www.example.com.exe", "\\/", "www.example.com.exe"},
      {"\\\\server\\share\\site.exe", "\\/", "site.exe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastComponent(c.path, c.separators), c.component) << c.path;
  }
}

TEST(WindowPixels, RefusesWhatNoWindowCanTake) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(WindowPosition(6537.5f, 15), 436);
  EXPECT_EQ(WindowPosition(-491520, 15), -32768);
  EXPECT_EQ(WindowPosition(491505, 15), 32767);
  EXPECT_EQ(WindowSize(15, 15), 1);
  EXPECT_EQ(WindowSize(491505, 15), 32767);
  // The bounds are those of a signed 16-bit number: 491520 / 15 = 32768 is one too many, and
  // -491536 / 15 rounds to -32769.
  for (const float twips : {kNaN, kInf, -kInf, -491536.0f, 491520.0f, 1e30f}) {
    EXPECT_THROW(WindowPosition(twips, 15), Failure) << twips;
  }
  // Statements that shrink a small window by 500 twips can make its size zero or negative.
  for (const float twips : {kNaN, kInf, 0.0f, 7.0f, -500.0f, 491520.0f}) {
    // A size must be at least one pixel after rounding: 7 / 15 is 0.47, which rounds to 0 and is
    // refused.
    EXPECT_THROW(WindowSize(twips, 15), Failure) << twips;
  }
}

TEST(Names, WithoutExtension) {
  struct Case {
    std::string_view name, base;
  };
  // Only the part from the last dot on goes, so the dots of a host name survive when an extension
  // follows it.
  const Case cases[] = {
      {"quorvel.exe", "quorvel"},
      {"www.example.com.exe", "www.example.com"},
      {"a.b.exe", "a.b"},
      {"quorvel", "quorvel"},
      {"name.", "name"},
      {".exe", ""},
      {"", ""},
      {"127.0.0.1:8765.exe", "127.0.0.1:8765"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutExtension(c.name), c.base) << c.name;
  }
}

}  // namespace
}  // namespace quorvel::conversions
