// The pixel work of a thumbnail between decoding and encoding: shrinking by area averaging and
// turning by the EXIF orientation. Portable, so that it is built and tested natively; the
// platform's codec calls it with what its decoders give.
#pragma once

#include <cstdint>
#include <vector>

namespace corvane::platform {

// Interleaved 8-bit pixels, 1 (grey) or 3 (RGB) components.
struct Image {
    int width = 0, height = 0, components = 3;
    std::vector<uint8_t> pixels;
};

// The picture at `width` x `height`, each pixel the average of the source area it covers (a
// source pixel half inside it counts half), rounded to nearest. A larger size stretches.
Image BoxFilter(const Image& in, int width, int height);

// The picture as it should be seen under EXIF orientation `orientation`: for each shown pixel,
// the stored one it comes from. 1 and values outside 1 to 8 leave it as stored.
Image Turn(const Image& in, int orientation);

}  // namespace corvane::platform
