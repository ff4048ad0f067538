// Paths and folders as both front ends (the window and the batch mode) walk them: the path rules
// themselves are the platform's (platform/windows_path.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/windows_path.h"

namespace corvane::index {

using platform::JoinPath;

// Which subfolders of a folder count. Hidden and system folders never do. The folder list
// offers every other folder the user may open, links and mounted volumes among them; the pages
// of a folder tree never go through a link nor into a gallery's Corvane.thumbs (hidden or not,
// by its name: not every file system keeps it hidden).
struct SubfolderRule {
    bool links;            // links, junctions and mounted volumes (reparse points) count
    bool thumbnailFolder;  // a Corvane.thumbs that is not hidden counts
};
constexpr SubfolderRule kFolderListSubfolders{true, true};
constexpr SubfolderRule kGallerySubfolders{false, false};
// The pages of a tree without thumbnails walk into a plain Corvane.thumbs as into any folder,
// as they did before there were galleries.
constexpr SubfolderRule kDefaultPageSubfolders{false, true};

// The subfolders of `listing` that count by `rule`, as indexes into it, in the order the folder
// list shows them: the collation's, one key per name, and names that sort as equal (possible on
// a case-sensitive host) in the order of their bytes.
std::vector<uint32_t> Subfolders(const std::vector<platform::DirEntry>& listing,
                                 platform::Collation& collation, SubfolderRule rule);

}  // namespace corvane::index
