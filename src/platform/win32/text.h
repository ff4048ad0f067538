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

// What a path handed to the system is used for.
enum class PathUse {
    kFile,              // files, folders, patterns
    kCurrentDirectory,  // SetCurrentDirectoryW, which is never given MAX_PATH - 1 or more
};

// The one form in which paths reach the file system. A full path of MAX_PATH - 12 characters or
// more (the room CreateDirectory leaves for a file name) gets the "\\?\" form, "\\?\UNC\" for
// a share, which lifts the system's limit; any other path stays as it is. The system does not
// normalise that form, so a long path is first made full (GetFullPathNameW: no "." or "..",
// backslashes only). A current directory is handed over as it is: "\\?\" would count against
// the limit that applies to it whatever its form.
std::wstring SystemPath(const std::wstring& path, PathUse use = PathUse::kFile);

// The length from which SystemPath uses the "\\?\" form.
constexpr size_t kLongPathFrom = 260 - 12;

}  // namespace corvane::platform::win32
