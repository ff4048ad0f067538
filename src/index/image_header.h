// What the header of an image file tells without decoding it: its format (from the bytes,
// never the name), its stored size and its EXIF orientation; and the comment of a JPEG, where a
// thumbnail keeps the record of what it was made from. Every read stays inside the bytes given,
// and a reader of a file allocates no more than one segment's worth whatever the file claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/image_codec.h"
#include "platform/platform.h"

namespace corvane::index {

struct ImageHeader {
    platform::ImageFormat format = platform::ImageFormat::kUnknown;
    int width = 0, height = 0;  // as stored; 0 when the bytes do not say
    int orientation = 1;        // EXIF orientation 1 to 8; 1 when absent or damaged
    // A JPEG's DCT coefficients for the whole picture (2 bytes each, components padded to whole
    // MCUs as its sampling asks), which a progressive decode holds all at once; 0 when unknown.
    uint64_t jpegCoefficientBytes = 0;
    // The JPEG's first scan holds every component of a sequential frame: it has that one scan,
    // which a decode takes a row of blocks at a time, never holding the coefficients above.
    bool jpegOneScan = false;
};

// From the bytes of a whole file, or its first part.
ImageHeader ReadImageHeader(std::string_view bytes);

// From a file, read in pieces: its first block (as much as most photos need), and for a JPEG
// the segments up to the frame header and the first scan's wherever they lie, each skipped by
// its length without being read unless it is the EXIF block, the frame header or the scan's.
// `readable` is false when not even the first block could be read.
ImageHeader ReadImageHeaderOf(platform::FileSystem& fs, const std::string& path, bool& readable);
constexpr size_t kImageFirstReadBytes = 64 * 1024;

// A JPEG's segments are walked the way decoders take them: stray bytes between two segments are
// skipped up to the next marker. The walk gives up (the size then stays unknown) after this
// many markers, or this many stray bytes in all, so that damage never has a file read to its end.
constexpr int kMaxJpegMarkers = 4096;
constexpr uint64_t kMaxJpegStrayBytes = 1 << 20;

// The first COM segment of a JPEG before its image data, and the frame's size. False when the
// bytes are no JPEG or hold no comment; the size is filled in as far as found.
bool ReadJpegComment(std::string_view bytes, std::string& comment, int& width, int& height);

// The EXIF orientation from the body of an APP1 segment ("Exif\0\0" and a TIFF structure);
// 1 when it is missing, out of range or damaged.
int ExifOrientation(std::string_view app1);

}  // namespace corvane::index
