/*
 * Reduces a network path to its share root or to a normalised folder below it, by string work
 * alone. ShareFolder converts slashes first, since ShareRoot looks for backslashes only, then
 * appends the resolved names to that root.
 */
#include "platform/share_path.h"

#include <algorithm>
#include <vector>

namespace corvane::platform {

bool IsNetworkPath(const std::string& path) { return path.rfind("\\\\", 0) == 0; }

std::string ShareRoot(const std::string& path) {
    if (!IsNetworkPath(path)) return std::string();
    // In "\\server\share" this finds index 8; a hit at 2 means the server name is empty.
    const size_t serverEnd = path.find('\\', 2);
    if (serverEnd == std::string::npos || serverEnd == 2) return std::string();
    const std::string server = path.substr(2, serverEnd - 2);
    if (server == "?" || server == ".") return std::string();
    // npos is the largest size_t, so without a further backslash the share ends with the path.
    const size_t shareEnd = std::min(path.find('\\', serverEnd + 1), path.size());
    const std::string share = path.substr(serverEnd + 1, shareEnd - serverEnd - 1);
    if (share.empty() || share == "." || share == "..") return std::string();
    return path.substr(0, shareEnd) + "\\";
}

std::string ShareFolder(const std::string& given) {
    std::string path = given;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string full = ShareRoot(path);
    if (full.empty()) return full;
    std::vector<std::string> parts;
    for (size_t start = full.size(); start <= path.size();) {
        const size_t end = std::min(path.find('\\', start), path.size());
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    // As the system does with a path, trailing dots and blanks of the last name are dropped.
    while (!parts.empty()) {
        // A name of only dots and blanks vanishes and the one before it is trimmed in turn: "a\b.
        // \..." gives "a\b".
        std::string& last = parts.back();
        while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
        if (!last.empty()) break;
        parts.pop_back();
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) full += '\\';
        full += parts[i];
    }
    return full;
}

}  // namespace corvane::platform
