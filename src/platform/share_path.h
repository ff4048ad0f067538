// Paths of network shares, "\\server\share\dir": a share's root plays the part a drive's root
// plays in "C:\dir". Portable, for every layer and both sides of the platform.
#pragma once

#include <string>

namespace corvane::platform {

// Whether a path begins with two backslashes: a share's path ("\\server\share\dir"), or another
// network or device form ("\\server", "\\?\C:\x", "\\.\pipe").
bool IsNetworkPath(const std::string& path);

// The root of a share's path, "\\server\share\", for "\\server\share" and anything below it;
// empty for every other path, "\\server" alone and the system's own forms "\\?\" and "\\.\"
// among them. Backslashes only.
std::string ShareRoot(const std::string& path);

// A share's folder in the form the folder list gives it: "/" as "\", "." and ".." resolved (no
// ".." leaves the share), the last name without trailing dots and blanks, and no trailing
// backslash but at the share's root ("\\server\share\"). Empty when the path names no share.
std::string ShareFolder(const std::string& path);

}  // namespace corvane::platform
