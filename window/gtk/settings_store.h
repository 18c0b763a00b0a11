// The settings store on Linux: one key file per application, <root>/<application>/settings.ini,
// a group per section and a key per key. Every read reads the file afresh; every write is a
// transaction under a lock of its own, so several windows closing at once lose nothing and a
// crash leaves the old file or the new one.
#pragma once

#include <string>

#include "ports.h"

namespace quorvel::gtk {

class KeyFileStore : public SettingsStore {
 public:
  // Under the user's configuration directory ($XDG_CONFIG_HOME, or ~/.config).
  KeyFileStore();
  explicit KeyFileStore(std::string config_root);

  std::string GetSetting(const std::string& application, const std::string& section,
                         const std::string& key, const std::string& default_value) override;
  void SaveSetting(const std::string& application, const std::string& section,
                   const std::string& key, const std::string& value) override;

 private:
  std::string Directory(const std::string& application) const;

  std::string root_;
};

}  // namespace quorvel::gtk
