/*
 * Connects a decoder's rows to the scaler that makes the thumbnail, sized for the picture as
 * stored, before any turn. Start or StartInterlaced creates the scaler, the decoder feeds it, and
 * TakeResult hands over the image and frees the working memory.
 */
#include "platform/codec/picture.h"

namespace corvane::platform::codec {

void StoredSize(const ThumbnailRequest& request, int shownWidth, int shownHeight, int& width,
                int& height) {
    // With an orientation that swaps the sides, a picture shown at 200 x 300 is stored as 300 x
    // 200.
    width = TurnSwapsSides(request.orientation) ? shownHeight : shownWidth;
    height = TurnSwapsSides(request.orientation) ? shownWidth : shownHeight;
}

void StoredTarget(const ThumbnailRequest& request, int& width, int& height) {
    if (TwiceAsked(request))
        StoredSize(request, request.width2x, request.height2x, width, height);
    else
        StoredSize(request, request.width, request.height, width, height);
}

void Picture::Start(int width, int height, int components) {
    int targetWidth, targetHeight;
    StoredTarget(request_, targetWidth, targetHeight);
    scaler_ = std::make_unique<AreaScaler>(width, height, targetWidth, targetHeight, components);
    width_ = width;
    height_ = height;
    components_ = components;
}

void Picture::StartInterlaced(int width, int height, int components) {
    int targetWidth, targetHeight;
    StoredTarget(request_, targetWidth, targetHeight);
    interlaced_ =
        std::make_unique<InterlacedScaler>(width, height, targetWidth, targetHeight, components);
    width_ = width;
    height_ = height;
    components_ = components;
}

// Fills rows from `first` up to but not including `last`. It needs the scaler that Start makes;
// StartInterlaced does not set that one.
void Picture::Missing(int first, int last) {
    if (first >= last) return;
    grey_.assign(size_t(width_) * components_, kMissingGrey);
    scaler_->AddRows(first, last, grey_.data());
}

Image Picture::TakeResult() {
    Image result = interlaced_ ? interlaced_->TakeResult() : scaler_->TakeResult();
    scaler_.reset();
    interlaced_.reset();
    // Assigning a new vector gives the memory back, where clear() would keep the capacity.
    grey_ = std::vector<uint8_t>();
    return result;
}

}  // namespace corvane::platform::codec
