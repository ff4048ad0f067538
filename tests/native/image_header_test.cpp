#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "index/image_header.h"
#include "support/image_bytes.h"
#include "support/posix_fixture.h"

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
        // Stray bytes between segments are skipped up to the next marker, as decoders do.
        {"garbage between segments", "\xFF\xD8" + Segment(0xE0, "x") + "zz" + Sof0(10, 10),
         ImageFormat::kJpeg, 10, 10},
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

// A file whose first scan holds every component of a sequential frame has that one scan: its
// decode never holds the coefficients above. Progressive frames, arithmetic coding (not known
// to the decode's allowance), files with a component a scan and files cut before their first
// scan do not say so.
TEST(ImageHeader, AJpegOfOneScanIsToldApart) {
    auto file = [](unsigned marker, int components, int inScan) {
        std::string frame = std::string("\x08", 1) + Be16(30) + Be16(40);
        frame += static_cast<char>(components);
        for (int c = 1; c <= components; ++c) frame += std::string(1, char(c)) + "\x11" + '\0';
        std::string scan(1, static_cast<char>(inScan));
        for (int c = 1; c <= inScan; ++c) scan += std::string(1, char(c)) + '\0';
        scan += std::string("\x00\x3F\x00", 3);
        // Tables between the frame and the scan, as encoders write them.
        return "\xFF\xD8" + Segment(marker, frame) + Segment(0xC4, std::string(29, '\x01')) +
               Segment(0xDB, std::string(65, '\x01')) + Segment(0xDA, scan) +
               std::string(64, '\x55') + "\xFF\xD9";
    };
    const std::string baseline = file(0xC0, 3, 3);
    const struct {
        const char* what;
        std::string bytes;
        bool oneScan;
    } cases[] = {
        {"baseline", baseline, true},
        {"extended sequential", file(0xC1, 3, 3), true},
        {"grey", file(0xC0, 1, 1), true},
        {"a camera's, behind its EXIF block", Jpeg(4000, 3000, 6), true},
        {"progressive", file(0xC2, 3, 3), false},
        {"arithmetic coded", file(0xC9, 3, 3), false},
        {"a component a scan", file(0xC0, 3, 1), false},
        {"cut before its scan", baseline.substr(0, baseline.find("\xFF\xDA")), false},
        {"a scan without a frame",
         "\xFF\xD8" + Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)), false},
        {"png", Png(800, 600), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index::ReadImageHeader(c.bytes).jpegOneScan, c.oneScan) << c.what;
}

TEST(ImageHeader, EveryCutOfAFileStaysInsideItsBytes) {
    // Each prefix is read from a copy of exactly that length, so reading past it is caught by
    // the sanitizers and by the size check below.
    const std::string stray = "\xFF\xD8" + Segment(0xE0, "x") + std::string("z\xFF\0\xFF", 4) +
                              Segment(0xE1, ExifBody(true, IfdShort(true, 0x0112, 3, 1, 6), 1)) +
                              "\x01\x02" + Sof0(40, 30);
    for (const std::string& whole : {Jpeg(4000, 3000, 6, "note"), stray, Png(8, 9), Gif(7, 3)}) {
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

// --- what a photo says of itself ------------------------------------------------------------

std::string JpegWith(const std::string& segments) { return "\xFF\xD8" + segments + Sof0(40, 30); }

index::PhotoFacts Facts(const std::string& taken, const std::string& make, const std::string& model,
                        index::Rational exposure, index::Rational fNumber, int iso,
                        index::Rational focal, const std::string& caption) {
    index::PhotoFacts f;
    f.taken = taken;
    f.make = make;
    f.model = model;
    f.exposure = exposure;
    f.fNumber = fNumber;
    f.iso = iso;
    f.focalLength = focal;
    f.caption = caption;
    return f;
}

std::string Describe(const index::PhotoFacts& f) {
    return "taken '" + f.taken + "' make '" + f.make + "' model '" + f.model + "' exposure " +
           std::to_string(f.exposure.num) + "/" + std::to_string(f.exposure.den) + " f " +
           std::to_string(f.fNumber.num) + "/" + std::to_string(f.fNumber.den) + " iso " +
           std::to_string(f.iso) + " focal " + std::to_string(f.focalLength.num) + "/" +
           std::to_string(f.focalLength.den) + " caption '" + f.caption + "'";
}

// A camera's block: IFD0 with its make, model, time of writing and description, the Exif
// sub-IFD with the time taken and the exposure.
ExifLayout CameraBlock(bool le) {
    ExifLayout x;
    x.little = le;
    x.ifd0 = {Ascii(0x010E, "Harbour at dusk"), Ascii(0x010F, "Canon"),
              Ascii(0x0110, "Canon EOS 5D"), Short(le, 0x0112, 6),
              Ascii(0x0132, "2020:01:01 00:00:00")};
    x.pointed = {{0x8769,
                  {Rat(le, 0x829A, 1, 250), Rat(le, 0x829D, 28, 10), Short(le, 0x8827, 200),
                   Ascii(0x9003, "2008:01:22 10:11:12"), Rat(le, 0x920A, 28, 1)}}};
    return x;
}
const index::PhotoFacts kCameraFacts = Facts("2008-01-22T10:11:12", "Canon", "Canon EOS 5D",
                                             {1, 250}, {28, 10}, 200, {28, 1}, "Harbour at dusk");

TEST(PhotoFacts, ComeFromIfd0AndTheExifSubIfdOnly) {
    const auto camera = [](bool le, const std::function<void(ExifLayout&)>& change) {
        ExifLayout x = CameraBlock(le);
        change(x);
        return ExifBlock(x);
    };
    const auto subTag = [](ExifLayout& x, unsigned tag) -> Tag& {
        for (Tag& t : x.pointed[0].second)
            if (t.tag == tag) return t;
        throw std::logic_error("no such tag");
    };
    const index::PhotoFacts none;
    index::PhotoFacts dateTimeOnly = kCameraFacts;
    dateTimeOnly.taken = "2020-01-01T00:00:00";
    index::PhotoFacts ifd0Only =
        Facts("2020-01-01T00:00:00", "Canon", "Canon EOS 5D", {}, {}, 0, {}, "Harbour at dusk");
    const struct {
        const char* what;
        std::string app1;
        index::PhotoFacts facts;
        int orientation;
    } cases[] = {
        {"little-endian", camera(true, [](ExifLayout&) {}), kCameraFacts, 6},
        {"big-endian", camera(false, [](ExifLayout&) {}), kCameraFacts, 6},
        {"DateTime only", camera(true, [&](ExifLayout& x) { subTag(x, 0x9003).tag = 0x9999; }),
         dateTimeOnly, 6},
        {"no sub-IFD", camera(false, [](ExifLayout& x) { x.pointed.clear(); }), ifd0Only, 6},
        // A clock never set: zeros, blanks, a day that is none.
        {"date taken of zeros",
         camera(true,
                [&](ExifLayout& x) { subTag(x, 0x9003) = Ascii(0x9003, "0000:00:00 00:00:00"); }),
         dateTimeOnly, 6},
        {"blank dates",
         camera(true,
                [&](ExifLayout& x) {
                    subTag(x, 0x9003) = Ascii(0x9003, "    :  :     :  :  ");
                    x.ifd0[4] = Ascii(0x0132, "                   ");
                }),
         Facts("", "Canon", "Canon EOS 5D", {1, 250}, {28, 10}, 200, {28, 1}, "Harbour at dusk"),
         6},
        {"30 February",
         camera(true,
                [&](ExifLayout& x) { subTag(x, 0x9003) = Ascii(0x9003, "2021:02:30 10:00:00"); }),
         dateTimeOnly, 6},
        {"29 February of a leap year",
         camera(true,
                [&](ExifLayout& x) { subTag(x, 0x9003) = Ascii(0x9003, "2024:02:29 23:59:59"); }),
         Facts("2024-02-29T23:59:59", "Canon", "Canon EOS 5D", {1, 250}, {28, 10}, 200, {28, 1},
               "Harbour at dusk"),
         6},
        {"hour 24",
         camera(true,
                [&](ExifLayout& x) { subTag(x, 0x9003) = Ascii(0x9003, "2021:02:03 24:00:00"); }),
         dateTimeOnly, 6},
        // Rationals of no value: a zero denominator, a zero numerator.
        {"zero denominators and numerators",
         camera(true,
                [&](ExifLayout& x) {
                    subTag(x, 0x829A) = Rat(true, 0x829A, 1, 0);
                    subTag(x, 0x829D) = Rat(true, 0x829D, 0, 0);
                    subTag(x, 0x920A) = Rat(true, 0x920A, 0, 1);
                    subTag(x, 0x8827) = Short(true, 0x8827, 0);
                }),
         Facts("2008-01-22T10:11:12", "Canon", "Canon EOS 5D", {}, {}, 0, {}, "Harbour at dusk"),
         6},
        // Types other than EXIF's: a make as SHORT, an exposure as SRATIONAL; ISO as LONG is
        // taken.
        {"other types",
         camera(false,
                [&](ExifLayout& x) {
                    x.ifd0[1] = Short(false, 0x010F, 7);
                    subTag(x, 0x829A).type = 10;
                    subTag(x, 0x8827) = Long(false, 0x8827, 102400);
                }),
         Facts("2008-01-22T10:11:12", "", "Canon EOS 5D", {}, {28, 10}, 102400, {28, 1},
               "Harbour at dusk"),
         6},
        // Counts beyond the block: the value is not there; the others are.
        {"counts too large",
         camera(true,
                [&](ExifLayout& x) {
                    x.ifd0[2].count = 0xFFFFFFFF;
                    subTag(x, 0x829D).count = 0x20000000;
                }),
         Facts("2008-01-22T10:11:12", "Canon", "", {1, 250}, {}, 200, {28, 1}, "Harbour at dusk"),
         6},
        {"an IFD's count beyond the block",
         [] {
             std::string b = ExifBlock(CameraBlock(true));
             b[6 + 8] = '\xFF';  // IFD0 claims 255 entries more
             return b;
         }(),
         none, 1},
        {"offset past the block",
         camera(true,
                [&](ExifLayout& x) {
                    // A value field that holds no offset of the block: an ASCII value of
                    // more than 4 bytes said to lie at 4 GB.
                    subTag(x, 0x9003) = {0x9003, 2, 20, std::string("\xF0\xFF\xFF\xFF", 4)};
                }),
         dateTimeOnly, 6},
        // Offsets that point back: the sub-IFD at IFD0 itself, a sub-IFD pointing at itself.
        {"sub-IFD pointer to IFD0",
         [] {
             ExifLayout x = CameraBlock(true);
             x.pointed.clear();
             x.ifd0.push_back(Long(true, 0x8769, 8));
             return ExifBlock(x);
         }(),
         ifd0Only, 6},
        {"sub-IFD pointing at itself",
         [] {
             ExifLayout x = CameraBlock(true);
             // The sub-IFD lies right after IFD0's 6 entries and its own pointer.
             const uint32_t sub = 8 + 2 + 12 * 6 + 4;
             x.pointed[0].second.push_back(Long(true, 0x8769, sub));
             return ExifBlock(x);
         }(),
         kCameraFacts, 6},
        // A GPS IFD (with tags that would be read in the Exif sub-IFD) is never followed.
        {"GPS IFD",
         [] {
             ExifLayout x = CameraBlock(true);
             x.pointed = {{0x8825,
                           {Ascii(0x0001, "N"), Rat(true, 0x0002, 48, 1), Rat(true, 0x829A, 1, 8),
                            Rat(true, 0x829D, 56, 10), Short(true, 0x8827, 1600),
                            Ascii(0x9003, "1999:09:09 09:09:09"), Rat(true, 0x920A, 50, 1)}}};
             return ExifBlock(x);
         }(),
         ifd0Only, 6},
        {"not exif", "XMP\0\0\0" + ExifBlock(CameraBlock(true)).substr(6), none, 1},
    };
    for (const auto& c : cases) {
        const index::PhotoFacts f = index::ExifFacts(c.app1);
        EXPECT_EQ(Describe(f), Describe(c.facts)) << c.what;
        // In a whole file: the same, the orientation beside them.
        const index::ImageHeader h = index::ReadImageHeader(JpegWith(Segment(0xE1, c.app1)));
        EXPECT_EQ(Describe(h.facts), Describe(c.facts)) << c.what;
        EXPECT_EQ(h.orientation, c.orientation) << c.what;
        // Every cut of the block stays inside it, and gives each fact whole or not at all (the
        // date taken may be the time of writing, the sub-IFD's being cut off).
        for (size_t n = 0; n < c.app1.size(); ++n) {
            const index::PhotoFacts cut = index::ExifFacts(c.app1.substr(0, n));
            EXPECT_TRUE(cut.taken.empty() || cut.taken == c.facts.taken ||
                        cut.taken == dateTimeOnly.taken)
                << c.what << " " << n;
            EXPECT_TRUE(cut.make.empty() || cut.make == c.facts.make) << c.what << " " << n;
            EXPECT_TRUE(cut.model.empty() || cut.model == c.facts.model) << c.what << " " << n;
            EXPECT_TRUE(!cut.exposure.Known() || cut.exposure == c.facts.exposure) << c.what;
            EXPECT_TRUE(cut.iso == 0 || cut.iso == c.facts.iso) << c.what << " " << n;
            EXPECT_TRUE(cut.caption.empty() || cut.caption == c.facts.caption) << c.what;
        }
    }
    // PNG and GIF hold no EXIF: nothing is said.
    for (const std::string& other : {Png(800, 600), Gif(320, 200)})
        EXPECT_EQ(Describe(index::ReadImageHeader(other).facts), Describe(none));
}

// The photo's own caption: EXIF's description, XMP's dc:description, the JPEG comment, the
// first that says something of the photo; what cameras and programs write into every file is
// none.
TEST(PhotoFacts, TheCaptionIsThePhotosOwn) {
    const auto exif = [](const std::string& description) {
        ExifLayout x;
        x.ifd0 = {Ascii(0x010E, description), Ascii(0x010F, "SONY"), Ascii(0x0110, "DSC-RX100")};
        return Segment(0xE1, ExifBlock(x));
    };
    const auto xmp = [](const std::string& description) {
        return Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                                 "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                                 "<rdf:RDF><rdf:Description><dc:title><rdf:Alt><rdf:li "
                                 "xml:lang=\"x-default\">A title</rdf:li></rdf:Alt></dc:title>"
                                 "<dc:description>" +
                                 description +
                                 "</dc:description></rdf:Description></rdf:RDF></x:xmpmeta>");
    };
    const auto alt = [](const std::string& text) {
        return "<rdf:Alt><rdf:li xml:lang=\"x-default\">" + text + "</rdf:li></rdf:Alt>";
    };
    const auto com = [](const std::string& text) { return Segment(0xFE, text); };
    const struct {
        const char* what;
        std::string segments;
        std::string caption;
    } cases[] = {
        {"exif", exif("Harbour at dusk"), "Harbour at dusk"},
        {"xmp", xmp(alt("Caf&#xE9; &amp; &lt;bar&gt; &#233;t&#xe9;")),
         "Caf\xc3\xa9 & <bar> \xc3\xa9t\xc3\xa9"},
        {"xmp's default language",
         xmp("<rdf:Alt><rdf:li xml:lang=\"de\">Hafen</rdf:li><rdf:li xml:lang=\"x-default\">"
             "Harbour</rdf:li></rdf:Alt>"),
         "Harbour"},
        {"xmp's first language without a default",
         xmp("<rdf:Alt><rdf:li xml:lang=\"de\">Hafen</rdf:li><rdf:li xml:lang=\"fr\">Port"
             "</rdf:li></rdf:Alt>"),
         "Hafen"},
        {"comment", com("Birthday, 1998"), "Birthday, 1998"},
        {"exif before xmp and comment", exif("One") + xmp(alt("Two")) + com("Three"), "One"},
        {"a camera's default, then xmp", exif("OLYMPUS DIGITAL CAMERA") + xmp(alt("Real")), "Real"},
        {"sony's, padded", exif("SONY DSC              ") + com("Kept"), "Kept"},
        {"blank, then the comment", exif("                    ") + com("Birthday"), "Birthday"},
        {"the model again", exif("dsc-rx100"), ""},
        {"a program's comment", com("Created with GIMP"), ""},
        {"gd's comment", com("CREATOR: gd-jpeg v1.0 (using IJG JPEG v62), quality = 90\n"), ""},
        {"a thumbnail's record",
         com("Corvane thumbnail v1; size=1; time=2011-05-06T07:08:09; box=0x200"), ""},
        {"an empty xmp item", xmp("<rdf:Alt><rdf:li xml:lang=\"x-default\"/></rdf:Alt>"), ""},
        {"xmp's default language in single quotes",
         xmp("<rdf:Alt><rdf:li xml:lang='de'>Hafen</rdf:li><rdf:li xml:lang='x-default'>Harbour"
             "</rdf:li></rdf:Alt>"),
         "Harbour"},
        // An empty description, then another property's items: none of them is the caption.
        {"an empty xmp description",
         Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                           "<rdf:Description><dc:description/><dc:subject><rdf:Bag><rdf:li>"
                           "holiday</rdf:li></rdf:Bag></dc:subject></rdf:Description>"),
         ""},
        {"line breaks and controls", com("  Line one\r\n\tline\x01 two\x7F  "),
         "Line one line two"},
        {"not utf-8 (Latin-1)", com("Caf\xe9"), ""},
        {"utf-8 kept", com("\xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x93\xb7"),
         "\xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x93\xb7"},
        {"overlong utf-8", com("a\xc0\xaf"), ""},
        {"a surrogate in utf-8", com("a\xed\xa0\x80"), ""},
        {"up to its NUL", com(std::string("Shown\0hidden", 12)), "Shown"},
        // Only the first comment counts, and only before the frame header.
        {"second comment", com("Corvane thumbnail v1") + com("Second"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index::ReadImageHeader(JpegWith(c.segments)).facts.caption, c.caption) << c.what;
    // Behind the frame header nothing counts.
    EXPECT_EQ(index::ReadImageHeader("\xFF\xD8" + Sof0(40, 30) + com("Late") + xmp(alt("Late")))
                  .facts.caption,
              "");
}

TEST(PhotoFacts, TextsAreBoundedBetweenCharacters) {
    const struct {
        std::string raw;
        size_t most;
        std::string kept;
    } cases[] = {
        {std::string(2000, 'a'), index::kMaxCaptionBytes, std::string(1000, 'a')},
        // 2-byte characters: 500 of them; 3-byte: 333 (999 bytes), never half of one.
        {[] {
             std::string s;
             for (int i = 0; i < 600; ++i) s += "\xc3\xa9";
             return s;
         }(),
         1000,
         [] {
             std::string s;
             for (int i = 0; i < 500; ++i) s += "\xc3\xa9";
             return s;
         }()},
        {[] {
             std::string s;
             for (int i = 0; i < 400; ++i) s += "\xe2\x82\xac";
             return s;
         }(),
         1000,
         [] {
             std::string s;
             for (int i = 0; i < 333; ++i) s += "\xe2\x82\xac";
             return s;
         }()},
        {"Canon EOS 5D Mark IV with a very long model name indeed, past sixty-four bytes",
         index::kMaxCameraTextBytes,
         "Canon EOS 5D Mark IV with a very long model name indeed, past si"},
        {"a   b", 10, "a b"},
    };
    for (const auto& c : cases) EXPECT_EQ(index::CleanText(c.raw, c.most), c.kept) << c.raw;
    // Through a whole file: a make of 200 bytes is cut to 64.
    ExifLayout x;
    x.ifd0 = {Ascii(0x010F, std::string(200, 'M'))};
    EXPECT_EQ(index::ReadImageHeader(JpegWith(Segment(0xE1, ExifBlock(x)))).facts.make,
              std::string(64, 'M'));
}

// --- reading a file in pieces ----------------------------------------------------------

// The POSIX file system, noting every read it serves.
class NotedReads : public platform::FileSystem {
public:
    explicit NotedReads(platform::FileSystem& inner) : inner_(inner) {}
    struct Read {
        uint64_t offset;
        size_t asked, got;
    };
    std::vector<Read> heads, reads;  // ReadHead, ReadAt
    uint64_t BytesRead() const {
        uint64_t n = 0;
        for (const auto* list : {&heads, &reads})
            for (const Read& r : *list) n += r.got;
        return n;
    }

    std::vector<platform::DirEntry> ListDirectory(const std::string& d) override {
        return inner_.ListDirectory(d);
    }
    bool FileInfo(const std::string& p, int64_t& s, platform::LocalTime& t) override {
        return inner_.FileInfo(p, s, t);
    }
    std::string FindFirst(const std::string& p) override { return inner_.FindFirst(p); }
    uint32_t Attributes(const std::string& p) override { return inner_.Attributes(p); }
    std::unique_ptr<platform::OutputFile> CreateReplacing(const std::string& p) override {
        return inner_.CreateReplacing(p);
    }
    bool ReadHead(const std::string& p, size_t n, std::string& bytes) override {
        const bool ok = inner_.ReadHead(p, n, bytes);
        heads.push_back({0, n, bytes.size()});
        return ok;
    }
    bool ReadAt(const std::string& p, uint64_t at, size_t n, std::string& bytes) override {
        const bool ok = inner_.ReadAt(p, at, n, bytes);
        reads.push_back({at, n, bytes.size()});
        return ok;
    }

private:
    platform::FileSystem& inner_;
};

// Each case's bytes are read twice: in memory, and from a file through the POSIX file system.
class ImageHeaderOfFile : public ::testing::Test {
protected:
    index::ImageHeader FromFile(const std::string& bytes) {
        fx.WriteFile(kPath, bytes);
        noted.heads.clear();
        noted.reads.clear();
        bool readable = false;
        const index::ImageHeader h = index::ReadImageHeaderOf(noted, kPath, readable);
        EXPECT_TRUE(readable);
        return h;
    }
    // Both readers agree on everything, and no read asks for more than the first block or one
    // segment, whatever the file claims.
    index::ImageHeader Read(const std::string& bytes, const std::string& what) {
        const index::ImageHeader file = FromFile(bytes);
        const index::ImageHeader memory = index::ReadImageHeader(bytes);
        EXPECT_EQ(file.format, memory.format) << what;
        EXPECT_EQ(file.width, memory.width) << what;
        EXPECT_EQ(file.height, memory.height) << what;
        EXPECT_EQ(file.orientation, memory.orientation) << what;
        EXPECT_EQ(file.jpegCoefficientBytes, memory.jpegCoefficientBytes) << what;
        EXPECT_EQ(file.jpegOneScan, memory.jpegOneScan) << what;
        EXPECT_EQ(file.facts, memory.facts) << what;
        EXPECT_EQ(noted.heads.size(), 1u) << what;
        bool endSeen = false;
        for (const NotedReads::Read& r : noted.heads) {
            EXPECT_EQ(r.asked, index::kImageFirstReadBytes) << what;
            endSeen = r.got < r.asked;
        }
        for (const NotedReads::Read& r : noted.reads) {
            EXPECT_LE(r.asked, 65535u) << what;
            EXPECT_FALSE(endSeen) << what << ": read on at " << r.offset << " after the end";
            endSeen = r.got < r.asked;
        }
        return file;
    }

    const std::string kPath = "C:\\Photos\\a.jpg";
    PosixFixture fx;
    NotedReads noted{fx.fileSystem};
};

// APP2 segments of the largest size, as an ICC profile split over them comes.
std::string BigSegments(unsigned marker, int count) {
    std::string b;
    for (int i = 0; i < count; ++i) b += Segment(marker, std::string(65533, static_cast<char>(i)));
    return b;
}

std::string ExifSegment(int orientation) {
    return Segment(0xE1, ExifBody(false, IfdShort(false, 0x0112, 3, 1, orientation), 1));
}

TEST_F(ImageHeaderOfFile, TheFrameIsFoundBehindMetadataOfAnySize) {
    const std::string soi = "\xFF\xD8";
    const std::string xmp = Segment(0xE1, "http://ns.adobe.com/xap/1.0/" + std::string(65000, 'x'));
    const struct {
        const char* what;
        std::string bytes;
        int width, height, orientation;
    } cases[] = {
        {"camera photo", Jpeg(4000, 3000, 6), 4000, 3000, 6},
        // 330 KB of colour profile, then the EXIF block: both beyond the old 256 KB.
        {"exif after a big profile", soi + BigSegments(0xE2, 5) + ExifSegment(8) + Sof0(640, 480),
         640, 480, 8},
        {"profile, xmp, exif", soi + BigSegments(0xE2, 3) + xmp + ExifSegment(3) + Sof0(33, 44), 33,
         44, 3},
        // Only the first EXIF block counts, however far apart they are.
        {"two exif blocks",
         soi + ExifSegment(6) + BigSegments(0xE2, 2) + ExifSegment(3) + Sof0(5, 6), 5, 6, 6},
        {"far behind, no exif", soi + BigSegments(0xED, 20) + Sof0(7, 8), 7, 8, 1},
        {"png", Png(800, 600), 800, 600, 1},
        {"gif", Gif(320, 200), 320, 200, 1},
    };
    for (const auto& c : cases) {
        const index::ImageHeader h = Read(c.bytes, c.what);
        EXPECT_EQ(h.width, c.width) << c.what;
        EXPECT_EQ(h.height, c.height) << c.what;
        EXPECT_EQ(h.orientation, c.orientation) << c.what;
        // Bodies on the way are skipped unread: a few small reads, not the file.
        if (c.bytes.size() <= index::kImageFirstReadBytes) {
            EXPECT_EQ(noted.reads.size(), 0u) << c.what;  // one read in all
        } else if (c.bytes.size() > 300000) {
            EXPECT_LT(noted.BytesRead(), c.bytes.size() / 3) << c.what;
        }
    }
}

// What the photo says of itself is found as far in as its frame header, each block read whole
// and no more than a segment at a time.
TEST_F(ImageHeaderOfFile, FactsBehindBigSegmentsAreReadAsInMemory) {
    ExifLayout x;
    x.ifd0 = {Ascii(0x010F, "Canon")};
    x.pointed = {{0x8769, {Ascii(0x9003, "2008:01:22 10:11:12")}}};
    const std::string xmp =
        Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + std::string(60000, ' ') +
                          "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Far in</rdf:li>"
                          "</rdf:Alt></dc:description>");
    const std::string soi = "\xFF\xD8";
    const struct {
        const char* what;
        std::string bytes;
        const char* caption;
    } cases[] = {
        {"xmp behind a profile",
         soi + BigSegments(0xE2, 3) + Segment(0xE1, ExifBlock(x)) + xmp + Sof0(40, 30), "Far in"},
        {"a comment behind a profile",
         soi + BigSegments(0xE2, 2) + Segment(0xE1, ExifBlock(x)) + Segment(0xFE, "Far too") +
             Sof0(40, 30),
         "Far too"},
    };
    for (const auto& c : cases) {
        const index::ImageHeader h = Read(c.bytes, c.what);
        EXPECT_EQ(h.facts.caption, c.caption) << c.what;
        EXPECT_EQ(h.facts.taken, "2008-01-22T10:11:12") << c.what;
        EXPECT_EQ(h.facts.make, "Canon") << c.what;
    }
}

// A frame header or EXIF block lying across the end of the first block is read whole.
TEST_F(ImageHeaderOfFile, SegmentsAcrossTheFirstBlockAreReadWhole) {
    const std::string tail = ExifSegment(6) + Sof0(300, 200);
    for (size_t pad = 65533 - tail.size(); pad <= 65533; ++pad) {
        const std::string bytes = "\xFF\xD8" + Segment(0xE0, std::string(pad, 'p')) + tail;
        const index::ImageHeader h = Read(bytes, "pad " + std::to_string(pad));
        EXPECT_EQ(h.width, 300) << pad;
        EXPECT_EQ(h.height, 200) << pad;
        EXPECT_EQ(h.orientation, 6) << pad;
        EXPECT_EQ(h.jpegCoefficientBytes, (38 * 26 + 2 * 19 * 13) * 128u) << pad;
    }
}

TEST_F(ImageHeaderOfFile, StrayBytesBetweenSegmentsAreSkipped) {
    const std::string soi = "\xFF\xD8", app0 = Segment(0xE0, "JFIF");
    const std::string beyondFirst = Segment(0xE0, std::string(65000, 'p'));
    const uint64_t bound = index::kMaxJpegStrayBytes;
    const struct {
        const char* what;
        std::string bytes;
        int width, orientation;  // width 0: no size
    } cases[] = {
        {"one byte", soi + app0 + "z" + Sof0(10, 10), 10, 1},
        {"several bytes", soi + app0 + "stray bytes\x01\x7F" + Sof0(10, 10), 10, 1},
        {"right after the start", soi + "ab" + app0 + Sof0(10, 10), 10, 1},
        {"zero after a fill byte", soi + app0 + std::string("\xFF\0", 2) + Sof0(10, 10), 10, 1},
        {"zeros after fill bytes",
         soi + app0 + std::string("\xFF\xFF\0\0\xFF\0", 6) + ExifSegment(5) + Sof0(10, 10), 10, 5},
        {"around the exif block", soi + "?" + ExifSegment(7) + "??" + Sof0(10, 10), 10, 7},
        // Read on from the first block, scanning as far as the stray bytes go.
        {"across the first block", soi + beyondFirst + std::string(100000, '\0') + Sof0(10, 10), 10,
         1},
        {"as many as the bound", soi + app0 + std::string(bound, 'z') + Sof0(10, 10), 10, 1},
        {"more than the bound", soi + app0 + std::string(bound + 1, 'z') + Sof0(10, 10), 0, 1},
        // Image data or the end before any frame header still ends the walk.
        {"then the image data", soi + app0 + "z" + Segment(0xDA, "xx") + Sof0(10, 10), 0, 1},
        {"only stray bytes", soi + app0 + std::string(5000, 'z'), 0, 1},
    };
    for (const auto& c : cases) {
        const index::ImageHeader h = Read(c.bytes, c.what);
        EXPECT_EQ(h.format, ImageFormat::kJpeg) << c.what;
        EXPECT_EQ(h.width, c.width) << c.what;
        EXPECT_EQ(h.orientation, c.orientation) << c.what;
    }
}

TEST_F(ImageHeaderOfFile, TheWalkStopsAfterItsMarkerBoundAndAtTheEnd) {
    const std::string soi = "\xFF\xD8";
    // COM segments of 24 bytes: the walk crosses several reads.
    const auto comments = [](int n) {
        std::string b;
        for (int i = 0; i < n; ++i) b += Segment(0xFE, std::string(20, 'c'));
        return b;
    };
    const auto restarts = [](int n) {
        std::string b;
        for (int i = 0; i < n; ++i) b += std::string("\xFF") + static_cast<char>(0xD0 + i % 8);
        return b;
    };
    const int bound = index::kMaxJpegMarkers;
    const struct {
        const char* what;
        std::string bytes;
        int width;  // 0: no size
    } cases[] = {
        {"4,000 comments", soi + comments(4000) + Sof0(9, 9), 9},
        {"the frame as the last marker walked", soi + comments(bound - 1) + Sof0(9, 9), 9},
        {"one marker too many", soi + comments(bound) + Sof0(9, 9), 0},
        {"5,000 comments", soi + comments(5000) + Sof0(9, 9), 0},
        {"markers without a length count too", soi + restarts(5000) + Sof0(9, 9), 0},
        // A length running past the end of the file: nothing is read beyond it.
        {"length past the end", soi + comments(2) + "\xFF\xE2\xFF\xF0" + "short", 0},
        {"length past the end of a bigger file",
         soi + BigSegments(0xE2, 2) + "\xFF\xE2\xFF\xF0" + std::string(30000, 'x'), 0},
        {"frame header cut short", soi + comments(2) + Sof0(9, 9).substr(0, 8), 0},
        {"length cut short", soi + comments(2) + "\xFF\xC0\x01", 0},
        {"marker cut short", soi + comments(2) + "\xFF", 0},
        // The same beyond the first block, where the end is met by a later read.
        {"frame header cut short further in", soi + BigSegments(0xE2, 1) + Sof0(9, 9).substr(0, 8),
         0},
        {"length cut short further in", soi + BigSegments(0xE2, 1) + "\xFF\xC0\x01", 0},
    };
    for (const auto& c : cases) {
        const index::ImageHeader h = Read(c.bytes, c.what);
        EXPECT_EQ(h.format, ImageFormat::kJpeg) << c.what;
        EXPECT_EQ(h.width, c.width) << c.what;
    }
}

TEST_F(ImageHeaderOfFile, AFileThatCannotBeReadSaysSo) {
    fx.MakeDir("C:\\Photos\\folder.jpg");
    fx.WriteFile("C:\\Photos\\empty.jpg", "");
    bool readable = true;
    EXPECT_EQ(index::ReadImageHeaderOf(fx.fileSystem, "C:\\Photos\\missing.jpg", readable).format,
              ImageFormat::kUnknown);
    EXPECT_FALSE(readable);
    readable = true;
    index::ReadImageHeaderOf(fx.fileSystem, "C:\\Photos\\folder.jpg", readable);
    EXPECT_FALSE(readable);
    // An empty file is read, and is no image.
    EXPECT_EQ(index::ReadImageHeaderOf(fx.fileSystem, "C:\\Photos\\empty.jpg", readable).format,
              ImageFormat::kUnknown);
    EXPECT_TRUE(readable);
}

}  // namespace
}  // namespace corvane::testing
