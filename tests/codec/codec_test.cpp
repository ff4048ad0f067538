// The thumbnail codec on real files: photos and pictures made by netpbm and by codec_fixtures.py
// (through the host's shell, from the test itself), every thumbnail decoded back with libjpeg and
// looked at. The same tests run natively and under wine64 (codec_system.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "codec/codec_system.h"
#include "index/file_list.h"
#include "index/image_header.h"
#include "index/thumbnails.h"
#ifdef _WIN32
#include "win32/platform_test_util.h"  // PathOfLength
#endif

#include <jpeglib.h>
// jerror.h's list of messages depends on jpeglib.h's configuration.
#include <jerror.h>

namespace corvane::testing {
namespace {

using platform::CodecResult;
using platform::ImageFormat;
using platform::ThumbnailRequest;

// --- reading a thumbnail back ------------------------------------------------------------

struct Decoded {
    int width = 0, height = 0, components = 0;
    std::vector<uint8_t> pixels;
    std::string comment;
    bool progressive = false;

    // Pixel (x, y) as RGB (grey repeated).
    std::vector<int> At(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * components];
        return components == 1 ? std::vector<int>{p[0], p[0], p[0]}
                               : std::vector<int>{p[0], p[1], p[2]};
    }
};

struct TestErrors {
    jpeg_error_mgr mgr;
    void* jump[5];
};

[[noreturn]] void TestErrorExit(j_common_ptr cinfo) {
    __builtin_longjmp(reinterpret_cast<TestErrors*>(cinfo->err)->jump, 1);
}

// Any warning (damaged data) counts as a failure here: a thumbnail must be a clean file.
void TestEmit(j_common_ptr cinfo, int level) {
    if (level < 0) TestErrorExit(cinfo);
}

struct JpegReader {
    TestErrors errors;
    jpeg_decompress_struct cinfo{};

    __attribute__((noinline)) void Run(const std::string& bytes, Decoded& out) {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                     (unsigned long)bytes.size());
        jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
        jpeg_read_header(&cinfo, TRUE);
        for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
            if (m->marker == JPEG_COM)
                out.comment.assign(reinterpret_cast<const char*>(m->data), m->data_length);
        out.progressive = cinfo.progressive_mode;
        jpeg_start_decompress(&cinfo);
        out.width = int(cinfo.output_width);
        out.height = int(cinfo.output_height);
        out.components = cinfo.output_components;
        out.pixels.resize(size_t(out.width) * out.height * out.components);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = &out.pixels[size_t(cinfo.output_scanline) * out.width * out.components];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }

    bool Read(const std::string& bytes, Decoded& out) {
        jpeg_std_error(&errors.mgr);
        errors.mgr.error_exit = TestErrorExit;
        errors.mgr.emit_message = TestEmit;
        cinfo.err = &errors.mgr;
        bool ok = false;
        if (!__builtin_setjmp(errors.jump)) {
            Run(bytes, out);
            ok = true;
        }
        jpeg_destroy_decompress(&cinfo);
        return ok;
    }
};

bool DecodeJpeg(const std::string& bytes, Decoded& out) {
    JpegReader reader;
    return reader.Read(bytes, out);
}

// A CMYK JPEG as Adobe's programs write it (inverted: 255 is no ink), which netpbm cannot make.
struct CmykWriter {
    TestErrors errors;
    jpeg_compress_struct cinfo{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    __attribute__((noinline)) void Run(int width, int height, const uint8_t ink[4]) {
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = width;
        cinfo.image_height = height;
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_CMYK;
        jpeg_set_defaults(&cinfo);
        jpeg_start_compress(&cinfo, TRUE);
        std::vector<uint8_t> row(size_t(width) * 4);
        for (int x = 0; x < width; ++x) std::copy(ink, ink + 4, &row[size_t(x) * 4]);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&cinfo, &r, 1);
        }
        jpeg_finish_compress(&cinfo);
    }

    std::string Write(int width, int height, const uint8_t ink[4]) {
        jpeg_std_error(&errors.mgr);
        errors.mgr.error_exit = TestErrorExit;
        cinfo.err = &errors.mgr;
        std::string bytes;
        if (!__builtin_setjmp(errors.jump)) {
            Run(width, height, ink);
            bytes.assign(reinterpret_cast<const char*>(buffer), size);
        }
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return bytes;
    }
};

// The same picture as `jpeg` (three components), rewritten progressive with `scans` scans: the
// DC coefficients in one, then the AC coefficients of each component, one coefficient a scan,
// the luminance first; the bands left over when the scans run out go into a last scan for each
// component. Any count from 4 to 190 is a valid file.
struct ScanWriter {
    TestErrors errors;
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<jpeg_scan_info> script;

    __attribute__((noinline)) void Run(const std::string& jpeg, int scans) {
        jpeg_create_decompress(&in);
        jpeg_create_compress(&out);
        jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.data()),
                     (unsigned long)jpeg.size());
        jpeg_read_header(&in, TRUE);
        jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
        jpeg_mem_dest(&out, &buffer, &size);
        jpeg_copy_critical_parameters(&in, &out);
        jpeg_scan_info dc{};
        dc.comps_in_scan = 3;
        for (int c = 0; c < 3; ++c) dc.component_index[c] = c;
        dc.Ss = dc.Se = 0;
        script.push_back(dc);
        for (int c = 0; c < 3; ++c) {
            // Single coefficients while there are scans to spare for them, then the rest.
            int k = 1;
            for (; k < 63 && int(script.size()) < scans - (3 - c); ++k) {
                jpeg_scan_info ac{};
                ac.comps_in_scan = 1;
                ac.component_index[0] = c;
                ac.Ss = ac.Se = k;
                script.push_back(ac);
            }
            jpeg_scan_info rest{};
            rest.comps_in_scan = 1;
            rest.component_index[0] = c;
            rest.Ss = k;
            rest.Se = 63;
            script.push_back(rest);
        }
        out.scan_info = script.data();
        out.num_scans = int(script.size());
        jpeg_write_coefficients(&out, coefficients);
        jpeg_finish_compress(&out);
        jpeg_finish_decompress(&in);
    }

    std::string Write(const std::string& jpeg, int scans) {
        jpeg_std_error(&errors.mgr);
        errors.mgr.error_exit = TestErrorExit;
        in.err = out.err = &errors.mgr;
        std::string bytes;
        if (!__builtin_setjmp(errors.jump)) {
            Run(jpeg, scans);
            bytes.assign(reinterpret_cast<const char*>(buffer), size);
        }
        jpeg_destroy_compress(&out);
        jpeg_destroy_decompress(&in);
        std::free(buffer);
        EXPECT_EQ(scans, int(script.size()));
        return bytes;
    }
};

// Where the n-th (from 0) image descriptor of a GIF starts, walking its blocks; npos when it has
// fewer images.
size_t GifImageAt(const std::string& gif, int n) {
    auto byte = [&](size_t i) { return i < gif.size() ? uint8_t(gif[i]) : 0; };
    size_t i = 13;
    if (byte(10) & 0x80) i += 3u << ((byte(10) & 7) + 1);
    auto skipBlocks = [&](size_t at) {
        while (at < gif.size() && byte(at) != 0) at += 1 + byte(at);
        return at + 1;
    };
    while (i < gif.size()) {
        if (byte(i) == 0x21) {
            i = skipBlocks(i + 2);
        } else if (byte(i) == 0x2C) {
            if (n-- == 0) return i;
            const uint8_t packed = byte(i + 9);
            i += 10;
            if (packed & 0x80) i += 3u << ((packed & 7) + 1);
            i = skipBlocks(i + 1);  // past the LZW code size
        } else {
            break;
        }
    }
    return std::string::npos;
}

// --- fixtures ----------------------------------------------------------------------------

// The pictures, made on first use in one scratch folder per test process.
const std::map<std::string, std::string>& Recipes() {
    static const std::map<std::string, std::string> recipes = {
        // 4000x3000, four quadrants: red, green / blue, white.
        {"photo.jpg",
         "ppmmake rgb:ff/00/00 2000 1500 > q1 && ppmmake rgb:00/ff/00 2000 1500 > q2 && "
         "ppmmake rgb:00/00/ff 2000 1500 > q3 && ppmmake rgb:ff/ff/ff 2000 1500 > q4 && "
         "pnmcat -lr q1 q2 > top && pnmcat -lr q3 q4 > bottom && "
         "pnmcat -tb top bottom > whole && pnmtojpeg -quality=90 whole > photo.jpg && "
         "pnmtojpeg -quality=90 -progressive whole > progressive.jpg && "
         "pnmtojpeg -quality=90 -progressive -sample=1x1,1x1,1x1 whole > progressive444.jpg && "
         "rm q1 q2 q3 q4 top bottom whole"},
        // Landscape 600x400, grey, with a red 60x60 mark in the stored top left corner.
        {"marker.jpg",
         "ppmmake rgb:80/80/80 600 400 > g && ppmmake rgb:ff/00/00 60 60 > m && "
         "pnmpaste m 0 0 g | pnmtojpeg -quality=95 > marker.jpg && rm g m"},
        {"grey.jpg", "pgmmake 0.25 320 240 | pnmtojpeg > grey.jpg"},
        // 48 MP, progressive at 4:2:0: 144 MB of coefficients, within the shared budget.
        {"progressive-48mp.jpg",
         "ppmmake rgb:30/80/c0 8000 6000 | pnmtojpeg -quality=80 -progressive > "
         "progressive-48mp.jpg"},
        {"noise.jpg",
         "pgmnoise -randomseed=1 800 600 > r && pgmnoise -randomseed=2 800 600 > g && "
         "pgmnoise -randomseed=3 800 600 > b && rgb3toppm r g b | pnmtojpeg > noise.jpg && "
         "rm r g b"},
        {"noise.png", "pgmnoise -randomseed=4 400 300 | pnmtopng > noise.png"},
        // 300x200: the left half transparent black, the right half opaque blue.
        {"alpha.png",
         "ppmmake rgb:00/00/00 150 200 > l && ppmmake rgb:00/00/ff 150 200 > r && "
         "pnmcat -lr l r > i && pgmmake 0 150 200 > ml && pgmmake 1 150 200 > mr && "
         "pnmcat -lr ml mr > m && pnmtopng -alpha=m i > alpha.png && rm l r i ml mr m"},
        {"green.gif", "ppmmake rgb:00/ff/00 300 200 | ppmtogif > green.gif 2>/dev/null"},
        // Frames for the animations, on one shared palette.
        {"red.gif",
         "ppmmake rgb:ff/00/00 1 1 > p1 && ppmmake rgb:00/00/ff 1 1 > p2 && pnmcat -lr p1 p2 > p "
         "&& "
         "ppmmake rgb:ff/00/00 300 200 | ppmtogif -map=p > red.gif 2>/dev/null && rm p1 p2 p"},
        {"blue.gif",
         "ppmmake rgb:ff/00/00 1 1 > p1 && ppmmake rgb:00/00/ff 1 1 > p2 && pnmcat -lr p1 p2 > p "
         "&& "
         "ppmmake rgb:00/00/ff 300 200 | ppmtogif -map=p > blue.gif 2>/dev/null && rm p1 p2 p"},
    };
    return recipes;
}

// Two single-frame GIFs on one palette as one looping animation: the first file's screen and
// palette, a loop extension, both images.
std::string Animation(const std::string& first, const std::string& second) {
    auto imageStart = [](const std::string& gif) {
        size_t start = 13;
        const uint8_t packed = uint8_t(gif[10]);
        if (packed & 0x80) start += 3u << ((packed & 7) + 1);
        return start;
    };
    const size_t a = imageStart(first), b = imageStart(second);
    std::string out = "GIF89a" + first.substr(6, a - 6);
    out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    out += first.substr(a, first.size() - a - 1);  // without its trailer
    out += second.substr(b, second.size() - b - 1);
    out += '\x3B';
    return out;
}

// Copies codec_fixtures.py's pictures into `folder`. The script takes seconds: they are made
// once for every test process of the build, in a folder named by the script's hash (made under
// another name and renamed, so that a process never sees a half-made one).
int CopyScriptedPictures(const std::string& folder) {
    return RunHostShell("script='" CORVANE_CODEC_FIXTURES "'; made='" CORVANE_CODEC_CACHE
                        "'-$(sha1sum \"$script\" | cut -c1-10); "
                        "if [ ! -d \"$made\" ]; then new=$(mktemp -d \"$made.XXXXXX\") && "
                        "/usr/bin/python3 \"$script\" \"$new\" || exit 1; "
                        "mv -T \"$new\" \"$made\" 2>/dev/null || rm -rf \"$new\"; fi; "
                        "cp \"$made\"/* '" +
                        HostPath(folder) + "'");
}

class Fixtures {
public:
    static Fixtures& Get() {
        static Fixtures fixtures;
        return fixtures;
    }

    std::string Path(const std::string& name) {
        if (!made_.count(name)) {
            auto recipe = Recipes().find(name);
            if (recipe != Recipes().end()) {
                EXPECT_EQ(0, RunHostShell("cd '" + HostPath(folder_.path()) + "' && " +
                                          recipe->second))
                    << "could not make " << name << " with netpbm";
            } else if (name == "red-blue.gif" || name == "blue-red.gif") {
                const bool redFirst = name == "red-blue.gif";
                std::string red = Bytes("red.gif"), blue = Bytes("blue.gif");
                EXPECT_TRUE(WriteFileBytes(folder_ / name,
                                           redFirst ? Animation(red, blue) : Animation(blue, red)));
                // The system's GIF reader sees both frames.
                EXPECT_EQ(0, RunHostShell("giftopnm --image=2 '" + HostPath(folder_ / name) +
                                          "' > /dev/null 2>&1"));
            } else if (name == "animated-corrupt.gif") {
                // Everything after the first image is garbage: a reader that went on to the
                // next frame would fail.
                std::string gif = Bytes("animated.gif");
                const size_t second = GifImageAt(gif, 1);
                EXPECT_NE(std::string::npos, second);
                uint32_t seed = 7;
                for (size_t i = second; i < gif.size(); ++i)
                    gif[i] = char((seed = seed * 1103515245 + 12345) >> 24);
                EXPECT_TRUE(WriteFileBytes(folder_ / name, gif));
            } else if (name == "offset.gif") {
                // The quadrants on a 400x300 screen, from (100, 100) on.
                std::string gif = Bytes("quadrants.gif");
                const size_t image = GifImageAt(gif, 0);
                EXPECT_NE(std::string::npos, image);
                gif.replace(6, 4, std::string("\x90\x01\x2C\x01", 4));
                gif.replace(image + 1, 4, std::string("\x64\x00\x64\x00", 4));
                EXPECT_TRUE(WriteFileBytes(folder_ / name, gif));
            } else if (name == "panorama.png" || name == "wide.png") {
                // codec_fixtures.py makes these two only when asked for.
                EXPECT_EQ(0, RunHostShell("/usr/bin/python3 '" CORVANE_CODEC_FIXTURES "' '" +
                                          HostPath(folder_.path()) + "' " + name))
                    << "could not make " << name;
            } else if (name == "cmyk-red.jpg") {
                const uint8_t red[4] = {255, 0, 0, 255};  // inverted: no cyan, full magenta, yellow
                EXPECT_TRUE(WriteFileBytes(folder_ / name, CmykWriter().Write(320, 240, red)));
            } else {
                // The rest are codec_fixtures.py's, all made at once.
                if (!scripted_) {
                    EXPECT_EQ(0, CopyScriptedPictures(folder_.path()))
                        << "could not make the pictures of codec_fixtures.py";
                    scripted_ = true;
                }
                std::string bytes;
                EXPECT_TRUE(ReadFileBytes(folder_ / name, bytes)) << "no recipe for " << name;
            }
            made_.insert(name);
        }
        return folder_ / name;
    }

    std::string Bytes(const std::string& name) {
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(Path(name), bytes)) << name;
        return bytes;
    }

    // A file of this test's own (damaged copies and the like).
    std::string Write(const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(WriteFileBytes(folder_ / name, bytes));
        return folder_ / name;
    }

    const CodecFolder& folder() const { return folder_; }

private:
    CodecFolder folder_;
    std::set<std::string> made_;
    bool scripted_ = false;
};

ThumbnailRequest Request(ImageFormat format, int sourceWidth, int sourceHeight, int width,
                         int height, int orientation = 1) {
    ThumbnailRequest request;
    request.format = format;
    request.sourceWidth = sourceWidth;
    request.sourceHeight = sourceHeight;
    request.width = width;
    request.height = height;
    request.orientation = orientation;
    request.comment = "made from 4000x3000 \xC3\xA9t\xC3\xA9 2026-12-15 box 200";
    return request;
}

void ExpectColour(const Decoded& image, int x, int y, std::vector<int> rgb, const char* what) {
    std::vector<int> actual = image.At(x, y);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], rgb[k], 24) << what << " at (" << x << "," << y << ") channel " << k;
}

// The average colour of the thumbnail's pixels x0 <= x < x1, y0 <= y < y1.
std::vector<int> Mean(const Decoded& image, int x0, int y0, int x1, int y1) {
    std::vector<long> sum(3, 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 3; ++k) sum[k] += image.At(x, y)[k];
    const long n = long(x1 - x0) * (y1 - y0);
    return {int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)};
}

void ExpectMean(const Decoded& image, int x0, int y0, int x1, int y1, std::vector<int> rgb,
                const char* what) {
    std::vector<int> actual = Mean(image, x0, y0, x1, y1);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], rgb[k], 16)
            << what << " in (" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") channel " << k;
}

// What the engine reads from the file's header for the request: its coefficients' bytes.
uint64_t CoefficientBytes(const std::string& path) {
    bool readable = false;
    return index::ReadImageHeaderOf(SystemFileSystem(), path, readable).jpegCoefficientBytes;
}

// Writes `jpeg` to `path` with an ICC profile of `bytes` made-up bytes put in after its SOI and
// APP0: APP2 segments of the largest size, numbered as profiles are, 0xFF among their bytes
// (which must not pass for markers). A segment at a time, so that the test itself never holds
// the whole profile.
bool WriteWithProfile(const std::string& path, const std::string& jpeg, size_t bytes) {
    size_t at = 2;
    if (jpeg.compare(2, 2, "\xFF\xE0") == 0) at += 2 + (uint8_t(jpeg[4]) << 8 | uint8_t(jpeg[5]));
    FILE* out = CreateForWriting(path);
    if (!out) return false;
    bool ok = std::fwrite(jpeg.data(), 1, at, out) == at;
    const size_t piece = 65533 - 14, count = (bytes + piece - 1) / piece;
    uint32_t seed = 99;
    std::string segment;
    for (size_t n = 0; n < count && ok; ++n) {
        const size_t length = 2 + 14 + std::min(piece, bytes - n * piece);
        segment = std::string("\xFF\xE2") + char(length >> 8) + char(length & 0xFF) +
                  std::string("ICC_PROFILE\0", 12) + char(n + 1) + char(count);
        while (segment.size() < length + 2)
            segment += char((seed = seed * 1103515245 + 12345) >> 24);
        ok = std::fwrite(segment.data(), 1, segment.size(), out) == segment.size();
    }
    ok = ok && std::fwrite(jpeg.data() + at, 1, jpeg.size() - at, out) == jpeg.size() - at;
    return std::fclose(out) == 0 && ok;
}

// A thumbnail made (or made of a damaged file), and read back as a clean JPEG of the asked size.
Decoded Make(const std::string& path, const ThumbnailRequest& request,
             CodecResult expected = CodecResult::kMade) {
    SystemCodec codec;
    std::string jpeg;
    Decoded decoded;
    EXPECT_EQ(expected, codec.MakeThumbnail(path, request, jpeg)) << path;
    EXPECT_TRUE(DecodeJpeg(jpeg, decoded)) << path << ": the thumbnail is no valid JPEG";
    EXPECT_EQ(request.width, decoded.width) << path;
    EXPECT_EQ(request.height, decoded.height) << path;
    EXPECT_EQ(request.comment, decoded.comment) << path;
    EXPECT_FALSE(decoded.progressive);
    return decoded;
}

// The request of `Request` with the thumbnail of twice the size asked for too.
ThumbnailRequest WithTwice(ThumbnailRequest request, int width2x, int height2x) {
    request.width2x = width2x;
    request.height2x = height2x;
    request.comment2x = "made from 4000x3000 at twice the size";
    return request;
}

// The mean of the absolute differences of two pictures of one size, over every component.
double MeanDifference(const Decoded& a, const Decoded& b) {
    if (a.width != b.width || a.height != b.height || a.components != b.components ||
        a.pixels.empty())
        return 255;
    long sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(a.pixels[i] - b.pixels[i]);
    return double(sum) / double(a.pixels.size());
}

// --- the tests ---------------------------------------------------------------------------

TEST(ImageCodec, ACameraSizedPhotoBecomesAThumbnailOfExactlyTheAskedSize) {
    const std::string photo = Fixtures::Get().Path("photo.jpg");
    // The same picture, progressive: the library holds all its coefficients while it decodes,
    // twice as many without colour subsampling (4:4:4, as many exported photos are).
    const std::string progressive = Fixtures::Get().folder() / "progressive.jpg";
    const std::string progressive444 = Fixtures::Get().folder() / "progressive444.jpg";
    struct Case {
        const std::string& path;
        int width, height;
    } cases[] = {{photo, 267, 200},         {photo, 200, 150},
                 {photo, 123, 77},          {photo, 1, 1},
                 {photo, 2000, 1500},       {progressive, 267, 200},
                 {progressive, 2000, 1500}, {progressive444, 267, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        // As the engine asks: with the coefficients the file's frame header gives.
        ThumbnailRequest request = Request(ImageFormat::kJpeg, 4000, 3000, c.width, c.height);
        request.coefficientBytes = CoefficientBytes(c.path);
        ASSERT_GT(request.coefficientBytes, 0u);
        Decoded thumb = Make(c.path, request);
        if (c.width < 8) continue;
        ASSERT_EQ(3, thumb.components);
        // Each quadrant keeps its colour, none swapped or mirrored.
        ExpectColour(thumb, c.width / 4, c.height / 4, {255, 0, 0}, "top left");
        ExpectColour(thumb, c.width * 3 / 4, c.height / 4, {0, 255, 0}, "top right");
        ExpectColour(thumb, c.width / 4, c.height * 3 / 4, {0, 0, 255}, "bottom left");
        ExpectColour(thumb, c.width * 3 / 4, c.height * 3 / 4, {255, 255, 255}, "bottom right");
    }
}

// A thumbnail more than 7/8 of the photo's size is decoded whole: a smaller scale stretched up
// would show the picture in flat blocks. Noise tells: each pixel of a thumbnail made from the
// whole picture differs much from the next (the blocks, after the thumbnail's own encoding,
// differ by a few levels).
TEST(ImageCodec, AThumbnailNearThePhotosSizeKeepsItsDetail) {
    const std::string noise = Fixtures::Get().Path("noise.jpg");
    for (const auto& [width, height] : {std::pair<int, int>{720, 540}, {790, 593}, {400, 300}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Decoded thumb = Make(noise, Request(ImageFormat::kJpeg, 800, 600, width, height));
        long difference = 0, pairs = 0;
        for (int y = 0; y < thumb.height; y += 7)
            for (int x = 0; x + 1 < thumb.width; ++x, ++pairs)
                for (int k = 0; k < 3; ++k)
                    difference += std::abs(thumb.At(x, y)[k] - thumb.At(x + 1, y)[k]);
        // Whole: about 30 levels; stretched blocks: 2.
        EXPECT_GT(difference / (3 * pairs), 15);
    }
}

TEST(ImageCodec, TheCommentIsStoredWholeAndTheQualityIsHonoured) {
    const std::string photo = Fixtures::Get().Path("photo.jpg");
    ThumbnailRequest request = Request(ImageFormat::kJpeg, 4000, 3000, 267, 200);
    request.comment = std::string(65533, 'r');
    Make(photo, request);
    // Lower quality, smaller file: the setting reaches the encoder.
    std::string high, low;
    SystemCodec codec;
    request.comment = "q";
    request.quality = 95;
    ASSERT_EQ(CodecResult::kMade,
              codec.MakeThumbnail(Fixtures::Get().Path("noise.jpg"),
                                  Request(ImageFormat::kJpeg, 800, 600, 400, 300), high));
    ThumbnailRequest lowRequest = Request(ImageFormat::kJpeg, 800, 600, 400, 300);
    lowRequest.quality = 30;
    ASSERT_EQ(CodecResult::kMade,
              codec.MakeThumbnail(Fixtures::Get().Path("noise.jpg"), lowRequest, low));
    EXPECT_LT(low.size() * 2, high.size());
}

TEST(ImageCodec, EveryOrientationPutsTheStoredTopLeftCornerWhereItBelongs) {
    const std::string marker = Fixtures::Get().Path("marker.jpg");
    // Where the stored top left corner ends up: 0 top left, 1 top right, 2 bottom right,
    // 3 bottom left.
    const int corner[9] = {0, 0, 1, 2, 3, 0, 1, 2, 3};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const bool turned = orientation >= 5;
        const int width = turned ? 200 : 300, height = turned ? 300 : 200;
        Decoded thumb =
            Make(marker, Request(ImageFormat::kJpeg, 600, 400, width, height, orientation));
        const int xs[4] = {5, width - 6, width - 6, 5}, ys[4] = {5, 5, height - 6, height - 6};
        for (int k = 0; k < 4; ++k) {
            ExpectColour(thumb, xs[k], ys[k],
                         k == corner[orientation] ? std::vector<int>{255, 0, 0}
                                                  : std::vector<int>{128, 128, 128},
                         k == corner[orientation] ? "the mark" : "no mark");
        }
    }
}

TEST(ImageCodec, GreyStaysGreyAndCmykBecomesRgb) {
    Decoded grey =
        Make(Fixtures::Get().Path("grey.jpg"), Request(ImageFormat::kJpeg, 320, 240, 160, 120));
    EXPECT_EQ(1, grey.components);
    ExpectColour(grey, 80, 60, {64, 64, 64}, "grey");

    Decoded cmyk =
        Make(Fixtures::Get().Path("cmyk-red.jpg"), Request(ImageFormat::kJpeg, 320, 240, 160, 120));
    EXPECT_EQ(3, cmyk.components);
    ExpectColour(cmyk, 80, 60, {255, 0, 0}, "CMYK red");
}

TEST(ImageCodec, TransparentPixelsOfAPngComeOutWhite) {
    Decoded thumb =
        Make(Fixtures::Get().Path("alpha.png"), Request(ImageFormat::kPng, 300, 200, 150, 100));
    ExpectColour(thumb, 30, 50, {255, 255, 255}, "transparent half");
    ExpectColour(thumb, 120, 50, {0, 0, 255}, "opaque half");
    // The edges keep the picture's colour: nothing fades in from outside it.
    ExpectColour(thumb, 149, 0, {0, 0, 255}, "top right corner");
    ExpectColour(thumb, 149, 99, {0, 0, 255}, "bottom right corner");
}

TEST(ImageCodec, AGifAndTheFirstFrameOfAnAnimatedGif) {
    Fixtures& f = Fixtures::Get();
    struct Case {
        const char* name;
        std::vector<int> rgb;
    } cases[] = {{"green.gif", {0, 255, 0}},
                 {"red-blue.gif", {255, 0, 0}},
                 {"blue-red.gif", {0, 0, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded thumb = Make(f.Path(c.name), Request(ImageFormat::kGif, 300, 200, 150, 100));
        ExpectColour(thumb, 75, 50, c.rgb, "centre");
        ExpectColour(thumb, 0, 0, c.rgb, "corner");
    }
    // A GIF turned like a photo.
    Decoded turned = Make(f.Path("green.gif"), Request(ImageFormat::kGif, 300, 200, 100, 150, 6));
    ExpectColour(turned, 50, 75, {0, 255, 0}, "centre");
}

// Every kind of PNG pixel and every way a GIF places its first image, on white: the four
// quadrants of each picture, at their centres.
TEST(ImageCodec, EachKindOfPngAndGifShowsItsPixelsOnWhite) {
    const std::vector<int> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255},
        black{0, 0, 0};
    struct Case {
        const char* name;
        std::vector<int> topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {"rgb8.png", red, green, blue, white},
        {"palette-trns.png", red, green, blue, white},  // the transparent index
        // Opaque black, transparent / opaque grey 100, black at half alpha.
        {"grey-alpha.png", black, white, {100, 100, 100}, {127, 127, 127}},
        {"rgb16.png", red, green, blue, white},
        {"rgba16.png", red, white, blue, {127, 127, 127}},
        {"rgba16-interlaced.png", red, white, blue, {127, 127, 127}},
        {"grey2.png", black, white, {85, 85, 85}, {170, 170, 170}},
        {"interlaced.png", red, green, blue, white},
        {"quadrants.gif", red, green, blue, white},
        {"interlaced.gif", red, green, blue, white},
        {"transparent.gif", white, green, blue, red},
        // The first frame, whatever follows it.
        {"animated.gif", red, green, blue, white},
        {"animated-corrupt.gif", red, green, blue, white},
    };
    Fixtures& f = Fixtures::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageFormat format = std::string(c.name).find(".png") != std::string::npos
                                       ? ImageFormat::kPng
                                       : ImageFormat::kGif;
        Decoded thumb = Make(f.Path(c.name), Request(format, 300, 200, 150, 100));
        ExpectMean(thumb, 10, 10, 65, 40, c.topLeft, "top left");
        ExpectMean(thumb, 85, 10, 140, 40, c.topRight, "top right");
        ExpectMean(thumb, 10, 60, 65, 90, c.bottomLeft, "bottom left");
        ExpectMean(thumb, 85, 60, 140, 90, c.bottomRight, "bottom right");
    }
    // A first image smaller than the screen, placed at (100, 100) of 400x300: the rest of the
    // screen is white.
    Decoded offset = Make(f.Path("offset.gif"), Request(ImageFormat::kGif, 400, 300, 200, 150));
    ExpectMean(offset, 0, 0, 200, 45, white, "above the image");
    ExpectMean(offset, 0, 0, 45, 150, white, "left of the image");
    ExpectMean(offset, 55, 55, 120, 95, red, "the image's top left");
    ExpectMean(offset, 130, 105, 200, 150, white, "the image's bottom right");
    ExpectMean(offset, 55, 105, 120, 150, blue, "the image's bottom left");
}

// A zTXt chunk that would inflate to 256 MB is skipped unread: the picture decodes, and the
// peak working set barely moves.
TEST(ImageCodec, APngsCompressedTextIsNeverInflated) {
    Fixtures& f = Fixtures::Get();
    Make(f.Path("rgb8.png"), Request(ImageFormat::kPng, 300, 200, 150, 100));
    const size_t before = PeakMemory();
    ASSERT_GT(before, 0u);
    Decoded thumb = Make(f.Path("ztxt.png"), Request(ImageFormat::kPng, 300, 200, 150, 100));
    ExpectMean(thumb, 10, 10, 65, 40, {255, 0, 0}, "top left");
    ExpectMean(thumb, 85, 60, 140, 90, {255, 255, 255}, "bottom right");
    EXPECT_PEAK_BELOW(before + (16u << 20));
}

// Both files from one decode: the one of twice the size is exactly what asking for it alone
// makes (the decode scaled for it), and the thumbnail reduced from it looks as the thumbnail made
// alone does: area averaged, so that noise averages out (picking pixels would keep it), and
// turned the same way.
TEST(ImageCodec, TheThumbnailOfTwiceTheSizeComesFromTheSameDecode) {
    Fixtures& f = Fixtures::Get();
    struct Case {
        std::string path;
        ImageFormat format;
        int sourceWidth, sourceHeight, width, height, width2x, height2x, orientation;
    } cases[] = {
        // Twice the size rounded on its own, as a page's box gives it: not exactly 2 x 267.
        {f.Path("photo.jpg"), ImageFormat::kJpeg, 4000, 3000, 267, 200, 533, 400, 1},
        {f.folder() / "progressive.jpg", ImageFormat::kJpeg, 4000, 3000, 267, 200, 533, 400, 1},
        {f.Path("noise.jpg"), ImageFormat::kJpeg, 800, 600, 200, 150, 400, 300, 1},
        // Turned; the second one is the whole photo.
        {f.Path("marker.jpg"), ImageFormat::kJpeg, 600, 400, 200, 300, 400, 600, 6},
        {f.Path("marker.jpg"), ImageFormat::kJpeg, 600, 400, 150, 100, 300, 200, 3},
        {f.Path("noise.png"), ImageFormat::kPng, 400, 300, 100, 75, 200, 150, 1},
        {f.Path("quadrants.gif"), ImageFormat::kGif, 300, 200, 75, 50, 150, 100, 8},
    };
    SystemCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.width2x) + "x" + std::to_string(c.height2x) +
                     " orientation " + std::to_string(c.orientation));
        const ThumbnailRequest alone =
            Request(c.format, c.sourceWidth, c.sourceHeight, c.width, c.height, c.orientation);
        const ThumbnailRequest both = WithTwice(alone, c.width2x, c.height2x);
        platform::ThumbnailFiles files;
        ASSERT_EQ(CodecResult::kMade, codec.Make(c.path, both, files));
        Decoded thumb, twice;
        ASSERT_TRUE(DecodeJpeg(files.jpeg, thumb));
        ASSERT_TRUE(DecodeJpeg(files.jpeg2x, twice));
        EXPECT_EQ(c.width, thumb.width);
        EXPECT_EQ(c.height, thumb.height);
        EXPECT_EQ(both.comment, thumb.comment);
        EXPECT_EQ(c.width2x, twice.width);
        EXPECT_EQ(c.height2x, twice.height);
        EXPECT_EQ(both.comment2x, twice.comment);

        ThumbnailRequest twiceAlone = alone;
        twiceAlone.width = c.width2x;
        twiceAlone.height = c.height2x;
        twiceAlone.comment = both.comment2x;
        std::string expected;
        ASSERT_EQ(CodecResult::kMade, codec.MakeThumbnail(c.path, twiceAlone, expected));
        EXPECT_TRUE(files.jpeg2x == expected) << "not the file asking for it alone makes";
        std::string jpeg;
        ASSERT_EQ(CodecResult::kMade, codec.MakeThumbnail(c.path, alone, jpeg));
        Decoded thumbAlone;
        ASSERT_TRUE(DecodeJpeg(jpeg, thumbAlone));
        // A level or two apart (the thumbnail alone is decoded at a smaller scale); picking
        // pixels instead of averaging them keeps the noise: 20 levels or more.
        EXPECT_LT(MeanDifference(thumb, thumbAlone), 4.0);
        // Turned alike: the corners agree (a mark in the wrong one is too small for the mean).
        for (const auto& [x, y] : {std::pair<int, int>{4, 4},
                                   {c.width - 5, 4},
                                   {c.width - 5, c.height - 5},
                                   {4, c.height - 5}})
            ExpectColour(thumb, x, y, thumbAlone.At(x, y), "a corner");
    }
}

// Without a second size asked for, there is no second file; a second size smaller than the
// first is no request the codec can follow.
TEST(ImageCodec, TheSecondFileOnlyWhenAskedFor) {
    const std::string photo = Fixtures::Get().Path("marker.jpg");
    struct Case {
        int width2x, height2x;
        CodecResult result;
    } cases[] = {{0, 0, CodecResult::kMade},
                 {300, 0, CodecResult::kFailed},
                 {100, 66, CodecResult::kFailed},
                 {600, 400, CodecResult::kMade}};
    SystemCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width2x) + "x" + std::to_string(c.height2x));
        platform::ThumbnailFiles files{"left over", "left over"};
        const ThumbnailRequest request =
            WithTwice(Request(ImageFormat::kJpeg, 600, 400, 150, 100), c.width2x, c.height2x);
        EXPECT_EQ(c.result, codec.Make(photo, request, files));
        EXPECT_EQ(c.result == CodecResult::kMade, !files.jpeg.empty());
        EXPECT_EQ(c.result == CodecResult::kMade && c.width2x > 0, !files.jpeg2x.empty());
    }
}

// A file cut short shows the rows it holds, and mid-grey below them. Interlaced files show the
// passes that arrived; a progressive JPEG cut after its first scan shows that scan's picture.
TEST(ImageCodec, AFileCutShortShowsItsRowsAndGreyBelow) {
    Fixtures& f = Fixtures::Get();
    const std::vector<int> reddish{200, 25, 25}, grey{128, 128, 128};
    // Half of a reddish row, half grey: where an interlaced GIF's last pass stopped.
    const std::vector<int> halfGrey{164, 76, 76};
    auto cut = [&](const std::string& name, double fraction) {
        const std::string bytes = f.Bytes(name);
        return bytes.substr(0, size_t(bytes.size() * fraction));
    };
    // Up to the second scan's header of the progressive JPEG.
    const std::string progressive = f.Bytes("reddish-progressive.jpg");
    const size_t firstScan = progressive.find("\xFF\xDA");
    const size_t secondScan = progressive.find("\xFF\xDA", firstScan + 2);
    ASSERT_NE(std::string::npos, secondScan);
    // Where a following table or scan begins: its marker segments stay out too.
    const size_t firstScanEnd = progressive.find_last_of('\xFF', secondScan - 1);
    struct Case {
        const char* name;
        std::string bytes;
        ImageFormat format;
        std::vector<int> top, bottom;
    } cases[] = {
        {"cut.jpg", cut("reddish.jpg", 0.5), ImageFormat::kJpeg, reddish, grey},
        {"cut.png", cut("reddish.png", 0.5), ImageFormat::kPng, reddish, grey},
        {"cut.gif", cut("reddish.gif", 0.5), ImageFormat::kGif, reddish, grey},
        // Within Adam7's first pass (a 64th of the data): its 8x8 blocks down to the cut.
        {"cut-interlaced.png", cut("reddish-interlaced.png", 0.008), ImageFormat::kPng, reddish,
         grey},
        // Within the last of the four passes (the odd rows: the second half of the data).
        {"cut-interlaced.gif", cut("reddish-interlaced.gif", 0.75), ImageFormat::kGif, reddish,
         halfGrey},
        {"first-scan.jpg", progressive.substr(0, firstScanEnd), ImageFormat::kJpeg, reddish,
         reddish},
    };
    SystemCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = f.Write(c.name, c.bytes);
        const ThumbnailRequest request = Request(c.format, 300, 200, 150, 100);
        Decoded thumb = Make(path, request, CodecResult::kDamaged);
        if (thumb.width == 150 && thumb.height == 100) {
            ExpectMean(thumb, 0, 0, 150, 20, c.top, "the top rows");
            ExpectMean(thumb, 0, 85, 150, 100, c.bottom, "the bottom rows");
        }
        // Both files of one decode show the same rows.
        platform::ThumbnailFiles files;
        EXPECT_EQ(CodecResult::kDamaged, codec.Make(path, WithTwice(request, 300, 200), files));
        Decoded small, large;
        ASSERT_TRUE(DecodeJpeg(files.jpeg, small));
        ASSERT_TRUE(DecodeJpeg(files.jpeg2x, large));
        ASSERT_EQ(150, small.width);
        ASSERT_EQ(300, large.width);
        ExpectMean(small, 0, 0, 150, 20, c.top, "the top rows");
        ExpectMean(small, 0, 85, 150, 100, c.bottom, "the bottom rows");
        ExpectMean(large, 0, 0, 300, 40, c.top, "the top rows, twice the size");
        ExpectMean(large, 0, 170, 300, 200, c.bottom, "the bottom rows, twice the size");
    }
}

// A stop ends the decode of every format: set before the call, nothing is done (not even the
// file opened: a missing one would be kFailed); set while it runs, the call gives kStopped and
// no thumbnail.
TEST(ImageCodec, AStopEndsEveryDecoder) {
    Fixtures& f = Fixtures::Get();
    struct Case {
        std::string path;
        ImageFormat format;
    } cases[] = {
        {f.Path("big.jpg"), ImageFormat::kJpeg},
        {f.Path("big-progressive.jpg"), ImageFormat::kJpeg},
        {f.Path("big.png"), ImageFormat::kPng},
        {f.Path("big.gif"), ImageFormat::kGif},
    };
    SystemCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::atomic<bool> stop{true};
        ThumbnailRequest request = Request(c.format, 4000, 3000, 200, 150);
        request.stop = &stop;
        std::string jpeg = "left over";
        EXPECT_EQ(CodecResult::kStopped, codec.MakeThumbnail(c.path + ".missing", request, jpeg));
        EXPECT_TRUE(jpeg.empty());

        stop = false;
        ASSERT_EQ(CodecResult::kMade, codec.MakeThumbnail(c.path, request, jpeg));
        // Stopped from another thread while the call runs. Whether the stop comes before the
        // call has finished is up to the scheduler: a call that finished first (kMade) says
        // nothing, and is tried again, with the stop sooner each time.
        CodecResult result = CodecResult::kMade;
        for (int attempt = 0; attempt < 20 && result == CodecResult::kMade; ++attempt) {
            stop = false;
            std::thread stopper([&] {
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(std::max(0, 20 - attempt * 2)));
                stop = true;
            });
            result = codec.MakeThumbnail(c.path, request, jpeg);
            stopper.join();
            EXPECT_EQ(result == CodecResult::kMade, !jpeg.empty());
        }
        EXPECT_EQ(CodecResult::kStopped, result);
    }
}

// Encoders write about ten scans; a file of many more is made to keep a decoder busy, and is
// refused past 100.
TEST(ImageCodec, AJpegOfMoreScansThanEncodersWriteIsUndecodable) {
    Fixtures& f = Fixtures::Get();
    const std::string jpeg = f.Bytes("reddish.jpg");
    struct Case {
        int scans;
        CodecResult result;
    } cases[] = {{10, CodecResult::kMade},
                 {100, CodecResult::kMade},
                 {101, CodecResult::kUndecodable},
                 {190, CodecResult::kUndecodable}};
    SystemCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scans) + " scans");
        const std::string path =
            f.Write("scans-" + std::to_string(c.scans) + ".jpg", ScanWriter().Write(jpeg, c.scans));
        std::string thumb;
        EXPECT_EQ(c.result, codec.MakeThumbnail(
                                path, Request(ImageFormat::kJpeg, 300, 200, 150, 100), thumb));
        EXPECT_EQ(c.result == CodecResult::kMade, !thumb.empty());
    }
}

// A stop set part way through a progressive JPEG's scans ends the decode there: the library reads
// every scan inside one call, and asks for the stop between rows of blocks. Stopped a tenth of
// the way in, the call returns long before the other nine tenths would have taken, however fast
// the machine.
TEST(ImageCodec, AStopPartWayThroughAProgressiveJpegsScansEndsItThere) {
    Fixtures& f = Fixtures::Get();
    const std::string path =
        f.Write("big-100-scans.jpg", ScanWriter().Write(f.Bytes("big.jpg"), 100));
    ThumbnailRequest request = Request(ImageFormat::kJpeg, 4000, 3000, 200, 150);
    request.coefficientBytes = CoefficientBytes(path);
    SystemCodec codec;
    std::string jpeg;
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) {
        return std::chrono::duration<double>(Clock::now() - t).count();
    };
    // The whole decode, the quicker of two.
    double whole = 1e9;
    for (int i = 0; i < 2; ++i) {
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(CodecResult::kMade, codec.MakeThumbnail(path, request, jpeg));
        whole = std::min(whole, since(start));
    }

    std::atomic<bool> stop{false};
    request.stop = &stop;
    Clock::time_point stopped;
    std::thread stopper([&] {
        // A tenth of the decode.
        std::this_thread::sleep_for(std::chrono::duration<double>(whole / 10));
        stopped = Clock::now();
        stop = true;
    });
    EXPECT_EQ(CodecResult::kStopped, codec.MakeThumbnail(path, request, jpeg));
    const Clock::time_point returned = Clock::now();
    stopper.join();
    EXPECT_TRUE(jpeg.empty());
    const double late = std::chrono::duration<double>(returned - stopped).count();
    std::printf("whole decode %.2f s, returned %.3f s after the stop\n", whole, late);
    // Going on through the scans, it would return some nine tenths of the decode later (on a
    // machine so fast that the decode takes a tenth of a second, no later than that).
    EXPECT_LT(late, std::max(whole / 2, 0.05));
}

// A colour profile split over APP2 segments before the frame header, as the large profiles of
// printers and wide-gamut screens come (130 KB and more): the engine finds the frame behind
// them, and the decoder skips them unread, so that even 20 MB of them costs no memory.
TEST(ImageCodec, AColourProfileSplitOverSeveralSegmentsIsSkippedUnread) {
    Fixtures& f = Fixtures::Get();
    const std::string photo = f.Bytes("photo.jpg");
    const std::string progressive = f.Bytes("progressive.jpg");  // made with photo.jpg
    struct Case {
        const char* name;
        const std::string& jpeg;
        size_t profile;
    } cases[] = {
        {"icc-2.jpg", photo, 130000},        // two segments
        {"icc-3.jpg", photo, 196000},        // three
        {"icc-20mb.jpg", photo, 20u << 20},  // 321
        {"icc-2-progressive.jpg", progressive, 130000},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(WriteWithProfile(f.folder() / c.name, c.jpeg, c.profile));
    SystemCodec codec;
    platform::FileSystem& fs = SystemFileSystem();
    std::string jpeg;
    ASSERT_EQ(CodecResult::kMade,
              codec.MakeThumbnail(f.Path("photo.jpg"),
                                  Request(ImageFormat::kJpeg, 4000, 3000, 267, 200), jpeg));
    const size_t before = PeakMemory();
    ASSERT_GT(before, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = f.folder() / c.name;
        bool readable = false;
        const index::ImageHeader header = index::ReadImageHeaderOf(fs, path, readable);
        EXPECT_TRUE(readable);
        ASSERT_EQ(header.width, 4000);
        ASSERT_EQ(header.height, 3000);
        ThumbnailRequest request = Request(ImageFormat::kJpeg, 4000, 3000, 267, 200);
        request.coefficientBytes = header.jpegCoefficientBytes;
        Decoded thumb = Make(path, request);
        ExpectColour(thumb, 66, 50, {255, 0, 0}, "top left");
        ExpectColour(thumb, 200, 150, {255, 255, 255}, "bottom right");
        // The baseline files' decodes take a few MB at most: the profile is never held.
        if (&c.jpeg == &photo) {
            EXPECT_PEAK_BELOW(before + (8u << 20));
        }
    }
}

#ifdef _WIN32
// The Win32 codec opens the wide path: a name outside the code page, a path past MAX_PATH.
TEST(ImageCodec, PathsBeyondTheOldLimitAndOutsideTheCodePage) {
    Fixtures& f = Fixtures::Get();
    const std::string below = PathOfLength("\xCF\x89-\xE6\x97\xA5", 300 - f.folder().path().size());
    const std::string folder = f.folder().path() + "\\" + below;
    // Made through Linux, where no Windows limit applies.
    std::string unix = HostPath(f.folder().path()) + "/" + below;
    std::replace(unix.begin(), unix.end(), '\\', '/');
    ASSERT_EQ(0, RunHostShell("mkdir -p '" + unix + "' && cp '" + HostPath(f.Path("marker.jpg")) +
                              "' '" + unix + "/\xC3\xA9t\xC3\xA9.jpg' && cp '" +
                              HostPath(f.Path("alpha.png")) + "' '" + unix +
                              "/\xC3\xA9t\xC3\xA9.png'"));
    ASSERT_GT(folder.size(), 260u);
    Make(folder + "\\\xC3\xA9t\xC3\xA9.jpg", Request(ImageFormat::kJpeg, 600, 400, 300, 200));
    Make(folder + "\\\xC3\xA9t\xC3\xA9.png", Request(ImageFormat::kPng, 300, 200, 150, 100));
}
#endif

TEST(ImageCodec, AFileThatCannotBeOpenedIsASystemFailureNotADamagedPhoto) {
    SystemCodec codec;
    std::string jpeg = "left over";
    const std::string missing = Fixtures::Get().folder() / "missing";
    EXPECT_EQ(CodecResult::kFailed,
              codec.MakeThumbnail(missing + ".jpg", Request(ImageFormat::kJpeg, 800, 600, 200, 150),
                                  jpeg));
    EXPECT_TRUE(jpeg.empty());
    EXPECT_EQ(CodecResult::kFailed,
              codec.MakeThumbnail(missing + ".png", Request(ImageFormat::kPng, 800, 600, 200, 150),
                                  jpeg));
}

TEST(ImageCodec, DamagedAndDisguisedFilesAreUndecodableWithinBoundedMemory) {
    Fixtures& f = Fixtures::Get();
    const std::string noiseJpg = f.Bytes("noise.jpg"), noisePng = f.Bytes("noise.png");
    const std::string png = f.Bytes("alpha.png"), gif = f.Bytes("green.gif");
    std::string garbage;
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) garbage += char((seed = seed * 1103515245 + 12345) >> 24);
    // A progressive JPEG cut inside its first scan (its 13 rows of blocks: a tenth, six tenths
    // in): no part of the picture is whole, and what showed would be mostly grey.
    const std::string progressive = f.Bytes("reddish-progressive.jpg");
    const size_t sos = progressive.find("\xFF\xDA");
    ASSERT_NE(std::string::npos, sos);
    const size_t scanData =
        sos + 2 + (uint8_t(progressive[sos + 2]) << 8 | uint8_t(progressive[sos + 3]));
    const size_t scanEnd =
        progressive.find_last_of('\xFF', progressive.find("\xFF\xDA", sos + 2) - 1);
    ASSERT_GT(scanEnd, scanData + 100);
    auto inFirstScan = [&](int tenths) {
        return progressive.substr(0, scanData + (scanEnd - scanData) * tenths / 10);
    };
    // The frame header's size fields claim 65000x65000.
    std::string huge = noiseJpg;
    const size_t sof = huge.find("\xFF\xC0", 2);
    ASSERT_NE(std::string::npos, sof);
    huge[sof + 5] = huge[sof + 7] = char(0xFD);
    huge[sof + 6] = huge[sof + 8] = char(0xE8);

    struct Case {
        const char* name;
        std::string bytes;
        ImageFormat format;
        int width, height;
    } cases[] = {
        // Cut before the first row: nothing of the picture is in the file.
        {"no-rows.jpg", noiseJpg.substr(0, noiseJpg.find("\xFF\xDA") + 20), ImageFormat::kJpeg, 800,
         600},
        {"cut-in-header.jpg", noiseJpg.substr(0, 300), ImageFormat::kJpeg, 800, 600},
        {"garbage.jpg", garbage, ImageFormat::kJpeg, 800, 600},
        {"soi-then-garbage.jpg", "\xFF\xD8" + garbage, ImageFormat::kJpeg, 800, 600},
        {"empty.jpg", "", ImageFormat::kJpeg, 800, 600},
        {"png-bytes.jpg", png, ImageFormat::kJpeg, 300, 200},
        {"first-scan-tenth.jpg", inFirstScan(1), ImageFormat::kJpeg, 300, 200},
        {"first-scan-six-tenths.jpg", inFirstScan(6), ImageFormat::kJpeg, 300, 200},
        {"huge.jpg", huge, ImageFormat::kJpeg, 65000, 65000},
        {"huge-claimed-small.jpg", huge, ImageFormat::kJpeg, 800, 600},
        {"other-size.jpg", noiseJpg, ImageFormat::kJpeg, 801, 600},
        {"no-rows.png", noisePng.substr(0, noisePng.find("IDAT") + 60), ImageFormat::kPng, 400,
         300},
        {"no-rows.gif", gif.substr(0, GifImageAt(gif, 0) + 12), ImageFormat::kGif, 300, 200},
        {"no-image.gif", gif.substr(0, GifImageAt(gif, 0)) + ";", ImageFormat::kGif, 300, 200},
        {"garbage.png", garbage, ImageFormat::kPng, 400, 300},
        {"empty.png", "", ImageFormat::kPng, 400, 300},
        {"gif-bytes.png", gif, ImageFormat::kPng, 300, 200},
        {"jpeg-bytes.gif", noiseJpg, ImageFormat::kGif, 800, 600},
        {"other-size.png", png, ImageFormat::kPng, 300, 201},
        {"garbage.gif", garbage, ImageFormat::kGif, 300, 200},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) paths.push_back(f.Write(c.name, c.bytes));

    SystemCodec codec;
    // Warm up what every decode sets up once (the C runtime's buffers).
    std::string jpeg;
    codec.MakeThumbnail(f.Path("alpha.png"), Request(ImageFormat::kPng, 300, 200, 150, 100), jpeg);
    codec.MakeThumbnail(f.Path("noise.jpg"), Request(ImageFormat::kJpeg, 800, 600, 200, 150), jpeg);
    const size_t before = PeakMemory();
    ASSERT_GT(before, 0u);
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < paths.size(); ++i) {
            const Case& c = cases[i];
            ThumbnailRequest request = Request(c.format, c.width, c.height, 200, 150);
            jpeg = "left over";
            EXPECT_EQ(CodecResult::kUndecodable, codec.MakeThumbnail(paths[i], request, jpeg))
                << c.name;
            EXPECT_TRUE(jpeg.empty()) << c.name;
        }
    }
    EXPECT_PEAK_BELOW(before + (40u << 20)) << "the corpus raised the peak working set";
}

TEST(ImageCodec, WorkersMakeTheSameThumbnailsAtOnce) {
    Fixtures& f = Fixtures::Get();
    struct Job {
        std::string path;
        ThumbnailRequest request;
    };
    const std::vector<Job> jobs = {
        {f.Path("photo.jpg"), Request(ImageFormat::kJpeg, 4000, 3000, 267, 200)},
        {f.Path("marker.jpg"), Request(ImageFormat::kJpeg, 600, 400, 200, 300, 6)},
        {f.Path("alpha.png"), Request(ImageFormat::kPng, 300, 200, 150, 100)},
        {f.Path("red-blue.gif"), Request(ImageFormat::kGif, 300, 200, 150, 100)},
    };
    SystemCodec codec;
    std::vector<std::string> expected(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
        ASSERT_EQ(CodecResult::kMade,
                  codec.MakeThumbnail(jobs[i].path, jobs[i].request, expected[i]));

    // A fresh codec, shared by the workers.
    SystemCodec shared;
    constexpr int kWorkers = 4, kRounds = 3;
    std::vector<std::vector<std::string>> results(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int r = 0; r < kRounds; ++r) {
                for (size_t i = 0; i < jobs.size(); ++i) {
                    const Job& job = jobs[(i + w) % jobs.size()];
                    std::string out;
                    if (shared.MakeThumbnail(job.path, job.request, out) != CodecResult::kMade)
                        out = "failed";
                    results[w].push_back(out);
                }
            }
        });
    }
    for (std::thread& t : workers) t.join();
    for (int w = 0; w < kWorkers; ++w) {
        ASSERT_EQ(size_t(kRounds) * jobs.size(), results[w].size());
        for (size_t k = 0; k < results[w].size(); ++k)
            EXPECT_TRUE(results[w][k] == expected[(k % jobs.size() + w) % jobs.size()])
                << "worker " << w << " job " << k;
    }
}

TEST(ImageCodec, TheDecodeCostBoundsWhatTheDecodeTakes) {
    SystemCodec codec;
    Fixtures& f = Fixtures::Get();
    const std::string path = f.Path("photo.jpg");
    ThumbnailRequest photo = Request(ImageFormat::kJpeg, 4000, 3000, 267, 200);
    photo.coefficientBytes = CoefficientBytes(path);
    const uint64_t photoCost = codec.DecodeCost(photo);
    // Scaled by 1/8 while decoding: the 500x375 picture counts, never the whole one (beyond
    // the library's allowance for a progressive file's coefficients, 3 bytes a pixel at 4:2:0)...
    EXPECT_GE(photoCost, uint64_t(500) * 375 * 3);
    EXPECT_LT(photoCost, uint64_t(4000) * 3000 * 3 + (8u << 20));
    // ...twice that without subsampling, and when the header did not say, the most four
    // components can take, up to the cap of one photo.
    ThumbnailRequest photo444 = photo;
    photo444.coefficientBytes = CoefficientBytes(f.folder() / "progressive444.jpg");
    EXPECT_GE(codec.DecodeCost(photo444), uint64_t(4000) * 3000 * 6);
    ThumbnailRequest unknown = photo;
    unknown.coefficientBytes = 0;
    EXPECT_GE(codec.DecodeCost(unknown), uint64_t(4000) * 3000 * 8);
    // ...a PNG and a GIF are read a row at a time, interlaced or not (their passes added into
    // the target where their pixels stand).
    const uint64_t pngCost = codec.DecodeCost(Request(ImageFormat::kPng, 4000, 3000, 267, 200));
    const uint64_t gifCost = codec.DecodeCost(Request(ImageFormat::kGif, 4000, 3000, 267, 200));
    EXPECT_LT(pngCost, uint64_t(4000) * 3000);
    EXPECT_LT(gifCost, uint64_t(4000) * 3000);
    // A bigger thumbnail of the same photo costs more; a photo over the limit costs nothing, as
    // it is never decoded.
    EXPECT_GT(codec.DecodeCost(Request(ImageFormat::kJpeg, 4000, 3000, 2000, 1500)), photoCost);
    EXPECT_EQ(0u, codec.DecodeCost(Request(ImageFormat::kJpeg, 65000, 65000, 200, 200)));

    // Measured: the peak working set of a decode stays within its cost (plus the process's
    // own noise).
    std::string jpeg;
    codec.MakeThumbnail(f.Path("marker.jpg"), Request(ImageFormat::kJpeg, 600, 400, 300, 200),
                        jpeg);
    size_t before = PeakMemory();
    ASSERT_EQ(CodecResult::kMade, codec.MakeThumbnail(path, photo, jpeg));
    EXPECT_PEAK_BELOW(before + photoCost + (8u << 20));
    // The thumbnail of twice the size beside it: decoded at 1/4, both files encoded.
    ThumbnailRequest both = WithTwice(photo, 533, 400);
    const uint64_t bothCost = codec.DecodeCost(both);
    EXPECT_GE(bothCost, photoCost + uint64_t(1000) * 750 * 3);
    platform::ThumbnailFiles files;
    before = PeakMemory();
    ASSERT_EQ(CodecResult::kMade, codec.Make(path, both, files));
    EXPECT_PEAK_BELOW(before + bothCost + (8u << 20));
    // A 4000x3000 GIF (each decode's peak over the last: the larger comes last).
    before = PeakMemory();
    ASSERT_EQ(CodecResult::kMade,
              codec.MakeThumbnail(f.Path("big.gif"),
                                  Request(ImageFormat::kGif, 4000, 3000, 267, 200), jpeg));
    EXPECT_PEAK_BELOW(before + gifCost + (8u << 20));
    // A JPEG's rows come in order: the scaler holds the thumbnail's pixels and a few rows of
    // sums, not sums for the whole picture (4 bytes a component).
    before = PeakMemory();
    ASSERT_EQ(CodecResult::kMade,
              codec.MakeThumbnail(path, Request(ImageFormat::kJpeg, 4000, 3000, 2000, 1500), jpeg));
    EXPECT_PEAK_BELOW(before + uint64_t(2000) * 1500 * 3 * 2 + (8u << 20));
}

// A photo of one scan is decoded a row of blocks at a time: its cost leaves out the picture's
// coefficients, and its decode stays within that cost. A progressive file asked for as one of
// one scan (changed since its header was read) finds no room for its coefficients: the decode
// fails rather than take more.
TEST(ImageCodec, APhotoOfOneScanCostsNoPictureOfCoefficients) {
    SystemCodec codec;
    Fixtures& f = Fixtures::Get();
    const std::string path = f.Path("photo.jpg");
    const std::string progressive = f.folder() / "progressive.jpg";
    platform::FileSystem& fs = SystemFileSystem();
    bool readable = false;
    const index::ImageHeader header = index::ReadImageHeaderOf(fs, path, readable);
    ASSERT_TRUE(header.jpegOneScan);
    EXPECT_FALSE(index::ReadImageHeaderOf(fs, progressive, readable).jpegOneScan);
    ThumbnailRequest whole = Request(ImageFormat::kJpeg, 4000, 3000, 267, 200);
    whole.coefficientBytes = header.jpegCoefficientBytes;
    ThumbnailRequest one = whole;
    one.oneScan = true;
    const uint64_t cost = codec.DecodeCost(one);
    EXPECT_EQ(cost + header.jpegCoefficientBytes, codec.DecodeCost(whole));
    EXPECT_LT(cost, uint64_t(4000) * 3000 / 2);  // not even a byte a pixel

    std::string jpeg;
    codec.MakeThumbnail(f.Path("marker.jpg"), Request(ImageFormat::kJpeg, 600, 400, 300, 200),
                        jpeg);
    const size_t before = PeakMemory();
    ASSERT_EQ(CodecResult::kMade, codec.MakeThumbnail(path, one, jpeg));
    EXPECT_PEAK_BELOW(before + cost + (8u << 20));

    EXPECT_EQ(CodecResult::kFailed, codec.MakeThumbnail(progressive, one, jpeg));
    EXPECT_TRUE(jpeg.empty());
}

// A file of several scans holds the whole picture's coefficients while it is read, whatever the
// scale. Up to the shared budget (256 MB) they count in the decode's cost; a photo whose
// coefficients alone pass it (a 100 MP progressive JPEG: 300 MB at 4:2:0) is refused once its
// header is read, before anything is allocated for it, and so on every run (kUndecodable).
TEST(ImageCodec, AProgressiveJpegWhoseCoefficientsPassTheBudgetIsRefusedBeforeItsDecode) {
    Fixtures& f = Fixtures::Get();
    SystemCodec codec;
    // The 300x200 progressive file, its frame header saying 10000 x 10000.
    std::string bytes = f.Bytes("reddish-progressive.jpg");
    const size_t sof = bytes.find("\xFF\xC2");
    ASSERT_NE(std::string::npos, sof);
    bytes.replace(sof + 5, 4, "\x27\x10\x27\x10");
    const std::string path = f.Write("progressive-100mp.jpg", bytes);
    ThumbnailRequest request = Request(ImageFormat::kJpeg, 10000, 10000, 200, 200);
    request.coefficientBytes = CoefficientBytes(path);
    ASSERT_GT(request.coefficientBytes, uint64_t(256) << 20);
    EXPECT_LT(codec.DecodeCost(request), uint64_t(256 + 64) << 20);
    size_t before = PeakMemory();
    std::string jpeg = "left over";
    EXPECT_EQ(CodecResult::kUndecodable, codec.MakeThumbnail(path, request, jpeg));
    EXPECT_TRUE(jpeg.empty());
    EXPECT_PEAK_BELOW(before + (16u << 20));

    // 48 MP at 4:2:0: 144 MB of coefficients, decoded within its cost.
    const std::string large = f.Path("progressive-48mp.jpg");
    ThumbnailRequest within = Request(ImageFormat::kJpeg, 8000, 6000, 267, 200);
    within.coefficientBytes = CoefficientBytes(large);
    EXPECT_GE(codec.DecodeCost(within), within.coefficientBytes);
    before = PeakMemory();
    Decoded thumb = Make(large, within);
    ExpectColour(thumb, 130, 100, {0x30, 0x80, 0xC0}, "the picture");
    EXPECT_PEAK_BELOW(before + codec.DecodeCost(within) + (8u << 20));

    // The same photo in a box of 4000 x 3000: its coefficients fit under the cap, but not beside
    // the rest of that decode within the most any decode may take. Refused at its header.
    ThumbnailRequest huge = Request(ImageFormat::kJpeg, 8000, 6000, 4000, 3000);
    huge.coefficientBytes = within.coefficientBytes;
    ASSERT_GT(codec.DecodeCost(huge), platform::kMaxDecodeBytes);
    before = PeakMemory();
    jpeg = "left over";
    EXPECT_EQ(CodecResult::kUndecodable, codec.MakeThumbnail(large, huge, jpeg));
    EXPECT_TRUE(jpeg.empty());
    EXPECT_PEAK_BELOW(before + (16u << 20));
}

// A thumbnail side past 65,500 pixels is more than a JPEG can hold: such a request is refused
// before the file is even opened (a missing one would be kFailed), the same every time, and costs
// nothing. 65,500 itself is made.
TEST(ImageCodec, AThumbnailSideNoJpegCanHoldIsRefusedBeforeTheDecode) {
    Fixtures& f = Fixtures::Get();
    SystemCodec codec;
    const std::string missing = f.folder() / "missing.png";
    const struct {
        int width, height, width2x, height2x;
    } refused[] = {{65501, 200, 0, 0},
                   {80000, 200, 0, 0},
                   {200, 65501, 0, 0},
                   {30000, 100, 65501, 200}};
    for (const auto& r : refused) {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height) + ", 2x " +
                     std::to_string(r.width2x));
        ThumbnailRequest request = Request(ImageFormat::kPng, 200000, 500, r.width, r.height);
        if (r.width2x) request = WithTwice(request, r.width2x, r.height2x);
        platform::ThumbnailFiles files;
        EXPECT_EQ(CodecResult::kUndecodable, codec.Make(missing, request, files));
        EXPECT_TRUE(files.jpeg.empty() && files.jpeg2x.empty());
        EXPECT_EQ(0u, codec.DecodeCost(request));
    }
    Decoded widest = Make(f.Path("wide.png"), Request(ImageFormat::kPng, 65500, 4, 65500, 2));
    ExpectColour(widest, 0, 0, {0, 90, 160}, "left end");
    ExpectColour(widest, 65499, 1, {254, 90, 160}, "right end");
}

// The real codec, counting the decodes it is asked for.
class CountingCodec : public platform::ImageCodec {
public:
    CodecResult Make(const std::string& path, const ThumbnailRequest& request,
                     platform::ThumbnailFiles& files) override {
        ++calls;
        return codec_.Make(path, request, files);
    }
    uint64_t DecodeCost(const ThumbnailRequest& request) const override {
        return codec_.DecodeCost(request);
    }
    std::atomic<int> calls{0};

private:
    SystemCodec codec_;
};

// A 200000x500 panorama in the box 200 high would need a thumbnail 80,000 wide: it is never
// decoded, on the first run or the next (it once took 3.6 s and 255 MB every run).
TEST(ImageCodec, APanoramaNoJpegCanHoldIsNotDecodedOnAnyRun) {
    Fixtures& f = Fixtures::Get();
    CodecFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir / "panorama.png", f.Bytes("panorama.png")));
    ASSERT_TRUE(WriteFileBytes(dir / "marker.jpg", f.Bytes("marker.jpg")));
    platform::FileSystem& fs = SystemFileSystem();
    platform::Collation& collation = SystemCollation();
    CountingCodec codec;
    platform::Services services;
    services.fileSystem = &fs;
    services.imageCodec = &codec;
    index::FileList list(fs, collation);
    list.SetPattern("*.jpg;*.png");
    list.SetPath(dir.path());
    ASSERT_EQ(list.Count(), 2);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const index::ThumbnailRun done =
            index::MakeThumbnails(list, index::PageOptions(), index::ThumbnailOptions(), services);
        EXPECT_EQ(done.outcome, index::ThumbnailRun::Outcome::kDone);
        EXPECT_EQ(done.notDecoded, 1);
        EXPECT_EQ(run == 0 ? done.made : done.kept, 1);
        EXPECT_EQ(codec.calls.load(), 1);  // the marker's, on the first run
    }
}

// A decode that would take more than kMaxDecodeBytes (the workers' budget and a margin for a
// photo running alone) is refused before it starts, the file not even opened (a missing one
// would be kFailed): it is undecodable, as it would be every time.
TEST(ImageCodec, ADecodeCostlierThanAnyMayBeIsRefusedBeforeItStarts) {
    SystemCodec codec;
    const std::string missing = Fixtures::Get().folder() / "missing";
    for (const auto& [format, name] :
         {std::pair<ImageFormat, const char*>{ImageFormat::kJpeg, ".jpg"},
          {ImageFormat::kPng, ".png"},
          {ImageFormat::kGif, ".gif"}}) {
        SCOPED_TRACE(name);
        // 25 million target pixels; a large thumbnail of the same photo, well within it.
        const ThumbnailRequest huge = Request(format, 10000, 10000, 5000, 5000);
        const ThumbnailRequest large = Request(format, 10000, 10000, 2000, 2000);
        EXPECT_GT(codec.DecodeCost(huge), platform::kMaxDecodeBytes);
        // A JPEG's cost counts a progressive file's coefficients (256 MB here), which only its
        // header, once read, tells it holds: the large one is not refused before that.
        if (format != ImageFormat::kJpeg) {
            EXPECT_LE(codec.DecodeCost(large), platform::kMaxDecodeBytes);
        }
        std::string jpeg = "left over";
        EXPECT_EQ(CodecResult::kUndecodable, codec.MakeThumbnail(missing + name, huge, jpeg));
        EXPECT_TRUE(jpeg.empty());
        EXPECT_EQ(CodecResult::kFailed, codec.MakeThumbnail(missing + name, large, jpeg));
    }
}

// An interlaced file brings rows from all over the picture in each pass, and still no decode
// takes more than its cost: a PNG's passes go into the target's sums pixel by pixel where they
// stand (holding the picture would take 48 MB), and an interlaced GIF holds every target row's
// sums open until its last pass, which its cost counts.
TEST(ImageCodec, TheDecodeCostOfAnInterlacedFileBoundsWhatItsDecodeTakes) {
    SystemCodec codec;
    Fixtures& f = Fixtures::Get();
    std::string jpeg;
    // What every decode sets up once.
    ASSERT_EQ(CodecResult::kMade,
              codec.MakeThumbnail(f.Path("interlaced.png"),
                                  Request(ImageFormat::kPng, 300, 200, 150, 100), jpeg));
    ASSERT_EQ(CodecResult::kMade,
              codec.MakeThumbnail(f.Path("interlaced.gif"),
                                  Request(ImageFormat::kGif, 300, 200, 150, 100), jpeg));
    struct Case {
        const char* name;
        ThumbnailRequest request;
    } cases[] = {
        // Each decode's peak over the last: the larger comes later.
        {"big-interlaced.png", Request(ImageFormat::kPng, 4000, 3000, 267, 200)},
        {"big-interlaced.png",
         WithTwice(Request(ImageFormat::kPng, 4000, 3000, 267, 200), 533, 400)},
        // 7.7 million target pixels, each of whose rows waits for a row of the last pass:
        // their sums (12 bytes a pixel) pass what the thumbnail's copies take (9) by 23 MB.
        {"big-interlaced.gif", Request(ImageFormat::kGif, 4000, 3000, 3200, 2400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.request.width) + "x" +
                     std::to_string(c.request.height));
        const uint64_t cost = codec.DecodeCost(c.request);
        const size_t before = PeakMemory();
        ASSERT_GT(before, 0u);
        platform::ThumbnailFiles files;
        ASSERT_EQ(CodecResult::kMade, codec.Make(f.Path(c.name), c.request, files));
        EXPECT_PEAK_BELOW(before + cost + (8u << 20)) << "cost " << (cost >> 20) << " MiB";
    }
}

// Adam7's passes added where their pixels stand give the picture that the same file without
// interlacing gives, at every size, stretched too (within the rounding of sums added up in
// another order), transparency on white alike.
TEST(ImageCodec, AnInterlacedPngComesOutAsTheSamePictureWithoutInterlacing) {
    Fixtures& f = Fixtures::Get();
    SystemCodec codec;
    for (const auto& [width, height] :
         {std::pair<int, int>{150, 101}, {301, 203}, {37, 25}, {1, 1}, {602, 406}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const ThumbnailRequest request = Request(ImageFormat::kPng, 301, 203, width, height);
        std::string plain, interlaced;
        ASSERT_EQ(CodecResult::kMade,
                  codec.MakeThumbnail(f.Path("noise-rgba.png"), request, plain));
        ASSERT_EQ(CodecResult::kMade,
                  codec.MakeThumbnail(f.Path("noise-rgba-interlaced.png"), request, interlaced));
        Decoded a, b;
        ASSERT_TRUE(DecodeJpeg(plain, a));
        ASSERT_TRUE(DecodeJpeg(interlaced, b));
        EXPECT_LT(MeanDifference(a, b), 0.05);
    }
}

// A GIF frame may say it reaches far past its screen: a 60000x10 frame at column 390 of a
// 400x300 screen. The screen shows its first ten columns and nothing more is written: a decoder
// that did not cut the frame at the screen's edge would write far past the screen's row.
TEST(ImageCodec, AGifFrameReachingPastTheScreensEdgeIsCutThere) {
    const std::vector<int> red{255, 0, 0}, white{255, 255, 255};
    Decoded thumb =
        Make(Fixtures::Get().Path("past-edge.gif"), Request(ImageFormat::kGif, 400, 300, 400, 300));
    ExpectMean(thumb, 392, 1, 400, 9, red, "the frame's first columns");
    ExpectMean(thumb, 0, 0, 386, 10, white, "left of the frame");
    ExpectMean(thumb, 0, 12, 400, 300, white, "below the frame");
}

}  // namespace
}  // namespace corvane::testing
