/*
 * Picks the writer for a page and passes on its result, handing over the gallery's marker only
 * once the whole gallery is written.
 */
#include "index/page_writer.h"

#include "index/default_page.h"
#include "index/gallery_page.h"

namespace corvane::index {

bool WritePage(platform::OutputFile& out, const PageContent& page,
               const platform::Services& services, std::optional<GalleryMarker>* marker) {
    // Cleared first, so a default page or a failed write leaves none.
    if (marker) marker->reset();
    if (!page.thumbnails) return WriteDefaultPage(out, page, services);
    GalleryMarker written;
    if (!WriteGalleryPage(out, page, services, &written)) return false;
    if (marker) *marker = std::move(written);
    return true;
}

}  // namespace corvane::index
