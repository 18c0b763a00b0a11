// The store in one process, on a fresh configuration root per test.
#include "settings_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_rule.h"
#include "store_files.h"

namespace {

using quorvel::Failure;
using quorvel::gtk::KeyFileStore;
using store_test::kApplication;
using namespace std::string_literals;

class SettingsStoreTest : public ::testing::Test {
 protected:
  KeyFileStore NewStore() const { return KeyFileStore(root_.Path().string()); }
  std::string Read(const std::string& section, const std::string& key) {
    return NewStore().GetSetting(kApplication, section, key, "Default");
  }
  void Write(const std::string& section, const std::string& key, const std::string& value) {
    NewStore().SaveSetting(kApplication, section, key, value);
  }

  store_test::TempRoot root_;
};

TEST_F(SettingsStoreTest, EntriesOutliveTheStoreThatWroteThem) {
  KeyFileStore first = NewStore();
  first.SaveSetting(kApplication, "www.example.com", "url", "http://www.example.com");
  first.SaveSetting(kApplication, "www.example.com", "left", "6537.5");

  KeyFileStore second = NewStore();
  EXPECT_EQ(second.GetSetting(kApplication, "www.example.com", "url", "Default"),
            "http://www.example.com");
  EXPECT_EQ(second.GetSetting(kApplication, "www.example.com", "left", "Default"), "6537.5");

  // Each read goes to the file, so a change made elsewhere shows at the next read.
  second.SaveSetting(kApplication, "www.example.com", "url", "http://changed.example");
  EXPECT_EQ(first.GetSetting(kApplication, "www.example.com", "url", "Default"),
            "http://changed.example");
  EXPECT_EQ(first.GetSetting(kApplication, "www.example.com", "left", "Default"), "6537.5");
}

TEST_F(SettingsStoreTest, WritingWhatIsStoredLeavesTheFileAlone) {
  Write("site", "url", "http://site");
  const auto inode = [&] { return store_test::Inode(root_.Settings()); };
  const auto before = inode();
  Write("site", "url", "http://site");
  EXPECT_EQ(inode(), before);
  Write("site", "url", "http://site/");
  EXPECT_NE(inode(), before);
  EXPECT_EQ(Read("site", "url"), "http://site/");
}

TEST_F(SettingsStoreTest, MissingEntriesGiveTheDefault) {
  // No directory yet, and reading creates none.
  EXPECT_EQ(Read("site", "url"), "Default");
  EXPECT_FALSE(std::filesystem::exists(root_.Directory()));
  // No configuration root at all.
  EXPECT_EQ(KeyFileStore((root_.Path() / "absent").string())
                .GetSetting(kApplication, "site", "url", "fallback"),
            "fallback");

  Write("site", "url", "http://site");
  EXPECT_EQ(Read("site", "left"), "Default");  // group without the key
  EXPECT_EQ(Read("other", "url"), "Default");  // no such group
  EXPECT_EQ(NewStore().GetSetting("another-app", "site", "url", "Default"), "Default");

  // An empty file is an empty store, not a corrupt one.
  store_test::WriteBytes(root_.Settings(), "");
  EXPECT_EQ(Read("site", "url"), "Default");
  Write("site", "top", "1");
  EXPECT_TRUE(store_test::CorruptCopies(root_.Directory()).empty());
}

TEST_F(SettingsStoreTest, TheFileIsAPlainKeyFile) {
  Write("www.example.com", "url", "http://www.example.com");
  Write("127.0.0.1:8765", "windowstate", "2");
  EXPECT_EQ(std::filesystem::status(root_.Directory()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  const auto file = store_test::LoadKeyFile(store_test::ReadBytes(root_.Settings()).value());
  ASSERT_TRUE(file);
  EXPECT_EQ(store_test::RawValue(file.get(), "www.example.com", "url"), "http://www.example.com");
  EXPECT_EQ(store_test::RawValue(file.get(), "127.0.0.1:8765", "windowstate"), "2");
  // Only the settings file and its lock stay behind.
  EXPECT_EQ(store_test::Names(root_.Directory()),
            (std::vector<std::string>{"settings.ini", "settings.ini.lock"}));
}

// Every section gets a group of its own and gives back exactly what was written under it, however
// it is spelled; none of them reaches the group of "victim".
TEST_F(SettingsStoreTest, AwkwardSectionNamesRoundTripWithoutTouchingOtherGroups) {
  const std::vector<std::string> sections = {
      "[victim]",
      "x]\n[victim",
      "victim]",
      "[",
      "]",
      "a[b]c",
      "100%",
      "%5Bvictim%5D",  // what "[victim]" is stored as
      "%",
      "%%",
      "line\nbreak",
      "carriage\rreturn",
      "tab\there",
      "a=b",
      "url=http://evil",
      "#not a comment",
      ";not a comment",
      " leading blank",
      "trailing blank ",
      " ",
      "",
      "\x7f",
      "nul\0inside"s,
      std::string(5000, 'w') + ".example.com",
      "\xff\xfe",
      "caf\xc3",       // cut short inside a character
      "\xc0\xaf",      // overlong encoding of '/'
      "\xed\xa0\x80",  // a surrogate
      "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
      "Default",
      "victim ",
      "Victim",
  };
  Write("victim", "url", "http://victim");
  Write("victim", "left", "100");
  for (std::size_t i = 0; i < sections.size(); ++i) {
    Write(sections[i], "url", "value " + std::to_string(i));
    Write(sections[i], "left", std::to_string(i));
  }

  for (std::size_t i = 0; i < sections.size(); ++i) {
    EXPECT_EQ(Read(sections[i], "url"), "value " + std::to_string(i)) << i;
    EXPECT_EQ(Read(sections[i], "left"), std::to_string(i)) << i;
  }
  EXPECT_EQ(Read("victim", "url"), "http://victim");
  EXPECT_EQ(Read("victim", "left"), "100");

  const auto file = store_test::LoadKeyFile(store_test::ReadBytes(root_.Settings()).value());
  ASSERT_TRUE(file) << "the file no longer parses";
  EXPECT_EQ(store_test::Groups(file.get()).size(), sections.size() + 1);
  gsize count = 0;
  g_strfreev(g_key_file_get_keys(file.get(), "victim", &count, nullptr));
  EXPECT_EQ(count, 2u);
}

TEST_F(SettingsStoreTest, ValuesRoundTrip) {
  const std::vector<std::string> values = {
      "",
      " leading blank",
      "  two leading blanks",
      "\tleading tab",
      "trailing blank ",
      "trailing tab\t",
      "line\nbreak",
      "crlf\r\n",
      "ends in cr\r",
      "\n",
      "back\\slash",
      "\\s\\n\\x41",  // escapes spelled out stay text
      "\\",
      "#hash",
      ";semi;colon;",
      "a=b=c",
      "[group]",
      "http://example.com/a b?c=d&e=%20#f",
      "control \x01\x1f\x7f\x0b\x0c",
      "nul\0inside"s,
      "\xff\xfe not UTF-8",
      "caf\xc3",
      "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
      std::string(100000, 'v'),
      "Default",
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    Write("site", "v" + std::to_string(i), values[i]);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(Read("site", "v" + std::to_string(i)), values[i]) << i;
  }
  EXPECT_TRUE(store_test::LoadKeyFile(store_test::ReadBytes(root_.Settings()).value()));
}

// Text values read the same through GLib's own string calls, both ways, so a file a person or
// another tool wrote with the ordinary escapes reads right.
TEST_F(SettingsStoreTest, AgreesWithGKeyFileStrings) {
  const std::vector<std::string> values = {" lead", "a\nb\tc\rd", "back\\slash", "plain",
                                           "caf\xc3\xa9"};
  store_test::KeyFilePtr theirs(g_key_file_new());
  for (std::size_t i = 0; i < values.size(); ++i) {
    g_key_file_set_string(theirs.get(), "theirs", ("v" + std::to_string(i)).c_str(),
                          values[i].c_str());
  }
  gsize length = 0;
  gchar* data = g_key_file_to_data(theirs.get(), &length, nullptr);
  store_test::WriteBytes(root_.Settings(), std::string(data, length));
  g_free(data);

  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(Read("theirs", "v" + std::to_string(i)), values[i]) << i;
    Write("ours", "v" + std::to_string(i), values[i]);
  }
  const auto file = store_test::LoadKeyFile(store_test::ReadBytes(root_.Settings()).value());
  ASSERT_TRUE(file);
  for (std::size_t i = 0; i < values.size(); ++i) {
    gchar* text =
        g_key_file_get_string(file.get(), "ours", ("v" + std::to_string(i)).c_str(), nullptr);
    ASSERT_TRUE(text) << i;
    EXPECT_EQ(std::string(text), values[i]) << i;
    g_free(text);
  }

  // A backslash that starts no escape, as a hand edit may leave it, reads as it stands.
  store_test::WriteBytes(root_.Settings(), "[hand]\nurl=C:\\path\\x4\\q\n");
  EXPECT_EQ(Read("hand", "url"), "C:\\path\\x4\\q");
}

// Names that would lead out of the application's directory, and keys that are no plain word, are
// refused on both paths rather than escaped.
TEST_F(SettingsStoreTest, RefusesApplicationsAndKeysItCannotAddress) {
  KeyFileStore store = NewStore();
  for (const std::string& application :
       std::vector<std::string>{"", ".", "..", "../quorvel", "a/b", "nul\0"s}) {
    EXPECT_THROW(store.GetSetting(application, "site", "url", "Default"), Failure);
    EXPECT_THROW(store.SaveSetting(application, "site", "url", "x"), Failure);
  }
  for (const std::string& key :
       std::vector<std::string>{"", "a b", "a=b", "url[de]", " url", "nul\0"s, "k\n"}) {
    EXPECT_THROW(store.GetSetting(kApplication, "site", key, "Default"), Failure) << key;
    EXPECT_THROW(store.SaveSetting(kApplication, "site", key, "x"), Failure) << key;
  }
  EXPECT_EQ(store_test::Names(root_.Path()), std::vector<std::string>{});
}

// Where the store's own directory or file is something else, both operations fail and change
// nothing: there is nothing there to be read as empty.
TEST_F(SettingsStoreTest, FailsWhereItsPathIsTakenBySomethingElse) {
  store_test::WriteBytes(root_.Directory(), "a file where the directory should be");
  EXPECT_THROW(Read("site", "url"), Failure);
  EXPECT_THROW(Write("site", "url", "x"), Failure);
  EXPECT_EQ(store_test::ReadBytes(root_.Directory()), "a file where the directory should be");

  std::filesystem::remove(root_.Directory());
  std::filesystem::create_directories(root_.Settings());
  EXPECT_THROW(Read("site", "url"), Failure);
  EXPECT_THROW(Write("site", "url", "x"), Failure);
  EXPECT_TRUE(std::filesystem::is_directory(root_.Settings()));
  EXPECT_FALSE(std::filesystem::exists(root_.Directory() / "settings.ini.tmp"));
}

std::string LocalStamp(gint64 seconds_from_now) {
  GDateTime* now = g_date_time_new_now_local();
  GDateTime* then = g_date_time_add_seconds(now, static_cast<gdouble>(seconds_from_now));
  gchar* text = g_date_time_format(then, "%Y%m%d-%H%M%S");
  std::string stamp = text;
  g_free(text);
  g_date_time_unref(then);
  g_date_time_unref(now);
  return stamp;
}

struct Corruption {
  const char* name;
  std::string bytes;
};

// A file that is no key file is moved aside once, byte for byte, and the store goes on empty.
TEST_F(SettingsStoreTest, CorruptFilesAreMovedAsideAndTheStoreGoesOnEmpty) {
  std::string binary = "\x89PNG\r\n\x1a\n"s;
  for (int i = 0; i < 512; ++i) binary += static_cast<char>((i * 193 + 71) % 256);
  const std::vector<Corruption> corruptions = {
      {"garbage", "this is not a key file\nat all\n"},
      {"entry before any group", "url=http://site\n[site]\n"},
      {"cut short inside a line", "[site]\nurl=http://site\nleft=6537.5\nwi"},
      {"cut short inside a group name", "[site]\nurl=http://site\n[anoth"},
      {"binary", binary},
      {"zeros", std::string(4096, '\0')},
      {"nul inside a value", "[site]\nurl=http://si\0te\n"s},
  };
  for (const Corruption& corruption : corruptions) {
    SCOPED_TRACE(corruption.name);
    store_test::TempRoot root;
    const auto settings = root.Settings();
    store_test::WriteBytes(settings, corruption.bytes);
    KeyFileStore store(root.Path().string());

    EXPECT_EQ(store.GetSetting(kApplication, "site", "url", "Default"), "Default");
    EXPECT_EQ(store_test::ReadBytes(settings), corruption.bytes) << "a read changed the file";

    store.SaveSetting(kApplication, "site", "url", "http://new");
    const std::vector<std::string> copies = store_test::CorruptCopies(root.Directory());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(store_test::ReadBytes(root.Directory() / copies[0]), corruption.bytes);
    EXPECT_EQ(store.GetSetting(kApplication, "site", "url", "Default"), "http://new");
    EXPECT_EQ(store.GetSetting(kApplication, "site", "left", "Default"), "Default");

    store.SaveSetting(kApplication, "site", "left", "1");
    EXPECT_EQ(store_test::CorruptCopies(root.Directory()), copies) << "moved aside twice";
    const auto file = store_test::LoadKeyFile(store_test::ReadBytes(settings).value());
    ASSERT_TRUE(file);
    EXPECT_EQ(store_test::Groups(file.get()), std::vector<std::string>{"site"});
  }
}

TEST_F(SettingsStoreTest, AnEarlierCorruptCopyIsNeverOverwritten) {
  // Copies named for this second and the next few, so the store's clock falls among them.
  std::vector<std::filesystem::path> earlier;
  for (gint64 s = 0; s <= 3; ++s) {
    earlier.push_back(root_.Directory() / ("settings.ini.corrupt-" + LocalStamp(s)));
    store_test::WriteBytes(earlier.back(), "earlier " + std::to_string(s));
  }
  store_test::WriteBytes(root_.Settings(), "garbage\n");
  Write("site", "url", "http://new");

  for (std::size_t s = 0; s < earlier.size(); ++s) {
    EXPECT_EQ(store_test::ReadBytes(earlier[s]), "earlier " + std::to_string(s));
  }
  const std::vector<std::string> copies = store_test::CorruptCopies(root_.Directory());
  ASSERT_EQ(copies.size(), earlier.size() + 1);
  int holding_garbage = 0;
  for (const std::string& name : copies) {
    holding_garbage += store_test::ReadBytes(root_.Directory() / name) == "garbage\n";
  }
  EXPECT_EQ(holding_garbage, 1);
  EXPECT_EQ(Read("site", "url"), "http://new");
}

}  // namespace
