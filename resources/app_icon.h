// The application icon as the program carries it, and a reader for its image. Platform-neutral:
// the Linux window decodes the icon itself, since its toolkit cannot read this file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quorvel::resources {

// The complete icon file (header, one directory entry, the 556 x 556 image), embedded at build
// time.
std::span<const std::uint8_t> IconFile();

// Straight (not premultiplied) RGBA, rows top first, 4 * width bytes a row.
struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Decodes the first image of an icon file: an uncompressed 24-bit bitmap with its 1-bit mask.
// Transparent pixels come out as 0, 0, 0, 0. Throws std::runtime_error on anything it cannot
// read; it never reads outside `file`.
Rgba DecodeIcon(std::span<const std::uint8_t> file);

}  // namespace quorvel::resources
