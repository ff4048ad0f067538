/*
 * Passes each read and write of a setting to the store unchanged, adding no caching, checks or
 * conversion of its own.
 */
#include "ui/settings.h"

namespace corvane::ui {

std::string ReadSetting(platform::SettingsStore& store, const std::string& application,
                        const std::string& section, const std::string& key,
                        const std::string& defaultValue) {
    return store.Read(application, section, key, defaultValue);
}

// Picks the store out of the services, whose settings pointer must not be null, and hands over to
// the overload above.
std::string ReadSetting(const platform::Services& services, const std::string& application,
                        const std::string& section, const std::string& key,
                        const std::string& defaultValue) {
    return ReadSetting(*services.settings, application, section, key, defaultValue);
}

bool WriteSetting(platform::SettingsStore& store, const std::string& application,
                  const std::string& section, const std::string& key, const std::string& value) {
    return store.Write(application, section, key, value);
}

// The result is the store's own, so a caller that ignores it, as shutdown does, learns nothing of
// a refused write.
bool WriteSetting(const platform::Services& services, const std::string& application,
                  const std::string& section, const std::string& key, const std::string& value) {
    return WriteSetting(*services.settings, application, section, key, value);
}

}  // namespace corvane::ui
