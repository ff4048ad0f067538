// The marker a gallery page carries in its head: what other pages need to know of it (its
// counts and cover), within its first 1,024 bytes, so that a parent's page is written from its
// subfolders' heads without walking them again. Written and read here, by one set of rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "index/page_content.h"
#include "platform/platform.h"

namespace corvane::index {

// The META's name: <META NAME="Corvane-Gallery" CONTENT="images=N; folders=M; cover=URL">, the
// images the page shows, the folders holding them, and the picture that stands for them (empty
// when none or too long).
constexpr const char* kGalleryMarkerName = "Corvane-Gallery";
// The marker is read from a page's first bytes only, and written to end within them.
constexpr size_t kMarkerHeadBytes = 1024;

// The largest count a marker is read with (15 digits). A page's counts add up those of the pages
// below it and stop there, so that no sum overflows and every page's marker can still be read.
constexpr long long kMaxMarkerCount = 999'999'999'999'999;
// a + b, at most kMaxMarkerCount; a count below 0 counts as 0.
long long AddMarkerCounts(long long a, long long b);

// Appends the marker's META to `line`, the page's line that starts `written` bytes into the page
// and is ended with CR LF after the META. The cover (as an attribute's text) is left out when,
// with it, that line would end past the page's first kMarkerHeadBytes. Returns the marker as
// ReadGalleryMarker reads it from the page.
GalleryMarker AppendGalleryMarker(std::string& line, size_t written, long long images,
                                  long long folders, const std::string& cover);

// Reads the marker from a page's first bytes; false when they are no gallery page's. The page may
// be anyone's: each count is 1 to 15 digits and nothing else, and a cover not in the form Corvane
// writes (see IsEncodedRelativeUrl) is read as none.
bool ReadGalleryMarker(std::string_view head, GalleryMarker& marker);

// The marker of `folder`'s Corvane.htm, from its first 1,024 bytes; false when that is no
// gallery page (or none at all).
bool ReadFolderMarker(platform::FileSystem& fs, const std::string& folder, GalleryMarker& marker);

}  // namespace corvane::index
