/*
 * Picks the subfolders that a rule lets through and sorts them by collation key, returning indexes
 * so that the listing itself is neither copied nor reordered. The indexes hold only while the
 * listing keeps its order.
 */
#include "index/paths.h"

#include <algorithm>

#include "index/page_content.h"
#include "platform/case_fold.h"

namespace corvane::index {

std::vector<uint32_t> Subfolders(const std::vector<platform::DirEntry>& listing,
                                 platform::Collation& collation, SubfolderRule rule) {
    // Folded once here and compared with folded names, so a folder differing only in case is still
    // recognised.
    const std::string thumbs = platform::FoldText(kThumbnailFolderName);
    std::vector<std::pair<std::string, uint32_t>> keyed;  // key, index into the listing
    for (size_t i = 0; i < listing.size(); ++i) {
        const platform::DirEntry& e = listing[i];
        if (!e.IsDirectory() || e.IsHiddenOrSystem() || (!rule.links && e.IsReparsePoint()) ||
            (!rule.thumbnailFolder && platform::FoldText(e.name) == thumbs))
            continue;
        keyed.emplace_back(std::string(), static_cast<uint32_t>(i));
        // The key is made once per name, in place, rather than at each comparison of the sort.
        collation.SortKey(e.name, keyed.back().first);
    }
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first);
        return c != 0 ? c < 0 : listing[a.second].name < listing[b.second].name;
    });
    std::vector<uint32_t> order;
    order.reserve(keyed.size());
    for (const auto& k : keyed) order.push_back(k.second);
    return order;
}

}  // namespace corvane::index
