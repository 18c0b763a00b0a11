// Small pure conversions the adapters share.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "failure_rule.h"

namespace quorvel::conversions {

// 1440 twips an inch; `pixels_per_inch` is the screen's logical resolution.
inline float TwipsPerPixel(double pixels_per_inch) {
  return static_cast<float>(1440.0 / pixels_per_inch);
}

// Rounds to the nearest pixel, halves away from zero.
inline long TwipsToPixels(float twips, float twips_per_pixel) {
  return std::lround(static_cast<double>(twips) / twips_per_pixel);
}

inline float PixelsToTwips(long pixels, float twips_per_pixel) {
  return static_cast<float>(pixels) * twips_per_pixel;
}

// A window's position or size in pixels. A value that no window can take (not finite, or outside
// the 16-bit coordinates of X11, where both builds run their windows here) throws Failure: the
// window refuses the assignment.
inline int WindowPosition(float twips, float twips_per_pixel) {
  if (!std::isfinite(twips)) throw Failure("not a position");
  const long pixels = TwipsToPixels(twips, twips_per_pixel);
  if (pixels < -32768 || pixels > 32767) throw Failure("position out of range");
  return static_cast<int>(pixels);
}

inline int WindowSize(float twips, float twips_per_pixel) {
  if (!std::isfinite(twips)) throw Failure("not a size");
  const long pixels = TwipsToPixels(twips, twips_per_pixel);
  if (pixels < 1 || pixels > 32767) throw Failure("size out of range");
  return static_cast<int>(pixels);
}

// The last component of a path, after any of `separators`; the whole path if it has none.
inline std::string_view LastComponent(std::string_view path, std::string_view separators = "/") {
  const auto at = path.find_last_of(separators);
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

// A file name without its extension: everything before the last dot ("a.b.exe" gives "a.b").
inline std::string_view WithoutExtension(std::string_view file_name) {
  const auto at = file_name.find_last_of('.');
  return at == std::string_view::npos ? file_name : file_name.substr(0, at);
}

}  // namespace quorvel::conversions
