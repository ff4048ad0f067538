// Albums: the gallery pages of a folder tree link to each other. A page learns what its
// subfolders' pages hold from their heads alone (the marker each gallery page carries in its
// first 1,024 bytes), so that no subfolder is walked again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace corvane::index {

// What a gallery page says of itself: the images it and the pages below it show, the folders
// those are in, and the picture that stands for them (a URL relative to the page; may be empty).
struct GalleryMarker {
    long long images = 0;
    long long folders = 0;
    std::string cover;
};

// The largest count a marker is read with (15 digits). A page's counts add up those of the pages
// below it and stop there, so that no sum overflows and every page's marker can still be read.
constexpr long long kMaxMarkerCount = 999'999'999'999'999;
// a + b, at most kMaxMarkerCount; a count below 0 counts as 0.
long long AddMarkerCounts(long long a, long long b);

// Reads the marker from a page's first bytes; false when they are no gallery page's. The page may
// be anyone's: each count is 1 to 15 digits and nothing else, and a cover not in the form Corvane
// writes (see IsEncodedRelativeUrl) is read as none.
bool ReadGalleryMarker(std::string_view head, GalleryMarker& marker);

// The marker of `folder`'s Corvane.htm, from its first 1,024 bytes; false when that is no
// gallery page (or none at all).
bool ReadFolderMarker(platform::FileSystem& fs, const std::string& folder, GalleryMarker& marker);

// A subfolder whose page is a gallery page with something to show.
struct FolderTile {
    std::string name;      // the subfolder's name
    GalleryMarker marker;  // as its page says; the cover still relative to the subfolder
};

// The tiles of `folder`'s subfolders, in the order the window's folder list shows them: plain
// subfolders (not hidden, system, links or mounted volumes, never Corvane.thumbs) whose
// Corvane.htm is a gallery page showing at least one image. Reads the folder's listing once and
// the first 1,024 bytes of each subfolder's page.
std::vector<FolderTile> ReadFolderTiles(platform::FileSystem& fs, platform::Collation& collation,
                                        const std::string& folder);

// The folders above `folder`, from its root down: "P:\" and "P:\Photos" for
// "P:\Photos\2003"; "\\server\share\" first for a share's folder.
std::vector<std::string> FoldersAbove(const std::string& folder);
// For each folder above `folder` (as FoldersAbove gives them), whether its Corvane.htm is a
// gallery page. Reads the first 1,024 bytes of each.
std::vector<bool> ReadGalleriesAbove(platform::FileSystem& fs, const std::string& folder);

// "1 image", "48 images", or "1,204 images in 12 folders".
std::string FolderCountText(const GalleryMarker& marker, const std::string& thousands);

}  // namespace corvane::index
