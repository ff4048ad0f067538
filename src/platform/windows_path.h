// Windows paths in the one form the program speaks of them: a drive's "C:\dir" or a share's
// "\\server\share\dir", backslashes, no trailing backslash but at a root. A share's root plays
// the part a drive's root plays. Every layer and both sides of the platform find roots, resolve
// names and join them here. Portable: the text only, no file system.
#pragma once

#include <string>
#include <vector>

namespace corvane::platform {

// Whether a path begins with two backslashes: a share's path ("\\server\share\dir"), or another
// network or device form ("\\server", "\\?\C:\x", "\\.\pipe").
bool IsNetworkPath(const std::string& path);

// The root of a share's path, "\\server\share\", for "\\server\share" and anything below it;
// empty for every other path, "\\server" alone and the system's own forms "\\?\" and "\\.\"
// among them. Backslashes only.
std::string ShareRoot(const std::string& path);

// The root of a full path: "C:\" (the letter as given) or a share's "\\server\share\"; empty
// for any other text ("C:" alone, "C:x", "\x", "\\?\C:\x"). Backslashes only.
std::string RootOf(const std::string& path);

// `root` ("C:\" or "\\server\share\") and the names of `below` under it, with "/" read as "\",
// empty names and "." dropped, ".." one name up but never above the root, and the last name
// without its trailing dots and blanks, as the system takes a path; no trailing backslash but
// at the root.
std::string ResolveBelow(const std::string& root, const std::string& below);

// A share's folder in the form the folder list gives it: "/" as "\", "." and ".." resolved (no
// ".." leaves the share), the last name without trailing dots and blanks, and no trailing
// backslash but at the share's root ("\\server\share\"). Empty when the path names no share.
std::string ShareFolder(const std::string& path);

// A folder without a trailing backslash except at a drive's root; "C:" alone becomes "C:\". A
// share's folder takes ShareFolder's form; other network forms stay as they are.
std::string NormalizeDirectory(const std::string& path);

// The folder that holds `path`: "C:\a" for "C:\a\b", "C:\" for "C:\a", "\\server\share\" for
// "\\server\share\a"; empty at a root and for a path with no root (RootOf).
std::string ParentFolder(const std::string& path);

// The directory and the name joined by exactly one backslash.
std::string JoinPath(const std::string& directory, const std::string& name);

// The folders above `folder`, from its root down: "P:\" and "P:\Photos" for
// "P:\Photos\2003"; "\\server\share\" first for a share's folder. None for a root, nor for a
// path with no root (RootOf).
std::vector<std::string> FoldersAbove(const std::string& folder);

// The system's own forms, "\\?\..." and "\\.\...", which the system takes as they are. For
// UTF-8 and for the wide text of the Win32 calls alike.
template <class Char>
bool IsSystemForm(const std::basic_string<Char>& path) {
    return path.size() >= 4 && path[0] == '\\' && path[1] == '\\' &&
           (path[2] == '?' || path[2] == '.') && path[3] == '\\';
}

// The "\\?\" form of a full path, which takes a path past MAX_PATH: "\\?\C:\x" for "C:\x",
// "\\?\UNC\server\share\x" for "\\server\share\x"; a system form as it is; empty for a path
// that is neither.
template <class Char>
std::basic_string<Char> LongPathForm(const std::basic_string<Char>& full) {
    using Text = std::basic_string<Char>;
    if (IsSystemForm(full)) return full;
    if (full.size() >= 2 && full[0] == '\\' && full[1] == '\\')
        return Text{'\\', '\\', '?', '\\', 'U', 'N', 'C', '\\'} + full.substr(2);
    if (full.size() >= 3 && full[1] == ':' && full[2] == '\\')
        return Text{'\\', '\\', '?', '\\'} + full;
    return Text();
}

// A "\\?\" path in the plain form that the shell and the user read: "C:\x" for "\\?\C:\x",
// "\\server\x" for "\\?\UNC\server\x"; any other path as it is.
template <class Char>
std::basic_string<Char> WithoutLongPathPrefix(const std::basic_string<Char>& path) {
    using Text = std::basic_string<Char>;
    const Text unc{'\\', '\\', '?', '\\', 'U', 'N', 'C', '\\'};
    if (path.compare(0, unc.size(), unc) == 0) return Text{'\\', '\\'} + path.substr(unc.size());
    if (path.compare(0, 4, unc, 0, 4) == 0) return path.substr(4);
    return path;
}

}  // namespace corvane::platform
