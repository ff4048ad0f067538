// The box thumbnails are made in and shown at, from the page's pixel options: what the thumbnail
// engine makes and the gallery page sizes its folder covers by.
#pragma once

#include <string>

#include "index/page_content.h"

namespace corvane::index {

// The value of a Pixels text when it counts: chosen, and after trimming blanks 1 to 5 digits
// with a value from 1 to 99999. 0 otherwise.
int CountingPixels(bool chosen, const std::string& text);
// The box from the pixel options; with neither counting, 200 pixels high and the width free.
ThumbnailBox BoxFromOptions(const PageOptions& options);
// The size of the thumbnail of an image of `width` x `height` (already turned): a fixed side as
// given and the other by the aspect, or fitted inside both; rounded to nearest, never below 1.
void FitInBox(const ThumbnailBox& box, int width, int height, int& thumbWidth, int& thumbHeight);
// The box of the thumbnails of twice the size.
ThumbnailBox TwiceBox(const ThumbnailBox& box);

}  // namespace corvane::index
