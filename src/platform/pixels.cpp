#include "platform/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/image_codec.h"

namespace corvane::platform {

AreaScaler::AreaScaler(int sourceWidth, int sourceHeight, int width, int height, int components)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      width_(width),
      height_(height),
      components_(components),
      rowSpans_(Spans(sourceHeight, height)),
      across_(size_t(width) * components),
      open_(size_t(height)),
      waiting_(size_t(height)),
      pixels_(size_t(width) * height * components) {
    for (int i = 0; i < height; ++i) waiting_[i] = rowSpans_[i].last - rowSpans_[i].first + 1;
    // Down first where each target row has two source rows or more to add up.
    downFirst_ = sourceHeight >= 2 * height;
    // The columns' weights, worked out once for every row.
    const std::vector<Span> columns = Spans(sourceWidth, width);
    columnFirst_.reserve(width);
    columnWeightStart_.reserve(size_t(width) + 1);
    for (const Span& s : columns) {
        columnFirst_.push_back(s.first);
        columnWeightStart_.push_back(uint32_t(columnWeights_.size()));
        for (int j = s.first; j <= s.last; ++j) columnWeights_.push_back(Weight(s, j));
    }
    columnWeightStart_.push_back(uint32_t(columnWeights_.size()));
}

std::vector<AreaScaler::Span> AreaScaler::Spans(int source, int target) {
    std::vector<Span> spans(target);
    const double step = double(source) / target;
    for (int i = 0; i < target; ++i) {
        Span& s = spans[i];
        s.lo = i * step;
        s.hi = std::min(double(source), (i + 1) * step);
        s.first = std::min(source - 1, int(std::floor(s.lo)));
        s.last = std::max(s.first, std::min(source - 1, int(std::ceil(s.hi)) - 1));
        for (int j = s.first; j <= s.last; ++j) {
            double w = std::min(s.hi, j + 1.0) - std::max(s.lo, double(j));
            if (w > 0) s.total += w;
        }
    }
    return spans;
}

// Source pixel j's share of the target pixel: the part of it inside the span, over the span.
float AreaScaler::Weight(const Span& span, int j) {
    double w = std::min(span.hi, j + 1.0) - std::max(span.lo, double(j));
    if (w < 0) w = 0;
    return span.total > 0 ? float(w / span.total) : 1.0f;
}

template <typename T>
void AreaScaler::Across(const T* row, float* out) const {
    const int c = components_;
    for (int x = 0; x < width_; ++x, out += c) {
        const T* in = row + size_t(columnFirst_[x]) * c;
        const float* w = &columnWeights_[columnWeightStart_[x]];
        const uint32_t n = columnWeightStart_[x + 1] - columnWeightStart_[x];
        if (c == 3) {
            // The three components in one pass over the source pixels (the same sums).
            float r = 0, g = 0, b = 0;
            for (uint32_t j = 0; j < n; ++j, in += 3) {
                r += w[j] * in[0];
                g += w[j] * in[1];
                b += w[j] * in[2];
            }
            out[0] = r;
            out[1] = g;
            out[2] = b;
            continue;
        }
        for (int k = 0; k < c; ++k) {
            float sum = 0;
            for (uint32_t j = 0; j < n; ++j) sum += w[j] * in[j * c + k];
            out[k] = sum;
        }
    }
}

void AreaScaler::AddRow(int y, const uint8_t* row) {
    if (downFirst_ && y == nextRow_) {
        AddDown(y, y + 1, row);
        return;
    }
    downFirst_ = false;
    Across(row, across_.data());
    AddAcross(y, across_.data());
}

// Rows in order: each source row weighted into the open target rows' sums down the columns,
// which are filtered across once, as a target row is finished. Across first, a source row is
// filtered across each time, a costly reduction of a wide row into a few pixels.
void AreaScaler::AddDown(int first, int last, const uint8_t* row) {
    last = std::min(last, sourceHeight_);
    nextRow_ = last;
    const size_t n = size_t(sourceWidth_) * components_;
    auto it = std::lower_bound(rowSpans_.begin(), rowSpans_.end(), first,
                               [](const Span& s, int y) { return s.last < y; });
    for (; it != rowSpans_.end() && it->first < last; ++it) {
        const int t = int(it - rowSpans_.begin());
        const int from = std::max(first, it->first), to = std::min(last - 1, it->last);
        if (waiting_[t] == 0 || from > to) continue;
        float w = 0;
        for (int y = from; y <= to; ++y) w += Weight(*it, y);
        Down* down = nullptr;
        for (Down& d : down_)
            if (d.row == t || (d.row < 0 && !down)) down = &d;
        if (!down) {
            down_.emplace_back();
            down = &down_.back();
        }
        if (down->row != t) {
            down->row = t;
            down->sums.assign(n, 0.0f);
        }
        float* sums = down->sums.data();
        for (size_t i = 0; i < n; ++i) sums[i] += w * row[i];
        waiting_[t] = std::max(0, waiting_[t] - (to - from + 1));
        if (waiting_[t] == 0) Close(t);
    }
}

void AreaScaler::AddPart(int y, int first, int step, const uint8_t* pixels) {
    downFirst_ = false;
    const int c = components_;
    for (int x = 0; x < width_; ++x) {
        const int from = columnFirst_[x];
        const int end = from + int(columnWeightStart_[x + 1] - columnWeightStart_[x]);
        const float* w = &columnWeights_[columnWeightStart_[x]];
        float* out = &across_[size_t(x) * c];
        // The part's first column in the span: the span's first or the next one after it.
        int j = from <= first ? first : first + (from - first + step - 1) / step * step;
        const uint8_t* in = pixels + size_t((j - first) / step) * c;
        if (c == 3) {
            float r = 0, g = 0, b = 0;
            for (; j < end; j += step, in += 3) {
                r += w[j - from] * in[0];
                g += w[j - from] * in[1];
                b += w[j - from] * in[2];
            }
            out[0] = r;
            out[1] = g;
            out[2] = b;
            continue;
        }
        for (int k = 0; k < c; ++k) out[k] = 0;
        for (; j < end; j += step, in += c)
            for (int k = 0; k < c; ++k) out[k] += w[j - from] * in[k];
    }
    AddAcross(y, across_.data(), false);
}

void AreaScaler::AddRows(int first, int last, const uint8_t* row) {
    if (first >= last) return;
    if (downFirst_ && first == nextRow_) {
        AddDown(first, last, row);
        return;
    }
    // The row filtered across once: every row of the run adds the same.
    AddRow(first, row);
    for (int y = first + 1; y < last; ++y) AddAcross(y, across_.data());
}

// Adds a row filtered across to the target rows whose spans cover it; a target row whose last
// source row this was is finished.
void AreaScaler::AddAcross(int y, const float* across, bool whole) {
    if (y < 0 || y >= sourceHeight_) return;
    const size_t stride = size_t(width_) * components_;
    // The spans' last rows rise with the target row: the first span that reaches y.
    auto it = std::lower_bound(rowSpans_.begin(), rowSpans_.end(), y,
                               [](const Span& s, int row) { return s.last < row; });
    for (; it != rowSpans_.end() && it->first <= y; ++it) {
        const int row = int(it - rowSpans_.begin());
        if (waiting_[row] == 0) continue;  // a source row given again
        std::vector<float>& sums = open_[row];
        if (sums.empty()) {
            if (!spare_.empty()) {
                sums.swap(spare_.back());
                spare_.pop_back();
            }
            sums.assign(stride, 0.0f);
        }
        const float w = Weight(*it, y);
        for (size_t i = 0; i < stride; ++i) sums[i] += w * across[i];
        if (whole && --waiting_[row] == 0) Close(row);
    }
}

bool AreaScaler::Sums(int row, std::vector<float>& sums) const {
    const Down* down = nullptr;
    for (const Down& d : down_)
        if (d.row == row) down = &d;
    if (open_[row].empty() && !down) return false;
    sums.assign(size_t(width_) * components_, 0.0f);
    if (down) Across(down->sums.data(), sums.data());
    if (!open_[row].empty())
        for (size_t i = 0; i < sums.size(); ++i) sums[i] += open_[row][i];
    return true;
}

void AreaScaler::Close(int row) {
    if (Sums(row, finishing_)) Finish(finishing_, &pixels_[size_t(row) * width_ * components_]);
    for (Down& d : down_)
        if (d.row == row) d.row = -1;
    if (!open_[row].empty()) {
        spare_.emplace_back();
        spare_.back().swap(open_[row]);
    }
}

void AreaScaler::Finish(const std::vector<float>& sums, uint8_t* out) {
    for (size_t i = 0; i < sums.size(); ++i)
        out[i] = uint8_t(std::clamp(sums[i] + 0.5f, 0.0f, 255.0f));
}

Image AreaScaler::Result() const {
    Image result;
    result.width = width_;
    result.height = height_;
    result.components = components_;
    result.pixels = pixels_;
    const size_t stride = size_t(width_) * components_;
    std::vector<float> sums;
    for (int i = 0; i < height_; ++i)
        if (Sums(i, sums)) Finish(sums, &result.pixels[size_t(i) * stride]);
    return result;
}

Image AreaScaler::TakeResult() { return Take(nullptr); }

Image AreaScaler::TakeResult(const std::vector<float>& coverage) { return Take(&coverage); }

Image AreaScaler::Take(const std::vector<float>* coverage) {
    const int c = components_;
    const size_t stride = size_t(width_) * c;
    std::vector<float>& sums = finishing_;
    for (int i = 0; i < height_; ++i) {
        if (!Sums(i, sums)) continue;
        for (int x = 0; coverage && x < width_; ++x) {
            const float share = (*coverage)[size_t(i) * width_ + x];
            for (int k = 0; k < c; ++k) {
                float& sum = sums[size_t(x) * c + k];
                sum = share > 0 ? sum / share : 0.0f;
            }
        }
        Finish(sums, &pixels_[size_t(i) * stride]);
    }
    open_ = std::vector<std::vector<float>>(size_t(height_));
    spare_ = std::vector<std::vector<float>>();
    down_ = std::vector<Down>();
    finishing_ = std::vector<float>();
    std::fill(waiting_.begin(), waiting_.end(), 0);
    Image result;
    result.width = width_;
    result.height = height_;
    result.components = components_;
    result.pixels = std::move(pixels_);
    return result;
}

std::vector<float> AreaScaler::Shares(int source, int target, int first, int step, int count) {
    std::vector<float> shares(size_t(target), 0.0f);
    if (count <= 0) return shares;
    const int last = first + (count - 1) * step;
    const std::vector<Span> spans = Spans(source, target);
    for (int i = 0; i < target; ++i) {
        const Span& s = spans[i];
        int j = s.first <= first ? first : first + (s.first - first + step - 1) / step * step;
        for (; j <= s.last && j <= last; j += step) shares[i] += Weight(s, j);
    }
    return shares;
}

uint64_t AreaScaler::Bytes(int sourceWidth, int width, int height, int components) {
    // The row spans, each row's sums (open at once when the rows come out of order) with a
    // block's overhead and the count it waits for; the columns' starts and weights (a target
    // column covers at most two source columns more than its share); one row across, as floats,
    // and a row being finished; the sums down the columns of the two target rows that rows in
    // order keep open; the finished pixels.
    const uint64_t row = uint64_t(width) * components;
    return uint64_t(height) * (sizeof(Span) + 2 * sizeof(std::vector<float>) + 64 + sizeof(int)) +
           (uint64_t(width) * 2 + 1) * 4 +
           (uint64_t(sourceWidth) + uint64_t(width)) * 2 * sizeof(float) +
           row * sizeof(float) * (uint64_t(height) + 2) +
           2 * (uint64_t(sourceWidth) * components * sizeof(float) + 64) + row * uint64_t(height) +
           1024;
}

const InterlacePass kAdam7[7] = {{0, 0, 8, 8, 8, 8}, {4, 0, 8, 8, 4, 8}, {0, 4, 4, 8, 4, 4},
                                 {2, 0, 4, 4, 2, 4}, {0, 2, 2, 4, 2, 2}, {1, 0, 2, 2, 1, 2},
                                 {0, 1, 1, 2, 1, 1}};

int PassColumns(int pass, int width) {
    const InterlacePass& p = kAdam7[pass];
    return width > p.column ? (width - p.column + p.columnStep - 1) / p.columnStep : 0;
}

int PassRows(int pass, int height) {
    const InterlacePass& p = kAdam7[pass];
    return height > p.row ? (height - p.row + p.rowStep - 1) / p.rowStep : 0;
}

InterlacedScaler::InterlacedScaler(int sourceWidth, int sourceHeight, int width, int height,
                                   int components)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      width_(width),
      height_(height),
      scaler_(sourceWidth, sourceHeight, width, height, components) {
    Skip();
}

void InterlacedScaler::Skip() {
    while (pass_ < 7 &&
           (PassColumns(pass_, sourceWidth_) == 0 || PassRows(pass_, sourceHeight_) == 0))
        ++pass_;
}

void InterlacedScaler::AddRow(const uint8_t* pixels) {
    if (pass_ >= 7) return;
    const InterlacePass& p = kAdam7[pass_];
    scaler_.AddPart(p.row + passRow_ * p.rowStep, p.column, p.columnStep, pixels);
    if (++passRow_ < PassRows(pass_, sourceHeight_)) return;
    passRow_ = 0;
    ++pass_;
    Skip();
}

namespace {

// The target pixel whose area holds source pixel `at`'s middle, along one side.
int TargetOf(int at, int source, int target) {
    return std::min(target - 1, int((at + 0.5) * target / source));
}

}  // namespace

Image InterlacedScaler::TakeResult() {
    if (pass_ >= 7) return scaler_.TakeResult();
    // Each pass's pixels that arrived cover a share of a target pixel's area that is the share
    // of its columns across times the share of its rows down.
    std::vector<float> coverage(size_t(width_) * height_, 0.0f);
    for (int k = 0; k <= pass_ && k < 7; ++k) {
        const InterlacePass& p = kAdam7[k];
        const int rows = k < pass_ ? PassRows(k, sourceHeight_) : passRow_;
        const int columns = PassColumns(k, sourceWidth_);
        if (rows == 0 || columns == 0) continue;
        const std::vector<float> across =
            AreaScaler::Shares(sourceWidth_, width_, p.column, p.columnStep, columns);
        const std::vector<float> down =
            AreaScaler::Shares(sourceHeight_, height_, p.row, p.rowStep, rows);
        for (int y = 0; y < height_; ++y) {
            if (down[y] == 0) continue;
            float* row = &coverage[size_t(y) * width_];
            for (int x = 0; x < width_; ++x) row[x] += down[y] * across[x];
        }
    }
    Image out = scaler_.TakeResult(coverage);
    const int c = out.components;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // (Every source pixel has a weight above 0 in each target pixel its area
            // reaches: a share of 0 is exactly that none arrived.)
            if (coverage[size_t(y) * width_ + x] > 0) continue;
            // The middle of its area, and the latest pass that arrived there: the pixel whose
            // block covers it.
            const int sx = std::min(sourceWidth_ - 1, int((x + 0.5) * sourceWidth_ / width_));
            const int sy = std::min(sourceHeight_ - 1, int((y + 0.5) * sourceHeight_ / height_));
            const uint8_t* from = nullptr;
            for (int k = std::min(pass_, 6); k >= 0 && !from; --k) {
                const InterlacePass& p = kAdam7[k];
                if (sx < p.column || sy < p.row) continue;
                const int dx = (sx - p.column) % p.columnStep, dy = (sy - p.row) % p.rowStep;
                if (dx >= p.blockWidth || dy >= p.blockHeight) continue;
                const int row = (sy - dy - p.row) / p.rowStep;
                if (k == pass_ && row >= passRow_) continue;
                const int tx = TargetOf(sx - dx, sourceWidth_, width_);
                const int ty = TargetOf(sy - dy, sourceHeight_, height_);
                from = &out.pixels[(size_t(ty) * width_ + tx) * c];
            }
            uint8_t* to = &out.pixels[(size_t(y) * width_ + x) * c];
            if (from)
                std::memcpy(to, from, size_t(c));
            else
                std::memset(to, kMissingGrey, size_t(c));
        }
    }
    return out;
}

uint64_t InterlacedScaler::Bytes(int sourceWidth, int width, int height, int components) {
    // The scaler, and for a file that ended early each target pixel's coverage and each side's
    // shares of one pass.
    return AreaScaler::Bytes(sourceWidth, width, height, components) +
           uint64_t(width) * uint64_t(height) * sizeof(float) +
           (uint64_t(width) + uint64_t(height)) * 64;
}

Image BoxFilter(const Image& in, int width, int height) {
    AreaScaler scaler(in.width, in.height, width, height, in.components);
    const size_t stride = size_t(in.width) * in.components;
    for (int y = 0; y < in.height; ++y) scaler.AddRow(y, &in.pixels[y * stride]);
    return scaler.TakeResult();
}

namespace {

// Every colour at every alpha on white, worked out once: a look-up costs less than the sum and
// the division it stands for.
struct WhiteMix {
    uint8_t at[256][256];  // [alpha][value]
    WhiteMix() {
        for (unsigned alpha = 0; alpha < 256; ++alpha)
            for (unsigned value = 0; value < 256; ++value)
                at[alpha][value] = uint8_t((value * alpha + 255 * (255 - alpha) + 127) / 255u);
    }
};

const WhiteMix& WhiteMixes() {
    static const WhiteMix mixes;
    return mixes;
}

}  // namespace

void OverWhite(const uint8_t* in, int width, int colours, uint8_t* out) {
    const WhiteMix& mixes = WhiteMixes();
    if (colours == 3) {
        for (int x = 0; x < width; ++x, in += 4, out += 3) {
            const uint8_t* mix = mixes.at[in[3]];
            const uint8_t r = mix[in[0]], g = mix[in[1]], b = mix[in[2]];
            out[0] = r;
            out[1] = g;
            out[2] = b;
        }
        return;
    }
    for (int x = 0; x < width; ++x, in += colours + 1, out += colours) {
        const uint8_t* mix = mixes.at[in[colours]];
        for (int k = 0; k < colours; ++k) out[k] = mix[in[k]];
    }
}

Image Turn(Image in, int orientation) {
    if (orientation < 2 || orientation > 8) return in;
    const int W = in.width, H = in.height, c = in.components;
    Image out;
    out.components = c;
    out.width = TurnSwapsSides(orientation) ? H : W;
    out.height = TurnSwapsSides(orientation) ? W : H;
    out.pixels.resize(in.pixels.size());
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2:
                sx = W - 1 - x;
                break;  // mirrored
            case 3:
                sx = W - 1 - x;
                sy = H - 1 - y;
                break;  // upside down
            case 4:
                sy = H - 1 - y;
                break;  // flipped
            case 5:
                sx = y;
                sy = x;
                break;  // transposed
            case 6:
                sx = y;
                sy = H - 1 - x;
                break;  // turned right
            case 7:
                sx = W - 1 - y;
                sy = H - 1 - x;
                break;  // transversed
            case 8:
                sx = W - 1 - y;
                sy = x;
                break;  // turned left
            }
            std::memcpy(&out.pixels[(size_t(y) * out.width + x) * c],
                        &in.pixels[(size_t(sy) * W + sx) * c], c);
        }
    }
    return out;
}

}  // namespace corvane::platform
