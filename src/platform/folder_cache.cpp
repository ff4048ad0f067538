#include "platform/folder_cache.h"

#include <algorithm>

namespace corvane::platform {

namespace {

unsigned char Upper(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - ('a' - 'A')) : u;
}

// "C:\Photos\" and "C:\Photos" are one folder.
std::string Key(const std::string& dir) {
    if (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/'))
        return dir.substr(0, dir.size() - 1);
    return dir;
}

}  // namespace

bool FolderCache::LessNoCase::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Upper(x) < Upper(y); });
}

void FolderCache::Release() {
    if (holds_ > 0 && --holds_ == 0) kept_.clear();
}

std::shared_ptr<const std::vector<DirEntry>> FolderCache::ReadFolder(const std::string& dir) {
    if (!holds_) return inner_.ReadFolder(dir);
    const std::string key = Key(dir);
    auto it = kept_.find(key);
    if (it != kept_.end()) return it->second;
    std::shared_ptr<const std::vector<DirEntry>> entries = inner_.ReadFolder(dir);  // may throw
    kept_.emplace(key, entries);
    return entries;
}

std::unique_ptr<OutputFile> FolderCache::CreateReplacing(const std::string& path) {
    // A page written within an action is a new entry of its folder.
    const size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos) kept_.erase(Key(path.substr(0, slash == 2 ? 3 : slash)));
    return inner_.CreateReplacing(path);
}

}  // namespace corvane::platform
