/*
 * Takes Windows paths apart and puts them together as plain text. RootOf hands network paths to
 * ShareRoot; ShareFolder cuts that root off and has ResolveBelow rebuild the rest, and
 * NormalizeDirectory uses ShareFolder for network paths. ShareRoot and RootOf know only
 * backslashes, so ShareFolder turns the slashes before it asks.
 */
#include "platform/windows_path.h"

#include <algorithm>

namespace corvane::platform {

bool IsNetworkPath(const std::string& path) { return path.rfind("\\\\", 0) == 0; }

std::string ShareRoot(const std::string& path) {
    if (!IsNetworkPath(path)) return std::string();
    const size_t serverEnd = path.find('\\', 2);
    if (serverEnd == std::string::npos || serverEnd == 2) return std::string();
    const std::string server = path.substr(2, serverEnd - 2);
    if (server == "?" || server == ".") return std::string();
    // Without a further backslash find gives npos, the largest size_t, so min picks the end of the
    // text. For "\\srv\pics" that is 10, and the root comes out one longer than the path.
    const size_t shareEnd = std::min(path.find('\\', serverEnd + 1), path.size());
    const std::string share = path.substr(serverEnd + 1, shareEnd - serverEnd - 1);
    if (share.empty() || share == "." || share == "..") return std::string();
    return path.substr(0, shareEnd) + "\\";
}

std::string RootOf(const std::string& path) {
    if (IsNetworkPath(path)) return ShareRoot(path);
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return std::string();
    return path.substr(0, 3);
}

std::string ResolveBelow(const std::string& root, const std::string& below) {
    std::string path = below;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::vector<std::string> parts;
    // The bound includes path.size(), so text ending in a backslash gives one last empty part,
    // which is dropped like the others.
    for (size_t start = 0; start <= path.size();) {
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
        std::string& last = parts.back();
        while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
        // A name of dots and blanks alone, such as "...", vanishes, and the name before it is
        // trimmed in turn.
        if (!last.empty()) break;
        parts.pop_back();
    }
    std::string full = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) full += '\\';
        full += parts[i];
    }
    return full;
}

std::string ShareFolder(const std::string& given) {
    std::string path = given;
    std::replace(path.begin(), path.end(), '/', '\\');
    const std::string root = ShareRoot(path);
    if (root.empty()) return root;
    // The root may be longer than the path by its added backslash; substr would then throw, so an
    // empty text is passed instead.
    return ResolveBelow(root, root.size() < path.size() ? path.substr(root.size()) : "");
}

std::string NormalizeDirectory(const std::string& path) {
    if (IsNetworkPath(path)) {
        const std::string folder = ShareFolder(path);
        return folder.empty() ? path : folder;
    }
    std::string p = path;
    if (p.size() == 2 && p[1] == ':') return p + "\\";
    while (p.size() > 3 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    return p;
}

std::string ParentFolder(const std::string& path) {
    const std::string root = RootOf(path);
    if (root.empty() || path.size() <= root.size()) return {};
    const size_t slash = path.rfind('\\');
    // In "C:\a" the last backslash is at 2, inside the root of 3, so the root is the answer; in
    // "C:\a\b" it is at 4, and the cut gives "C:\a".
    return slash < root.size() ? root : path.substr(0, slash);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == '\\') return directory + name;
    return directory + "\\" + name;
}

std::vector<std::string> FoldersAbove(const std::string& folder) {
    std::vector<std::string> above;
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
    // Trimmed, "C:\" is "C:" and has no root, while a share's root comes back longer than dir;
    // both end at the test below.
    const std::string root = RootOf(dir);
    if (root.empty() || dir.size() <= root.size()) return above;  // no root, or the root itself
    above.push_back(root);
    for (size_t i = root.size(); i < dir.size(); ++i)
        if (dir[i] == '\\') above.push_back(dir.substr(0, i));
    return above;
}

}  // namespace corvane::platform
