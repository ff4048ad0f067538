// What the header of an image file tells without decoding it: its format (from the bytes,
// never the name), its stored size, its EXIF orientation and what a JPEG says of the photo
// (date taken, camera, exposure, caption); and the comment of a JPEG, where a thumbnail keeps
// the record of what it was made from. Every read stays inside the bytes given,
// and a reader of a file allocates no more than one segment's worth whatever the file claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "index/page_content.h"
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
    // A JPEG's: from its first EXIF block (IFD0 and the Exif sub-IFD, never the GPS one), its
    // first XMP packet and its first comment that is no thumbnail's record, all before the frame
    // header. PNG and GIF say none of it.
    PhotoFacts facts;
};

// From the bytes of a whole file, or its first part.
ImageHeader ReadImageHeader(std::string_view bytes);

// From a file, read in pieces: its first block (as much as most photos need), and for a JPEG
// the segments up to the frame header and the first scan's wherever they lie, each skipped by
// its length without being read unless it is the EXIF block, the XMP packet, the comment, the
// frame header or the scan's (the first of each kind only).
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

// The longest text kept of a make or model, and of a caption, in bytes (cut between characters).
constexpr size_t kMaxCameraTextBytes = 64;
constexpr size_t kMaxCaptionBytes = 1000;

// The facts in an EXIF block (the body of its APP1 segment): the date taken (DateTimeOriginal of
// the Exif sub-IFD, else IFD0's DateTime), Make, Model, ExposureTime, FNumber, ISOSpeedRatings,
// FocalLength and ImageDescription as `caption`. Only IFD0 and the sub-IFD it points to are
// read; whatever is damaged, out of range or not text is left out.
PhotoFacts ExifFacts(std::string_view app1);
// The dc:description of an XMP packet (the body of its APP1 segment), decoded; empty when none.
std::string XmpDescription(std::string_view app1);
// A text from a photo's metadata as a caption or name may show it: valid UTF-8 up to its first
// NUL, line breaks and tabs as spaces, other control characters dropped, spaces trimmed and
// runs of them made one, cut to `most` bytes between characters. Empty for text that is not
// UTF-8 (there is no telling which code page it was meant in).
std::string CleanText(std::string_view raw, size_t most);
// Whether a caption is one a camera or program writes into every photo ("OLYMPUS DIGITAL
// CAMERA", "SONY DSC", "Created with GIMP"...): no caption of the photo's own.
bool IsDefaultCaption(std::string_view caption);

}  // namespace corvane::index
