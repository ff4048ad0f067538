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
    // A part of source row `y`: the pixels of columns `first`, `first` + `step`, ... up to the
    // row's end, packed one after the other in `pixels` (a pass of an interlaced PNG). Each row
    // is given either whole or in parts, each part once; a row given in parts keeps its target
    // rows open until the result.
    void AddPart(int y, int first, int step, const uint8_t* pixels);
    // The target picture, from the rows given so far (a row never given counts as black).
    Image Result() const;
    // The same without a copy; no row may be given after it.
    Image TakeResult();
    // The same for a picture of which only some pixels were given: `coverage` holds, for each
    // target pixel (width x height of them), the share of its area that was given, and each
    // pixel is the average of that share. A pixel of no coverage is left black.
    Image TakeResult(const std::vector<float>& coverage);
    // Along one side of `source` pixels scaled to `target`: for each target pixel, the share of
    // its area that the source pixels first, first + step, ... (`count` of them) cover.
    static std::vector<float> Shares(int source, int target, int first, int step, int count);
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
    // A source row filtered across: each target column's weighted sum.
    template <typename T>
    void Across(const T* row, float* out) const;
    // `whole`: the last part of row y, which closes the target rows it finishes.
    void AddAcross(int y, const float* across, bool whole = true);
    // Source rows `first` to `last` - 1, each `row`, the next in order, added down the columns.
    void AddDown(int first, int last, const uint8_t* row);
    // A target row's sums so far into `sums`; false when nothing of it was given.
    bool Sums(int row, std::vector<float>& sums) const;
    // A target row finished: its pixels written, its sums given up.
    void Close(int row);
    Image Take(const std::vector<float>* coverage);
    // A target row's sums as pixels, rounded to nearest.
    static void Finish(const std::vector<float>& sums, uint8_t* out);

    int sourceWidth_, sourceHeight_, width_, height_, components_;
    std::vector<Span> rowSpans_;
    // Across: each target column's first source column and the weights of the columns it covers.
    std::vector<int> columnFirst_;
    std::vector<uint32_t> columnWeightStart_;
    std::vector<float> columnWeights_;
    std::vector<float> across_;     // one source row filtered across
    std::vector<float> finishing_;  // the sums of the target row being finished
    // Each target row's weighted sums while it is open (empty before its first source row and
    // once it is finished), the source rows it still waits for, and sums no row uses any more,
    // for the next to open.
    std::vector<std::vector<float>> open_;
    std::vector<int> waiting_;
    std::vector<std::vector<float>> spare_;
    // While every row so far came in order and each target row has two or more of them, a
    // target row's source rows are summed down the columns first (Down: source width sums,
    // held for the one or two target rows a row in order may reach).
    struct Down {
        int row = -1;
        std::vector<float> sums;
    };
    bool downFirst_ = false;
    int nextRow_ = 0;
    std::vector<Down> down_;
    std::vector<uint8_t> pixels_;  // the finished rows
};

// Adam7, PNG's interlacing: seven passes over the picture, each giving the pixels of every
// rowStep-th row from `row` on, and of those every columnStep-th from `column` on. A browser
// that has a pass's pixel draws it over the block it stands for, blockWidth x blockHeight from
// it, until a later pass brings the block's other pixels.
struct InterlacePass {
    int column, row, columnStep, rowStep, blockWidth, blockHeight;
};
extern const InterlacePass kAdam7[7];
// The pixels a pass has across a picture `width` wide and the rows it has down one `height`
// high; a pass with none of either is not in the file.
int PassColumns(int pass, int width);
int PassRows(int pass, int height);

// The area-averaging reduction of an Adam7-interlaced picture, fed the rows of its passes as
// the file holds them: each pixel goes into the target at its place in the picture, so that
// the picture itself is never held, only the target's sums and a row. A whole picture comes
// out as AreaScaler makes it of the picture in rows (within rounding: the sums add up in
// another order).
class InterlacedScaler {
public:
    InterlacedScaler(int sourceWidth, int sourceHeight, int width, int height, int components);
    // Where the next row goes: its pass (7 once every pass is given; passes with no pixels
    // are skipped) and its row within the pass.
    int pass() const { return pass_; }
    int passRow() const { return passRow_; }
    // The next row of the file: PassColumns(pass(), sourceWidth) pixels.
    void AddRow(const uint8_t* pixels);
    // The target picture. Of a file that ended early, each target pixel is the average of what
    // arrived of its area; one of whose area nothing arrived shows, as a browser would, the
    // pixel whose block covers its middle, and mid-grey where no pass reached.
    Image TakeResult();
    // The bytes it holds at most while it works, for a decoder's memory bound.
    static uint64_t Bytes(int sourceWidth, int width, int height, int components);

private:
    void Skip();  // on past passes with no pixels

    int sourceWidth_, sourceHeight_, width_, height_;
    AreaScaler scaler_;
    int pass_ = 0, passRow_ = 0;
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
