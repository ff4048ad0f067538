// What the Pixels boxes give the thumbnails made from the window. The boxes' values are kept as
// typed for the usual page; a thumbnail needs a sensible size, and the boxes start out holding
// the window's size in twips (thousands), which would give no thumbnail at all.
#pragma once

#include <string>

#include "index/page_content.h"

namespace corvane::ui {

// The largest side, in pixels, that a Pixels box gives a thumbnail.
constexpr int kMaxThumbnailPixels = 1000;

struct ThumbnailPixels {
    // The pixel options the thumbnails are made with: a side counts when "Pixels" is chosen and
    // its box holds a whole number from 1 to kMaxThumbnailPixels (written plainly here). Any
    // other side is free, and with both free the thumbnails are 200 pixels high.
    index::PageOptions options;
    // The boxes' tooltips: what the thumbnails use, and why a value typed is not it. Empty for a
    // box whose "Pixels" is not chosen.
    std::string heightTip, widthTip;
    // Said once at Display when a value typed is not used; empty when every one is.
    std::string notice;
};

// `typed` as the window holds it; `thousands` is the user's thousands separator.
ThumbnailPixels ThumbnailPixelsOf(const index::PageOptions& typed, const std::string& thousands);

}  // namespace corvane::ui
