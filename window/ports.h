// What Form1's handlers reach of the platform. Each platform has one adapter per port; the
// unit tests have fakes. Every operation may throw Failure.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

// Window states as the window reports them.
enum WindowStateValue : std::int16_t { kNormal = 0, kMinimized = 1, kMaximized = 2 };

// Form1 as the window system shows it. Positions and sizes are single-precision twips of the
// outer frame; ScaleWidth and ScaleHeight give the client area in the form's own scale.
class FormWindow {
 public:
  virtual ~FormWindow() = default;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual float Left() const = 0;
  virtual void SetLeft(float twips) = 0;
  virtual float Top() const = 0;
  virtual void SetTop(float twips) = 0;
  virtual float Width() const = 0;
  virtual void SetWidth(float twips) = 0;
  virtual float Height() const = 0;
  virtual void SetHeight(float twips) = 0;
  virtual std::int16_t WindowState() const = 0;
  virtual void SetWindowState(std::int16_t state) = 0;
  virtual float ScaleWidth() const = 0;
  virtual float ScaleHeight() const = 0;
};

// The screen the window opens on, in twips.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual float Width() const = 0;
  virtual float Height() const = 0;
};

// The running program: the base name of its executable as the platform reports it.
class Program {
 public:
  virtual ~Program() = default;
  virtual std::string ExeName() const = 0;
};

// WebBrowser1. Sizes are in the form's scale.
class BrowserView {
 public:
  virtual ~BrowserView() = default;
  virtual void Navigate(const std::string& address) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void SetWidth(float scale_units) = 0;
  virtual void SetHeight(float scale_units) = 0;
};

// The per-user settings store: a text per application, section and key.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The entry's text, or `default_value` when the entry is missing.
  virtual std::string GetSetting(const std::string& application, const std::string& section,
                                 const std::string& key, const std::string& default_value) = 0;
  // Creates or replaces the entry.
  virtual void SaveSetting(const std::string& application, const std::string& section,
                           const std::string& key, const std::string& value) = 0;
};

}  // namespace quorvel
