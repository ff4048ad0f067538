// What the first bytes of an image file tell without decoding it: its format (from the bytes,
// never the name), its stored size and its EXIF orientation; and the comment of a JPEG, where a
// thumbnail keeps the record of what it was made from. Every read stays inside the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/image_codec.h"

namespace corvane::index {

// How many bytes of a photo are read for its header. Camera files put their EXIF block (64 KB
// at most) and the frame header well within this.
constexpr size_t kImageHeadBytes = 256 * 1024;

struct ImageHeader {
    platform::ImageFormat format = platform::ImageFormat::kUnknown;
    int width = 0, height = 0;  // as stored; 0 when the bytes do not say
    int orientation = 1;        // EXIF orientation 1 to 8; 1 when absent or damaged
    // A JPEG's DCT coefficients for the whole picture (2 bytes each, components padded to whole
    // MCUs as its sampling asks), which a progressive decode holds all at once; 0 when unknown.
    uint64_t jpegCoefficientBytes = 0;
};

ImageHeader ReadImageHeader(std::string_view bytes);

// The first COM segment of a JPEG before its image data, and the frame's size. False when the
// bytes are no JPEG or hold no comment; the size is filled in as far as found.
bool ReadJpegComment(std::string_view bytes, std::string& comment, int& width, int& height);

// The EXIF orientation from the body of an APP1 segment ("Exif\0\0" and a TIFF structure);
// 1 when it is missing, out of range or damaged.
int ExifOrientation(std::string_view app1);

}  // namespace corvane::index
