#include "ui/paths.h"

#include <algorithm>
#include <cctype>

#include "ui/controls.h"

namespace corvane::ui {

bool IsDriveText(const std::string& text) {
    if (text.size() < 2 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    return text.size() == 2 || text[2] == ' ';
}

std::string NormalizeDirectory(const std::string& path) {
    std::string p = path;
    if (p.size() == 2 && p[1] == ':') return p + "\\";
    while (p.size() > 3 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    return p;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == '\\') return directory + name;
    return directory + "\\" + name;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

int BuildDirItems(platform::FileSystem& fs, const std::string& path, std::vector<DirItem>& items) {
    items.clear();
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') throw Failure(path);
    // The path's own folders, root first, each one level deeper.
    const std::string root = path.substr(0, 3);
    items.push_back({root, root, 0, true});
    size_t start = 3;
    int level = 0;
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        ++level;
        items.push_back({path.substr(start, end - start), path.substr(0, end), level, true});
        start = end + 1;
    }
    const int current = static_cast<int>(items.size()) - 1;
    // Then its subfolders, closed, sorted without regard to case.
    std::vector<std::string> subfolders;
    const std::shared_ptr<const std::vector<platform::DirEntry>> entries = fs.ReadFolder(path);
    for (const platform::DirEntry& e : *entries)
        if (e.IsDirectory() && !e.IsHiddenOrSystem()) subfolders.push_back(e.name);
    std::sort(subfolders.begin(), subfolders.end(), LessNoCase);
    for (const std::string& name : subfolders)
        items.push_back({name, JoinPath(path, name), level + 1, false});
    return current;
}

}  // namespace corvane::ui
