// The running program and the screen, as Win32 reports them.
#pragma once

#include <string>

#include "ports.h"

namespace quorvel::win32 {

// The base name of the module's file: "C:\sites\www.example.com.exe" gives "www.example.com".
class ModuleProgram : public Program {
 public:
  std::string ExeName() const override;
};

// Twips per pixel at the screen's logical resolution, one for each axis.
struct TwipsPerPixel {
  float x;
  float y;
};
TwipsPerPixel ScreenTwipsPerPixel();

// The primary screen, in twips.
class Win32Screen : public Screen {
 public:
  explicit Win32Screen(TwipsPerPixel scale) : scale_(scale) {}
  float Width() const override;
  float Height() const override;

 private:
  TwipsPerPixel scale_;
};

}  // namespace quorvel::win32
