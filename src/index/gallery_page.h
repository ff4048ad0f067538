// The thumbnail page as a gallery for current browsers: tiles in rows (CSS in the page, no script
// needed to see them), 1x and 2x thumbnails through SRCSET, a small viewer script for going from
// photo to photo, and links relative to the page, so that the folder can be copied, zipped, put
// on a share or served by any web server and its page still works.
#pragma once

#include <cstddef>
#include <string>

#include "index/page_content.h"
#include "platform/platform.h"

namespace corvane::index {

// The label browsers know a Windows code page by ("windows-1252", "shift_jis"); empty for one
// they have no label for.
std::string CharsetLabel(unsigned codePage);
// The tiles of one page. A folder of more has further pages ("Corvane-2.htm", ... in its
// thumbnail folder, each linking all of them), and beside each page ("Corvane-1.js", ...) what
// its tiles show, which the viewer of any page reads to go over every photo of the folder.
constexpr size_t kGalleryPageTiles = 500;
// Writes the gallery page of `page` (which has thumbnails) to `out`. With `marker`, it is given
// the page's marker as ReadGalleryMarker reads it (gallery_marker.h).
bool WriteGalleryPage(platform::OutputFile& out, const PageContent& page,
                      const platform::Services& services, GalleryMarker* marker = nullptr);

}  // namespace corvane::index
