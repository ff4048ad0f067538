// The GIF decode through giflib, its first frame a line at a time, and what it costs.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/codec/picture.h"

namespace corvane::platform::codec {

// What the decode takes at most to give the scaled picture of `targetWidth` x `targetHeight`.
uint64_t GifDecodeCost(const ThumbnailRequest& request, int targetWidth, int targetHeight);

CodecResult DecodeGif(FILE* file, Picture& picture);

}  // namespace corvane::platform::codec
