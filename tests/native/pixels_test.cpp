#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
}  // namespace corvane::testing
