// One fuzz target per decoder: the input is a photo's file. Its header is read as the engine
// reads it, the request is the one the engine makes of it for a thumbnail of 200 and one of
// twice that (turned by the file's EXIF orientation), and the codec makes both files from the
// bytes in memory. A header of another format, or none, still reaches the decoder, with a size
// that its own header check then refuses.
#pragma once

#include <stdio.h>  // fmemopen

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "index/image_header.h"
#include "platform/codec/thumbnail_codec.h"

namespace corvane::fuzz {

// The longest side of a thumbnail: the box of the default page.
constexpr int kBox = 200;

// `width` x `height` fitted into a box of `box`, never larger than itself, at least 1 x 1.
inline void Fit(int width, int height, int box, int& w, int& h) {
    const double scale = std::min(1.0, double(box) / std::max(width, height));
    w = std::max(1, int(width * scale + 0.5));
    h = std::max(1, int(height * scale + 0.5));
}

inline int Run(platform::ImageFormat format, const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const index::ImageHeader header =
        index::ReadImageHeader(std::string_view(reinterpret_cast<const char*>(data), size));
    platform::ThumbnailRequest request;
    request.format = format;
    const bool known = header.format == format && header.width > 0 && header.height > 0;
    request.sourceWidth = known ? header.width : 64;
    request.sourceHeight = known ? header.height : 48;
    request.orientation = header.orientation;
    request.coefficientBytes = header.jpegCoefficientBytes;
    request.oneScan = header.jpegOneScan;
    int shownWidth = request.sourceWidth, shownHeight = request.sourceHeight;
    if (platform::TurnSwapsSides(request.orientation)) std::swap(shownWidth, shownHeight);
    Fit(shownWidth, shownHeight, kBox, request.width, request.height);
    Fit(shownWidth, shownHeight, 2 * kBox, request.width2x, request.height2x);
    request.comment = "fuzz";
    request.comment2x = "fuzz 2x";

    platform::codec::ThumbnailCodec codec([data, size](const std::string&) {
        return fmemopen(const_cast<uint8_t*>(data), size, "rb");
    });
    platform::ThumbnailFiles files;
    const platform::CodecResult result = codec.Make("photo", request, files);
    // Whole or damaged, both files are there; otherwise neither.
    const bool made = result == platform::CodecResult::kMade ||
                      result == platform::CodecResult::kDamaged;
    if (made != !files.jpeg.empty() || made != !files.jpeg2x.empty()) __builtin_trap();
    return 0;
}

}  // namespace corvane::fuzz
