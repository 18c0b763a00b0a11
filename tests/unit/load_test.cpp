// Load up to the storing of "url": centring, the site-name rule, caption, navigation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fakes.h"

namespace quorvel {
namespace {

using fakes::kProductPage;
using ::testing::ElementsAre;
using ::testing::Optional;

// Copied into a std::string because SiteCase::address cannot be initialised implicitly from a
// string_view.
const std::string kProduct(kProductPage);

// What a start under a base name leaves: the title, the one page opened, and where "url" went.
struct SiteCase {
  const char* label;
  std::string base_name;
  int failing_exe_name_read;  // 0: none; 1: the site name's read; 2: the start address's read
  // Doubles as the settings section where "url" is expected, so an empty caption means the section
  // with the empty name.
  std::string caption;
  std::string address;
};
// GoogleTest finds this by argument-dependent lookup and prints the label in place of a raw dump
// of the struct.
void PrintTo(const SiteCase& c, std::ostream* os) { *os << c.label; }

// A new fixture is built for each case, so the call counts in Faults start from zero and "read 1"
// means the first read of this Load.
class SiteName : public ::testing::TestWithParam<SiteCase> {
 protected:
  fakes::Rig rig;
};

TEST_P(SiteName, GivesCaptionStartAddressAndUrl) {
  const SiteCase& c = GetParam();
  rig.program.name = c.base_name;
  // The guard is needed: to Faults an nth of 0 means every call, so passing the 0 of "none" on
  // would make all base name reads fail.
  if (c.failing_exe_name_read != 0) rig.faults.FailCall("ExeName", c.failing_exe_name_read);

  rig.form.Load();

  EXPECT_EQ(rig.window.caption, c.caption);
  // Matches the whole list, so a second navigation would fail the test. For an empty address the
  // entry is "Navigate " with its trailing blank, because the recorder adds the blank before empty
  // arguments too.
  EXPECT_THAT(rig.log.Of({"Navigate"}), ElementsAre("Navigate " + c.address));
  EXPECT_THAT(rig.store.Entry(c.caption, "url"), Optional(c.address));
  // "url" is the only entry Load writes.
  EXPECT_THAT(rig.log.Of({"SaveSetting"}),
              ElementsAre("SaveSetting quorvel/" + c.caption + "/url=" + c.address));
}

INSTANTIATE_TEST_SUITE_P(
    Names, SiteName,
    ::testing::Values(
        SiteCase{"own_name_quorvel", "quorvel", 0, "Quorvel", kProduct},
        SiteCase{"own_name_tesmar", "tesmar", 0, "Quorvel", kProduct},
        SiteCase{"dotted_host", "www.example.com", 0, "www.example.com", "http://www.example.com"},
        SiteCase{"host_and_port", "127.0.0.1:8765", 0, "127.0.0.1:8765", "http://127.0.0.1:8765"},
        SiteCase{"prefix_before_own_name", "xquorvel", 0, "xquorvel", "http://xquorvel"},
        SiteCase{"own_name_with_suffix", "quorvel.com", 0, "quorvel.com", "http://quorvel.com"},
        SiteCase{"own_name_capitalised", "Quorvel", 0, "Quorvel", "http://Quorvel"},
        SiteCase{"other_own_name_upper_case", "TESMAR", 0, "TESMAR", "http://TESMAR"},
        SiteCase{"other_own_name_with_suffix", "tesmar2", 0, "tesmar2", "http://tesmar2"},
        SiteCase{"own_name_with_blank", " quorvel", 0, " quorvel", "http:// quorvel"},
        SiteCase{"empty_name", "", 0, "", "http://"},
        // The base name is read once for the site name and once more for the address.
        SiteCase{"site_name_read_fails", "www.example.com", 1, "", "http://www.example.com"},
        SiteCase{"address_read_fails", "www.example.com", 2, "www.example.com", ""},
        SiteCase{"own_name_address_read_fails", "quorvel", 2, "Quorvel", kProduct},
        SiteCase{"own_name_site_name_read_fails", "quorvel", 1, "", "http://quorvel"}),
    [](const auto& info) { return std::string(info.param.label); });

// With both reads failing, Load still runs to its end: the caption is emptied, one navigation to
// an empty address is made, and "url" is stored under the empty section.
TEST(SiteNameFailures, EveryBaseNameReadFailing) {
  fakes::Rig rig;
  rig.faults.FailEvery("ExeName");
  rig.form.Load();
  EXPECT_EQ(rig.window.caption, "");
  EXPECT_THAT(rig.browser.navigations, ElementsAre(""));
  // Entry gives nullopt for a missing entry, so this tells a stored empty text from no write at
  // all.
  EXPECT_THAT(rig.store.Entry("", "url"), Optional(std::string()));
}

// The old value of "url" is replaced without regard to its content, and only in the section named
// by the caption; the same key in another section keeps its text.
TEST(StartUrl, IsWrittenAtEveryStartWhateverItHeld) {
  fakes::Rig rig;
  rig.store.Put("www.example.com", "url", "http://elsewhere.test/");
  rig.store.Put("other.test", "url", "http://other.test");
  rig.form.Load();
  EXPECT_THAT(rig.store.Entry("www.example.com", "url"),
              Optional(std::string("http://www.example.com")));
  EXPECT_THAT(rig.store.Entry("other.test", "url"), Optional(std::string("http://other.test")));
}

class Centring : public ::testing::Test {
 protected:
  // The assignments of the centring: the window writes before the caption is set.
  std::vector<std::string> CentringWrites() const {
    // The log also holds the SetLeft and SetTop calls of the later restore. SetCaption comes
    // between the two groups, so collecting stops there. A refused SetCaption still ends the list,
    // since its entry begins with the same name.
    std::vector<std::string> writes;
    for (const std::string& entry : rig.log.Of({"SetLeft", "SetTop", "SetCaption"})) {
      if (entry.rfind("SetCaption", 0) == 0) break;
      writes.push_back(entry);
    }
    return writes;
  }
  fakes::Rig rig;
};

// With the 16125 x 8580 design size the positions are (28800 - 16125) / 2 = 6337.5 and (16200 -
// 8580) / 2 = 3810.
TEST_F(Centring, ReadsScreenThenWindowAndHalvesEach) {
  rig.form.Load();
  const auto& log = rig.log.entries();
  // Must be an ASSERT: with fewer entries, begin() + 6 below would run past the end of the log.
  ASSERT_GE(log.size(), 6u);
  EXPECT_THAT(std::vector(log.begin(), log.begin() + 6),
              ElementsAre("Screen.Width", "Width", "SetLeft 6337.5", "Screen.Height", "Height",
                          "SetTop 3810"));
}

// The halves go below zero without a clamp: (14400 - 16125) / 2 = -862.5 and (7200 - 8580) / 2 =
// -690.
TEST_F(Centring, ScreenSmallerThanTheWindowGivesNegativePositions) {
  rig.screen.width = 14400;
  rig.screen.height = 7200;
  rig.form.Load();
  EXPECT_THAT(CentringWrites(), ElementsAre("SetLeft -862.5", "SetTop -690"));
  // Nothing stored: the first-start shift of 200 twips comes on top, unbounded.
  EXPECT_EQ(rig.window.left, -662.5f);
  EXPECT_EQ(rig.window.top, -490.0f);
}

// (28801 - 16125) / 2 is a whole 6338, but (16201 - 8580) / 2 = 3810.5 would lose its half in
// whole-number arithmetic.
TEST_F(Centring, HalfTwipsAreKept) {
  rig.screen.width = 28801;
  rig.screen.height = 16201;
  rig.form.Load();
  EXPECT_THAT(CentringWrites(), ElementsAre("SetLeft 6338", "SetTop 3810.5"));
}

struct CentringFault {
  const char* failing;
  // Counts calls of this operation alone. Width and Height are read again when the restore shrinks
  // the window, so 1 picks the centring's read and leaves the later one working.
  int nth;
  std::vector<std::string> writes;
};
void PrintTo(const CentringFault& c, std::ostream* os) { *os << c.failing; }

class CentringFaults : public Centring, public ::testing::WithParamInterface<CentringFault> {};

// The two positions are worked out independently, so an error on one axis costs neither the other
// axis nor the caption that follows.
TEST_P(CentringFaults, FailingReadLeavesOnlyItsOwnPosition) {
  rig.faults.FailCall(GetParam().failing, GetParam().nth);
  rig.form.Load();
  EXPECT_EQ(CentringWrites(), GetParam().writes);
  EXPECT_EQ(rig.window.caption, "www.example.com");
}

// A failed read means the assignment is not attempted and leaves no entry, whereas a refused
// SetLeft is logged with its value and " !".
INSTANTIATE_TEST_SUITE_P(Reads, CentringFaults,
                         ::testing::Values(CentringFault{"Screen.Width", 1, {"SetTop 3810"}},
                                           CentringFault{"Width", 1, {"SetTop 3810"}},
                                           CentringFault{"Screen.Height", 1, {"SetLeft 6337.5"}},
                                           CentringFault{"Height", 1, {"SetLeft 6337.5"}},
                                           CentringFault{
                                               "SetLeft", 1, {"SetLeft 6337.5 !", "SetTop 3810"}}),
                         [](const auto& info) {
                           std::string name = info.param.failing;
                           // GoogleTest names may not contain a dot. "Screen.Width" becomes
                           // "ScreenWidth", which still differs from "Width".
                           std::erase(name, '.');
                           return name;
                         });

// The section is taken from the caption the window really has, not from the site name Load worked
// out. The refused assignment leaves "Quorvel" in place, so "url" goes there although the address
// is built from the base name.
TEST(LoadFailures, RefusedCaptionLeavesTheDesignCaptionAsSection) {
  fakes::Rig rig;
  rig.faults.FailEvery("SetCaption");
  rig.form.Load();
  EXPECT_EQ(rig.window.caption, "Quorvel");
  EXPECT_THAT(rig.browser.navigations, ElementsAre("http://www.example.com"));
  EXPECT_THAT(rig.store.Entry("Quorvel", "url"), Optional(std::string("http://www.example.com")));
  EXPECT_FALSE(rig.store.Entry("www.example.com", "url"));
  // The placement is looked up in the same section.
  EXPECT_THAT(rig.log.Of({"GetSetting"}),
              ElementsAre("GetSetting quorvel/Quorvel/left", "GetSetting quorvel/Quorvel/top",
                          "GetSetting quorvel/Quorvel/width", "GetSetting quorvel/Quorvel/height",
                          "GetSetting quorvel/Quorvel/windowstate"));
}

TEST(LoadFailures, FailingNavigationStillStoresUrl) {
  fakes::Rig rig;
  rig.faults.FailEvery("Navigate");
  EXPECT_NO_THROW(rig.form.Load());
  EXPECT_THAT(rig.store.Entry("www.example.com", "url"),
              Optional(std::string("http://www.example.com")));
  // The five reads are left, top, width, height and windowstate, so the restore ran in full after
  // the failed navigation.
  EXPECT_EQ(rig.log.Of({"GetSetting"}).size(), 5u);
}

// The write can fail in two places: in the store itself, or in the Caption read that supplies its
// section.
TEST(LoadFailures, UrlWriteThatFailsLeavesTheRestoreGoing) {
  for (const char* failing : {"SaveSetting", "Caption"}) {
    SCOPED_TRACE(failing);
    fakes::Rig rig;
    rig.faults.FailCall(failing, 1);
    rig.store.Put("www.example.com", "left", "100");
    // State 0 runs neither block; without this entry the shift of 200 twips would turn the
    // restored 100 into 300.
    rig.store.Put("www.example.com", "windowstate", "0");
    rig.form.Load();
    EXPECT_FALSE(rig.store.Entry("www.example.com", "url"));
    EXPECT_EQ(rig.window.left, 100.0f);
  }
}

// The filter drops the reads and moves in between, so only the relative order of these operations
// is fixed here.
TEST(LoadOrder, CaptionThenNavigateThenUrlThenRestore) {
  fakes::Rig rig;
  rig.form.Load();
  EXPECT_THAT(rig.log.Of({"SetCaption", "Navigate", "SaveSetting", "GetSetting"}),
              ElementsAre("SetCaption www.example.com", "Navigate http://www.example.com",
                          "SaveSetting quorvel/www.example.com/url=http://www.example.com",
                          "GetSetting quorvel/www.example.com/left",
                          "GetSetting quorvel/www.example.com/top",
                          "GetSetting quorvel/www.example.com/width",
                          "GetSetting quorvel/www.example.com/height",
                          "GetSetting quorvel/www.example.com/windowstate"));
  // Load leaves the browser view's size alone: that is Resize's.
  EXPECT_TRUE(rig.log.Of({"Browser.SetWidth", "Browser.SetHeight"}).empty());
}

}  // namespace
}  // namespace quorvel
