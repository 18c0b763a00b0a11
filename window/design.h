// Form1 as it is designed: the values the window is created with, its menu bar and the
// settings it keeps. Adapters build the window from these; the handlers use the same names.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace quorvel::design {

struct Rect {
  float left, top, width, height;
};

inline constexpr std::string_view kCaption = "Quorvel";
inline constexpr Rect kForm{7050.0f, 3690.0f, 16125.0f, 8580.0f};  // twips, outer frame
// The form's own scale over its client area, origin 0, 0.
// 0.9787498 as seven digits show it; the literal 0.9787498f would round one step above it.
inline constexpr float kScaleWidth = std::bit_cast<float>(std::uint32_t{0x3F7A8F58});
inline constexpr float kScaleHeight = 1.0f;
inline constexpr Rect kWebBrowser1{0.0f, 0.0f, 2535.0f, 1635.0f};  // twips, in the client area

enum class Command { mnuBack, mnuFront, mnuHome, mnuHelp };

struct MenuItem {
  Command command;
  std::string_view name;
  std::string_view caption;
};

// The menu bar, left to right: top-level commands with no sub-items and no shortcut keys.
inline constexpr std::array<MenuItem, 4> kMenu{{
    {Command::mnuBack, "mnuBack", "<"},
    {Command::mnuFront, "mnuFront", ">"},
    {Command::mnuHome, "mnuHome", "Home"},
    {Command::mnuHelp, "mnuHelp", "?"},
}};

}  // namespace quorvel::design

namespace quorvel::settings {

inline constexpr std::string_view kApplication = "quorvel";
inline constexpr std::string_view kDefault = "Default";
inline constexpr std::string_view kUrl = "url";
inline constexpr std::string_view kLeft = "left";
inline constexpr std::string_view kTop = "top";
inline constexpr std::string_view kWidth = "width";
inline constexpr std::string_view kHeight = "height";
inline constexpr std::string_view kWindowState = "windowstate";

}  // namespace quorvel::settings
