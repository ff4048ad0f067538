/*
 * Gathers what a gallery page shows of the folders around it by reading the markers in their
 * pages. Downwards, a folder's listing is filtered to its subfolders and each one's marker decides
 * whether it becomes a tile, in the filter's order. Upwards, each ancestor gives one yes or no.
 * Nothing is kept between calls.
 */
#include "index/album.h"

#include <memory>

#include "index/formats.h"
#include "index/gallery_marker.h"
#include "index/paths.h"

namespace corvane::index {

std::vector<FolderTile> ReadFolderTiles(platform::FileSystem& fs, platform::Collation& collation,
                                        const std::string& folder) {
    const std::shared_ptr<const std::vector<platform::DirEntry>> entries = fs.ReadFolder(folder);
    std::vector<FolderTile> tiles;
    for (const uint32_t i : Subfolders(*entries, collation, kGallerySubfolders)) {
        FolderTile tile;
        tile.name = (*entries)[i].name;
        if (ReadFolderMarker(fs, JoinPath(folder, tile.name), tile.marker) &&
            tile.marker.images > 0)
            tiles.push_back(std::move(tile));
    }
    return tiles;
}

std::vector<FolderTile> ReadFolderTilesOrNone(platform::FileSystem& fs,
                                              platform::Collation& collation,
                                              const std::string& folder) {
    // Only a Failure becomes an empty list; other exceptions pass through.
    try {
        return ReadFolderTiles(fs, collation, folder);
    } catch (const Failure&) {
        return {};
    }
}

std::vector<bool> ReadGalleriesAbove(platform::FileSystem& fs, const std::string& folder) {
    std::vector<bool> galleries;
    GalleryMarker marker;
    // One entry per ancestor, found or not, so positions match FoldersAbove.
    for (const std::string& dir : FoldersAbove(folder))
        galleries.push_back(ReadFolderMarker(fs, dir, marker));
    return galleries;
}

std::string FolderCountText(const GalleryMarker& marker, const std::string& thousands) {
    std::string text = GroupThousands(marker.images, thousands);
    text += marker.images == 1 ? " image" : " images";
    // A single folder goes unmentioned: 48 images in 1 folder read "48 images".
    if (marker.folders > 1) text += " in " + GroupThousands(marker.folders, thousands) + " folders";
    return text;
}

}  // namespace corvane::index
