// What a front end asks of one page: the window's Display and the batch mode fill the same value
// and hand it down whole, so that a new option is one field, read where it is used.
#pragma once

#include <optional>

#include "index/page_content.h"
#include "index/thumbnails.h"

namespace corvane::index {

struct PageRequest {
    PageOptions options;  // the pixel options; with thumbnails they give the box
    // The thumbnail page, when asked for: thumbnails made (or brought up to date) first, and
    // each image line links the image around its thumbnail.
    std::optional<ThumbnailOptions> thumbnails;
    // The pixel options the thumbnails and the gallery page are made with, where they differ
    // from `options` (the window's: a value that gives no sensible thumbnail makes way for the
    // default box); the default page keeps `options`.
    std::optional<PageOptions> thumbnailPixels;
};

}  // namespace corvane::index
