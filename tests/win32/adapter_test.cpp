// The Win32 adapters that need no window, against the real (Wine) registry and module.
#include <gtest/gtest.h>
#include <shlwapi.h>
#include <windows.h>

#include <string>

#include "failure_rule.h"
#include "program.h"
#include "settings_store.h"
#include "wide_text.h"

namespace quorvel::win32 {
namespace {

class RegistryStoreTest : public ::testing::Test {
 protected:
  // An application of its own for each test, since ctest runs them side by side, and none
  // touches the program's entries.
  RegistryStoreTest()
      : application_(std::string("quorvel-test-") +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name()),
        application_key_(L"Software\\VB and VBA Program Settings\\" + Wide(application_)) {}
  // Clears what an interrupted run may have left as well; the result is ignored because the key is
  // normally absent.
  void SetUp() override { SHDeleteKeyW(HKEY_CURRENT_USER, application_key_.c_str()); }
  void TearDown() override { SHDeleteKeyW(HKEY_CURRENT_USER, application_key_.c_str()); }

  std::wstring SectionKey(const std::wstring& section) const {
    return application_key_ + L"\\" + section;
  }

  // What another program reading the platform's settings key would find.
  bool RawValue(const std::wstring& section, const std::wstring& name, DWORD& type,
                std::wstring& text) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
      return false;
    }
    wchar_t buffer[256] = {};
    // Holds back one wchar_t: 512 - 2 = 510 bytes may be filled, so the zeroed buffer ends in a
    // zero even when the stored text has none.
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    const LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                                            reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    text.assign(buffer);
    return status == ERROR_SUCCESS;
  }

  // Writes as another program might: any type, with or without the terminating zero.
  void WriteRaw(const std::wstring& section, const std::wstring& name, DWORD type, const void* data,
                DWORD bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // Members are initialised in declaration order: the key path and the char pointer are both built
  // from this string, so it has to come first, and being const it can't be reassigned under the
  // pointer.
  const std::string application_;
  const std::wstring application_key_;
  const char* const kApplication = application_.c_str();
  RegistrySettingsStore store_;
};

TEST_F(RegistryStoreTest, MissingSectionOrKeyGivesTheDefault) {
  EXPECT_EQ(store_.GetSetting(kApplication, "www.example.com", "url", "Default"), "Default");
  store_.SaveSetting(kApplication, "www.example.com", "url", "http://www.example.com");
  EXPECT_EQ(store_.GetSetting(kApplication, "www.example.com", "left", "Default"), "Default");
}

TEST_F(RegistryStoreTest, WritesOneRegSzPerKeyWhereThePlatformKeepsThem) {
  store_.SaveSetting(kApplication, "www.example.com", "left", "6537.5");
  DWORD type = 0;
  std::wstring text;
  ASSERT_TRUE(RawValue(L"www.example.com", L"left", type, text));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(text, L"6537.5");
}

TEST_F(RegistryStoreTest, RoundTripsAndReplacesTextsOfAnyScript) {
  // The literal is split because a hex escape takes in every hex digit after it, and the c of cher
  // would be read as part of BC.
  const std::string section =
      "b\xC3\xBC"
      "cher.example";                                            // bücher.example
  const std::string value = "http://\xE6\x9D\xB1\xE4\xBA\xAC/";  // two CJK characters
  store_.SaveSetting(kApplication, section, "url", "first");
  store_.SaveSetting(kApplication, section, "url", value);
  EXPECT_EQ(store_.GetSetting(kApplication, section, "url", "Default"), value);
  // An empty entry has to stay distinct from a missing one, which would give Default.
  store_.SaveSetting(kApplication, section, "url", "");
  EXPECT_EQ(store_.GetSetting(kApplication, section, "url", "Default"), "");

  DWORD type = 0;
  std::wstring text;
  // Finds the section by its UTF-16 name, so a store that widened the UTF-8 bytes one by one would
  // fail here.
  EXPECT_TRUE(RawValue(L"b\u00FCcher.example", L"url", type, text));
}

TEST_F(RegistryStoreTest, ReadsEntriesOtherProgramsWrote) {
  const wchar_t unterminated[] = {L'4', L'0', L'1', L'0'};
  // Four characters in 8 bytes with no ending zero: the reader has to go by the stored length.
  WriteRaw(L"Quorvel", L"top", REG_SZ, unterminated, sizeof unterminated);
  EXPECT_EQ(store_.GetSetting(kApplication, "Quorvel", "top", "Default"), "4010");

  const std::wstring long_text(1000, L'x');
  // Passes (1000 + 1) * 2 = 2002 bytes, counting the zero, which the returned text must not
  // include.
  WriteRaw(L"Quorvel", L"url", REG_SZ, long_text.c_str(),
           static_cast<DWORD>((long_text.size() + 1) * sizeof(wchar_t)));
  EXPECT_EQ(store_.GetSetting(kApplication, "Quorvel", "url", "Default"), std::string(1000, 'x'));
}

// A wrong type must throw rather than give Default, so the caller can tell it from a missing
// entry.
TEST_F(RegistryStoreTest, AnEntryThatIsNoTextFailsTheRead) {
  const DWORD number = 2;
  WriteRaw(L"Quorvel", L"windowstate", REG_DWORD, &number, sizeof number);
  EXPECT_THROW(store_.GetSetting(kApplication, "Quorvel", "windowstate", "Default"), Failure);
}

TEST_F(RegistryStoreTest, NamesThatWouldReachAnotherKeyAreRefused) {
  struct Case {
    const char* section;
    const char* key;
  };
  // A backslash separates registry levels, so a\b would mean key b under a; an empty section
  // leaves the application's own key, and an empty value name means a key's default value.
  for (const Case& c : {Case{"", "url"}, Case{"a\\b", "url"}, Case{"Quorvel", ""}}) {
    SCOPED_TRACE(std::string("section '") + c.section + "' key '" + c.key + "'");
    EXPECT_THROW(store_.SaveSetting(kApplication, c.section, c.key, "x"), Failure);
    EXPECT_THROW(store_.GetSetting(kApplication, c.section, c.key, "Default"), Failure);
  }
  HKEY key = nullptr;
  // SetUp removed this key, so finding it now means that a refused save had already begun.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, application_key_.c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS)
      << "a refused write created the application's key";
}

TEST(WideTextTest, ConvertsBothWaysAndRefusesWhatIsNotUtf8) {
  EXPECT_EQ(Wide("b\xC3\xBC"
                 "cher"),
            L"b\u00FCcher");
  EXPECT_EQ(Narrow(L"b\u00FCcher"),
            "b\xC3\xBC"
            "cher");
  EXPECT_EQ(Wide(""), L"");
  // C3 opens a two-byte sequence that is not continued here, and FF can't occur in UTF-8 at all.
  EXPECT_THROW(Wide("\xC3"), Failure);
  EXPECT_THROW(Wide("\xFF"
                    "abc"),
               Failure);
  // A file name may hold a lone surrogate; it gives the same text every time.
  const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  // The surrogate becomes U+FFFD, whose UTF-8 bytes are EF BF BD.
  EXPECT_EQ(Narrow(lone),
            "a\xEF\xBF\xBD"
            "b");
}

// Depends on the name of the test executable, so renaming that file breaks it.
TEST(ModuleProgramTest, BaseNameOfTheRunningExeWithoutItsExtension) {
  EXPECT_EQ(ModuleProgram().ExeName(), "win32_adapter_tests");
}

}  // namespace
}  // namespace quorvel::win32
