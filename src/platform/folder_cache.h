// Folder listings kept for the length of one user action, so that every need of that action
// (the directory list's subfolders, the file list for any pattern, the count) is served by one
// pass over each folder. Between actions nothing is kept: a file added between two actions
// shows at the second.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace corvane::platform {

class FolderCache : public FileSystem {
public:
    explicit FolderCache(FileSystem& inner) : inner_(inner) {}

    // Holds may nest; listings are kept from the first Hold until the last Release.
    void Hold() { ++holds_; }
    void Release();
    bool Holding() const { return holds_ > 0; }

    // Served from what is kept while held, read through otherwise.
    std::shared_ptr<const std::vector<DirEntry>> ReadFolder(const std::string& dir) override;

    // Everything else goes straight through.
    std::vector<DirEntry> ListDirectory(const std::string& dir) override {
        return inner_.ListDirectory(dir);
    }
    bool FileInfo(const std::string& path, int64_t& size, LocalTime& modified) override {
        return inner_.FileInfo(path, size, modified);
    }
    std::string FindFirst(const std::string& path) override { return inner_.FindFirst(path); }
    uint32_t Attributes(const std::string& path) override { return inner_.Attributes(path); }
    std::unique_ptr<OutputFile> CreateReplacing(const std::string& path) override;
    bool ReadHead(const std::string& path, size_t maxBytes, std::string& bytes) override {
        return inner_.ReadHead(path, maxBytes, bytes);
    }
    bool ReadAt(const std::string& path, uint64_t offset, size_t maxBytes,
                std::string& bytes) override {
        return inner_.ReadAt(path, offset, maxBytes, bytes);
    }
    bool CreateHiddenFolder(const std::string& path) override;
    bool IsLink(const std::string& path) override { return inner_.IsLink(path); }
    bool RemoveFile(const std::string& path) override;
    bool Rename(const std::string& from, const std::string& to) override;

private:
    // A change in a folder drops what is kept of it.
    void Forget(const std::string& path);

    FileSystem& inner_;
    int holds_ = 0;
    // By folded path: Windows paths name the same folder whatever the letter case.
    std::map<std::string, std::shared_ptr<const std::vector<DirEntry>>> kept_;
};

}  // namespace corvane::platform
