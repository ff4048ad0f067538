#include "ui/paths.h"

#include <cctype>

#include "index/paths.h"
#include "ui/controls.h"

namespace corvane::ui {

namespace {

bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

size_t Characters(const std::string& s, size_t from, size_t to) {
    size_t n = 0;
    for (size_t i = from; i < to; ++i) n += StartsCharacter(s[i]);
    return n;
}

// The byte offset where the last `n` characters of `s` begin.
size_t StartOfLast(const std::string& s, size_t n) {
    if (n == 0) return s.size();
    for (size_t i = s.size(); i-- > 0;)
        if (StartsCharacter(s[i]) && --n == 0) return i;
    return 0;
}

}  // namespace

size_t AfterCharacters(const std::string& text, size_t n) {
    for (size_t i = 0; i < text.size(); ++i)
        if (StartsCharacter(text[i]) && n-- == 0) return i;
    return text.size();
}

std::string RecentFolderShown(const std::string& path, size_t maxChars) {
    const size_t total = Characters(path, 0, path.size());
    if (total <= maxChars) return path;
    const std::string dots = "...";
    if (maxChars <= dots.size()) return path.substr(0, AfterCharacters(path, maxChars));

    // The root, the first folders that fit, "...\" and the last name, when at least one folder
    // lies between the root and the last name to be left out.
    const size_t rootSize = RootOf(path).size();
    const size_t lastSlash = path.rfind('\\');
    if (lastSlash != std::string::npos && lastSlash >= rootSize && lastSlash + 1 < path.size()) {
        const size_t fixed = Characters(path, lastSlash + 1, path.size()) + dots.size() + 1;
        size_t headEnd = rootSize;
        size_t headChars = Characters(path, 0, rootSize);
        if (headChars + fixed <= maxChars) {
            for (size_t next = path.find('\\', headEnd); next < lastSlash;
                 next = path.find('\\', headEnd)) {
                const size_t chars = headChars + Characters(path, headEnd, next + 1);
                if (chars + fixed > maxChars) break;
                headEnd = next + 1;
                headChars = chars;
            }
            return path.substr(0, headEnd) + dots + path.substr(lastSlash);
        }
    }
    // Too long a last name: the cut goes through the middle of the whole path.
    const size_t front = (maxChars - dots.size()) / 2;
    const size_t back = maxChars - dots.size() - front;
    return path.substr(0, AfterCharacters(path, front)) + dots +
           path.substr(StartOfLast(path, back));
}

// "c:" and "c: [data]" pass; "c:\x" and "c:x" do not. The cast matters because isalpha is
// undefined for negative values.
bool IsDriveText(const std::string& text) {
    if (text.size() < 2 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    return text.size() == 2 || text[2] == ' ';
}

int BuildDirItems(platform::FileSystem& fs, platform::Collation& collation, const std::string& path,
                  std::vector<DirItem>& items, SubfolderOrder& sorted) {
    items.clear();
    const std::string root = RootOf(path);
    if (root.empty()) throw Failure(path);
    // The path's own folders, root first, each one level deeper.
    items.push_back({root, root, 0, true});
    size_t start = root.size();
    int level = 0;
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        ++level;
        items.push_back({path.substr(start, end - start), path.substr(0, end), level, true});
        start = end + 1;
    }
    const int current = static_cast<int>(items.size()) - 1;
    // Then its subfolders, closed, sorted once for every build of the listing.
    const std::shared_ptr<const std::vector<platform::DirEntry>> entries = fs.ReadFolder(path);
    if (sorted.from.lock() != entries) {
        sorted.order = index::Subfolders(*entries, collation, index::kFolderListSubfolders);
        sorted.from = entries;
    }
    for (const uint32_t i : sorted.order) {
        const std::string& name = (*entries)[i].name;
        items.push_back({name, JoinPath(path, name), level + 1, false});
    }
    return current;
}

}  // namespace corvane::ui
