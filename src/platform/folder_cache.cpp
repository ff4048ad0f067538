/*
 * Wraps another file system and, while a hold is open, answers repeated folder reads from a map
 * keyed by folded path. Calls that create, remove or rename drop the parent folder's listing
 * first, so the next read asks the inner file system again.
 */
#include "platform/folder_cache.h"

#include "platform/case_fold.h"

namespace corvane::platform {

namespace {

// "C:\Photos\", "C:\Photos" and "c:\PHOTOS" are one folder, and so are "Äpfel" and "äpfel".
std::string Key(const std::string& dir) {
    // A drive root keeps its separator: "C:\" has 3 characters and stays whole.
    if (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/'))
        return FoldText(std::string_view(dir).substr(0, dir.size() - 1));
    return FoldText(dir);
}

}  // namespace

void FolderCache::Release() {
    // A Release with no Hold open leaves the count at 0.
    if (holds_ > 0 && --holds_ == 0) kept_.clear();
}

std::shared_ptr<const std::vector<DirEntry>> FolderCache::ReadFolder(const std::string& dir) {
    if (!holds_) return inner_.ReadFolder(dir);
    const std::string key = Key(dir);
    auto it = kept_.find(key);
    if (it != kept_.end()) return it->second;
    // A throw here leaves nothing kept, so the next call reads again.
    std::shared_ptr<const std::vector<DirEntry>> entries = inner_.ReadFolder(dir);  // may throw
    kept_.emplace(key, entries);
    return entries;
}

void FolderCache::Forget(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    // For "C:\a.jpg" the slash is at 2, so 3 characters are taken: "C:\", the root's own key.
    if (slash != std::string::npos) kept_.erase(Key(path.substr(0, slash == 2 ? 3 : slash)));
}

std::unique_ptr<OutputFile> FolderCache::CreateReplacing(const std::string& path) {
    // A page written within an action is a new entry of its folder.
    Forget(path);
    return inner_.CreateReplacing(path);
}

bool FolderCache::CreateHiddenFolder(const std::string& path) {
    Forget(path);
    return inner_.CreateHiddenFolder(path);
}

bool FolderCache::RemoveFile(const std::string& path) {
    Forget(path);
    return inner_.RemoveFile(path);
}

bool FolderCache::Rename(const std::string& from, const std::string& to) {
    Forget(from);
    // A move between folders changes both listings.
    Forget(to);
    return inner_.Rename(from, to);
}

}  // namespace corvane::platform
