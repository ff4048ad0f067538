#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace corvane::platform::win32 {

namespace {

const DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;

// The system's sort key of a UTF-16 text, without its closing 0; false when it gives none.
bool SystemKey(const wchar_t* text, int units, std::string& buffer, std::string& key) {
    if (buffer.size() < static_cast<size_t>(units) * 8 + 32)
        buffer.resize(static_cast<size_t>(units) * 8 + 32);
    int bytes = LCMapStringW(LOCALE_USER_DEFAULT, kFlags, text, units,
                             reinterpret_cast<LPWSTR>(&buffer[0]), static_cast<int>(buffer.size()));
    if (bytes == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        const int needed = LCMapStringW(LOCALE_USER_DEFAULT, kFlags, text, units, nullptr, 0);
        if (needed <= 0) return false;
        buffer.resize(static_cast<size_t>(needed));
        bytes = LCMapStringW(LOCALE_USER_DEFAULT, kFlags, text, units,
                             reinterpret_cast<LPWSTR>(&buffer[0]), needed);
    }
    if (bytes <= 0) return false;
    key.assign(buffer.data(), static_cast<size_t>(bytes - 1));
    return true;
}

}  // namespace

// Most file names are plain ASCII, and for those the user's key is, in every locale without
// contractions of ASCII letters, each character's own weights one after another followed by
// the sections that stay empty for such names (the separators the system gives a single
// character: four 01 bytes on current systems). The weights and that tail come from the system
// itself, and the shortcut is used only after the system has given the same keys for every
// pair of letters and digits and a few longer names; otherwise every name goes to the system.
void Win32Collation::Prepare() {
    prepared_ = true;
    std::string key, buffer;
    const wchar_t a = L'a';
    if (!SystemKey(&a, 1, buffer, key)) return;
    const size_t first = key.find('\x01');
    if (first == std::string::npos || first == 0 ||
        key.find_first_not_of('\x01', first) != std::string::npos)
        return;
    tail_ = key.substr(first);
    for (int c = 0x20; c < 0x7F; ++c) {
        const wchar_t w = static_cast<wchar_t>(c);
        std::string& weight = weights_[c];
        weight.clear();
        if (!SystemKey(&w, 1, buffer, key)) return;
        const size_t end = key.find('\x01');
        // Characters the word sort sets apart (hyphen, apostrophe) have no weight of their own:
        // their keys start with the separators and carry special weights after them.
        if (end == std::string::npos || end == 0 || key.compare(end, std::string::npos, tail_) != 0)
            continue;
        weight = key.substr(0, end);
    }
    auto agrees = [&](const std::wstring& text) {
        std::string fast;
        if (!FastKey(std::string(text.begin(), text.end()), fast)) return true;
        return SystemKey(text.data(), static_cast<int>(text.size()), buffer, key) && key == fast;
    };
    // Contractions join letters (and, in some locales, a letter and a digit).
    const std::wstring alnum = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::wstring pair(2, L' ');
    for (const wchar_t x : alnum)
        for (const wchar_t y : alnum) {
            pair[0] = x;
            pair[1] = y;
            if (!agrees(pair)) return;
        }
    for (const wchar_t* text :
         {L"dzs", L"DZS", L"Photo 0001_12.JPG", L"IMG_0042 (2).png", L"a b.gif", L"Zz~9!.jpg"})
        if (!agrees(text)) return;
    fast_ = true;
}

bool Win32Collation::FastKey(std::string_view name, std::string& key) const {
    key.clear();
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || weights_[u].empty()) return false;
        key += weights_[u];
    }
    key += tail_;
    return true;
}

void Win32Collation::SortKey(std::string_view name, std::string& key) {
    key.clear();
    if (name.empty()) return;
    if (!prepared_) Prepare();
    if (fast_ && FastKey(name, key)) return;
    // UTF-16 never needs more units than UTF-8 has bytes. The buffers live with the service, so
    // sorting a large folder allocates nothing per name.
    wide_.resize(name.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                          &wide_[0], static_cast<int>(wide_.size()));
    ++systemKeys_;
    if (units > 0 && SystemKey(wide_.data(), units, buffer_, key)) return;
    // A name the system could not map (not seen in practice) sorts by its bytes.
    key.assign(name.data(), name.size());
}

}  // namespace corvane::platform::win32
