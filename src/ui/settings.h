// The per-user settings the program keeps between runs: texts by application, section and key.
#pragma once

#include <string>

#include "platform/platform.h"

namespace corvane::ui {

// The stored text, an empty one included, or `defaultValue` when the entry is absent.
std::string ReadSetting(platform::SettingsStore& store, const std::string& application,
                        const std::string& section, const std::string& key,
                        const std::string& defaultValue);
std::string ReadSetting(const platform::Services& services, const std::string& application,
                        const std::string& section, const std::string& key,
                        const std::string& defaultValue);

// Stores the text, creating the section and the entry when needed. False when the store refused
// the write.
bool WriteSetting(platform::SettingsStore& store, const std::string& application,
                  const std::string& section, const std::string& key, const std::string& value);
bool WriteSetting(const platform::Services& services, const std::string& application,
                  const std::string& section, const std::string& key, const std::string& value);

}  // namespace corvane::ui
