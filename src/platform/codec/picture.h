// What the decoders share: the request's sizes as the decode sees them, the stop, and Picture,
// which takes each decoder's rows straight into the area scaler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/image_codec.h"
#include "platform/pixels.h"

namespace corvane::platform::codec {

// The C runtime's buffer for the file.
constexpr size_t kFileBuffer = 64u << 10;

// Sizes before the turn: orientations 5 to 8 swap the thumbnail's width and height.
void StoredSize(const ThumbnailRequest& request, int shownWidth, int shownHeight, int& width,
                int& height);

inline bool TwiceAsked(const ThumbnailRequest& request) {
    return request.width2x != 0 || request.height2x != 0;
}

// What the decode scales to, before the turn: the thumbnail of twice the size when it is asked
// for (the other is reduced from it), else the thumbnail.
void StoredTarget(const ThumbnailRequest& request, int& width, int& height);

inline bool Stopped(const ThumbnailRequest& request) {
    return request.stop && request.stop->load(std::memory_order_relaxed);
}

// What every decoder gives: the thumbnail's pixels (those of the one of twice the size, when it
// is asked for), scaled while the rows come in, and how far the file's rows went. A file cut
// short (or turning bad) after some rows shows those rows and mid-grey for the rest (kDamaged);
// one with no row at all is kUndecodable.
class Picture {
public:
    explicit Picture(const ThumbnailRequest& request) : request_(request) {}
    const ThumbnailRequest& request() const { return request_; }

    // The source picture is `width` x `height` with 1 or 3 components a pixel.
    void Start(int width, int height, int components);
    // The same for an Adam7-interlaced picture, which comes in passes.
    void StartInterlaced(int width, int height, int components);
    AreaScaler& scaler() { return *scaler_; }
    InterlacedScaler& interlaced() { return *interlaced_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int components() const { return components_; }

    // Rows `first` to `last` - 1 were not in the file: grey.
    void Missing(int first, int last);

    // The scaled picture; the scaler's memory is given back.
    Image TakeResult();

private:
    const ThumbnailRequest& request_;
    std::unique_ptr<AreaScaler> scaler_;
    std::unique_ptr<InterlacedScaler> interlaced_;
    int width_ = 0, height_ = 0, components_ = 3;
    std::vector<uint8_t> grey_;
};

}  // namespace corvane::platform::codec
