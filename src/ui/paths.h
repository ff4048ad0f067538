// Windows path helpers shared by the controls and the handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/paths.h"
#include "platform/platform.h"
#include "platform/windows_path.h"

namespace corvane::ui {

struct DirItem;

// "d:" or "d: [label]": a drive text rather than a full path.
bool IsDriveText(const std::string& text);
// The platform's path rules (platform/windows_path.h), which the engine and the batch mode
// use too.
using platform::JoinPath;
using platform::NormalizeDirectory;
using platform::RootOf;

// The byte offset after the first `n` characters of UTF-8 text (its size when it has no more).
size_t AfterCharacters(const std::string& text, size_t n);

// The most characters the File menu shows of a recent folder.
constexpr size_t kRecentFolderShownChars = 60;
// What the File menu shows of a recent folder: the path itself when it has at most `maxChars`
// characters (UTF-8 characters, not bytes). A longer one keeps its root, as many of its first
// folders as fit, "..." for the folders left out and its last folder's name whole
// ("C:\Photos\...\Summer at the lake"); where that name is too long to stand whole beside the
// root, the path's first and last characters around "..." in its middle.
std::string RecentFolderShown(const std::string& path, size_t maxChars = kRecentFolderShownChars);

// The subfolders of one listing in sorted order, kept so that a listing shared by several
// builds of one action is sorted once.
struct SubfolderOrder {
    std::weak_ptr<const std::vector<platform::DirEntry>> from;
    std::vector<uint32_t> order;  // indexes into the listing
};

// Fills the directory list's lines for `path`; returns the index of the current folder's line.
// The subfolders are the folder list's (index::kFolderListSubfolders), in `collation`'s order as
// the file list's names are. Throws Failure
// naming the path when its subfolders cannot be read.
int BuildDirItems(platform::FileSystem& fs, platform::Collation& collation, const std::string& path,
                  std::vector<DirItem>& items, SubfolderOrder& sorted);

}  // namespace corvane::ui
