#include "platform/codec/gif_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

namespace corvane::platform::codec {
namespace {

// giflib's state (the LZW tables, colour maps, the one image description) and the longest line a
// frame can have.
constexpr uint64_t kGifFixedCost = (64u << 10) + 65536;

// The GIF decode: the records up to the first image, that image a line at a time, and nothing
// after it: the later frames of an animation are never read. The first image stands on the
// logical screen where its descriptor puts it; what it leaves uncovered is white (as it is
// where a browser shows the page behind it; the background colour index is not used), as are
// its transparent pixels. What lies beyond the screen is cut off.
class GifDecoder {
public:
    explicit GifDecoder(Picture& picture) : picture_(picture) {}
    ~GifDecoder() {
        if (gif_) DGifCloseFile(gif_, nullptr);
    }

    CodecResult Run(FILE* file) {
        const ThumbnailRequest& request = picture_.request();
        int error = 0;
        gif_ = DGifOpen(file, Read, &error);
        if (!gif_)
            return error == D_GIF_ERR_NOT_ENOUGH_MEM ? CodecResult::kFailed
                                                     : CodecResult::kUndecodable;
        int transparent = -1;
        for (;;) {
            if (Stopped(request)) return CodecResult::kStopped;
            GifRecordType type;
            if (DGifGetRecordType(gif_, &type) == GIF_ERROR) return Failure();
            if (type == IMAGE_DESC_RECORD_TYPE) {
                if (DGifGetImageDesc(gif_) == GIF_ERROR) return Failure();
                return Frame(transparent);
            }
            if (type != EXTENSION_RECORD_TYPE) return CodecResult::kUndecodable;  // no image
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return Failure();
            // The graphic control extension before the image says which index is transparent.
            GraphicsControlBlock control;
            if (code == GRAPHICS_EXT_FUNC_CODE && block &&
                DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
            while (block) {
                if (Stopped(request)) return CodecResult::kStopped;
                if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return Failure();
            }
        }
    }

private:
    static int Read(GifFileType* gif, GifByteType* bytes, int count) {
        return int(std::fread(bytes, 1, size_t(count), static_cast<FILE*>(gif->UserData)));
    }

    CodecResult Failure() const {
        return gif_->Error == D_GIF_ERR_NOT_ENOUGH_MEM ? CodecResult::kFailed
                                                       : CodecResult::kUndecodable;
    }

    CodecResult Frame(int transparent) {
        const ThumbnailRequest& request = picture_.request();
        const GifImageDesc& frame = gif_->Image;
        // A screen of no size takes the image's (as the engine reads it).
        int screenWidth = gif_->SWidth, screenHeight = gif_->SHeight;
        int left = frame.Left, top = frame.Top;
        if (screenWidth == 0 || screenHeight == 0) {
            screenWidth = frame.Width;
            screenHeight = frame.Height;
            left = top = 0;
        }
        if (screenWidth != request.sourceWidth || screenHeight != request.sourceHeight ||
            frame.Width <= 0 || frame.Height <= 0 ||
            uint64_t(frame.Width) * uint64_t(frame.Height) > kMaxPhotoPixels)
            return CodecResult::kUndecodable;
        const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif_->SColorMap;
        if (!map) return CodecResult::kUndecodable;

        // Indices past the colour map are black; the transparent one is white.
        uint8_t palette[256][3] = {};
        for (int i = 0; i < map->ColorCount && i < 256; ++i) {
            palette[i][0] = map->Colors[i].Red;
            palette[i][1] = map->Colors[i].Green;
            palette[i][2] = map->Colors[i].Blue;
        }
        if (transparent >= 0 && transparent < 256) std::memset(palette[transparent], 255, 3);

        picture_.Start(screenWidth, screenHeight, 3);
        // The columns of the screen the image covers, and the rows.
        const int x0 = std::max(0, left), x1 = std::min(screenWidth, left + frame.Width);
        const int y0 = std::max(0, top), y1 = std::min(screenHeight, top + frame.Height);
        const size_t stride = size_t(screenWidth) * 3;
        std::vector<uint8_t> line(size_t(frame.Width)), rgb(stride, 255);
        std::vector<bool> read(size_t(screenHeight), false);
        // Rows of the screen above and below the image: white.
        picture_.scaler().AddRows(0, std::min(y0, screenHeight), rgb.data());
        picture_.scaler().AddRows(std::max(y1, 0), screenHeight, rgb.data());

        // An interlaced image comes in four passes: every 8th row from 0, every 8th from 4,
        // every 4th from 2, every 2nd from 1. The scaler takes rows in any order.
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        int rows = 0;
        bool damaged = false;
        for (int pass = 0; pass < passes && !damaged; ++pass) {
            const int start = frame.Interlace ? kStart[pass] : 0;
            const int step = frame.Interlace ? kStep[pass] : 1;
            for (int fy = start; fy < frame.Height; fy += step) {
                if (Stopped(request)) return CodecResult::kStopped;
                if (DGifGetLine(gif_, line.data(), frame.Width) == GIF_ERROR) {
                    if (gif_->Error == D_GIF_ERR_NOT_ENOUGH_MEM) return CodecResult::kFailed;
                    damaged = true;
                    break;
                }
                ++rows;
                const int sy = top + fy;
                if (sy < 0 || sy >= screenHeight) continue;
                for (int x = x0; x < x1; ++x)
                    std::memcpy(&rgb[size_t(x) * 3], palette[line[size_t(x - left)]], 3);
                picture_.scaler().AddRow(sy, rgb.data());
                read[size_t(sy)] = true;
            }
        }
        if (!damaged) return CodecResult::kMade;
        if (rows == 0) return CodecResult::kUndecodable;
        // Cut short: the image's rows not read are grey where the image would be.
        std::memset(&rgb[size_t(x0) * 3], kMissingGrey, size_t(std::max(0, x1 - x0)) * 3);
        for (int y = y0; y < y1; ++y)
            if (!read[size_t(y)]) picture_.scaler().AddRows(y, y + 1, rgb.data());
        return CodecResult::kDamaged;
    }

    Picture& picture_;
    GifFileType* gif_ = nullptr;
};

}  // namespace

uint64_t GifDecodeCost(const ThumbnailRequest& request, int targetWidth, int targetHeight) {
    // One line of indices, the screen's row in RGB and which rows were read, grey for missing
    // rows, giflib and the scaler.
    return uint64_t(request.sourceWidth) * (3 + 3) + uint64_t(request.sourceHeight) +
           kGifFixedCost + AreaScaler::Bytes(request.sourceWidth, targetWidth, targetHeight, 3);
}

CodecResult DecodeGif(FILE* file, Picture& picture) {
    GifDecoder decoder(picture);
    return decoder.Run(file);
}

}  // namespace corvane::platform::codec
