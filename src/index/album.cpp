#include "index/album.h"

#include <algorithm>
#include <memory>

#include "identity.h"
#include "index/formats.h"
#include "index/gallery_page.h"
#include "index/page_writer.h"
#include "index/paths.h"
#include "platform/case_fold.h"

namespace corvane::index {

namespace {

constexpr size_t kHeadBytes = 1024;

// A count of the marker: 1 to 15 digits (no sign, space or other form), at most
// kMaxMarkerCount.
bool ReadCount(std::string_view text, long long& value) {
    if (text.empty() || text.size() > 15) return false;
    long long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    value = n;
    return true;
}

}  // namespace

long long AddMarkerCounts(long long a, long long b) {
    a = std::clamp(a, 0LL, kMaxMarkerCount);
    b = std::clamp(b, 0LL, kMaxMarkerCount);
    return a > kMaxMarkerCount - b ? kMaxMarkerCount : a + b;
}

bool ReadGalleryMarker(std::string_view head, GalleryMarker& marker) {
    head = head.substr(0, kHeadBytes);
    const std::string start = std::string("<META NAME=\"") + kGalleryMarkerName + "\" CONTENT=\"";
    const size_t at = head.find(start);
    if (at == head.npos) return false;
    const size_t from = at + start.size();
    const size_t end = head.find("\">", from);
    if (end == head.npos) return false;  // cut off by the first bytes' end
    std::string_view content = head.substr(from, end - from);
    GalleryMarker read;
    bool images = false, folders = false;
    while (!content.empty()) {
        const size_t semicolon = content.find("; ");
        const std::string_view field = content.substr(0, semicolon);
        content = semicolon == content.npos ? std::string_view() : content.substr(semicolon + 2);
        const size_t equals = field.find('=');
        if (equals == field.npos) continue;
        const std::string_view key = field.substr(0, equals), value = field.substr(equals + 1);
        if (key == "images")
            images = ReadCount(value, read.images);
        else if (key == "folders")
            folders = ReadCount(value, read.folders);
        else if (key == "cover")
            read.cover = IsEncodedRelativeUrl(value) ? std::string(value) : std::string();
    }
    if (!images || !folders) return false;
    marker = std::move(read);
    return true;
}

bool ReadFolderMarker(platform::FileSystem& fs, const std::string& folder, GalleryMarker& marker) {
    std::string head;
    return fs.ReadHead(JoinPath(folder, identity::kPageFileName), kHeadBytes, head) &&
           ReadGalleryMarker(head, marker);
}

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
