/*
 * Answers questions about the running module and the primary screen by asking Windows on each
 * call. ScreenTwipsPerPixel supplies the per-axis scale that Win32Screen is later built with to
 * turn pixel counts into twips. A missing name or screen size throws Failure, while a missing
 * resolution falls back to a default.
 */
#include "program.h"

#include <windows.h>

#include <memory>

#include "conversions.h"
#include "failure_rule.h"
#include "wide_text.h"

namespace quorvel::win32 {
namespace {

std::wstring ModuleFileName() {
  // Long paths do not fit MAX_PATH; grow until the name is not cut short.
  for (DWORD capacity = MAX_PATH; capacity <= 32768 * 2; capacity *= 2) {
    std::wstring buffer(capacity, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), capacity);
    if (length == 0) throw Failure("no module file name");
    // A name that was cut short returns the full capacity, so only a smaller length proves it
    // complete. Capacities run 260, 520 and so on up to 33280; the next doubling passes the limit
    // and ends the loop.
    if (length < capacity) {
      buffer.resize(length);
      return buffer;
    }
  }
  throw Failure("module file name too long");
}

struct ScreenDcRelease {
  void operator()(HDC dc) const { ReleaseDC(nullptr, dc); }
};

}  // namespace

std::string ModuleProgram::ExeName() const {
  const std::string path = Narrow(ModuleFileName());
  const std::string_view name =
      conversions::WithoutExtension(conversions::LastComponent(path, "\\/"));
  if (name.empty()) throw Failure("no program name");
  return std::string(name);
}

TwipsPerPixel ScreenTwipsPerPixel() {
  const std::unique_ptr<std::remove_pointer_t<HDC>, ScreenDcRelease> dc(GetDC(nullptr));
  int x = dc ? GetDeviceCaps(dc.get(), LOGPIXELSX) : 0;
  int y = dc ? GetDeviceCaps(dc.get(), LOGPIXELSY) : 0;
  // Also covers a failed GetDC, which leaves both values at 0.
  if (x <= 0) x = 96;
  if (y <= 0) y = 96;
  return {conversions::TwipsPerPixel(x), conversions::TwipsPerPixel(y)};
}

float Win32Screen::Width() const {
  const int pixels = GetSystemMetrics(SM_CXSCREEN);
  if (pixels <= 0) throw Failure("no screen");
  return conversions::PixelsToTwips(pixels, scale_.x);
}

float Win32Screen::Height() const {
  const int pixels = GetSystemMetrics(SM_CYSCREEN);
  if (pixels <= 0) throw Failure("no screen");
  return conversions::PixelsToTwips(pixels, scale_.y);
}

}  // namespace quorvel::win32
