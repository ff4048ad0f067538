// The JPEG decode through libjpeg-turbo, scaling by n/8 while it decodes, and what it costs.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/codec/picture.h"

namespace corvane::platform::codec {

// The smallest of libjpeg's scales n/8 that still gives at least the target size; 8/8 when even
// the full size is smaller (then the box filter stretches).
int JpegScale(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

// The coefficients of a progressive file, unless the file has one scan: as its frame header
// gives them, or when unknown as many as four unsubsampled components can have; up to the cap.
// A file of one scan that turns out to have several finds no room for them in the library
// (max_memory_to_use): JERR_NO_BACKING_STORE.
uint64_t JpegCoefficientAllowance(const ThumbnailRequest& request);

// What the library may allocate: tables, a row of coefficient blocks, and the allowance above.
uint64_t JpegLibraryBudget(const ThumbnailRequest& request);

// What the decode takes at most to give the scaled picture of `targetWidth` x `targetHeight`:
// its rows, the scaler and the library.
uint64_t JpegDecodeCost(const ThumbnailRequest& request, int targetWidth, int targetHeight);

// Decodes `file` into `picture`: the header checked against the request and the size limit
// before the library allocates for the pixels; `libraryBudget` the most the library may take,
// `coefficientRoom` the most a file of several scans may hold as coefficients.
CodecResult DecodeJpeg(FILE* file, Picture& picture, uint64_t libraryBudget,
                       uint64_t coefficientRoom);

}  // namespace corvane::platform::codec
