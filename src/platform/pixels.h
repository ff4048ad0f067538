// The pixel work of a thumbnail between decoding and encoding: shrinking by area averaging,
// putting transparent pixels on white and turning by the EXIF orientation. Portable, so that
// it is built and tested natively; the platform's codec calls it with what its decoders give.
#pragma once

#include <cstdint>
#include <vector>

namespace corvane::platform {

// Interleaved 8-bit pixels, 1 (grey) or 3 (RGB) components.
struct Image {
    int width = 0, height = 0, components = 3;
    std::vector<uint8_t> pixels;
};

// What a damaged file's missing rows show: mid-grey, as browsers paint what has not arrived.
constexpr uint8_t kMissingGrey = 128;

// The area-averaging reduction, fed one source row at a time, so that a decoder never holds
// more of the picture than the row it is on. Rows may come in any order (interlaced files);
// each source row is to be given once. Each target pixel is the average of the source area it
// covers (a source pixel half inside it counts half), rounded to nearest; a larger size
// stretches. A target row's sums are held only while some of its source rows are still to come:
// rows given in order keep a row or two of sums, not the whole picture's.
class AreaScaler {
public:
    AreaScaler(int sourceWidth, int sourceHeight, int width, int height, int components);
    // Source row `y`: sourceWidth * components bytes.
    void AddRow(int y, const uint8_t* row);
    // Source rows `first` to `last` - 1, each of them `row` (a damaged file's missing rows, the
    // background around a small frame).
    void AddRows(int first, int last, const uint8_t* row);
    // The target picture, from the rows given so far (a row never given counts as black).
    Image Result() const;
    // The same without a copy; no row may be given after it.
    Image TakeResult();
    // The bytes it holds at most while it works, the target picture included, for a decoder's
    // memory bound.
    static uint64_t Bytes(int sourceWidth, int width, int height, int components);

private:
    // One target pixel along an axis: the source pixels it covers, first to last, and the
    // covered range [lo, hi) with its length, from which each source pixel's weight follows.
    struct Span {
        int first = 0, last = 0;
        double lo = 0, hi = 0, total = 0;
    };
    static std::vector<Span> Spans(int source, int target);
    static float Weight(const Span& span, int j);
    void AddAcross(int y, const float* across);
    // A target row's sums as pixels, rounded to nearest.
    static void Finish(const std::vector<float>& sums, uint8_t* out);

    int sourceWidth_, sourceHeight_, width_, height_, components_;
    std::vector<Span> rowSpans_;
    // Across: each target column's first source column and the weights of the columns it covers.
    std::vector<int> columnFirst_;
    std::vector<uint32_t> columnWeightStart_;
    std::vector<float> columnWeights_;
    std::vector<float> across_;  // one source row filtered across
    // Each target row's weighted sums while it is open (empty before its first source row and
    // once it is finished), the source rows it still waits for, and sums no row uses any more,
    // for the next to open.
    std::vector<std::vector<float>> open_;
    std::vector<int> waiting_;
    std::vector<std::vector<float>> spare_;
    std::vector<uint8_t> pixels_;  // the finished rows
};

// The whole picture at `width` x `height` by area averaging (AreaScaler, row by row).
Image BoxFilter(const Image& in, int width, int height);

// Pixels with alpha (alpha after the colour: grey and alpha, or RGB and alpha) as seen on
// white, `width` pixels of `colours` + 1 bytes from `in` into `width` * `colours` bytes at `out`,
// rounded to nearest. `in` and `out` may be the same row.
void OverWhite(const uint8_t* in, int width, int colours, uint8_t* out);

// The picture as it should be seen under EXIF orientation `orientation`: for each shown pixel,
// the stored one it comes from. 1 and values outside 1 to 8 leave it as stored (and `in` moved
// in comes out without a copy).
Image Turn(Image in, int orientation);

}  // namespace corvane::platform
