#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace corvane::platform::win32 {

void Win32Collation::SortKey(std::string_view name, std::string& key) {
    key.clear();
    if (name.empty()) return;
    // UTF-16 never needs more units than UTF-8 has bytes. The buffers live with the service, so
    // sorting a large folder allocates nothing per name.
    wide_.resize(name.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                          &wide_[0], static_cast<int>(wide_.size()));
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    int bytes = 0;
    if (units > 0) {
        if (buffer_.size() < static_cast<size_t>(units) * 8 + 32)
            buffer_.resize(static_cast<size_t>(units) * 8 + 32);
        bytes = LCMapStringW(LOCALE_USER_DEFAULT, flags, wide_.data(), units,
                             reinterpret_cast<LPWSTR>(&buffer_[0]), static_cast<int>(buffer_.size()));
        if (bytes == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            const int needed = LCMapStringW(LOCALE_USER_DEFAULT, flags, wide_.data(), units, nullptr, 0);
            if (needed > 0) {
                buffer_.resize(static_cast<size_t>(needed));
                bytes = LCMapStringW(LOCALE_USER_DEFAULT, flags, wide_.data(), units,
                                     reinterpret_cast<LPWSTR>(&buffer_[0]), needed);
            }
        }
    }
    if (bytes > 0) {
        key.assign(buffer_.data(), static_cast<size_t>(bytes - 1));  // without its closing 0
        return;
    }
    // A name the system could not map (not seen in practice) sorts by its bytes.
    key.assign(name.data(), name.size());
}

}  // namespace corvane::platform::win32
