// Albums: the gallery pages of a folder tree link to each other. A page learns what its
// subfolders' pages hold from their heads alone (the marker each gallery page carries in its
// first 1,024 bytes), so that no subfolder is walked again.
#pragma once

#include <string>
#include <vector>

#include "index/page_content.h"
#include "platform/platform.h"
#include "platform/windows_path.h"

namespace corvane::index {

// The tiles of `folder`'s subfolders, in the order the window's folder list shows them: the
// subfolders a gallery tree walks (kGallerySubfolders: no link, never Corvane.thumbs) whose
// Corvane.htm is a gallery page showing at least one image. Reads the folder's listing once and
// the first 1,024 bytes of each subfolder's page.
std::vector<FolderTile> ReadFolderTiles(platform::FileSystem& fs, platform::Collation& collation,
                                        const std::string& folder);
// The same, with none when the folder cannot be listed now: what a page is written with.
std::vector<FolderTile> ReadFolderTilesOrNone(platform::FileSystem& fs,
                                              platform::Collation& collation,
                                              const std::string& folder);

// The folders above `folder`, from its root down.
using platform::FoldersAbove;
// For each folder above `folder` (as FoldersAbove gives them), whether its Corvane.htm is a
// gallery page. Reads the first 1,024 bytes of each.
std::vector<bool> ReadGalleriesAbove(platform::FileSystem& fs, const std::string& folder);

// "1 image", "48 images", or "1,204 images in 12 folders".
std::string FolderCountText(const GalleryMarker& marker, const std::string& thousands);

}  // namespace corvane::index
