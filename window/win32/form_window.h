// Form1's window on Win32. Positions and sizes are those of the outer frame, in twips at the
// screen's logical resolution. Maximised or minimised, the window keeps its normal placement
// and reports the frame it has in that state.
#pragma once

#include <windows.h>

#include <string>

#include "design.h"
#include "ports.h"
#include "program.h"

namespace quorvel::win32 {

class Win32FormWindow : public FormWindow {
 public:
  // `window` is created hidden at the design placement; it stays owned by the caller.
  Win32FormWindow(HWND window, TwipsPerPixel scale) : window_(window), scale_(scale) {}

  // The first show, with the placement and state that Load left.
  void Show();

  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) override;
  float Left() const override;
  void SetLeft(float twips) override;
  float Top() const override;
  void SetTop(float twips) override;
  float Width() const override;
  void SetWidth(float twips) override;
  float Height() const override;
  void SetHeight(float twips) override;
  std::int16_t WindowState() const override;
  void SetWindowState(std::int16_t state) override;
  // The scale keeps its design values whatever the client area's size.
  float ScaleWidth() const override { return design::kScaleWidth; }
  float ScaleHeight() const override { return design::kScaleHeight; }

 private:
  RECT Frame() const;
  // Moves or sizes the shown window; a minimised or maximised one refuses.
  void PlaceFrame(const RECT& frame);
  int Position(float twips, float twips_per_pixel) const;
  int Size(float twips, float twips_per_pixel) const;

  HWND window_;
  TwipsPerPixel scale_;
  std::string caption_{design::kCaption};
  // Until the first show, reads give back what was assigned, and the show applies it.
  design::Rect assigned_ = design::kForm;
  std::int16_t assigned_state_ = kNormal;
  bool shown_ = false;
};

}  // namespace quorvel::win32
