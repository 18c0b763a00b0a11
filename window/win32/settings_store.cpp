/*
 * Reads and writes text settings as registry values under the current user's key. Both operations
 * first build the section path and value name, so a refused name throws Failure before the
 * registry is touched. Reading gives the caller's default when the section or the value does not
 * exist, but throws for other errors and for values that are not text. Writing creates the section
 * if needed. Opened keys are held by UniqueKey, so they are closed on the throwing paths too.
 */
#include "settings_store.h"

#include <windows.h>

#include <memory>

#include "failure_rule.h"
#include "wide_text.h"

namespace quorvel::win32 {
namespace {

constexpr std::wstring_view kRoot = L"Software\\VB and VBA Program Settings\\";

struct KeyClose {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyClose>;

// A name that would address another key than the one meant is refused: an empty one would
// reach the parent key, a backslash a subkey.
std::wstring KeyName(const std::string& name) {
  if (name.empty()) throw Failure("empty settings name");
  std::wstring wide = Wide(name);
  if (wide.find(L'\\') != std::wstring::npos) throw Failure("backslash in settings name");
  return wide;
}

// Application "App" and section "Main" give "Software\VB and VBA Program Settings\App\Main". Each
// part is checked on its own, so the separators come only from here and the root.
std::wstring SectionPath(const std::string& application, const std::string& section) {
  std::wstring path(kRoot);
  path += KeyName(application);
  path += L'\\';
  path += KeyName(section);
  return path;
}

std::wstring ValueName(const std::string& key) {
  // An empty name would address the key's unnamed default value. Backslashes are allowed here
  // because value names, unlike key paths, are not split at them.
  if (key.empty()) throw Failure("empty settings key");
  return Wide(key);
}

}  // namespace

std::string RegistrySettingsStore::GetSetting(const std::string& application,
                                              const std::string& section, const std::string& key,
                                              const std::string& default_value) {
  const std::wstring path = SectionPath(application, section);
  const std::wstring name = ValueName(key);

  HKEY opened = nullptr;
  const LSTATUS open_status =
      RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &opened);
  // A missing section is an ordinary case, and reading does not create it.
  if (open_status == ERROR_FILE_NOT_FOUND) return default_value;
  if (open_status != ERROR_SUCCESS) throw Failure("cannot open the settings section");
  const UniqueKey section_key(opened);

  DWORD type = 0;
  DWORD bytes = 0;
  // With no buffer, this call only reports the type and the size in bytes.
  LSTATUS status =
      RegQueryValueExW(section_key.get(), name.c_str(), nullptr, &type, nullptr, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) return default_value;
  // The value may change between the two calls; ask again until it fits.
  std::wstring data;
  for (int attempt = 0; status == ERROR_SUCCESS || status == ERROR_MORE_DATA; ++attempt) {
    // Bounds the retries, so a value that keeps growing cannot hold the caller here for good.
    if (attempt == 8) throw Failure("settings entry keeps changing");
    if (type != REG_SZ && type != REG_EXPAND_SZ) throw Failure("settings entry is not text");
    // The extra character covers an odd byte count and keeps the buffer from being empty: 11 bytes
    // give 5 + 1 characters, or 12 bytes.
    data.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD capacity = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    status = RegQueryValueExW(section_key.get(), name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &capacity);
    if (status == ERROR_SUCCESS) {
      // Checked again because the value may have been replaced by one of another type since the
      // size was asked for. REG_EXPAND_SZ text is returned with its variables unexpanded.
      if (type != REG_SZ && type != REG_EXPAND_SZ) throw Failure("settings entry is not text");
      // On success capacity holds the bytes actually stored, which may be fewer than the buffer
      // has.
      data.resize(capacity / sizeof(wchar_t));
      // The stored terminator is optional; the text ends at the first one.
      const auto end = data.find(L'\0');
      if (end != std::wstring::npos) data.resize(end);
      return Narrow(data);
    }
    // After ERROR_MORE_DATA, capacity holds the size now needed, which sizes the next attempt.
    bytes = capacity;
  }
  // Reached when the value is deleted between the two calls; it then counts as never set.
  if (status == ERROR_FILE_NOT_FOUND) return default_value;
  throw Failure("cannot read the settings entry");
}

void RegistrySettingsStore::SaveSetting(const std::string& application, const std::string& section,
                                        const std::string& key, const std::string& value) {
  const std::wstring path = SectionPath(application, section);
  const std::wstring name = ValueName(key);
  const std::wstring data = Wide(value);
  // The size of a REG_SZ value includes its terminator: "ab" is stored as 3 characters, 6 bytes.
  const std::size_t bytes = (data.size() + 1) * sizeof(wchar_t);
  if (bytes > MAXDWORD) throw Failure("settings entry too long");

  HKEY created = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &created, nullptr) != ERROR_SUCCESS) {
    throw Failure("cannot create the settings section");
  }
  const UniqueKey section_key(created);
  if (RegSetValueExW(section_key.get(), name.c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>(bytes)) != ERROR_SUCCESS) {
    throw Failure("cannot write the settings entry");
  }
}

}  // namespace quorvel::win32
