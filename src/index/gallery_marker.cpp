/*
 * Writes a gallery page's counts and cover into a META line and parses them back from a page's
 * first bytes. AppendGalleryMarker and ReadGalleryMarker build the same opening text from
 * kGalleryMarkerName and share the field names, the "; " separator and the byte limit, so a change
 * to one needs the same change in the other. ReadFolderMarker feeds the reader from a folder's
 * page on disk.
 */
#include "index/gallery_marker.h"

#include <algorithm>

#include "identity.h"
#include "index/page_text.h"
#include "index/paths.h"

namespace corvane::index {

namespace {

// A count of the marker: 1 to 15 digits (no sign, space or other form), at most
// kMaxMarkerCount.
bool ReadCount(std::string_view text, long long& value) {
    // Fifteen digits cannot overflow a long long, and the largest such number is kMaxMarkerCount
    // itself.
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
    // With b = 5, an a of 999,999,999,999,998 is above the limit less 5, so the limit is returned.
    return a > kMaxMarkerCount - b ? kMaxMarkerCount : a + b;
}

GalleryMarker AppendGalleryMarker(std::string& line, size_t written, long long images,
                                  long long folders, const std::string& cover) {
    GalleryMarker marker;
    marker.images = std::clamp(images, 0LL, kMaxMarkerCount);
    marker.folders = std::clamp(folders, 0LL, kMaxMarkerCount);
    line += "<META NAME=\"";
    line += kGalleryMarkerName;
    line += "\" CONTENT=\"images=" + std::to_string(marker.images) +
            "; folders=" + std::to_string(marker.folders) + "; cover=";
    const std::string close = "\">\r\n";
    // Counts the closing quote and bracket and the caller's CR LF, 4 bytes. With 17 bytes written
    // and 100 in the line, 121 are used and a cover of up to 903 bytes fits.
    const size_t used = written + line.size() + close.size();
    const size_t room = used < kMarkerHeadBytes ? kMarkerHeadBytes - used : 0;
    if (cover.size() <= room) {
        line += cover;
        // A cover in another form still goes into the page, but the returned marker omits it
        // because the reader would drop it too.
        if (IsEncodedRelativeUrl(cover)) marker.cover = cover;
    }
    line += "\">";
    return marker;
}

bool ReadGalleryMarker(std::string_view head, GalleryMarker& marker) {
    head = head.substr(0, kMarkerHeadBytes);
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
        // Fields without "=" or with an unknown key are passed over; of a repeated key the last
        // one counts.
        if (equals == field.npos) continue;
        const std::string_view key = field.substr(0, equals), value = field.substr(equals + 1);
        if (key == "images")
            images = ReadCount(value, read.images);
        else if (key == "folders")
            folders = ReadCount(value, read.folders);
        else if (key == "cover")
            read.cover = IsEncodedRelativeUrl(value) ? std::string(value) : std::string();
    }
    // Both counts are required, the cover is not. Until here the caller's marker is untouched, so
    // a failed read leaves it as it was.
    if (!images || !folders) return false;
    marker = std::move(read);
    return true;
}

bool ReadFolderMarker(platform::FileSystem& fs, const std::string& folder, GalleryMarker& marker) {
    std::string head;
    return fs.ReadHead(JoinPath(folder, identity::kPageFileName), kMarkerHeadBytes, head) &&
           ReadGalleryMarker(head, marker);
}

}  // namespace corvane::index
