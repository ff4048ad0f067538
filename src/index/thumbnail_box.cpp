/*
 * Turns the pixel options into a box and fits image sizes into it. A side of 0 means free;
 * BoxFromOptions leaves at least one side set, which FitInBox relies on.
 */
#include "index/thumbnail_box.h"

#include <algorithm>
#include <cstdint>

namespace corvane::index {

namespace {

int64_t RoundedRatio(int64_t a, int64_t b, int64_t c) {  // a * b / c to nearest, c > 0
    // Adding c before dividing by 2c rounds halves up: 2000 * 200 / 3000 gives 803000 / 6000 =
    // 133.
    return (2 * a * b + c) / (2 * c);
}

int AtLeastOne(int64_t v) { return v < 1 ? 1 : v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(v); }

}  // namespace

int CountingPixels(bool chosen, const std::string& text) {
    if (!chosen) return 0;
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return 0;
    const size_t last = text.find_last_not_of(" \t");
    const std::string digits = text.substr(first, last - first + 1);
    // Checked before std::stoi, which therefore cannot throw; a sign or an inner blank makes the
    // text count as 0.
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int value = std::stoi(digits);
    return value >= 1 && value <= 99999 ? value : 0;
}

ThumbnailBox BoxFromOptions(const PageOptions& options) {
    ThumbnailBox box;
    box.width = CountingPixels(options.widthChosen, options.widthText);
    box.height = CountingPixels(options.heightChosen, options.heightText);
    if (box.width == 0 && box.height == 0) box.height = kDefaultThumbnailHeight;
    return box;
}

void FitInBox(const ThumbnailBox& box, int width, int height, int& thumbWidth, int& thumbHeight) {
    // At least 1, so neither ratio below divides by zero.
    const int64_t w = std::max(width, 1), h = std::max(height, 1);
    bool byHeight;
    if (box.width > 0 && box.height > 0)
        byHeight = int64_t{box.height} * w <= int64_t{box.width} * h;  // height binds first
    else
        byHeight = box.height > 0;
    if (byHeight) {
        thumbHeight = box.height;
        thumbWidth = AtLeastOne(RoundedRatio(w, box.height, h));
    } else {
        thumbWidth = box.width;
        thumbHeight = AtLeastOne(RoundedRatio(h, box.width, w));
    }
}

// A free side stays 0 when doubled.
ThumbnailBox TwiceBox(const ThumbnailBox& box) { return {box.width * 2, box.height * 2}; }

}  // namespace corvane::index
