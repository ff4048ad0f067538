/*
 * Converts text between UTF-8 and UTF-16 and picks the form in which a path goes to the system.
 * The strict conversions report malformed input and the lenient ones replace it, over the same two
 * helpers; empty input gives empty output. SystemPath settles what it can by inspection and asks
 * the system for a full name only after that.
 */
#include "platform/win32/text.h"

#include <windows.h>

#include "platform/windows_path.h"

namespace corvane::platform::win32 {

namespace {

std::wstring ToWide(std::string_view utf8, DWORD flags, bool& ok) {
    ok = true;
    std::wstring out;
    if (utf8.empty()) return out;
    // This call only measures. With the length passed explicitly, n counts no terminator; under
    // MB_ERR_INVALID_CHARS malformed input already fails here.
    int n =
        MultiByteToWideChar(CP_UTF8, flags, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) {
        ok = false;
        return out;
    }
    out.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, flags, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

bool IsWellFormed(std::wstring_view wide) {
    for (size_t i = 0; i < wide.size(); ++i) {
        wchar_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs a low one right after it: D83D DE00 passes and both units are
            // skipped, D83D 0041 fails.
            if (i + 1 >= wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// WideCharToMultiByte has no strict mode for UTF-8 on Windows XP, so lone surrogates are
// checked (IsWellFormed) or replaced here.
std::string ToUtf8(std::wstring_view wide) {
    std::string out;
    if (wide.empty()) return out;
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr,
                        nullptr);
    return out;
}

}  // namespace

bool Utf8ToWide(std::string_view utf8, std::wstring& out) {
    bool ok = false;
    out = ToWide(utf8, MB_ERR_INVALID_CHARS, ok);
    if (!ok) out.clear();
    return ok;
}

bool WideToUtf8(std::wstring_view wide, std::string& out) {
    out.clear();
    if (!IsWellFormed(wide)) return false;
    out = ToUtf8(wide);
    // Empty output from non-empty input means that the conversion itself failed.
    return out.size() > 0 || wide.empty();
}

std::wstring Widen(std::string_view utf8) {
    bool ok = false;
    return ToWide(utf8, 0, ok);
}

std::string Narrow(std::wstring_view wide) {
    if (IsWellFormed(wide)) return ToUtf8(wide);
    std::wstring fixed(wide);
    for (size_t i = 0; i < fixed.size(); ++i) {
        wchar_t c = fixed[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < fixed.size() && fixed[i + 1] >= 0xDC00 &&
            fixed[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // One unit replaces one unit, so the indexes stay valid: D83D 0041 becomes FFFD 0041.
            fixed[i] = 0xFFFD;
        }
    }
    return ToUtf8(fixed);
}

namespace {

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\..." or "\\server\...", with backslashes only and no "." or ".." part: the system would
// not change it.
bool IsPlainFull(const std::wstring& path) {
    const bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
    const bool share = path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
    if (!drive && !share) return false;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == L'/') return false;
        if (path[i] == L'.' && i > 0 && IsSlash(path[i - 1])) {
            // For a final dot, path[i + 1] is the string's terminating null. In "C:\a\.." the dot
            // at 5 gives next = 7, the size, so the path is not plain; "C:\a\.git" is.
            const size_t next = path[i + 1] == L'.' ? i + 2 : i + 1;
            if (next >= path.size() || IsSlash(path[next])) return false;
        }
    }
    return true;
}

std::wstring FullPathName(const std::wstring& path) {
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(path.c_str(), n, &full[0], nullptr);
    // On success n excludes the terminator that the first call counted; n at or above the buffer
    // size means the name no longer fits.
    if (n == 0 || n >= full.size()) return path;
    full.resize(n);
    return full;
}

}  // namespace

std::wstring SystemPath(const std::wstring& path, PathUse use) {
    // Already in the system's own form ("\\?\", "\\.\"): nothing to add.
    if (IsSystemForm(path)) return path;
    if (use == PathUse::kCurrentDirectory) return path;
    if (path.size() < kLongPathFrom && IsPlainFull(path)) return path;
    // A short relative path can be long once full: "a.htm" in a folder of 245 characters gives 245
    // + 1 + 5 = 251, past 248.
    const std::wstring full = FullPathName(path);
    if (full.size() < kLongPathFrom) return path;
    const std::wstring longForm = LongPathForm(full);
    return longForm.empty() ? path : longForm;
}

}  // namespace corvane::platform::win32
