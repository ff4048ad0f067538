#include <gtest/gtest.h>

#include "index/image_header.h"
#include "support/image_bytes.h"

namespace corvane::testing {
namespace {

using platform::ImageFormat;

TEST(ImageHeader, FormatAndSizeComeFromTheBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        ImageFormat format;
        int width, height;
    } cases[] = {
        {"jpeg", Jpeg(4000, 3000), ImageFormat::kJpeg, 4000, 3000},
        {"progressive jpeg",
         "\xFF\xD8" + Segment(0xC2, std::string("\x08", 1) + Be16(480) + Be16(640)),
         ImageFormat::kJpeg, 640, 480},
        {"jpeg with fill bytes and a restart marker",
         std::string("\xFF\xD8\xFF\xFF\xD0", 5) + Sof0(10, 20), ImageFormat::kJpeg, 10, 20},
        {"png", Png(800, 600), ImageFormat::kPng, 800, 600},
        {"gif", Gif(320, 200), ImageFormat::kGif, 320, 200},
        {"gif87a", "GIF87a" + Gif(5, 6).substr(6), ImageFormat::kGif, 5, 6},
        {"gif with an empty screen takes its first image",
         "GIF89a" + Le16(0) + Le16(0) + std::string("\x80\0\0", 3) + std::string(6, '\0') +
             std::string("\x21\xF9\x04\x01\0\0\0\0", 8) + std::string("\x2C\0\0\0\0", 5) +
             Le16(70) + Le16(80) + std::string("\0", 1),
         ImageFormat::kGif, 70, 80},
        // The name says nothing: text, a BMP, a lone signature.
        {"text", "hello world", ImageFormat::kUnknown, 0, 0},
        {"bmp", "BM" + std::string(60, '\0'), ImageFormat::kUnknown, 0, 0},
        {"zero length", "", ImageFormat::kUnknown, 0, 0},
        {"lone jpeg start", "\xFF\xD8", ImageFormat::kJpeg, 0, 0},
        {"png signature only", std::string("\x89PNG\r\n\x1A\n", 8), ImageFormat::kPng, 0, 0},
        {"png without IHDR first",
         std::string("\x89PNG\r\n\x1A\n", 8) + Be32(13) + "IDAT" + Be32(800) + Be32(600),
         ImageFormat::kPng, 0, 0},
        {"gif header only", "GIF89a", ImageFormat::kGif, 0, 0},
        // Image data before any frame header: the size stays unknown.
        {"scan before frame", "\xFF\xD8" + Segment(0xDA, "xx") + Sof0(10, 10), ImageFormat::kJpeg,
         0, 0},
        {"garbage between segments", "\xFF\xD8" + Segment(0xE0, "x") + "zz" + Sof0(10, 10),
         ImageFormat::kJpeg, 0, 0},
        {"segment length below two", std::string("\xFF\xD8\xFF\xE0\0\x01", 6) + Sof0(10, 10),
         ImageFormat::kJpeg, 0, 0},
    };
    for (const Case& c : cases) {
        const index::ImageHeader h = index::ReadImageHeader(c.bytes);
        EXPECT_EQ(h.format, c.format) << c.what;
        EXPECT_EQ(h.width, c.width) << c.what;
        EXPECT_EQ(h.height, c.height) << c.what;
        EXPECT_EQ(h.orientation, 1) << c.what;
    }
}

// What a progressive decode holds at once: every component's blocks, padded to whole MCUs, at
// 128 bytes each.
TEST(ImageHeader, JpegCoefficientBytesFollowTheSampling) {
    // Frame header: precision, height, width, then id, sampling (HV) and table per component.
    auto frame = [](unsigned marker, int width, int height, const std::string& components) {
        return "\xFF\xD8" +
               Segment(marker, std::string("\x08", 1) + Be16(height) + Be16(width) +
                                   static_cast<char>(components.size() / 3) + components);
    };
    const std::string yuv420("\x01\x22\x00\x02\x11\x01\x03\x11\x01", 9);
    const std::string yuv444("\x01\x11\x00\x02\x11\x01\x03\x11\x01", 9);
    const std::string grey("\x01\x11\x00", 3);
    const std::string cmyk("\x01\x11\x00\x02\x11\x00\x03\x11\x00\x04\x11\x00", 12);
    const struct {
        const char* what;
        std::string bytes;
        uint64_t expected;
    } cases[] = {
        // 4:2:0 photo: 500 x 375 luma blocks, 250 x 188 for each chroma (its MCU covers 16 rows).
        {"4:2:0", frame(0xC2, 4000, 3000, yuv420), (500 * 376 + 2 * 250 * 188) * 128ull},
        // 4:4:4, the sampling of many exported photos: twice as much.
        {"4:4:4", frame(0xC2, 1920, 1080, yuv444), 3 * 240 * 135 * 128ull},
        {"grey", frame(0xC0, 320, 240, grey), 40 * 30 * 128ull},
        {"cmyk", frame(0xC2, 100, 100, cmyk), 4 * 13 * 13 * 128ull},
        // Sizes off the block grid round up; 4:2:0 luma rounds up to whole MCUs.
        {"odd 4:2:0", frame(0xC2, 17, 9, yuv420), (4 * 2 + 2 * 2 * 1) * 128ull},
        {"no components", frame(0xC2, 10, 10, ""), 0},
        {"sampling 0", frame(0xC2, 10, 10, std::string("\x01\x01\x00", 3)), 0},
        {"sampling 5", frame(0xC2, 10, 10, std::string("\x01\x51\x00", 3)), 0},
        {"cut short", frame(0xC2, 10, 10, yuv420).substr(0, 16), 0},
        {"png", Png(800, 600), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index::ReadImageHeader(c.bytes).jpegCoefficientBytes, c.expected) << c.what;
}

TEST(ImageHeader, EveryCutOfAFileStaysInsideItsBytes) {
    // Each prefix is read from a copy of exactly that length, so reading past it is caught by
    // the sanitizers and by the size check below.
    for (const std::string& whole : {Jpeg(4000, 3000, 6, "note"), Png(8, 9), Gif(7, 3)}) {
        for (size_t n = 0; n <= whole.size(); ++n) {
            const std::string cut = whole.substr(0, n);
            const index::ImageHeader h = index::ReadImageHeader(cut);
            const index::ImageHeader full = index::ReadImageHeader(whole);
            // A size is only given when complete, and then it is the right one.
            if (h.width != 0 || h.height != 0) {
                EXPECT_EQ(h.width, full.width) << n;
                EXPECT_EQ(h.height, full.height) << n;
            }
            EXPECT_TRUE(h.orientation == 1 || h.orientation == full.orientation) << n;
        }
    }
}

TEST(ImageHeader, ExifOrientation) {
    const auto entry = [](bool le, unsigned tag, unsigned type, uint32_t count, unsigned value) {
        return IfdShort(le, tag, type, count, value);
    };
    struct Case {
        const char* what;
        std::string app1;
        int orientation;
    } cases[] = {
        {"big-endian 6", ExifBody(false, entry(false, 0x0112, 3, 1, 6), 1), 6},
        {"little-endian 8", ExifBody(true, entry(true, 0x0112, 3, 1, 8), 1), 8},
        {"after other tags",
         ExifBody(true,
                  entry(true, 0x010F, 2, 4, 0) + entry(true, 0x0110, 2, 4, 0) +
                      entry(true, 0x0112, 3, 1, 3),
                  3),
         3},
        {"no orientation tag", ExifBody(true, entry(true, 0x010F, 2, 4, 0), 1), 1},
        {"value out of range", ExifBody(true, entry(true, 0x0112, 3, 1, 9), 1), 1},
        {"value zero", ExifBody(false, entry(false, 0x0112, 3, 1, 0), 1), 1},
        {"wrong type (LONG)", ExifBody(true, entry(true, 0x0112, 4, 1, 6), 1), 1},
        {"two values", ExifBody(true, entry(true, 0x0112, 3, 2, 6), 1), 1},
        // The byte order read the wrong way round would find no tag.
        {"byte order mark wrong",
         "Exif" + std::string("\0\0", 2) + "IM" +
             ExifBody(true, entry(true, 0x0112, 3, 1, 6), 1).substr(8),
         1},
        {"count larger than the segment", ExifBody(true, entry(true, 0x0112, 3, 1, 6), 500), 1},
        {"IFD offset out of range", ExifBody(true, entry(true, 0x0112, 3, 1, 6), 1, 0x10000), 1},
        {"IFD offset inside the header", ExifBody(true, entry(true, 0x0112, 3, 1, 6), 1, 2), 1},
        {"IFD offset near 4 GB", ExifBody(false, entry(false, 0x0112, 3, 1, 6), 1, 0xFFFFFFFF), 1},
        {"not exif", "XMP\0\0\0" + ExifBody(true, entry(true, 0x0112, 3, 1, 6), 1).substr(6), 1},
        {"empty", "", 1},
        {"exif header only", std::string("Exif\0\0", 6), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(index::ExifOrientation(c.app1), c.orientation) << c.what;
        // In a whole file, too.
        const std::string jpeg = "\xFF\xD8" + Segment(0xE1, c.app1) + Sof0(40, 30);
        const index::ImageHeader h = index::ReadImageHeader(jpeg);
        EXPECT_EQ(h.orientation, c.orientation) << c.what;
        EXPECT_EQ(h.width, 40) << c.what;
        // Every cut of the segment stays inside it and never invents an orientation.
        for (size_t n = 0; n < c.app1.size(); ++n) {
            const int o = index::ExifOrientation(c.app1.substr(0, n));
            EXPECT_TRUE(o == 1 || o == c.orientation) << c.what << " cut at " << n;
        }
    }
}

TEST(ImageHeader, TheJpegCommentAndFrameSize) {
    std::string comment;
    int w = 0, h = 0;
    ASSERT_TRUE(index::ReadJpegComment(Jpeg(267, 200, 0, "Corvane thumbnail v1"), comment, w, h));
    EXPECT_EQ(comment, "Corvane thumbnail v1");
    EXPECT_EQ(w, 267);
    EXPECT_EQ(h, 200);

    comment.clear();
    w = h = 0;
    EXPECT_FALSE(index::ReadJpegComment(Jpeg(10, 20), comment, w, h));
    EXPECT_EQ(comment, "");
    EXPECT_FALSE(index::ReadJpegComment(Png(10, 20), comment, w, h));
    EXPECT_FALSE(index::ReadJpegComment("", comment, w, h));
}

}  // namespace
}  // namespace corvane::testing
