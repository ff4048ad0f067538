/*
 * Turns full Windows paths into host paths by swapping the drive or share prefix for its mapped
 * folder. Map and MapShare normalise what they store (upper-case letters, lower-case share names,
 * no trailing slash on the folder), and ToHost relies on that when it looks up a prefix and joins
 * the rest.
 */
#include <cctype>

#include "platform/posix/posix_platform.h"
#include "platform/windows_path.h"

namespace corvane::platform::posix {

namespace {
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

void DriveMap::Map(char letter, const std::string& hostFolder) {
    // ToHost appends a rest that starts with a slash, so "/data/" is kept as "/data"; a lone "/"
    // stays.
    std::string host = hostFolder;
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    drives_[Upper(letter)] = host;
}

void DriveMap::Unmap(char letter) { drives_.erase(Upper(letter)); }

bool DriveMap::Has(char letter) const { return drives_.count(Upper(letter)) != 0; }

void DriveMap::MapShare(const std::string& share, const std::string& hostFolder) {
    std::string host = hostFolder;
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    shares_[Lower(share)] = host;
}

std::string DriveMap::ToHost(const std::string& windowsPath) const {
    std::string rest;
    const std::string* host = nullptr;
    if (IsNetworkPath(windowsPath)) {
        // "\\server\share" and what follows it.
        const std::string root = ShareRoot(windowsPath);
        if (root.empty()) throw Failure(windowsPath);
        // For "\\server\share\a.gif" the root has 15 characters with its closing backslash, so
        // share is 14 and rest becomes "\a.gif".
        const size_t share = root.size() - 1;  // the share's name ends here
        auto it = shares_.find(Lower(windowsPath.substr(0, share)));
        if (it == shares_.end()) throw Failure(windowsPath);
        host = &it->second;
        rest = windowsPath.substr(share);
    } else {
        if (windowsPath.size() < 2 || windowsPath[1] != ':') throw Failure(windowsPath);
        auto it = drives_.find(Upper(windowsPath[0]));
        if (it == drives_.end()) throw Failure(windowsPath);
        host = &it->second;
        rest = windowsPath.substr(2);
    }
    if (!rest.empty() && rest[0] != '\\') throw Failure(windowsPath);  // drive-relative
    for (char& c : rest)
        if (c == '\\') c = '/';
    while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
    // "C:\" leaves just "/", which is dropped so that a root maps to the bare host folder.
    if (rest == "/") rest.clear();
    return *host + rest;
}

}  // namespace corvane::platform::posix
