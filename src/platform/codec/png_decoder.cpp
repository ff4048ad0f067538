#include "platform/codec/png_decoder.h"

#include <cstdlib>
#include <vector>

#include <png.h>

namespace corvane::platform::codec {
namespace {

// libpng's own allocations beyond its two rows: its structures, the palette, zlib's inflate
// state and window, the buffer IDAT data is read through. No ancillary chunk is ever read into
// memory (they are all skipped), so none can add to it.
constexpr uint64_t kPngFixedCost = 512u << 10;
constexpr png_alloc_size_t kPngChunkMax = 64u << 10;
constexpr size_t kPngReadPiece = 1024;

// libpng's two rows (the current and the previous one, before the transformations: up to
// 8 bytes a pixel for 16-bit RGBA, padded to 8 pixels, plus its filter byte and alignment).
uint64_t PngRowsCost(int width) { return 2 * ((uint64_t(width) + 8) * 8 + 64); }

// The PNG decode: every ancillary chunk skipped unread (text, colour profiles, EXIF: nothing a
// thumbnail shows), everything turned into 8-bit grey or RGB with or without alpha, alpha put
// on white. Decoded a row at a time into the scaler: an interlaced file's rows as each pass
// has them, libpng not asked to put them together (which would take the whole picture), each
// pixel added where it stands. All of libpng's memory comes through Allocate, which holds it
// to what DecodeCost allowed for.
class PngDecoder {
public:
    explicit PngDecoder(Picture& picture)
        : picture_(picture),
          memoryLeft_(PngRowsCost(picture.request().sourceWidth) + kPngFixedCost) {}
    ~PngDecoder() {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }

    CodecResult Run(FILE* file) {
        if (__builtin_setjmp(jump_)) {
            if (outOfMemory_) return CodecResult::kFailed;
            if (rows_ == 0) return CodecResult::kUndecodable;
            // Cut short or bad after some rows: those show, the rest is grey. An interlaced
            // picture shows the passes so far (each pass's pixels over the blocks they stand
            // for, as browsers show them while they load), grey where none reached.
            if (!interlaced_) picture_.Missing(rows_, picture_.height());
            return CodecResult::kDamaged;
        }
        return Decode(file);
    }

private:
    [[noreturn]] static void Error(png_structp png, png_const_charp) {
        __builtin_longjmp(static_cast<PngDecoder*>(png_get_error_ptr(png))->jump_, 1);
    }
    static void Warning(png_structp, png_const_charp) {}

    // Each block carries its size ahead of it, so that Free gives it back to the allowance.
    struct alignas(16) BlockHead {
        size_t size;
    };
    static png_voidp Allocate(png_structp png, png_alloc_size_t size) {
        auto* self = static_cast<PngDecoder*>(png_get_mem_ptr(png));
        const uint64_t total = uint64_t(size) + sizeof(BlockHead);
        if (total > self->memoryLeft_) return nullptr;  // libpng calls it out of memory
        auto* head = static_cast<BlockHead*>(std::malloc(size_t(total)));
        if (!head) {
            self->outOfMemory_ = true;
            return nullptr;
        }
        head->size = size_t(total);
        self->memoryLeft_ -= total;
        return head + 1;
    }
    static void Free(png_structp png, png_voidp p) {
        if (!p) return;
        auto* self = static_cast<PngDecoder*>(png_get_mem_ptr(png));
        BlockHead* head = static_cast<BlockHead*>(p) - 1;
        self->memoryLeft_ += head->size;
        std::free(head);
    }

    // Never inlined into Run: the frame that set the jump point must outlive every jump.
    __attribute__((noinline)) CodecResult Decode(FILE* file) {
        const ThumbnailRequest& request = picture_.request();
        png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, this, Error, Warning, this, Allocate,
                                        Free);
        if (!png_) return CodecResult::kFailed;
        info_ = png_create_info_struct(png_);
        if (!info_) return CodecResult::kFailed;
        png_init_io(png_, file);
        // A header larger than the engine read fails at once; a chunk's length is checked
        // before anything is allocated for it.
        png_set_user_limits(png_, png_uint_32(request.sourceWidth),
                            png_uint_32(request.sourceHeight));
        png_set_chunk_malloc_max(png_, kPngChunkMax);
        png_set_benign_errors(png_, 1);
        // Image data is read in pieces this small, so that a file cut short loses at most this
        // much of what it holds (libpng reads a whole piece or fails).
        png_set_compression_buffer_size(png_, kPngReadPiece);
        // The image data's checksums (each chunk's CRC, zlib's Adler-32) are not worked out:
        // damaged data shows as such where it fails to inflate, as browsers treat it.
        png_set_crc_action(png_, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
        // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped without being read into
        // memory: a zTXt chunk of any size is never inflated.
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        png_read_info(png_, info_);
        const int width = int(png_get_image_width(png_, info_));
        const int height = int(png_get_image_height(png_, info_));
        if (width != request.sourceWidth || height != request.sourceHeight)
            return CodecResult::kUndecodable;

        // Palette to RGB, grey below 8 bits to 8, tRNS to alpha, 16 bits to 8.
        png_set_expand(png_);
        png_set_strip_16(png_);
        interlaced_ = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
        png_read_update_info(png_, info_);
        const int channels = png_get_channels(png_, info_);
        colours_ = channels >= 3 ? 3 : 1;
        alpha_ = channels == 2 || channels == 4;
        stride_ = size_t(width) * channels;
        if (png_get_rowbytes(png_, info_) != stride_ || png_get_bit_depth(png_, info_) != 8)
            return CodecResult::kUndecodable;
        row_.resize(stride_);

        if (!interlaced_) {
            picture_.Start(width, height, colours_);
            for (int y = 0; y < height; ++y) {
                if (Stopped(request)) return CodecResult::kStopped;
                png_read_row(png_, row_.data(), nullptr);
                if (alpha_) OverWhite(row_.data(), width, colours_, row_.data());
                picture_.scaler().AddRow(y, row_.data());
                rows_ = y + 1;
            }
            return CodecResult::kMade;
        }

        // Each row of a pass holds that pass's pixels of a row of the picture; libpng skips the
        // passes that have none, as the scaler does.
        picture_.StartInterlaced(width, height, colours_);
        InterlacedScaler& scaler = picture_.interlaced();
        while (scaler.pass() < 7) {
            if (Stopped(request)) return CodecResult::kStopped;
            png_read_row(png_, row_.data(), nullptr);
            if (alpha_)
                OverWhite(row_.data(), PassColumns(scaler.pass(), width), colours_, row_.data());
            scaler.AddRow(row_.data());
            ++rows_;
        }
        return CodecResult::kMade;
    }

    Picture& picture_;
    void* jump_[5];
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    uint64_t memoryLeft_;
    bool outOfMemory_ = false;
    bool interlaced_ = false, alpha_ = false;
    int colours_ = 3;
    size_t stride_ = 0;
    int rows_ = 0;  // rows read (of all passes)
    std::vector<uint8_t> row_;
};

}  // namespace

uint64_t PngDecodeCost(const ThumbnailRequest& request, int targetWidth, int targetHeight) {
    // One row (up to 4 bytes a pixel), grey for missing rows, libpng's allowance and the
    // scaler: an interlaced file's, which holds every target row's sums at once (whether the
    // file is interlaced is not known before it is opened).
    return uint64_t(request.sourceWidth) * (4 + 3) + PngRowsCost(request.sourceWidth) +
           kPngFixedCost +
           InterlacedScaler::Bytes(request.sourceWidth, targetWidth, targetHeight, 3);
}

CodecResult DecodePng(FILE* file, Picture& picture) {
    PngDecoder decoder(picture);
    return decoder.Run(file);
}

}  // namespace corvane::platform::codec
