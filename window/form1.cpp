/*
 * Turns a window's events into calls on the window, the browser view and the settings store, with
 * each handler's work given to rule::Run as a list of statements, so a failed one doesn't stop
 * those after it. Load names the site after the executable, makes it the caption, opens and saves
 * the address, then restores the stored placement; QueryUnload writes that placement back at a
 * close. The caption is shared state: both settings helpers use it as the section, so Load has to
 * set it before it saves or reads an entry.
 */
#include "form1.h"

#include "failure_rule.h"
#include "number_text.h"

namespace quorvel {

using rule::Do;
using rule::If;
using rule::Return;
namespace key = settings;
namespace num = number_text;

// The form works on the caller's ports rather than on copies, so they have to outlive it; the
// product page text is moved in and belongs to the form.
Form1::Form1(FormWindow& window, const Screen& screen, const Program& program, BrowserView& browser,
             SettingsStore& store, std::string product_page)
    : window_(window),
      screen_(screen),
      program_(program),
      WebBrowser1(browser),
      store_(store),
      product_page_(std::move(product_page)) {}

// The section is the caption at the moment of each call, read before the value is formed.
std::string Form1::GetSetting(std::string_view name) const {
  const std::string section = window_.Caption();
  return store_.GetSetting(std::string(key::kApplication), section, std::string(name),
                           std::string(key::kDefault));
}

// The value comes as a function so that it is computed after the caption is read; if either
// throws, the store is not called and the earlier entry stays.
void Form1::SaveSetting(std::string_view name, const std::function<std::string()>& value) const {
  const std::string section = window_.Caption();
  const std::string text = value();
  store_.SaveSetting(std::string(key::kApplication), section, std::string(name), text);
}

// Results pass between statements through locals captured by reference, so a failed read leaves
// its text empty and the next statement still runs. With a stored state of 2, a width of 28920
// becomes 28420 and a left of -60 becomes 140 before the window is maximised.
void Form1::Load() {
  std::string site_name;
  std::string start_address;
  std::string left_text, top_text, width_text, height_text, state_text;
  FormWindow& w = window_;

  rule::Run({
      // Centre the design size on the screen.
      Do([&] {
        // A window 16125 wide on a screen 28800 wide gives 14400 - 8062.5 = 6337.5.
        const float screen_width = screen_.Width();
        w.SetLeft(screen_width / 2 - w.Width() / 2);
      }),
      Do([&] {
        const float screen_height = screen_.Height();
        w.SetTop(screen_height / 2 - w.Height() / 2);
      }),
      // The site comes from the executable's name; the program's own names open the product page.
      Do([&] { site_name = program_.ExeName(); }),
      Do([&] { start_address = "http://" + program_.ExeName(); }),
      If([&] { return site_name == "quorvel"; },
         {
             Do([&] { site_name = "Quorvel"; }),
             Do([&] { start_address = product_page_; }),
         }),
      If([&] { return site_name == "tesmar"; },
         {
             Do([&] { site_name = "Quorvel"; }),
             Do([&] { start_address = product_page_; }),
         }),
      Do([&] { w.SetCaption(site_name); }),
      Do([&] { WebBrowser1.Navigate(start_address); }),
      Do([&] { SaveSetting(key::kUrl, [&] { return start_address; }); }),

      // Placement restore: each key on its own, so one bad entry spoils only its property.
      Do([&] { left_text = GetSetting(key::kLeft); }),
      Do([&] { w.SetLeft(num::ToSingle(left_text)); }),
      Do([&] { top_text = GetSetting(key::kTop); }),
      Do([&] { w.SetTop(num::ToSingle(top_text)); }),
      Do([&] { width_text = GetSetting(key::kWidth); }),
      Do([&] { w.SetWidth(num::ToSingle(width_text)); }),
      Do([&] { height_text = GetSetting(key::kHeight); }),
      Do([&] { w.SetHeight(num::ToSingle(height_text)); }),
      Do([&] { state_text = GetSetting(key::kWindowState); }),
      // With no usable state stored, neither test can decide, so both blocks run: that is
      // the first-start placement.
      If([&] { return num::ToDouble(state_text) == 2; },
         {
             Do([&] { w.SetWidth(w.Width() - 500); }),
             Do([&] { w.SetHeight(w.Height() - 500); }),
             Do([&] { w.SetTop(w.Top() + 200); }),
             Do([&] { w.SetLeft(w.Left() + 200); }),
             Do([&] { w.SetWindowState(kMaximized); }),
         }),
      If([&] { return num::ToDouble(state_text) == 1; },
         {
             Do([&] { w.SetWindowState(kNormal); }),
         }),
  });
}

void Form1::Resize() {
  rule::Run({
      Do([&] { WebBrowser1.SetWidth(window_.ScaleWidth()); }),
      Do([&] { WebBrowser1.SetHeight(window_.ScaleHeight()); }),
  });
}

// Both parameters are unnamed, so the handler can't alter the cancel flag or depend on the reason.
// Return inside the guarded block ends the whole list, also when reading the state throws.
void Form1::QueryUnload(int& /*cancel*/, UnloadMode /*mode*/) {
  const FormWindow& w = window_;
  rule::Run({
      // A minimised window reports no placement worth keeping.
      If([&] { return w.WindowState() == kMinimized; }, {Return()}),
      Do([&] { SaveSetting(key::kLeft, [&] { return num::FromSingle(w.Left()); }); }),
      Do([&] { SaveSetting(key::kTop, [&] { return num::FromSingle(w.Top()); }); }),
      Do([&] { SaveSetting(key::kWidth, [&] { return num::FromSingle(w.Width()); }); }),
      Do([&] { SaveSetting(key::kHeight, [&] { return num::FromSingle(w.Height()); }); }),
      Do([&] {
        SaveSetting(key::kWindowState, [&] { return num::FromInteger(w.WindowState()); });
      }),
  });
}

void Form1::Click(design::Command command) {
  switch (command) {
    case design::Command::mnuBack:
      return mnuBack_Click();
    case design::Command::mnuFront:
      return mnuFront_Click();
    case design::Command::mnuHome:
      return mnuHome_Click();
    case design::Command::mnuHelp:
      return mnuHelp_Click();
  }
}

void Form1::mnuBack_Click() {
  rule::Run({Do([&] { WebBrowser1.GoBack(); })});
}

void Form1::mnuFront_Click() {
  rule::Run({Do([&] { WebBrowser1.GoForward(); })});
}

// Reads the entry again at each click, under the current caption; if that read fails, Navigate
// still runs with an empty text.
void Form1::mnuHome_Click() {
  std::string url;
  rule::Run({
      Do([&] { url = GetSetting(key::kUrl); }),
      Do([&] { WebBrowser1.Navigate(url); }),
  });
}

// Leaves the url entry alone, so Home still goes to the saved address.
void Form1::mnuHelp_Click() {
  rule::Run({Do([&] { WebBrowser1.Navigate(product_page_); })});
}

}  // namespace quorvel
