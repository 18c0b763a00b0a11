#include "settings_store.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "failure_rule.h"
#include "gobject_ptr.h"

namespace quorvel::gtk {
namespace {

constexpr char kFileName[] = "settings.ini";
// The lock has a file of its own: a lock on settings.ini would go with the file that the next
// write renames over it.
constexpr char kLockName[] = "settings.ini.lock";
constexpr char kTempName[] = "settings.ini.tmp";
constexpr char kCorruptPrefix[] = "settings.ini.corrupt-";

// A window that holds the lock keeps it for a few milliseconds; one that stopped while holding it
// must not hang every other window's close for good.
constexpr gint64 kLockWaitMicroseconds = 10 * G_USEC_PER_SEC;

struct KeyFileUnref {
  void operator()(GKeyFile* file) const { g_key_file_unref(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileUnref>;

struct DateTimeUnref {
  void operator()(GDateTime* time) const { g_date_time_unref(time); }
};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  // Closes now and reports what close reports: a write error may only show here.
  int Close() { return close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

[[noreturn]] void Fail(const std::string& what, int error) {
  throw Failure(what + ": " + g_strerror(error));
}

// The application names a directory: nothing that would reach another one.
void CheckApplication(const std::string& application) {
  if (application.empty() || application == "." || application == ".." ||
      application.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
    throw Failure("settings application is not a plain name");
  }
}

// Keys are the program's own fixed words; anything else is a caller's mistake, not something to
// escape.
void CheckKey(const std::string& key) {
  if (key.empty()) throw Failure("empty settings key");
  for (const char c : key) {
    if (!g_ascii_isalnum(c) && c != '_' && c != '-') throw Failure("settings key is not a word");
  }
}

// Length of the well-formed UTF-8 sequence at text[at], or 0 when the byte there starts none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  return g_utf8_validate_len(text.data() + at, length, nullptr) ? length : 0;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

void AppendHex(std::string& out, const char* prefix, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += prefix;
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

// A group name may hold neither brackets nor control characters and must be UTF-8 and not empty.
// Those bytes and '%' itself are percent-encoded, so every section has a group of its own. No
// encoded name is a lone '%', so that one stands for the empty section.
std::string GroupName(std::string_view section) {
  if (section.empty()) return "%";
  std::string out;
  for (std::size_t i = 0; i < section.size();) {
    const auto c = static_cast<unsigned char>(section[i]);
    if (c == '%' || c == '[' || c == ']' || IsControl(c)) {
      AppendHex(out, "%", c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t length = Utf8SequenceLength(section, i); length != 0) {
      out.append(section, i, length);
      i += length;
    } else {
      AppendHex(out, "%", c);
      ++i;
    }
  }
  return out;
}

// GKeyFile's own string escapes (\s for a leading blank, \n \t \r \\), plus \xHH for the bytes it
// cannot carry: other control characters, NUL among them, and bytes that are not UTF-8.
std::string EscapeValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size();) {
    const auto c = static_cast<unsigned char>(value[i]);
    std::size_t length = 1;
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == ' ' && i == 0) {
      out += "\\s";  // the parser drops blanks after '='
    } else if (IsControl(c)) {
      AppendHex(out, "\\x", c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (length = Utf8SequenceLength(value, i); length != 0) {
      out.append(value, i, length);
    } else {
      length = 1;
      AppendHex(out, "\\x", c);
    }
    i += length;
  }
  return out;
}

// The reverse of EscapeValue. A backslash that starts no known escape (a value edited by hand)
// stays as it is.
std::string UnescapeValue(std::string_view raw) {
  constexpr std::string_view kLetters = "sntr\\";
  constexpr std::string_view kMeanings = " \n\t\r\\";
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const std::size_t letter =
        raw[i] == '\\' && i + 1 < raw.size() ? kLetters.find(raw[i + 1]) : std::string_view::npos;
    if (letter != std::string_view::npos) {
      out += kMeanings[letter];
      ++i;
    } else if (raw.substr(i, 2) == "\\x" && i + 3 < raw.size() && g_ascii_isxdigit(raw[i + 2]) &&
               g_ascii_isxdigit(raw[i + 3])) {
      out += static_cast<char>(g_ascii_xdigit_value(raw[i + 2]) * 16 +
                               g_ascii_xdigit_value(raw[i + 3]));
      i += 3;
    } else {
      out += raw[i];
    }
  }
  return out;
}

// The file's bytes, or nothing when there is no file (nor directory) yet.
std::optional<std::string> ReadFile(int directory, const char* name) {
  const Fd file(openat(directory, name, O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail("cannot open the settings file", errno);
  }
  struct stat status {};
  if (fstat(file.get(), &status) != 0) Fail("cannot examine the settings file", errno);
  if (!S_ISREG(status.st_mode)) throw Failure("the settings file is not a regular file");
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("cannot read the settings file", errno);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// The parsed file, or nothing when the text is no key file. GKeyFile takes a line that starts
// with NUL for a blank one, so a file of zeros (what some file systems leave after a crash)
// would pass: a text file holds no NUL.
KeyFilePtr Parse(const std::string& text) {
  if (text.find('\0') != std::string::npos) return nullptr;
  KeyFilePtr file(g_key_file_new());
  // Comments a person wrote stay through our rewrites.
  const auto flags =
      static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS);
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), flags, nullptr)) {
    return nullptr;
  }
  return file;
}

std::string Timestamp() {
  const std::unique_ptr<GDateTime, DateTimeUnref> now(g_date_time_new_now_local());
  if (!now) throw Failure("no clock");
  const GCharPtr text(g_date_time_format(now.get(), "%Y%m%d-%H%M%S"));
  if (!text) throw Failure("no clock");
  return text.get();
}

// Renames `from` to `to` unless `to` exists. Some file systems refuse RENAME_NOREPLACE; a hard
// link refuses an existing name as well.
bool RenameNoReplace(int directory, const char* from, const char* to) {
  if (renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) Fail("cannot move the corrupt settings file", errno);
  if (linkat(directory, from, directory, to, 0) != 0) {
    if (errno == EEXIST) return false;
    Fail("cannot move the corrupt settings file", errno);
  }
  if (unlinkat(directory, from, 0) != 0) Fail("cannot move the corrupt settings file", errno);
  return true;
}

// A file that does not parse keeps what a person may want back: it goes aside under a name that
// says so, never over an earlier one.
void MoveAside(int directory) {
  const std::string stem = kCorruptPrefix + Timestamp();
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    const std::string name = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
    if (RenameNoReplace(directory, kFileName, name.c_str())) return;
  }
  throw Failure("no free name for the corrupt settings file");
}

void Lock(int lock) {
  const gint64 deadline = g_get_monotonic_time() + kLockWaitMicroseconds;
  gulong pause = 500;
  while (flock(lock, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) Fail("cannot lock the settings file", errno);
    if (g_get_monotonic_time() >= deadline) throw Failure("the settings file stays locked");
    g_usleep(pause);
    pause = std::min<gulong>(pause * 2, 20000);
  }
}

void WriteAll(int file, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(file, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write the settings file", errno);
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Writes the new file beside the old one, flushes it to disk and renames it over: whatever
// happens before the rename leaves the old file exactly as it was.
void Replace(int directory, std::string_view data) {
  if (unlinkat(directory, kTempName, 0) != 0 && errno != ENOENT) {
    Fail("cannot remove an earlier temporary settings file", errno);
  }
  Fd temp(openat(directory, kTempName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (temp.get() < 0) Fail("cannot create the temporary settings file", errno);
  try {
    WriteAll(temp.get(), data);
    if (fsync(temp.get()) != 0) Fail("cannot flush the settings file", errno);
    if (temp.Close() != 0) Fail("cannot write the settings file", errno);
    if (renameat(directory, kTempName, directory, kFileName) != 0) {
      Fail("cannot replace the settings file", errno);
    }
  } catch (...) {
    unlinkat(directory, kTempName, 0);
    throw;
  }
  // The new file is in place by now and cannot be taken back, so a failing flush of the
  // directory is no failure of the write.
  fsync(directory);
}

}  // namespace

KeyFileStore::KeyFileStore() : KeyFileStore(g_get_user_config_dir()) {}

KeyFileStore::KeyFileStore(std::string config_root) : root_(std::move(config_root)) {}

std::string KeyFileStore::Directory(const std::string& application) const {
  CheckApplication(application);
  return root_ + "/" + application;
}

std::string KeyFileStore::GetSetting(const std::string& application, const std::string& section,
                                     const std::string& key, const std::string& default_value) {
  const std::string path = Directory(application) + "/" + kFileName;
  CheckKey(key);
  const std::string group = GroupName(section);
  // Writers rename whole files into place, so a read needs no lock.
  const std::optional<std::string> text = ReadFile(AT_FDCWD, path.c_str());
  if (!text) return default_value;
  // A file that does not parse counts as empty; the next write moves it aside.
  const KeyFilePtr file = Parse(*text);
  if (!file) return default_value;
  const GCharPtr raw(g_key_file_get_value(file.get(), group.c_str(), key.c_str(), nullptr));
  if (!raw) return default_value;
  return UnescapeValue(raw.get());
}

void KeyFileStore::SaveSetting(const std::string& application, const std::string& section,
                               const std::string& key, const std::string& value) {
  const std::string directory_path = Directory(application);
  CheckKey(key);
  const std::string group = GroupName(section);
  const std::string escaped = EscapeValue(value);

  if (g_mkdir_with_parents(directory_path.c_str(), 0700) != 0) {
    Fail("cannot create the settings directory", errno);
  }
  // Everything below goes through this handle, so the transaction stays in one directory.
  const Fd directory(open(directory_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) Fail("cannot open the settings directory", errno);
  const Fd lock(
      openat(directory.get(), kLockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) Fail("cannot open the settings lock", errno);
  Lock(lock.get());  // released when `lock` closes

  // Read again under the lock: another window may have written since our last read.
  KeyFilePtr file;
  if (const std::optional<std::string> text = ReadFile(directory.get(), kFileName)) {
    file = Parse(*text);
    if (!file) MoveAside(directory.get());
  }
  if (!file) file.reset(g_key_file_new());

  // "url" is written at every start with what it already holds: spare that start the disk.
  const GCharPtr current(g_key_file_get_value(file.get(), group.c_str(), key.c_str(), nullptr));
  if (current && escaped == current.get()) return;

  g_key_file_set_value(file.get(), group.c_str(), key.c_str(), escaped.c_str());
  // GKeyFile drops what it cannot store with no more than a warning; make sure it took it.
  const GCharPtr stored(g_key_file_get_value(file.get(), group.c_str(), key.c_str(), nullptr));
  if (!stored || escaped != stored.get()) throw Failure("the entry cannot be stored");

  gsize length = 0;
  const GCharPtr data(g_key_file_to_data(file.get(), &length, nullptr));
  if (!data) throw Failure("cannot form the settings file");
  Replace(directory.get(), std::string_view(data.get(), length));
}

}  // namespace quorvel::gtk
