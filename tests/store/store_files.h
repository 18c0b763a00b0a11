// A throw-away configuration root and plain file access, to look at what the store leaves on disk
// without going through it.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace store_test {

// This is both the application name the tests pass to the store and the directory name joined in
// Directory(), so the two have to stay the same for the helpers to look at the file the store
// uses.
inline constexpr char kApplication[] = "quorvel";

// Owns one fresh directory from construction to destruction. Copying is deleted because a second
// owner would remove the same tree while the first still uses it.
class TempRoot {
 public:
  TempRoot() {
    // mkdtemp overwrites the six X in place, so it needs this writable string; path_ is taken only
    // afterwards, from the completed name.
    std::string name = (std::filesystem::temp_directory_path() / "quorvel-store-XXXXXX").string();
    if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
    path_ = name;
  }
  ~TempRoot() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Only composes a path. The directory does not exist until the store or WriteBytes creates it,
  // which lets a test check that reading creates none.
  std::filesystem::path Directory() const { return path_ / kApplication; }
  std::filesystem::path Settings() const { return Directory() / "settings.ini"; }

 private:
  std::filesystem::path path_;
};

// Gives nullopt for a file that cannot be opened, and an empty string for one that is empty.
inline std::optional<std::string> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The file's identity: a rename over it gives a new one.
inline ino_t Inode(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// Creates missing parent directories, so a test can plant a file before any store has run.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing here turns a write error into an exception; the stream's destructor would drop it
  // silently.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// The directory's entries by name, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order, so sorting is what lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<std::string> CorruptCopies(const std::filesystem::path& directory) {
  std::vector<std::string> found;
  for (const std::string& name : Names(directory)) {
    if (name.starts_with("settings.ini.corrupt-")) found.push_back(name);
  }
  return found;
}

struct KeyFileUnref {
  void operator()(GKeyFile* file) const { g_key_file_unref(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileUnref>;

// The file as GLib itself reads it; nullptr when it does not parse.
inline KeyFilePtr LoadKeyFile(const std::string& bytes) {
  KeyFilePtr file(g_key_file_new());
  // The length is passed explicitly, so a NUL inside the bytes does not mark their end.
  if (!g_key_file_load_from_data(file.get(), bytes.data(), bytes.size(), G_KEY_FILE_NONE,
                                 nullptr)) {
    return nullptr;
  }
  return file;
}

inline std::vector<std::string> Groups(GKeyFile* file) {
  gsize count = 0;
  gchar** groups = g_key_file_get_groups(file, &count);
  std::vector<std::string> names(groups, groups + count);
  g_strfreev(groups);
  return names;
}

// Returns the value as it is spelled in the file, with escapes left in place, or nullopt when the
// group or key is missing.
inline std::optional<std::string> RawValue(GKeyFile* file, const std::string& group,
                                           const std::string& key) {
  gchar* value = g_key_file_get_value(file, group.c_str(), key.c_str(), nullptr);
  if (!value) return std::nullopt;
  std::string text = value;
  g_free(value);
  return text;
}

}  // namespace store_test
