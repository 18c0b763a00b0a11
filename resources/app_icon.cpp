/*
 * Turns the bytes of an icon file into top-down RGBA in stages: the directory is checked, the view
 * narrows to the first entry's image, that image's header is checked, and only then are pixels
 * allocated and copied. Numeric fields go through bounds-checked reads. The pixel loop indexes
 * without checks and relies on the size test made before it. A failed check throws, so no partial
 * picture is returned.
 */
#include "resources/app_icon.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace quorvel::resources {
namespace {

[[noreturn]] void Malformed(const std::string& why) {
  throw std::runtime_error("icon file: " + why);
}

// Little-endian reads that refuse to leave the buffer.
std::uint32_t Read(std::span<const std::uint8_t> bytes, std::uint64_t offset, int width) {
  // Testing the offset first keeps the subtraction from wrapping. In a 5-byte buffer a 2-byte read
  // at 3 passes and one at 4 throws.
  if (offset > bytes.size() || bytes.size() - offset < static_cast<std::uint64_t>(width)) {
    Malformed("truncated");
  }
  std::uint32_t value = 0;
  // Starts at the highest byte: 2C 02 gives 0x022C, 556.
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[offset + i];
  return value;
}
std::uint16_t U16(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  return static_cast<std::uint16_t>(Read(bytes, offset, 2));
}
std::uint32_t U32(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  return Read(bytes, offset, 4);
}
std::int32_t I32(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  return static_cast<std::int32_t>(U32(bytes, offset));
}

constexpr std::uint64_t kHeaderSize = 6;
constexpr std::uint64_t kEntrySize = 16;
constexpr std::uint32_t kInfoHeaderSize = 40;

}  // namespace

Rgba DecodeIcon(std::span<const std::uint8_t> file) {
  if (U16(file, 0) != 0 || U16(file, 2) != 1) Malformed("not an icon");
  const std::uint16_t count = U16(file, 4);
  if (count == 0) Malformed("no images");
  if (file.size() < kHeaderSize + kEntrySize * count) Malformed("directory truncated");

  // The entry's width and height bytes are the sizes modulo 256; the image header has the truth.
  const std::uint64_t image_size = U32(file, kHeaderSize + 8);
  const std::uint64_t image_offset = U32(file, kHeaderSize + 12);
  if (image_offset > file.size() || file.size() - image_offset < image_size) {
    Malformed("image lies past the end of the file");
  }
  // From here on offsets count from the image's start, and its declared size is the limit even if
  // the file goes on.
  const auto image = file.subspan(image_offset, image_size);
  if (image.size() >= 4 && image[0] == 0x89 && image[1] == 'P' && image[2] == 'N' &&
      image[3] == 'G') {
    Malformed("PNG images are not supported");
  }

  const std::uint32_t header_size = U32(image, 0);
  const std::int32_t width = I32(image, 4);
  const std::int32_t double_height = I32(image, 8);
  // A header longer than 40 bytes is accepted; the bitmap starts after header_size, so the extra
  // is skipped.
  if (header_size < kInfoHeaderSize || header_size > image.size()) Malformed("bad image header");
  if (width <= 0 || double_height <= 0 || double_height % 2 != 0) Malformed("bad image size");
  if (U16(image, 12) != 1) Malformed("planes must be 1");
  if (U16(image, 14) != 24) Malformed("only 24-bit images are supported");
  if (U32(image, 16) != 0) Malformed("compressed images are not supported");

  const std::int32_t height = double_height / 2;  // colour bitmap and mask share the field
  // Rows fill whole 32-bit words: width 5 gives 16 colour bytes and 4 mask bytes.
  const std::uint64_t colour_row = (static_cast<std::uint64_t>(width) * 24 + 31) / 32 * 4;
  const std::uint64_t mask_row = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
  const std::uint64_t colour_at = header_size;
  const std::uint64_t mask_at = colour_at + colour_row * height;
  // Must come before the resize, so that a huge declared size throws instead of allocating. The
  // 31-bit width and 30-bit height keep the 64-bit sum from wrapping.
  if (mask_at + mask_row * height > image.size()) Malformed("image data truncated");

  // Both bitmaps run bottom row first; the mask marks transparent pixels with 1, MSB first.
  Rgba out;
  out.width = width;
  out.height = height;
  // The new bytes are zero, which the skip of masked pixels below depends on.
  out.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint64_t stored_row = static_cast<std::uint64_t>(height - 1 - y);
    const auto colour = image.subspan(colour_at + stored_row * colour_row, colour_row);
    const auto mask = image.subspan(mask_at + stored_row * mask_row, mask_row);
    std::uint8_t* target = out.pixels.data() + static_cast<std::size_t>(y) * width * 4;
    for (std::int32_t x = 0; x < width; ++x, target += 4) {
      // Pixel 10 tests bit 0x20 of mask byte 1.
      if (mask[x / 8] & (0x80 >> (x % 8))) continue;  // stays 0, 0, 0, 0
      target[0] = colour[x * 3 + 2];
      target[1] = colour[x * 3 + 1];
      target[2] = colour[x * 3];
      target[3] = 255;
    }
  }
  return out;
}

}  // namespace quorvel::resources
