// The four menu commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fakes.h"

namespace quorvel {
namespace {

using design::Command;
using fakes::kProductPage;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sets up what Home needs, a caption and a "url" entry under it, without running Load. Neither
// step goes through the recorder, so the log is empty when a test makes its first click.
class Menu : public ::testing::Test {
 protected:
  Menu() {
    rig.window.caption = "www.example.com";
    rig.store.Put("www.example.com", "url", "http://www.example.com");
  }
  // Takes in the two resize calls as well, so a command that also resized the view would fail the
  // dispatch test.
  std::vector<std::string> BrowserCalls() const {
    return rig.log.Of({"Navigate", "GoBack", "GoForward", "Browser.SetWidth", "Browser.SetHeight"});
  }
  fakes::Rig rig;
};

struct Dispatch {
  Command command;
  // The full log entry, arguments included, of the single browser call expected.
  std::string browser_call;
};

// Serves as printed value and as test name suffix, so the four names must stay distinct and
// alphanumeric. The "?" is reached only by a value outside the enumerators.
std::string CommandName(Command command) {
  switch (command) {
    case Command::mnuBack:
      return "Back";
    case Command::mnuFront:
      return "Front";
    case Command::mnuHome:
      return "Home";
    case Command::mnuHelp:
      return "Help";
  }
  return "?";
}

void PrintTo(const Dispatch& c, std::ostream* os) { *os << CommandName(c.command); }

class ClickDispatch : public Menu, public ::testing::WithParamInterface<Dispatch> {};

// Goes in through Click rather than a handler, so the mapping from command to handler is what is
// tested. Matching a one-element list rules out a second call.
TEST_P(ClickDispatch, RunsTheCommandsOwnHandlerOnce) {
  rig.form.Click(GetParam().command);
  EXPECT_THAT(BrowserCalls(), ElementsAre(GetParam().browser_call));
  // No command changes the window or writes to the store.
  EXPECT_THAT(rig.log.Of({"SetCaption", "SetLeft", "SetTop", "SetWidth", "SetHeight",
                          "SetWindowState", "SaveSetting"}),
              IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ClickDispatch,
    ::testing::Values(Dispatch{Command::mnuBack, "GoBack"},
                      Dispatch{Command::mnuFront, "GoForward"},
                      Dispatch{Command::mnuHome, "Navigate http://www.example.com"},
                      Dispatch{Command::mnuHelp, "Navigate " + std::string(kProductPage)}),
    [](const auto& info) { return CommandName(info.param.command); });

// Compares the entire log: one Caption read, one GetSetting and one Navigate. The caption is
// changed after the form was built, so a section remembered earlier would give the wrong address.
TEST_F(Menu, HomeReadsUrlFromTheCaptionAtTheClick) {
  rig.window.caption = "other.test";
  rig.store.Put("other.test", "url", "http://other.test/start");
  rig.form.mnuHome_Click();
  EXPECT_THAT(rig.log.entries(), ElementsAre("Caption", "GetSetting quorvel/other.test/url",
                                             "Navigate http://other.test/start"));
}

// What Home hands to the view when the entry is odd or the reads fail.
struct HomeCase {
  const char* label;
  const char* stored;  // nullptr: no entry
  // The operation that fails on every call, or nullptr for none.
  const char* failing;
  std::string navigated;
};
void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.label; }

class HomeText : public Menu, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(HomeText, NavigatesToWhateverTheReadGave) {
  const HomeCase& c = GetParam();
  // Removes the "url" the fixture stored; otherwise the "missing" case would find it.
  rig.store.entries.clear();
  if (c.stored) rig.store.Put("www.example.com", "url", c.stored);
  if (c.failing) rig.faults.FailEvery(c.failing);
  EXPECT_NO_THROW(rig.form.mnuHome_Click());
  EXPECT_THAT(rig.log.Of({"Navigate"}), ElementsAre("Navigate " + c.navigated));
}

// A missing entry and a failed read differ: the first gives the text "Default", which the form
// passes as default value, the second leaves the address empty. Either way Home still navigates,
// without checking that the text is an address.
INSTANTIATE_TEST_SUITE_P(
    Entries, HomeText,
    ::testing::Values(HomeCase{"missing", nullptr, nullptr, "Default"},
                      HomeCase{"empty", "", nullptr, ""},
                      HomeCase{"not_an_address", " not a url ", nullptr, " not a url "},
                      HomeCase{"store_unreadable", "http://www.example.com", "GetSetting", ""},
                      HomeCase{"caption_unreadable", "http://www.example.com", "Caption", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// The three clicks see the first address, the changed one and then no entry, so the form must read
// the store at each click and keep no copy.
TEST_F(Menu, HomeUsesAChangeOfUrlAtTheNextClick) {
  rig.form.mnuHome_Click();
  rig.store.Put("www.example.com", "url", "http://www.example.com/changed");
  rig.form.mnuHome_Click();
  rig.store.entries.clear();
  rig.form.mnuHome_Click();
  EXPECT_THAT(rig.log.Of({"Navigate"}),
              ElementsAre("Navigate http://www.example.com",
                          "Navigate http://www.example.com/changed", "Navigate Default"));
}

// Under the own name "tesmar" Load sets the caption to "Quorvel" and stores the product page as
// its "url", so Home and Help open the same page.
TEST_F(Menu, HomeAfterLoadOpensTheStartAddress) {
  rig.program.name = "tesmar";
  rig.form.Load();
  // Drops the navigation Load made, which would otherwise come first in the list below.
  rig.log.Clear();
  rig.form.mnuHome_Click();
  rig.form.mnuHelp_Click();
  EXPECT_THAT(rig.log.Of({"Navigate"}), ElementsAre("Navigate " + std::string(kProductPage),
                                                    "Navigate " + std::string(kProductPage)));
}

TEST_F(Menu, FailingCommandsDoNothingElse) {
  rig.faults.FailEvery("GoBack");
  rig.faults.FailEvery("GoForward");
  rig.faults.FailEvery("Navigate");
  for (const Command command :
       {Command::mnuBack, Command::mnuFront, Command::mnuHome, Command::mnuHelp}) {
    EXPECT_NO_THROW(rig.form.Click(command));
  }
  // GoBack and GoForward leave one entry each. Home completes its two reads before its Navigate
  // fails, and no failed call is tried again.
  EXPECT_THAT(rig.log.entries(), ElementsAre("GoBack !", "GoForward !", "Caption",
                                             "GetSetting quorvel/www.example.com/url",
                                             "Navigate http://www.example.com !",
                                             "Navigate " + std::string(kProductPage) + " !"));
}

// Built by hand because Rig always gives its form kProductPage. The log and faults are declared
// first since the fakes keep references to them.
TEST(Help, OpensTheProductPageHandedToTheForm) {
  fakes::CallLog log;
  fakes::Faults faults;
  fakes::FakeWindow window{log, faults};
  fakes::FakeScreen screen{log, faults};
  fakes::FakeProgram program{log, faults};
  fakes::FakeBrowser browser{log, faults};
  fakes::FakeStore store{log, faults};
  Form1 form{window, screen, program, browser, store, "http://127.0.0.1:9/own/page"};
  form.mnuHelp_Click();
  // An own name makes Load open the product page too, so the second address shows that Load and
  // Help use the same constructor argument.
  program.name = "quorvel";
  form.Load();
  EXPECT_THAT(browser.navigations,
              ElementsAre("http://127.0.0.1:9/own/page", "http://127.0.0.1:9/own/page"));
}

}  // namespace
}  // namespace quorvel
