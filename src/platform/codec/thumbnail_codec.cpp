#include "platform/codec/thumbnail_codec.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "platform/codec/gif_decoder.h"
#include "platform/codec/jpeg_decoder.h"
#include "platform/codec/jpeg_encoder.h"
#include "platform/codec/picture.h"
#include "platform/codec/png_decoder.h"
#include "platform/pixels.h"

namespace corvane::platform::codec {
namespace {

bool RequestUsable(const ThumbnailRequest& request) {
    if (!(request.width >= 1 && request.height >= 1 &&
          uint64_t(request.width) * uint64_t(request.height) <= kMaxPhotoPixels &&
          request.comment.size() <= 65533 && request.quality >= 1 && request.quality <= 100))
        return false;
    // The second thumbnail is the larger one: the first is reduced from it.
    return !TwiceAsked(request) ||
           (request.width2x >= request.width && request.height2x >= request.height &&
            uint64_t(request.width2x) * uint64_t(request.height2x) <= kMaxPhotoPixels &&
            request.comment2x.size() <= 65533);
}

bool SourceAllowed(const ThumbnailRequest& request) {
    return request.sourceWidth >= 1 && request.sourceHeight >= 1 &&
           uint64_t(request.sourceWidth) * uint64_t(request.sourceHeight) <= kMaxPhotoPixels;
}

// Whether the encoder can write each file asked for.
bool Encodable(const ThumbnailRequest& request) {
    return std::max(request.width, request.height) <= kMaxThumbnailSide &&
           std::max(request.width2x, request.height2x) <= kMaxThumbnailSide;
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A thumbnail file from the picture as stored: turned the right way up, then encoded.
CodecResult TurnAndEncode(Image stored, const ThumbnailRequest& request, const std::string& comment,
                          std::string& jpeg) {
    const Image shown = Turn(std::move(stored), request.orientation);
    return EncodeJpeg(shown, request.quality, comment, jpeg);
}

// The files from the decoded picture: the thumbnail, or the one of twice the size and the
// thumbnail reduced from it.
CodecResult Encode(Image decoded, const ThumbnailRequest& request, ThumbnailFiles& files) {
    if (!TwiceAsked(request))
        return TurnAndEncode(std::move(decoded), request, request.comment, files.jpeg);
    // Area averaging again: where the one size is exactly twice the other, each pixel is the
    // average of the same decoded area as if it had been scaled to directly.
    int width, height;
    StoredSize(request, request.width, request.height, width, height);
    Image small = BoxFilter(decoded, width, height);
    const CodecResult encoded =
        TurnAndEncode(std::move(decoded), request, request.comment2x, files.jpeg2x);
    if (encoded != CodecResult::kMade) return encoded;
    if (Stopped(request)) return CodecResult::kStopped;
    return TurnAndEncode(std::move(small), request, request.comment, files.jpeg);
}

}  // namespace

CodecResult ThumbnailCodec::Make(const std::string& path, const ThumbnailRequest& request,
                                 ThumbnailFiles& files) {
    files.jpeg.clear();
    files.jpeg2x.clear();
    if (Stopped(request)) return CodecResult::kStopped;
    if (!SourceAllowed(request) || request.format == ImageFormat::kUnknown || !Encodable(request))
        return CodecResult::kUndecodable;
    if (!RequestUsable(request)) return CodecResult::kFailed;
    // Refused before anything is allocated: it would fail the same way every time. Whether a
    // JPEG holds its whole coefficients (a file of several scans) is known once its header is
    // read, which then refuses one whose coefficients do not fit beside the rest.
    const uint64_t cost = DecodeCost(request);
    const uint64_t beyondCoefficients =
        cost - (request.format == ImageFormat::kJpeg ? JpegCoefficientAllowance(request) : 0);
    if (beyondCoefficients > kMaxDecodeBytes) return CodecResult::kUndecodable;
    try {
        File file(open_(path));
        if (!file) return CodecResult::kFailed;
        // Fewer, larger reads: each one is a system call.
        std::setvbuf(file.get(), nullptr, _IOFBF, kFileBuffer);
        Picture picture(request);
        CodecResult decoded;
        if (request.format == ImageFormat::kJpeg) {
            decoded = DecodeJpeg(file.get(), picture, JpegLibraryBudget(request),
                                 kMaxDecodeBytes - beyondCoefficients);
        } else if (request.format == ImageFormat::kPng) {
            decoded = DecodePng(file.get(), picture);
        } else {
            decoded = DecodeGif(file.get(), picture);
        }
        file.reset();
        if (decoded != CodecResult::kMade && decoded != CodecResult::kDamaged) return decoded;
        if (Stopped(request)) return CodecResult::kStopped;
        const CodecResult encoded = Encode(picture.TakeResult(), request, files);
        if (encoded == CodecResult::kMade) return decoded;
        files.jpeg.clear();
        files.jpeg2x.clear();
        return encoded;
    } catch (const std::bad_alloc&) {
        files.jpeg.clear();
        files.jpeg2x.clear();
        return CodecResult::kFailed;
    }
}

uint64_t ThumbnailCodec::DecodeCost(const ThumbnailRequest& request) const {
    if (!SourceAllowed(request) || !RequestUsable(request) || !Encodable(request)) return 0;
    int targetWidth, targetHeight;
    StoredTarget(request, targetWidth, targetHeight);
    // Each file's pixels, turned and encoded: three copies at most; when there are two, the
    // reduction from the larger to the smaller. The file's buffer.
    auto copies = [](int w, int h) { return uint64_t(w) * uint64_t(h) * 3 * 3; };
    uint64_t output = copies(targetWidth, targetHeight) + kFileBuffer + 64 * 1024;
    if (TwiceAsked(request)) {
        int width, height;
        StoredSize(request, request.width, request.height, width, height);
        output += copies(width, height) + AreaScaler::Bytes(targetWidth, width, height, 3);
    }
    if (request.format == ImageFormat::kJpeg)
        return JpegDecodeCost(request, targetWidth, targetHeight) + output;
    if (request.format == ImageFormat::kPng)
        return PngDecodeCost(request, targetWidth, targetHeight) + output;
    return GifDecodeCost(request, targetWidth, targetHeight) + output;
}

}  // namespace corvane::platform::codec
