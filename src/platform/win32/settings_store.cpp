/*
 * Reads and writes single string settings in the registry of the current user, under Software,
 * then the application, then the section. Both directions first turn their UTF-8 texts into wide
 * strings and give up before touching the registry if one is malformed. A read that fails returns
 * the caller's default, while a write that fails returns false.
 */
#include <windows.h>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace corvane::platform::win32 {

namespace {

bool KeyPath(const std::string& app, const std::string& section, std::wstring& out) {
    std::wstring wapp, wsection;
    if (!Utf8ToWide(app, wapp) || !Utf8ToWide(section, wsection)) return false;
    out = L"Software\\" + wapp + L"\\" + wsection;
    return true;
}

// Owns one open registry handle, so that each early return closes it; a copy would close the same
// handle twice. Use out() for a single open, since a second would overwrite the first handle
// without closing it.
class Key {
public:
    Key() = default;
    ~Key() {
        if (h_) RegCloseKey(h_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY* out() { return &h_; }
    HKEY get() const { return h_; }

private:
    HKEY h_ = nullptr;
};

}  // namespace

std::string RegistrySettingsStore::Read(const std::string& app, const std::string& section,
                                        const std::string& key, const std::string& defaultValue) {
    std::wstring path, name;
    if (!KeyPath(app, section, path) || !Utf8ToWide(key, name)) return defaultValue;
    Key k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, k.out()) !=
        ERROR_SUCCESS)
        return defaultValue;

    // The value may change between the size query and the read; ask again when it grew.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0, size = 0;
        LONG rc = RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return defaultValue;
        // Registry sizes are in bytes: a reported 10 gives 5 characters plus 1 spare, so the
        // second query is offered 12 bytes. The spare also keeps the buffer non-empty when the
        // stored size is 0.
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        rc = RegQueryValueExW(k.get(), name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(&value[0]), &got);
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return defaultValue;
        // Stored strings usually carry their terminating null, but need not.
        value.resize(got / sizeof(wchar_t));
        size_t end = value.find(L'\0');
        if (end != std::wstring::npos) value.resize(end);
        return Narrow(value);
    }
    // The value outgrew the buffer on all four attempts; the limit keeps a busy writer from
    // holding the caller here.
    return defaultValue;
}

bool RegistrySettingsStore::Write(const std::string& app, const std::string& section,
                                  const std::string& key, const std::string& value) {
    std::wstring path, name, data;
    if (!KeyPath(app, section, path) || !Utf8ToWide(key, name) || !Utf8ToWide(value, data))
        return false;
    Key k;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, k.out(), nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts bytes and includes the terminating null: "abc" is stored as 8.
    DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(k.get(), name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data.c_str()), bytes) == ERROR_SUCCESS;
}

}  // namespace corvane::platform::win32
