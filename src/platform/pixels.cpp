#include "platform/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/image_codec.h"

namespace corvane::platform {

namespace {

// For each target pixel along one axis, the source pixels it covers and by how much (the area
// average: a source pixel half inside the target pixel counts half).
struct Span {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Span> AreaSpans(int source, int target) {
    std::vector<Span> spans(target);
    const double step = double(source) / target;
    for (int i = 0; i < target; ++i) {
        double lo = i * step, hi = std::min(double(source), (i + 1) * step);
        int first = std::min(source - 1, int(std::floor(lo)));
        int last = std::max(first, std::min(source - 1, int(std::ceil(hi)) - 1));
        spans[i].first = first;
        double total = 0;
        for (int j = first; j <= last; ++j) {
            double w = std::min(hi, j + 1.0) - std::max(lo, double(j));
            if (w < 0) w = 0;
            spans[i].weights.push_back(float(w));
            total += w;
        }
        for (float& w : spans[i].weights) w = total > 0 ? float(w / total) : 1.0f;
    }
    return spans;
}

}  // namespace

Image BoxFilter(const Image& in, int width, int height) {
    const int c = in.components;
    const std::vector<Span> xs = AreaSpans(in.width, width), ys = AreaSpans(in.height, height);
    // Rows first: every source row once across, then down.
    std::vector<float> across(size_t(in.height) * width * c);
    for (int y = 0; y < in.height; ++y) {
        const uint8_t* row = &in.pixels[size_t(y) * in.width * c];
        float* out = &across[size_t(y) * width * c];
        for (int x = 0; x < width; ++x) {
            const Span& s = xs[x];
            for (int k = 0; k < c; ++k) {
                float sum = 0;
                for (size_t j = 0; j < s.weights.size(); ++j)
                    sum += s.weights[j] * row[(s.first + j) * c + k];
                out[x * c + k] = sum;
            }
        }
    }
    Image result;
    result.width = width;
    result.height = height;
    result.components = c;
    result.pixels.resize(size_t(width) * height * c);
    for (int y = 0; y < height; ++y) {
        const Span& s = ys[y];
        uint8_t* out = &result.pixels[size_t(y) * width * c];
        for (int i = 0; i < width * c; ++i) {
            float sum = 0;
            for (size_t j = 0; j < s.weights.size(); ++j)
                sum += s.weights[j] * across[(s.first + j) * size_t(width) * c + i];
            out[i] = uint8_t(std::clamp(sum + 0.5f, 0.0f, 255.0f));
        }
    }
    return result;
}

Image Turn(const Image& in, int orientation) {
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
