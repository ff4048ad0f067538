// The one place that chooses a page's writer: the gallery when the page has thumbnails,
// otherwise the default page.
#pragma once

#include <optional>

#include "index/page_content.h"
#include "platform/platform.h"

namespace corvane::index {

// Writes the whole page to `out`: the gallery (gallery_page.h) when it has thumbnails, otherwise
// the default page (default_page.h). Returns false as soon as a write fails. With `marker`, it
// is given the gallery's marker as a reader of the page reads it, or none for the default page.
bool WritePage(platform::OutputFile& out, const PageContent& page,
               const platform::Services& services, std::optional<GalleryMarker>* marker = nullptr);

}  // namespace corvane::index
