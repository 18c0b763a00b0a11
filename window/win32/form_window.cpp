/*
 * Keeps one window's placement, state and caption behind twip-based accessors. Before Show,
 * setters only record values in the assigned fields and getters give them back; Show applies them
 * once and sets shown_. From then on, getters ask Windows for the live frame and state, so changes
 * made by the user are seen too. Setters then change the real window first and record the value
 * last, so a refusal, reported by throwing Failure, leaves the recorded value as it was.
 */
#include "form_window.h"

#include "conversions.h"
#include "failure_rule.h"
#include "wide_text.h"

namespace quorvel::win32 {
namespace {

// Serves the first show only; SetWindowState picks its own commands for later changes. Values
// other than minimised and maximised show the window normally.
UINT ShowCommand(std::int16_t state) {
  switch (state) {
    case kMinimized:
      return SW_SHOWMINIMIZED;
    case kMaximized:
      return SW_SHOWMAXIMIZED;
    default:
      return SW_SHOWNORMAL;
  }
}

}  // namespace

int Win32FormWindow::Position(float twips, float twips_per_pixel) const {
  return conversions::WindowPosition(twips, twips_per_pixel);
}

int Win32FormWindow::Size(float twips, float twips_per_pixel) const {
  return conversions::WindowSize(twips, twips_per_pixel);
}

// The hidden window is placed first and then shown in its state, so that a maximised or
// minimised window keeps the placement as its normal one. SetWindowPlacement is not used for
// this: it moves a normal placement that lies partly off the screen, which must stay as it is.
void Win32FormWindow::Show() {
  const int x = Position(assigned_.left, scale_.x);
  const int y = Position(assigned_.top, scale_.y);
  const int width = Size(assigned_.width, scale_.x);
  const int height = Size(assigned_.height, scale_.y);
  SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // Set before ShowWindow, which sends messages such as WM_SIZE before it returns: a resize
  // handler that reads the size during that call must get the live frame, not the assigned one.
  shown_ = true;
  ShowWindow(window_, ShowCommand(assigned_state_));
  // Paints at once if anything needs painting, without waiting for the message loop.
  UpdateWindow(window_);
}

void Win32FormWindow::SetCaption(const std::string& caption) {
  // The copy that Caption returns changes only after Windows has taken the text.
  if (!SetWindowTextW(window_, Wide(caption).c_str())) throw Failure("caption refused");
  caption_ = caption;
}

RECT Win32FormWindow::Frame() const {
  RECT frame{};
  if (!GetWindowRect(window_, &frame)) throw Failure("window is gone");
  return frame;
}

void Win32FormWindow::PlaceFrame(const RECT& frame) {
  // In these states Frame gives the minimised or maximised rectangle, so a placement computed from
  // it would not be based on the normal one.
  if (IsIconic(window_) || IsZoomed(window_)) {
    throw Failure("a minimised or maximised window cannot be moved or sized");
  }
  if (!SetWindowPos(window_, nullptr, frame.left, frame.top, frame.right - frame.left,
                    frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE)) {
    throw Failure("placement refused");
  }
}

float Win32FormWindow::Left() const {
  if (!shown_) return assigned_.left;
  return conversions::PixelsToTwips(Frame().left, scale_.x);
}

float Win32FormWindow::Top() const {
  if (!shown_) return assigned_.top;
  return conversions::PixelsToTwips(Frame().top, scale_.y);
}

float Win32FormWindow::Width() const {
  if (!shown_) return assigned_.width;
  const RECT frame = Frame();
  // The right edge is exclusive, so a frame from 100 to 420 is 320 pixels wide.
  return conversions::PixelsToTwips(frame.right - frame.left, scale_.x);
}

float Win32FormWindow::Height() const {
  if (!shown_) return assigned_.height;
  const RECT frame = Frame();
  return conversions::PixelsToTwips(frame.bottom - frame.top, scale_.y);
}

void Win32FormWindow::SetLeft(float twips) {
  const int x = Position(twips, scale_.x);
  if (shown_) {
    RECT frame = Frame();
    // Shifts both edges, which keeps the width: with x at 150, a frame from 100 to 420 moves by 50
    // to 150 to 470.
    OffsetRect(&frame, x - frame.left, 0);
    PlaceFrame(frame);
  }
  assigned_.left = twips;
}

void Win32FormWindow::SetTop(float twips) {
  const int y = Position(twips, scale_.y);
  if (shown_) {
    RECT frame = Frame();
    OffsetRect(&frame, 0, y - frame.top);
    PlaceFrame(frame);
  }
  assigned_.top = twips;
}

void Win32FormWindow::SetWidth(float twips) {
  const int width = Size(twips, scale_.x);
  if (shown_) {
    RECT frame = Frame();
    // The left edge stays put and the right one moves: left 100 and width 300 put the right edge
    // at 400.
    frame.right = frame.left + width;
    PlaceFrame(frame);
  }
  assigned_.width = twips;
}

void Win32FormWindow::SetHeight(float twips) {
  const int height = Size(twips, scale_.y);
  if (shown_) {
    RECT frame = Frame();
    frame.bottom = frame.top + height;
    PlaceFrame(frame);
  }
  assigned_.height = twips;
}

std::int16_t Win32FormWindow::WindowState() const {
  if (!shown_) return assigned_state_;
  if (IsIconic(window_)) return kMinimized;
  if (IsZoomed(window_)) return kMaximized;
  return kNormal;
}

void Win32FormWindow::SetWindowState(std::int16_t state) {
  // Checked before anything changes; it also lets the choice below treat whatever is neither
  // normal nor minimised as maximised.
  if (state != kNormal && state != kMinimized && state != kMaximized) {
    throw Failure("no such window state");
  }
  if (shown_) {
    // The window keeps its normal placement while it is minimised or maximised.
    const int command = state == kNormal      ? SW_SHOWNORMAL
                        : state == kMinimized ? SW_MINIMIZE
                                              : SW_MAXIMIZE;
    ShowWindow(window_, command);
  }
  assigned_state_ = state;
}

}  // namespace quorvel::win32
