#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/pixels.h"

namespace corvane::testing {
namespace {

using platform::Image;

Image MakeImage(int width, int height, int components, std::vector<uint8_t> pixels) {
    Image image;
    image.width = width;
    image.height = height;
    image.components = components;
    image.pixels = std::move(pixels);
    return image;
}

// A picture drawn in letters, one a pixel, rows joined by '/'; each letter's components are
// distinct, so that a component out of place shows.
uint8_t Component(char letter, int k) { return static_cast<uint8_t>(letter + 40 * k); }

Image Drawn(const std::string& rows, int components) {
    Image image;
    image.components = components;
    image.width = static_cast<int>(std::min(rows.find('/'), rows.size()));
    for (char letter : rows) {
        if (letter == '/') continue;
        for (int k = 0; k < components; ++k) image.pixels.push_back(Component(letter, k));
    }
    image.height = static_cast<int>(image.pixels.size()) / (image.width * components);
    return image;
}

std::string Drawing(const Image& image) {
    std::string rows;
    for (int y = 0; y < image.height; ++y) {
        if (y > 0) rows += '/';
        for (int x = 0; x < image.width; ++x) {
            const size_t at = (size_t(y) * image.width + x) * image.components;
            const char letter = static_cast<char>(image.pixels[at]);
            for (int k = 1; k < image.components; ++k)
                if (image.pixels[at + k] != Component(letter, k)) return "components mixed up";
            rows += letter;
        }
    }
    return rows;
}

// The eight EXIF orientations of a picture stored as ABC over DEF, as they are to be seen.
TEST(PixelTurn, EachOrientationShowsTheStoredPictureAsItIsToBeSeen) {
    struct Case {
        int orientation;
        const char* seen;
    } cases[] = {
        {1, "ABC/DEF"},   // as stored
        {2, "CBA/FED"},   // mirrored left to right
        {3, "FED/CBA"},   // upside down
        {4, "DEF/ABC"},   // mirrored top to bottom
        {5, "AD/BE/CF"},  // transposed
        {6, "DA/EB/FC"},  // stored turned left: turned right to be seen
        {7, "FC/EB/DA"},  // transversed
        {8, "CF/BE/AD"},  // stored turned right: turned left to be seen
        {0, "ABC/DEF"},   // not an orientation: as stored
        {9, "ABC/DEF"},
    };
    for (int components : {1, 3}) {
        const Image stored = Drawn("ABC/DEF", components);
        for (const Case& c : cases) {
            const Image seen = platform::Turn(stored, c.orientation);
            EXPECT_EQ(Drawing(seen), c.seen) << c.orientation << ", " << components;
            EXPECT_EQ(seen.components, components) << c.orientation;
            EXPECT_EQ(seen.pixels.size(), stored.pixels.size()) << c.orientation;
        }
    }
}

// Each target pixel is the average of the source area it covers, rounded to nearest.
TEST(PixelBoxFilter, AveragesTheAreaEachPixelCovers) {
    struct Case {
        const char* what;
        Image in;
        int width, height;
        std::vector<uint8_t> out;
    } cases[] = {
        {"2x2 blocks to one pixel each",
         MakeImage(4, 2, 1, {0, 40, 100, 200, 20, 60, 120, 220}),
         2,
         1,
         {30, 160}},
        {"a pixel shared between two targets counts half in each",
         MakeImage(3, 1, 1, {0, 90, 180}),
         2,
         1,
         {30, 150}},
        {"down a single column", MakeImage(1, 4, 1, {0, 40, 100, 200}), 1, 2, {20, 150}},
        {"halves round up", MakeImage(2, 1, 1, {10, 11}), 1, 1, {11}},
        {"a quarter rounds down", MakeImage(4, 1, 1, {10, 10, 10, 11}), 1, 1, {10}},
        {"three quarters round up", MakeImage(4, 1, 1, {10, 11, 11, 11}), 1, 1, {11}},
        {"the components apart", MakeImage(2, 1, 3, {10, 20, 30, 30, 60, 90}), 1, 1, {20, 40, 60}},
        {"stretched: the middle pixel straddles both",
         MakeImage(2, 1, 1, {0, 100}),
         3,
         1,
         {0, 50, 100}},
        {"the same size leaves every value",
         MakeImage(3, 2, 3, {0, 1, 2, 254, 255, 128, 7, 8, 9, 10, 11, 12, 200, 100, 50, 25, 5, 0}),
         3,
         2,
         {0, 1, 2, 254, 255, 128, 7, 8, 9, 10, 11, 12, 200, 100, 50, 25, 5, 0}},
        {"one pixel", MakeImage(1, 1, 1, {77}), 1, 1, {77}},
    };
    for (const Case& c : cases) {
        const Image out = platform::BoxFilter(c.in, c.width, c.height);
        EXPECT_EQ(out.width, c.width) << c.what;
        EXPECT_EQ(out.height, c.height) << c.what;
        EXPECT_EQ(out.components, c.in.components) << c.what;
        EXPECT_EQ(out.pixels, c.out) << c.what;
    }
}

// A flat picture stays flat at any size: every target pixel's weights add up to one.
TEST(PixelBoxFilter, AFlatPictureStaysFlatAtAnySize) {
    const Image flat = MakeImage(7, 5, 3, std::vector<uint8_t>(7 * 5 * 3, 201));
    const std::vector<std::pair<int, int>> sizes{{1, 1}, {3, 2}, {6, 4}, {7, 5}, {13, 11}, {1, 9}};
    for (const auto& [width, height] : sizes) {
        const Image out = platform::BoxFilter(flat, width, height);
        EXPECT_EQ(out.pixels, std::vector<uint8_t>(size_t(width) * height * 3, 201))
            << width << "x" << height;
    }
}

// Rows given one at a time, in the order a decoder has them (an interlaced GIF's passes, a
// damaged file's rows then grey for the rest), give the averages of the whole picture.
TEST(PixelAreaScaler, RowsInAnyOrderAndFlatRowsAverageLikeTheWholePicture) {
    // 4x4 grey picture, rows 0 to 3: halves of it fall into each of the 2x2 target pixels.
    const std::vector<std::vector<uint8_t>> rows = {{0, 40, 100, 200},
                                                    {20, 60, 120, 220},
                                                    {8, 8, 30, 30},
                                                    {16, 24, 50, 70}};
    struct Case {
        const char* what;
        std::vector<int> order;  // rows given, in this order
        int greyFrom;            // rows from here on given as kMissingGrey
        std::vector<uint8_t> out;
    } cases[] = {
        {"top to bottom", {0, 1, 2, 3}, 4, {30, 160, 14, 45}},
        {"interlaced order", {0, 2, 1, 3}, 4, {30, 160, 14, 45}},
        {"bottom to top", {3, 2, 1, 0}, 4, {30, 160, 14, 45}},
        {"cut after two rows: the rest grey", {0, 1}, 2, {30, 160, 128, 128}},
        {"cut after one row: half of the first target row grey", {0}, 1, {74, 139, 128, 128}},
        {"nothing but grey", {}, 0, {128, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        platform::AreaScaler scaler(4, 4, 2, 2, 1);
        for (int y : c.order) scaler.AddRow(y, rows[y].data());
        const std::vector<uint8_t> grey(4, platform::kMissingGrey);
        scaler.AddRows(c.greyFrom, 4, grey.data());
        const Image out = scaler.Result();
        EXPECT_EQ(out.width, 2) << c.what;
        EXPECT_EQ(out.height, 2) << c.what;
        EXPECT_EQ(out.pixels, c.out) << c.what;
    }
    // Stretched, a run of rows too: each target row takes its share of the source rows it
    // covers (the second, a quarter of row 0 and half of row 1, out of three quarters).
    platform::AreaScaler stretch(2, 3, 1, 4, 3);
    const uint8_t red[6] = {200, 0, 0, 200, 0, 0}, grey[6] = {100, 100, 100, 100, 100, 100};
    stretch.AddRow(0, red);
    stretch.AddRows(1, 3, grey);
    EXPECT_EQ(stretch.Result().pixels,
              std::vector<uint8_t>({200, 0, 0, 133, 67, 67, 100, 100, 100, 100, 100, 100}));
}

// What a transparent pixel shows on white: its colour weighted by its alpha, white for the rest.
TEST(PixelOverWhite, AlphaMixesTheColourWithWhite) {
    struct Case {
        const char* what;
        int colours;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {"opaque keeps its colour", 3, {10, 20, 30, 255}, {10, 20, 30}},
        {"transparent is white whatever its colour", 3, {10, 20, 30, 0}, {255, 255, 255}},
        {"half: halfway to white, rounded", 3, {0, 100, 255, 128}, {127, 177, 255}},
        {"grey and alpha", 1, {0, 255, 0, 0, 60, 51}, {0, 255, 216}},
        {"several pixels in a row", 3, {255, 0, 0, 255, 0, 0, 0, 1}, {255, 0, 0, 254, 254, 254}},
        // 254.99 and 1.996: rounded, not cut off.
        {"nearly white rounds up", 1, {254, 2}, {255}},
        {"nearly transparent black rounds up", 1, {1, 254}, {2}},
    };
    for (const Case& c : cases) {
        const int width = int(c.in.size()) / (c.colours + 1);
        std::vector<uint8_t> out(size_t(width) * c.colours);
        platform::OverWhite(c.in.data(), width, c.colours, out.data());
        EXPECT_EQ(out, c.out) << c.what;
        // In place, as the decoders use it.
        std::vector<uint8_t> row = c.in;
        platform::OverWhite(row.data(), width, c.colours, row.data());
        row.resize(out.size());
        EXPECT_EQ(row, c.out) << c.what << ", in place";
    }
}

// Every colour at every alpha comes out within half a level of the exact mix.
TEST(PixelOverWhite, EveryMixIsRoundedToNearest) {
    std::vector<uint8_t> in, out(256 * 256);
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int value = 0; value < 256; ++value) {
            in.push_back(uint8_t(value));
            in.push_back(uint8_t(alpha));
        }
    platform::OverWhite(in.data(), 256 * 256, 1, out.data());
    int off = 0;
    for (int i = 0; i < 256 * 256; ++i) {
        const int value = in[2 * i], alpha = in[2 * i + 1];
        // 255 times the exact mix against 255 times the output: at most half of 255 apart.
        const int exact = value * alpha + 255 * (255 - alpha);
        if (std::abs(out[i] * 255 - exact) * 2 > 255 && ++off <= 5)
            ADD_FAILURE() << value << " at alpha " << alpha << " gives " << int(out[i]);
    }
    EXPECT_EQ(off, 0);
}

// A run of the same row (the background above and below a GIF's frame, a damaged file's
// missing rows) covers its rows and no more: the rows after it, given one by one, are theirs.
TEST(PixelAreaScaler, ARunOfRowsStopsAtItsLastRow) {
    // Six rows of one pixel into three: each target pixel the mean of two rows.
    const uint8_t white = 250, a = 10, b = 30, c = 70;
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> runs;  // [first, last) of white
        std::vector<std::pair<int, uint8_t>> rows;
        std::vector<uint8_t> out;
    } cases[] = {
        {"a run first", {{0, 2}}, {{2, a}, {3, b}, {4, c}, {5, c}}, {250, 20, 70}},
        {"a run ending inside a target row", {{0, 3}}, {{3, b}, {4, c}, {5, c}}, {250, 140, 70}},
        {"runs around rows", {{0, 1}, {4, 6}}, {{1, a}, {2, b}, {3, c}}, {130, 50, 250}},
        {"a run between rows", {{1, 5}}, {{0, a}, {5, c}}, {130, 250, 160}},
    };
    for (const Case& t : cases) {
        platform::AreaScaler scaler(1, 6, 1, 3, 1);
        for (const auto& [first, last] : t.runs) scaler.AddRows(first, last, &white);
        for (const auto& [y, value] : t.rows) scaler.AddRow(y, &value);
        EXPECT_EQ(scaler.Result().pixels, t.out) << t.what;
    }
}

// The test's own Adam7: the first column and row of each pass, and their steps.
struct Pass {
    int column, row, columnStep, rowStep;
};
const Pass kPasses[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// A picture of distinct values, so that a pixel in the wrong place shows.
Image Noise(int width, int height, int components, uint32_t seed) {
    Image image = MakeImage(width, height, components, {});
    for (size_t i = 0; i < size_t(width) * height * components; ++i)
        image.pixels.push_back(uint8_t((seed = seed * 1103515245 + 12345) >> 23));
    return image;
}

// Feeds an interlaced scaler the rows of `image` as an Adam7 file holds them, pass after pass,
// up to row `upToRow` of pass `upToPass` (7: all of them), checking where it expects each.
void Feed(platform::InterlacedScaler& scaler, const Image& image, int upToPass = 7,
          int upToRow = 0) {
    const int c = image.components;
    for (int k = 0; k < 7; ++k) {
        const Pass& p = kPasses[k];
        std::vector<uint8_t> row;
        for (int y = p.row, n = 0; y < image.height; y += p.rowStep, ++n) {
            if (k > upToPass || (k == upToPass && n >= upToRow)) return;
            row.clear();
            for (int x = p.column; x < image.width; x += p.columnStep)
                for (int i = 0; i < c; ++i)
                    row.push_back(image.pixels[(size_t(y) * image.width + x) * c + i]);
            if (row.empty()) break;  // a pass of no columns is not in the file
            ASSERT_EQ(scaler.pass(), k) << "row " << y;
            ASSERT_EQ(scaler.passRow(), n) << "pass " << k;
            scaler.AddRow(row.data());
        }
    }
    EXPECT_EQ(scaler.pass(), 7);
}

int LargestDifference(const Image& a, const Image& b) {
    if (a.pixels.size() != b.pixels.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        most = std::max(most, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return most;
}

// Each pass's pixels added where they stand give the picture's averages: what the scaler makes
// of the whole picture in rows, within rounding, at any size, the passes that a small picture
// lacks skipped.
TEST(PixelInterlacedScaler, AWholePictureComesOutAsFromItsRows) {
    const std::vector<std::pair<int, int>> sources{{1, 1}, {2, 3},   {4, 1},   {5, 9},
                                                   {9, 5}, {17, 13}, {64, 48}, {301, 203}};
    const std::vector<std::pair<int, int>> targets{{1, 1}, {2, 2}, {3, 5}, {16, 16}, {160, 100}};
    for (int components : {1, 3, 4}) {
        for (const auto& [sw, sh] : sources) {
            const Image picture = Noise(sw, sh, components, uint32_t(sw * 1000 + sh));
            for (auto [tw, th] : targets) {
                SCOPED_TRACE(std::to_string(sw) + "x" + std::to_string(sh) + " to " +
                             std::to_string(tw) + "x" + std::to_string(th) + ", " +
                             std::to_string(components) + " components");
                platform::InterlacedScaler scaler(sw, sh, tw, th, components);
                Feed(scaler, picture);
                const Image out = scaler.TakeResult();
                EXPECT_EQ(out.width, tw);
                EXPECT_EQ(out.height, th);
                EXPECT_LE(LargestDifference(out, platform::BoxFilter(picture, tw, th)), 1);
            }
        }
    }
}

// What a browser shows of an Adam7 file that ended after row `upToRow` of pass `upToPass`:
// each pixel the one of the latest pass that arrived whose block covers it, mid-grey where
// none did.
Image Shown(const Image& image, int upToPass, int upToRow) {
    const int blockWidth[7] = {8, 4, 4, 2, 2, 1, 1}, blockHeight[7] = {8, 8, 4, 4, 2, 2, 1};
    Image shown = image;
    const int c = image.components;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint8_t* to = &shown.pixels[(size_t(y) * image.width + x) * c];
            std::fill(to, to + c, platform::kMissingGrey);
            for (int k = 0; k <= std::min(upToPass, 6); ++k) {
                const Pass& p = kPasses[k];
                const int px = x - (x - p.column) % p.columnStep;
                const int py = y - (y - p.row) % p.rowStep;
                if (x < p.column || y < p.row || x - px >= blockWidth[k] ||
                    y - py >= blockHeight[k])
                    continue;
                if (k == upToPass && (py - p.row) / p.rowStep >= upToRow) continue;
                std::copy_n(&image.pixels[(size_t(py) * image.width + px) * c], c, to);
            }
        }
    return shown;
}

// A file that ends early shows what arrived: each pixel drawn over its block, as a browser
// draws it, mid-grey where nothing arrived. (The target pixels here cover whole blocks or lie
// inside one, where averaging what arrived and averaging what a browser shows agree.)
TEST(PixelInterlacedScaler, AFileEndingEarlyShowsThePassesThatArrived) {
    struct Case {
        const char* what;
        int width, height, targetWidth, targetHeight, upToPass, upToRow;
    } cases[] = {
        {"nothing arrived", 16, 16, 4, 4, 0, 0},
        {"two rows of the first pass, in blocks of 8", 16, 32, 2, 4, 0, 2},
        {"the first pass, each pixel over its 8x8 block", 16, 16, 16, 16, 1, 0},
        {"the first pass, target pixels of 4x4", 16, 16, 4, 4, 1, 0},
        {"three passes, target pixels of 2x2", 32, 16, 16, 8, 3, 0},
        {"inside the fourth pass", 32, 32, 8, 8, 3, 3},
        {"every even row", 24, 16, 12, 8, 6, 0},
        {"half of the odd rows", 24, 16, 24, 16, 6, 4},
    };
    std::vector<Case> everyPass(std::begin(cases), std::end(cases));
    // At the picture's own size, where every pixel not yet arrived shows its block's: after
    // each pass, and after the first row of the next.
    for (int pass = 0; pass < 7; ++pass)
        for (int row : {0, 1})
            everyPass.push_back({"at the picture's size", 24, 20, 24, 20, pass, row});
    for (const Case& t : everyPass) {
        SCOPED_TRACE(std::string(t.what) + ", pass " + std::to_string(t.upToPass) + " row " +
                     std::to_string(t.upToRow));
        for (int components : {1, 3}) {
            const Image picture = Noise(t.width, t.height, components, 7);
            platform::InterlacedScaler scaler(t.width, t.height, t.targetWidth, t.targetHeight,
                                              components);
            Feed(scaler, picture, t.upToPass, t.upToRow);
            EXPECT_EQ(scaler.pass(), t.upToPass);
            EXPECT_EQ(scaler.passRow(), t.upToRow);
            const Image expected = platform::BoxFilter(Shown(picture, t.upToPass, t.upToRow),
                                                       t.targetWidth, t.targetHeight);
            EXPECT_LE(LargestDifference(scaler.TakeResult(), expected), 1);
        }
    }
}

}  // namespace
}  // namespace corvane::testing
