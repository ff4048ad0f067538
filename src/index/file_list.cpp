#include "index/file_list.h"

#include <algorithm>
#include <cstdint>

#include "platform/ascii_text.h"
#include "platform/temporary_name.h"

namespace corvane::index {

namespace {

// Letter case is folded for ASCII only; other bytes compare as they stand.
inline unsigned char Lower(char c) { return static_cast<unsigned char>(platform::LowerAscii(c)); }

std::vector<std::string_view> SplitPattern(std::string_view pattern) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = pattern.find(';', start);
        parts.push_back(pattern.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// An entry the list may show: a file, neither hidden nor a system file.
bool IsListable(const platform::DirEntry& e) { return !e.IsDirectory() && !e.IsHiddenOrSystem(); }

}  // namespace

std::string BuildTypePattern(int gif, int jpg, int png) {
    std::string pattern;
    if (gif != 0) pattern += "*.gif;";
    if (jpg != 0) pattern += "*.jpg;";
    if (png != 0) pattern += "*.png;";
    if (pattern.empty()) return ".?";
    pattern.pop_back();
    return pattern;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // "*.gif" and the like: a plain, case-blind comparison of the end of the name.
    if (!pattern.empty() && pattern[0] == '*' &&
        pattern.find_first_of("*?", 1) == std::string_view::npos) {
        const size_t tail = pattern.size() - 1;
        if (name.size() < tail) return false;
        for (size_t i = 0; i < tail; ++i)
            if (Lower(name[name.size() - tail + i]) != Lower(pattern[1 + i])) return false;
        return true;
    }
    // One backtrack point for the last "*" keeps this linear for the usual "*.ext" patterns.
    size_t n = 0, p = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

FileList::FileList(platform::FileSystem& fs, platform::Collation& collation)
    : fs_(fs), collation_(collation) {}

void FileList::SetPath(const std::string& directoryPath) {
    Rebuild(directoryPath, pattern_);  // throws before anything changed
    path_ = directoryPath;
}

void FileList::SetPattern(const std::string& pattern) {
    pattern_ = pattern;
    if (path_.empty()) return;  // no directory yet: nothing to list
    try {
        Rebuild(path_, pattern_);
    } catch (...) {
        names_.clear();
        selected_ = -1;
        throw;
    }
}

void FileList::SetSelectedPosition(int position) {
    if (position < -1 || position >= Count()) throw Failure("list position out of range");
    selected_ = position;
}

void FileList::Rebuild(const std::string& path, const std::string& pattern) {
    const std::vector<std::string_view> patterns = SplitPattern(pattern);
    auto matches = [&patterns](const std::string& name) {
        for (std::string_view single : patterns)
            if (MatchesPattern(name, single)) return true;
        return false;
    };
    // The folder's one listing, which the directory list of the same action may share. Sorting
    // is the costly part, so the files of a listing are sorted once, whatever patterns are
    // applied to it afterwards.
    const std::shared_ptr<const std::vector<platform::DirEntry>> entries = fs_.ReadFolder(path);
    if (sortedFrom_.lock() != entries) {
        temporaries_.clear();
        for (const platform::DirEntry& e : *entries) {
            std::string_view made;
            if (!e.IsDirectory() && platform::IsTemporaryName(e.name, made))
                temporaries_.push_back(e.name);
        }
        // Most folders of a deep tree hold no file of the pattern: they need no keys at all.
        // Their sort waits for a pattern that finds something in the same listing.
        bool any = false;
        for (const platform::DirEntry& e : *entries)
            if (IsListable(e) && matches(e.name)) {
                any = true;
                break;
            }
        if (!any) {
            names_.clear();
            selected_ = -1;
            return;
        }
        SortFiles(*entries);
        sortedFrom_ = entries;
    }

    std::vector<std::string> names;
    names.reserve(order_.size());
    for (const uint32_t i : order_) {
        const std::string& name = (*entries)[i].name;
        if (matches(name)) names.push_back(name);
    }
    names_ = std::move(names);
    selected_ = -1;
}

void FileList::SortFiles(const std::vector<platform::DirEntry>& entries) {
    std::vector<uint32_t> files;
    for (size_t i = 0; i < entries.size(); ++i)
        if (IsListable(entries[i])) files.push_back(static_cast<uint32_t>(i));

    // Sort on the collation's keys, made once per name rather than per comparison, led by eight
    // bytes as one number so that most comparisons touch no string at all: the eight after the
    // prefix that all keys share ("IMG_", "Photo "). Names that sort as equal (possible on a
    // case-sensitive host) keep a fixed order by their bytes.
    struct Item {
        uint64_t head;
        uint32_t file;  // index into `files` and `keys`
    };
    std::vector<std::string> keys(files.size());
    size_t shared = std::string::npos;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string& key = keys[i];
        collation_.SortKey(entries[files[i]].name, key);
        size_t k = 0;
        while (k < shared && k < key.size() && key[k] == keys[0][k]) ++k;
        shared = k;
    }
    if (files.empty()) shared = 0;
    std::vector<Item> items(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        uint64_t head = 0;
        for (size_t k = shared; k < shared + 8; ++k)
            head = (head << 8) | (k < keys[i].size() ? static_cast<unsigned char>(keys[i][k]) : 0u);
        items[i] = {head, static_cast<uint32_t>(i)};
    }
    // std::string::compare orders bytes as unsigned values, as the heads do.
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.head != b.head) return a.head < b.head;
        const int c = keys[a.file].compare(keys[b.file]);
        return c != 0 ? c < 0
                      : entries[files[a.file]].name.compare(entries[files[b.file]].name) < 0;
    });
    order_.clear();
    order_.reserve(items.size());
    for (const Item& item : items) order_.push_back(files[item.file]);
}

}  // namespace corvane::index
