// UTF-8 <-> UTF-16 conversion for the Win32 layer: the portable code speaks UTF-8, the wide
// Windows APIs speak UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace corvane::platform::win32 {

// Strict conversions: false when the input is not well-formed (invalid UTF-8, or a lone
// surrogate in UTF-16); `out` is then left empty.
bool Utf8ToWide(std::string_view utf8, std::wstring& out);
bool WideToUtf8(std::wstring_view wide, std::string& out);

// Lenient conversions for display text: malformed input becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

}  // namespace corvane::platform::win32
