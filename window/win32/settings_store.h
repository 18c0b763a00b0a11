// The settings store in the registry, where the platform's own per-user settings routines
// keep theirs: HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>\<section>,
// one REG_SZ value per key. Entries that earlier programs wrote there are read.
#pragma once

#include <string>

#include "ports.h"

namespace quorvel::win32 {

class RegistrySettingsStore : public SettingsStore {
 public:
  std::string GetSetting(const std::string& application, const std::string& section,
                         const std::string& key, const std::string& default_value) override;
  void SaveSetting(const std::string& application, const std::string& section,
                   const std::string& key, const std::string& value) override;
};

}  // namespace quorvel::win32
