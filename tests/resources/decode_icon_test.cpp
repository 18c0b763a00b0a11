// The icon reader against small hand-made icon files and the embedded one.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "resources/app_icon.h"

namespace quorvel::resources {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the lowest byte first, the order DecodeIcon reads: 24 in two bytes becomes 18 00.
void Put(Bytes& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// Overwrites in place and never grows the vector, so offset + width must lie within it. The other
// fields and the file's length stay as they were.
void Patch(Bytes& bytes, std::size_t offset, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A transparent pixel still has a colour, and MakeIcon stores it, so the tests can tell whether
// the decoder drops it.
struct Pixel {
  std::uint8_t r, g, b;
  bool transparent;
};

// A one-image icon file in the layout the program ships: 24-bit colour bitmap and 1-bit mask,
// both bottom row first, rows filled out to 32 bits. `at` takes top-down coordinates.
Bytes MakeIcon(int width, int height, const std::function<Pixel(int, int)>& at) {
  const int colour_row = (width * 24 + 31) / 32 * 4;
  const int mask_row = (width + 31) / 32 * 4;
  // For 5 x 3 this is 40 + (16 + 4) * 3 = 100 bytes.
  const std::uint32_t image_bytes = 40 + (colour_row + mask_row) * height;
  Bytes file;
  Put(file, 0, 2), Put(file, 1, 2), Put(file, 1, 2);
  // Sizes of 256 and more lose their high bits here; the decoder takes the size from the image
  // header instead.
  file.push_back(static_cast<std::uint8_t>(width)),
      file.push_back(static_cast<std::uint8_t>(height));
  file.push_back(0), file.push_back(0);
  // The image offset, 22, is the 6-byte file header plus one 16-byte entry.
  Put(file, 1, 2), Put(file, 24, 2), Put(file, image_bytes, 4), Put(file, 22, 4);
  // The height is written doubled because the field covers the colour bitmap and the mask
  // together.
  Put(file, 40, 4), Put(file, width, 4), Put(file, 2 * height, 4), Put(file, 1, 2),
      Put(file, 24, 2);
  // These six fields bring the header to 40 bytes. The first is the compression field, which the
  // decoder requires to be 0; it does not read the other five.
  for (int i = 0; i < 6; ++i) Put(file, i == 3 || i == 4 ? 72 : 0, 4);
  // Collected separately, since the whole colour bitmap precedes the mask in the file.
  Bytes mask;
  for (int y = height - 1; y >= 0; --y) {
    Bytes row(mask_row, 0);
    for (int x = 0; x < width; ++x) {
      const Pixel p = at(x, y);
      file.push_back(p.b), file.push_back(p.g), file.push_back(p.r);
      if (p.transparent) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    // The filler is not zero, so a reader that takes padding for pixels gets a wrong colour rather
    // than a harmless black.
    for (int pad = width * 3; pad < colour_row; ++pad) file.push_back(0xEE);
    mask.insert(mask.end(), row.begin(), row.end());
  }
  file.insert(file.end(), mask.begin(), mask.end());
  return file;
}

// 5 x 3: colour rows of 15 bytes padded to 16, every pixel different, a transparent diagonal.
Pixel Sample(int x, int y) {
  // The channels keep to separate ranges (0 to 42, 100 to 104, 200 to 202), so swapped channels
  // cannot match by chance.
  return {static_cast<std::uint8_t>(10 * x + y), static_cast<std::uint8_t>(100 + x),
          static_cast<std::uint8_t>(200 + y), x == y};
}
// 122 bytes in all: 22 before the image and 100 in it. The malformed cases and the truncation test
// build on this layout.
Bytes SmallIcon() { return MakeIcon(5, 3, Sample); }

TEST(DecodeIcon, ReadsRowsBottomUpBgrAndTheMask) {
  const Rgba picture = DecodeIcon(SmallIcon());
  ASSERT_EQ(picture.width, 5);
  ASSERT_EQ(picture.height, 3);
  ASSERT_EQ(picture.pixels.size(), 5u * 3u * 4u);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const Pixel p = Sample(x, y);
      const std::uint8_t* got = &picture.pixels[(y * 5 + x) * 4];
      const std::vector<int> want =
          p.transparent ? std::vector<int>{0, 0, 0, 0} : std::vector<int>{p.r, p.g, p.b, 255};
      EXPECT_EQ((std::vector<int>{got[0], got[1], got[2], got[3]}), want) << x << "," << y;
    }
  }
}

TEST(DecodeIcon, MaskBitsPastTheFirstByteAndWideRows) {
  // 40 pixels: the mask row takes two 32-bit words, and pixel 33 sits in its fifth byte.
  const Rgba picture = DecodeIcon(MakeIcon(40, 1, [](int x, int) {
    // Pixel 33 is bit 0x40 of mask byte 4. All colours are equal, so only alpha tells the pixels
    // apart.
    return Pixel{1, 2, 3, x == 33};
  }));
  for (int x = 0; x < 40; ++x) EXPECT_EQ(picture.pixels[x * 4 + 3], x == 33 ? 0 : 255) << x;
}

TEST(DecodeIcon, EmbeddedIconIsTheRoundedSquarePicture) {
  // 22 + 40 + (1668 + 72) * 556 = 967502: the headers, then a colour row and a mask row for each
  // of the 556 lines, with nothing left over.
  EXPECT_EQ(IconFile().size(), 967502u);
  const Rgba picture = DecodeIcon(IconFile());
  ASSERT_EQ(picture.width, 556);
  ASSERT_EQ(picture.height, 556);
  const auto alpha = [&](int x, int y) { return picture.pixels[(y * 556 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(555, 0), 0);
  EXPECT_EQ(alpha(0, 555), 0);
  EXPECT_EQ(alpha(555, 555), 0);
  EXPECT_EQ(alpha(278, 278), 255);
  EXPECT_EQ(alpha(278, 30), 255);  // the menu bar strip, at the top
}

// One way to damage a good file: spoil edits a fresh small icon in place, and name identifies the
// case when an expectation fails.
struct Malformed {
  std::string name;
  std::function<void(Bytes&)> spoil;
};

// Offsets in the small icon: the entry at 6, the image header at 22.
const std::vector<Malformed>& MalformedCases() {
  // Fields of the image header sit at 22 plus their offset: width 26, doubled height 30, planes
  // 34, bits 36, compression 38. With the file at 122 bytes, a size of 122 - 21 = 101 is one too
  // many and 122 - 23 = 99 one too few. A height field of 12 means 6 rows, which need 160 bytes
  // where the image has 100.
  static const std::vector<Malformed> cases = {
      {"empty", [](Bytes& f) { f.clear(); }},
      {"reserved not zero", [](Bytes& f) { Patch(f, 0, 1, 2); }},
      {"cursor type", [](Bytes& f) { Patch(f, 2, 2, 2); }},
      {"zero images", [](Bytes& f) { Patch(f, 4, 0, 2); }},
      {"directory past the end", [](Bytes& f) { Patch(f, 4, 0xFFFF, 2); }},
      {"offset at the end",
       [](Bytes& f) { Patch(f, 18, static_cast<std::uint32_t>(f.size()), 4); }},
      {"offset far past the end", [](Bytes& f) { Patch(f, 18, 0xFFFFFFF0, 4); }},
      {"size one past the end",
       [](Bytes& f) { Patch(f, 14, static_cast<std::uint32_t>(f.size() - 21), 4); }},
      {"size all ones", [](Bytes& f) { Patch(f, 14, 0xFFFFFFFF, 4); }},
      {"size below the header", [](Bytes& f) { Patch(f, 14, 39, 4); }},
      {"size short of the mask",
       [](Bytes& f) { Patch(f, 14, static_cast<std::uint32_t>(f.size() - 23), 4); }},
      {"old 12-byte header", [](Bytes& f) { Patch(f, 22, 12, 4); }},
      {"header larger than the image", [](Bytes& f) { Patch(f, 22, 0xFFFFFFFF, 4); }},
      {"zero width", [](Bytes& f) { Patch(f, 26, 0, 4); }},
      {"negative width", [](Bytes& f) { Patch(f, 26, static_cast<std::uint32_t>(-5), 4); }},
      {"huge width", [](Bytes& f) { Patch(f, 26, 0x7FFFFFFF, 4); }},
      {"zero height", [](Bytes& f) { Patch(f, 30, 0, 4); }},
      {"odd height", [](Bytes& f) { Patch(f, 30, 5, 4); }},
      {"negative height", [](Bytes& f) { Patch(f, 30, static_cast<std::uint32_t>(-6), 4); }},
      {"huge height", [](Bytes& f) { Patch(f, 30, 0x7FFFFFFE, 4); }},
      {"height not doubled", [](Bytes& f) { Patch(f, 30, 6 * 2, 4); }},
      {"zero planes", [](Bytes& f) { Patch(f, 34, 0, 2); }},
      {"32 bits", [](Bytes& f) { Patch(f, 36, 32, 2); }},
      {"8 bits", [](Bytes& f) { Patch(f, 36, 8, 2); }},
      {"compressed", [](Bytes& f) { Patch(f, 38, 1, 4); }},
      {"PNG image", [](Bytes& f) { Patch(f, 22, 0x474E5089, 4); }},
  };
  return cases;
}

TEST(DecodeIcon, MalformedFilesThrow) {
  for (const Malformed& c : MalformedCases()) {
    // A new copy for each case, so damage does not add up and each case fails for its own reason.
    Bytes file = SmallIcon();
    c.spoil(file);
    EXPECT_THROW(DecodeIcon(file), std::runtime_error) << c.name;
  }
}

TEST(DecodeIcon, EveryTruncationThrows) {
  const Bytes whole = SmallIcon();
  // Stops one byte short of the whole file. Even the loss of the last byte, mere mask padding,
  // must throw, because the entry's size still counts it.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_THROW(DecodeIcon(part), std::runtime_error) << size << " bytes";
  }
}

TEST(DecodeIcon, RandomDamageGivesAPictureOrAnError) {
  const Bytes whole = SmallIcon();
  // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 random(20240611);
  // 61 is the last header byte, 22 + 40 - 1. The pixels stay untouched, as damage there would only
  // change colours.
  std::uniform_int_distribution<std::size_t> where(0, 61);  // the headers
  std::uniform_int_distribution<int> value(0, 255);
  for (int round = 0; round < 5000; ++round) {
    Bytes file = whole;
    // One to four writes, which may hit the same byte or put back its old value. Some files
    // therefore still decode, and a picture is as valid an outcome as an error.
    for (int i = 0; i < 1 + round % 4; ++i)
      file[where(random)] = static_cast<std::uint8_t>(value(random));
    try {
      // Only std::runtime_error is caught below; any other exception, such as a failed allocation,
      // leaves the test body and fails the test.
      const Rgba picture = DecodeIcon(file);
      EXPECT_EQ(picture.pixels.size(),
                static_cast<std::size_t>(picture.width) * picture.height * 4);
    } catch (const std::runtime_error&) {
    }
  }
}

}  // namespace
}  // namespace quorvel::resources
