#include "index/album.h"

#include <algorithm>
#include <memory>

#include "index/formats.h"
#include "index/gallery_marker.h"
#include "index/paths.h"
#include "platform/case_fold.h"

namespace corvane::index {

std::vector<FolderTile> ReadFolderTiles(platform::FileSystem& fs, platform::Collation& collation,
                                        const std::string& folder) {
    struct Item {
        std::string key;
        FolderTile tile;
    };
    std::vector<Item> items;
    const std::string thumbs = platform::FoldText(kThumbnailFolderName);
    const std::shared_ptr<const std::vector<platform::DirEntry>> entries = fs.ReadFolder(folder);
    for (const platform::DirEntry& e : *entries) {
        // Corvane.thumbs by its name too: not every file system keeps it hidden.
        if (!e.IsDirectory() || e.IsHiddenOrSystem() || e.IsReparsePoint() ||
            platform::FoldText(e.name) == thumbs)
            continue;
        FolderTile tile;
        tile.name = e.name;
        if (!ReadFolderMarker(fs, JoinPath(folder, e.name), tile.marker) || tile.marker.images == 0)
            continue;
        items.push_back({std::string(), std::move(tile)});
        collation.SortKey(e.name, items.back().key);
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        const int c = a.key.compare(b.key);
        return c != 0 ? c < 0 : a.tile.name < b.tile.name;
    });
    std::vector<FolderTile> tiles;
    tiles.reserve(items.size());
    for (Item& item : items) tiles.push_back(std::move(item.tile));
    return tiles;
}

std::vector<FolderTile> ReadFolderTilesOrNone(platform::FileSystem& fs,
                                              platform::Collation& collation,
                                              const std::string& folder) {
    try {
        return ReadFolderTiles(fs, collation, folder);
    } catch (const Failure&) {
        return {};
    }
}

std::vector<std::string> FoldersAbove(const std::string& folder) {
    std::vector<std::string> above;
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
    // The root: "P:\", or "\\server\share\".
    size_t root = 2;
    if (dir.rfind("\\\\", 0) == 0) {
        const size_t server = dir.find('\\', 2);
        if (server == std::string::npos) return above;
        root = dir.find('\\', server + 1);
        if (root == std::string::npos) return above;
    }
    if (dir.size() <= root) return above;  // the root itself
    above.push_back(dir.substr(0, root) + "\\");
    for (size_t i = root + 1; i < dir.size(); ++i)
        if (dir[i] == '\\') above.push_back(dir.substr(0, i));
    return above;
}

std::vector<bool> ReadGalleriesAbove(platform::FileSystem& fs, const std::string& folder) {
    std::vector<bool> galleries;
    GalleryMarker marker;
    for (const std::string& dir : FoldersAbove(folder))
        galleries.push_back(ReadFolderMarker(fs, dir, marker));
    return galleries;
}

std::string FolderCountText(const GalleryMarker& marker, const std::string& thousands) {
    std::string text = GroupThousands(marker.images, thousands);
    text += marker.images == 1 ? " image" : " images";
    if (marker.folders > 1) text += " in " + GroupThousands(marker.folders, thousands) + " folders";
    return text;
}

}  // namespace corvane::index
