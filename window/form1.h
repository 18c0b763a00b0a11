// Form1's event handlers: all of the program's own behaviour. Each handler is a table of
// statements run under the failure rule (failure_rule.h).
#pragma once

#include <functional>
#include <string>

#include "design.h"
#include "ports.h"

namespace quorvel {

// Why a close was asked for; the handler does not look at it, but the platform says it.
enum class UnloadMode { kFormControlMenu = 0, kFormCode = 1, kAppWindows = 2, kTaskManager = 3 };

class Form1 {
 public:
  // `product_page` is the address that "?" and the program's own names open.
  Form1(FormWindow& window, const Screen& screen, const Program& program, BrowserView& browser,
        SettingsStore& store, std::string product_page);

  // Raised once, before the window is first shown.
  void Load();
  // Raised whenever the client area's size changes, and when the window is first shown.
  void Resize();
  // Raised at every close request. The window closes unless `cancel` is left non-zero.
  void QueryUnload(int& cancel, UnloadMode mode);
  // Raised when a menu command is picked.
  void Click(design::Command command);

  void mnuBack_Click();
  void mnuFront_Click();
  void mnuHome_Click();
  void mnuHelp_Click();

 private:
  std::string GetSetting(std::string_view key) const;
  // Caption is read first, then the value is formed, then the store is called.
  void SaveSetting(std::string_view key, const std::function<std::string()>& value) const;

  FormWindow& window_;
  const Screen& screen_;
  const Program& program_;
  BrowserView& WebBrowser1;
  SettingsStore& store_;
  const std::string product_page_;
};

}  // namespace quorvel
