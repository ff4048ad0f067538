#include "index/file_list.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace corvane::index {

namespace {

inline unsigned char Lower(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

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

FileList::FileList(platform::FileSystem& fs) : fs_(fs) {}

void FileList::SetPath(const std::string& directoryPath) {
    Rebuild(directoryPath, pattern_);  // throws before anything changed
    path_ = directoryPath;
}

void FileList::SetPattern(const std::string& pattern) {
    pattern_ = pattern;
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
    const std::vector<platform::DirEntry> entries = fs_.ListDirectory(path);
    const std::vector<std::string_view> patterns = SplitPattern(pattern);

    std::vector<std::string> names;
    for (const platform::DirEntry& e : entries) {
        if (e.IsDirectory() || e.IsHiddenOrSystem()) continue;
        for (std::string_view single : patterns)
            if (MatchesPattern(e.name, single)) {
                names.push_back(e.name);
                break;
            }
    }

    // Sort on lower-cased keys made once, not per comparison; names that differ only in case
    // (possible on a case-sensitive host) keep a fixed order by their bytes.
    std::vector<std::string> keys(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        keys[i].resize(names[i].size());
        std::transform(names[i].begin(), names[i].end(), keys[i].begin(),
                       [](char c) { return static_cast<char>(Lower(c)); });
    }
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // std::string::compare orders bytes as unsigned values.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : names[a].compare(names[b]) < 0;
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (size_t i : order) sorted.push_back(std::move(names[i]));

    names_ = std::move(sorted);
    selected_ = -1;
}

}  // namespace corvane::index
