#include "platform/win32/image_codec.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/pixels.h"
#include "platform/win32/text.h"

// After windows.h: its basetsd.h and the library's jconfig.h then agree on INT32 and boolean.
#include <jpeglib.h>
// jerror.h's list of messages depends on jpeglib.h's configuration.
#include <jerror.h>
#include <gif_lib.h>
#include <png.h>

namespace corvane::platform::win32 {
namespace {

// What the decoder's library may allocate beyond the scaled rows: tables, an MCU row of
// coefficients, and for a progressive file the whole image's coefficients (3 bytes a pixel for
// 4:2:0 colour, 6 for 4:4:4, 8 for CMYK), whatever the scale. Those of a file of several scans
// may take up to the workers' shared budget; a file that needs more is refused once its header
// is read (kUndecodable), before the library allocates anything for it.
constexpr uint64_t kJpegFixedCost = 2u << 20;
constexpr uint64_t kProgressiveCap = 256u << 20;
static_assert(kMaxThumbnailSide == JPEG_MAX_DIMENSION, "the encoder's longest side");
// Encoders write about ten scans; a file of more is built to keep the decoder busy (each scan
// goes over the whole picture again).
constexpr int kMaxJpegScans = 100;
// libpng's own allocations beyond its two rows: its structures, the palette, zlib's inflate
// state and window, the buffer IDAT data is read through. No ancillary chunk is ever read into
// memory (they are all skipped), so none can add to it.
constexpr uint64_t kPngFixedCost = 512u << 10;
constexpr png_alloc_size_t kPngChunkMax = 64u << 10;
constexpr size_t kPngReadPiece = 1024;
// The C runtime's buffer for the file.
constexpr size_t kFileBuffer = 64u << 10;
// giflib's state (the LZW tables, colour maps, the one image description) and the longest line a
// frame can have.
constexpr uint64_t kGifFixedCost = (64u << 10) + 65536;

// Sizes before the turn: orientations 5 to 8 swap the thumbnail's width and height.
void StoredSize(const ThumbnailRequest& request, int shownWidth, int shownHeight, int& width,
                int& height) {
    width = TurnSwapsSides(request.orientation) ? shownHeight : shownWidth;
    height = TurnSwapsSides(request.orientation) ? shownWidth : shownHeight;
}

bool TwiceAsked(const ThumbnailRequest& request) {
    return request.width2x != 0 || request.height2x != 0;
}

// What the decode scales to, before the turn: the thumbnail of twice the size when it is asked
// for (the other is reduced from it), else the thumbnail.
void StoredTarget(const ThumbnailRequest& request, int& width, int& height) {
    if (TwiceAsked(request))
        StoredSize(request, request.width2x, request.height2x, width, height);
    else
        StoredSize(request, request.width, request.height, width, height);
}

// The smallest of libjpeg's scales n/8 that still gives at least the target size; 8/8 when even
// the full size is smaller (then the box filter stretches).
int JpegScale(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
    for (int n = 1; n < 8; ++n) {
        int64_t w = (int64_t(sourceWidth) * n + 7) / 8, h = (int64_t(sourceHeight) * n + 7) / 8;
        if (w >= targetWidth && h >= targetHeight) return n;
    }
    return 8;
}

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

bool Stopped(const ThumbnailRequest& request) {
    return request.stop && request.stop->load(std::memory_order_relaxed);
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// What every decoder gives: the thumbnail's pixels (those of the one of twice the size, when it
// is asked for), scaled while the rows come in, and how far the file's rows went. A file cut
// short (or turning bad) after some rows shows those rows and mid-grey for the rest (kDamaged);
// one with no row at all is kUndecodable.
class Picture {
public:
    explicit Picture(const ThumbnailRequest& request) : request_(request) {}
    const ThumbnailRequest& request() const { return request_; }

    // The source picture is `width` x `height` with 1 or 3 components a pixel.
    void Start(int width, int height, int components) {
        int targetWidth, targetHeight;
        StoredTarget(request_, targetWidth, targetHeight);
        scaler_ =
            std::make_unique<AreaScaler>(width, height, targetWidth, targetHeight, components);
        width_ = width;
        height_ = height;
        components_ = components;
    }
    // The same for an Adam7-interlaced picture, which comes in passes.
    void StartInterlaced(int width, int height, int components) {
        int targetWidth, targetHeight;
        StoredTarget(request_, targetWidth, targetHeight);
        interlaced_ = std::make_unique<InterlacedScaler>(width, height, targetWidth, targetHeight,
                                                         components);
        width_ = width;
        height_ = height;
        components_ = components;
    }
    AreaScaler& scaler() { return *scaler_; }
    InterlacedScaler& interlaced() { return *interlaced_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int components() const { return components_; }

    // Rows `first` to `last` - 1 were not in the file: grey.
    void Missing(int first, int last) {
        if (first >= last) return;
        grey_.assign(size_t(width_) * components_, kMissingGrey);
        scaler_->AddRows(first, last, grey_.data());
    }

    // The scaled picture; the scaler's memory is given back.
    Image TakeResult() {
        Image result = interlaced_ ? interlaced_->TakeResult() : scaler_->TakeResult();
        scaler_.reset();
        interlaced_.reset();
        grey_ = std::vector<uint8_t>();
        return result;
    }

private:
    const ThumbnailRequest& request_;
    std::unique_ptr<AreaScaler> scaler_;
    std::unique_ptr<InterlacedScaler> interlaced_;
    int width_ = 0, height_ = 0, components_ = 3;
    std::vector<uint8_t> grey_;
};

// --- libjpeg-turbo -----------------------------------------------------------------------

// The library reports errors by calling error_exit, which must not return: it jumps back to
// the call that set `jump`. The GCC built-ins unwind nothing, so a jump never meets a frame
// without unwind data (the library's SIMD code) under 64-bit Windows' unwinder.
struct JpegErrors {
    jpeg_error_mgr mgr;
    void* jump[5];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    __builtin_longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}

void InitErrors(JpegErrors& errors) {
    jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = ErrorExit;
    errors.mgr.emit_message = IgnoreMessage;
    errors.mgr.output_message = OutputMessage;
}

// An error of the library that says the system, not the file, failed.
bool SystemError(int code) {
    return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE ||
           code == JERR_TFILE_CREATE || code == JERR_TFILE_READ || code == JERR_TFILE_SEEK ||
           code == JERR_TFILE_WRITE || code == JERR_VIRTUAL_BUG;
}

// Warnings that mean the data is damaged: a truncated file, corrupt entropy-coded data, an
// impossible progression. Harmless ones (extra bytes before a marker, which some cameras
// write) are not.
bool DamageWarning(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_ARITH_BAD_CODE:
        return true;
    default:
        return false;
    }
}

// The JPEG decode: the header checked against what the engine read and against the size limit
// before the library allocates for the pixels; scaled by n/8 while decoding; grey stays grey,
// CMYK becomes RGB. The progress monitor ends the decode at a stop or past kMaxJpegScans.
class JpegDecoder {
public:
    explicit JpegDecoder(Picture& picture) : picture_(picture) {
        InitErrors(errors_);
        errors_.mgr.emit_message = EmitMessage;
        cinfo_.err = &errors_.mgr;
        progress_.progress_monitor = Progress;
        cinfo_.client_data = this;
    }
    ~JpegDecoder() {
        if (created_) jpeg_destroy_decompress(&cinfo_);
    }

    // `coefficientRoom`: the most a file of several scans may hold as coefficients.
    CodecResult Run(FILE* file, uint64_t libraryBudget, uint64_t coefficientRoom) {
        if (__builtin_setjmp(errors_.jump)) {
            switch (why_) {
            case Why::kStopped:
                return CodecResult::kStopped;
            case Why::kTooManyScans:
                return CodecResult::kUndecodable;
            case Why::kError:
                if (SystemError(errors_.mgr.msg_code)) return CodecResult::kFailed;
                break;
            case Why::kDamage:
                break;
            }
            // Damaged or bad data: what came before it shows.
            if (rows_ == 0) return CodecResult::kUndecodable;
            picture_.Missing(rows_, picture_.height());
            return CodecResult::kDamaged;
        }
        return Decode(file, libraryBudget, coefficientRoom);
    }

private:
    enum class Why { kError, kDamage, kTooManyScans, kStopped };

    [[noreturn]] void End(Why why) {
        why_ = why;
        __builtin_longjmp(errors_.jump, 1);
    }

    static JpegDecoder& Of(j_common_ptr cinfo) {
        return *static_cast<JpegDecoder*>(cinfo->client_data);
    }

    // A file of several scans (progressive ones) is read whole inside jpeg_start_decompress;
    // damage there leaves the coefficients not yet read at zero, which the library decodes as
    // mid-grey: the decode goes on and shows what the scans before it hold. Damage while the
    // rows are read (a single-scan file) ends the decode at the rows so far. Nothing is printed.
    static void EmitMessage(j_common_ptr cinfo, int level) {
        if (level >= 0 || !DamageWarning(cinfo->err->msg_code)) return;
        JpegDecoder& self = Of(cinfo);
        if (self.reading_) self.End(Why::kDamage);
        // Damage inside the first scan: no part of the picture is whole, and most of it would
        // be grey. In the scan's last row of blocks the warning may only be the library reading
        // ahead past a scan that ends where the file does: that scan shows.
        const j_decompress_ptr d = &self.cinfo_;
        if (d->input_scan_number <= 1 &&
            (d->input_iMCU_row == 0 || d->input_iMCU_row + 1 < d->total_iMCU_rows))
            self.End(Why::kDamage);
        self.damaged_ = true;
    }

    // Called for each row of MCUs while a multi-scan file is read, and for each call that
    // reads rows.
    static void Progress(j_common_ptr cinfo) {
        JpegDecoder& self = Of(cinfo);
        if (Stopped(self.picture_.request())) self.End(Why::kStopped);
        if (self.cinfo_.input_scan_number > kMaxJpegScans) self.End(Why::kTooManyScans);
    }

    // Never inlined into Run: the frame that set the jump point must outlive every jump.
    __attribute__((noinline)) CodecResult Decode(FILE* file, uint64_t libraryBudget,
                                                 uint64_t coefficientRoom) {
        const ThumbnailRequest& request = picture_.request();
        jpeg_create_decompress(&cinfo_);
        created_ = true;
        cinfo_.progress = &progress_;
        cinfo_.mem->max_memory_to_use = long(std::min<uint64_t>(libraryBudget, 0x7fffffff));
        jpeg_stdio_src(&cinfo_, file);
        jpeg_read_header(&cinfo_, TRUE);
        if (int(cinfo_.image_width) != request.sourceWidth ||
            int(cinfo_.image_height) != request.sourceHeight ||
            uint64_t(cinfo_.image_width) * cinfo_.image_height > kMaxPhotoPixels)
            return CodecResult::kUndecodable;
        // A file of several scans is held as the whole picture's coefficients, at any scale.
        if (jpeg_has_multiple_scans(&cinfo_) &&
            WholeCoefficients() > std::min(kProgressiveCap, coefficientRoom))
            return CodecResult::kUndecodable;

        const bool cmyk = cinfo_.jpeg_color_space == JCS_CMYK ||
                          cinfo_.jpeg_color_space == JCS_YCCK;
        const bool grey = cinfo_.jpeg_color_space == JCS_GRAYSCALE;
        cinfo_.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
        int targetWidth, targetHeight;
        StoredTarget(request, targetWidth, targetHeight);
        cinfo_.scale_num =
            JpegScale(request.sourceWidth, request.sourceHeight, targetWidth, targetHeight);
        cinfo_.scale_denom = 8;
        jpeg_calc_output_dimensions(&cinfo_);

        const int width = int(cinfo_.output_width), height = int(cinfo_.output_height);
        picture_.Start(width, height, grey ? 1 : 3);
        row_.resize(size_t(width) * cinfo_.output_components);
        if (cmyk) rgb_.resize(size_t(width) * 3);

        jpeg_start_decompress(&cinfo_);
        reading_ = true;
        const bool inverted = cinfo_.saw_Adobe_marker;
        while (cinfo_.output_scanline < cinfo_.output_height) {
            if (Stopped(request)) return CodecResult::kStopped;
            JSAMPROW rows[1] = {row_.data()};
            if (jpeg_read_scanlines(&cinfo_, rows, 1) != 1) return CodecResult::kUndecodable;
            if (cmyk) CmykToRgb(row_.data(), rgb_.data(), width, inverted);
            picture_.scaler().AddRow(rows_, cmyk ? rgb_.data() : row_.data());
            ++rows_;
        }
        // What follows the last row (up to the end of the file) is not read: damage there
        // changes nothing that shows.
        return damaged_ ? CodecResult::kDamaged : CodecResult::kMade;
    }

    // What the library allocates for a file of several scans: every component's blocks, in
    // whole MCUs.
    uint64_t WholeCoefficients() const {
        uint64_t bytes = 0;
        for (int c = 0; c < cinfo_.num_components; ++c) {
            const jpeg_component_info& comp = cinfo_.comp_info[c];
            const uint64_t h = uint64_t(comp.h_samp_factor), v = uint64_t(comp.v_samp_factor);
            bytes += (comp.width_in_blocks + h - 1) / h * h *
                     ((comp.height_in_blocks + v - 1) / v * v) * sizeof(JBLOCK);
        }
        return bytes;
    }

    // Adobe's files store CMYK inverted (0 is full ink), the others as is.
    static void CmykToRgb(const uint8_t* in, uint8_t* out, int width, bool inverted) {
        for (int x = 0; x < width; ++x, in += 4, out += 3) {
            int c = in[0], m = in[1], y = in[2], k = in[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            out[0] = uint8_t((c * k + 127) / 255);
            out[1] = uint8_t((m * k + 127) / 255);
            out[2] = uint8_t((y * k + 127) / 255);
        }
    }

    Picture& picture_;
    JpegErrors errors_;
    jpeg_progress_mgr progress_{};
    jpeg_decompress_struct cinfo_{};
    bool created_ = false;
    bool reading_ = false;  // past jpeg_start_decompress: reading rows
    bool damaged_ = false;
    Why why_ = Why::kError;
    int rows_ = 0;  // rows given to the scaler
    std::vector<uint8_t> row_, rgb_;
};

// The thumbnail file: baseline JPEG at the asked quality, its record in a COM segment.
class JpegEncoder {
public:
    JpegEncoder() {
        InitErrors(errors_);
        cinfo_.err = &errors_.mgr;
    }
    ~JpegEncoder() {
        if (created_) jpeg_destroy_compress(&cinfo_);
        std::free(buffer_);
    }

    CodecResult Encode(const Image& image, int quality, const std::string& comment,
                       std::string& jpeg) {
        // Short of memory, it may work another time; anything else the picture meets again.
        if (__builtin_setjmp(errors_.jump))
            return SystemError(errors_.mgr.msg_code) ? CodecResult::kFailed
                                                     : CodecResult::kUndecodable;
        Run(image, quality, comment);
        jpeg.assign(reinterpret_cast<const char*>(buffer_), size_);
        return CodecResult::kMade;
    }

private:
    __attribute__((noinline)) void Run(const Image& image, int quality,
                                       const std::string& comment) {
        jpeg_create_compress(&cinfo_);
        created_ = true;
        jpeg_mem_dest(&cinfo_, &buffer_, &size_);
        cinfo_.image_width = JDIMENSION(image.width);
        cinfo_.image_height = JDIMENSION(image.height);
        cinfo_.input_components = image.components;
        cinfo_.in_color_space = image.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&cinfo_);
        jpeg_set_quality(&cinfo_, quality, TRUE);
        jpeg_start_compress(&cinfo_, TRUE);
        if (!comment.empty())
            jpeg_write_marker(&cinfo_, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                              unsigned(comment.size()));
        const size_t stride = size_t(image.width) * image.components;
        while (cinfo_.next_scanline < cinfo_.image_height) {
            JSAMPROW row[1] = {const_cast<JSAMPLE*>(&image.pixels[cinfo_.next_scanline * stride])};
            jpeg_write_scanlines(&cinfo_, row, 1);
        }
        jpeg_finish_compress(&cinfo_);
    }

    JpegErrors errors_;
    jpeg_compress_struct cinfo_{};
    bool created_ = false;
    unsigned char* buffer_ = nullptr;
    unsigned long size_ = 0;
};

// The coefficients of a progressive file, unless the file has one scan: as its frame header
// gives them, or when unknown as many as four unsubsampled components can have; up to the cap.
// A file of one scan that turns out to have several finds no room for them in the library
// (max_memory_to_use): JERR_NO_BACKING_STORE.
uint64_t JpegCoefficientAllowance(const ThumbnailRequest& request) {
    if (request.oneScan) return 0;
    const uint64_t coefficients =
        request.coefficientBytes
            ? request.coefficientBytes
            : (uint64_t(request.sourceWidth) + 32) * (uint64_t(request.sourceHeight) + 32) * 8;
    return std::min<uint64_t>(coefficients, kProgressiveCap);
}

uint64_t JpegLibraryBudget(const ThumbnailRequest& request) {
    // A whole-image row of coefficient blocks for a baseline file (8 rows of 4 components at
    // 2 bytes, with sampling up to 2x2), and the coefficients of a progressive one.
    return kJpegFixedCost + uint64_t(request.sourceWidth) * 4 * 2 * 16 +
           JpegCoefficientAllowance(request);
}

// --- libpng --------------------------------------------------------------------------------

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

// --- giflib --------------------------------------------------------------------------------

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

// A thumbnail file from the picture as stored: turned the right way up, then encoded.
CodecResult TurnAndEncode(Image stored, const ThumbnailRequest& request, const std::string& comment,
                          std::string& jpeg) {
    const Image shown = Turn(std::move(stored), request.orientation);
    JpegEncoder encoder;
    return encoder.Encode(shown, request.quality, comment, jpeg);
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

CodecResult Win32ImageCodec::Make(const std::string& path, const ThumbnailRequest& request,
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
    std::wstring wide;
    if (!Utf8ToWide(path, wide)) return CodecResult::kFailed;

    try {
        File file(_wfopen(SystemPath(wide).c_str(), L"rb"));
        if (!file) return CodecResult::kFailed;
        // Fewer, larger reads: each one is a system call.
        std::setvbuf(file.get(), nullptr, _IOFBF, kFileBuffer);
        Picture picture(request);
        CodecResult decoded;
        if (request.format == ImageFormat::kJpeg) {
            JpegDecoder decoder(picture);
            decoded = decoder.Run(file.get(), JpegLibraryBudget(request),
                                  kMaxDecodeBytes - beyondCoefficients);
        } else if (request.format == ImageFormat::kPng) {
            PngDecoder decoder(picture);
            decoded = decoder.Run(file.get());
        } else {
            GifDecoder decoder(picture);
            decoded = decoder.Run(file.get());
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

uint64_t Win32ImageCodec::DecodeCost(const ThumbnailRequest& request) const {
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
    const uint64_t width = uint64_t(request.sourceWidth), height = uint64_t(request.sourceHeight);
    if (request.format == ImageFormat::kJpeg) {
        const int n =
            JpegScale(request.sourceWidth, request.sourceHeight, targetWidth, targetHeight);
        const int w = int((width * n + 7) / 8);
        // A scaled row as decoded (4 bytes a pixel for CMYK) and as RGB, the scaler (the target
        // picture as floats), grey for missing rows, and the library.
        return uint64_t(w) * (4 + 3 + 3) + AreaScaler::Bytes(w, targetWidth, targetHeight, 3) +
               JpegLibraryBudget(request) + output;
    }
    if (request.format == ImageFormat::kPng) {
        // One row (up to 4 bytes a pixel), grey for missing rows, libpng's allowance and the
        // scaler: an interlaced file's, which holds every target row's sums at once (whether
        // the file is interlaced is not known before it is opened).
        return width * (4 + 3) + PngRowsCost(request.sourceWidth) + kPngFixedCost +
               InterlacedScaler::Bytes(request.sourceWidth, targetWidth, targetHeight, 3) + output;
    }
    // One line of indices, the screen's row in RGB and which rows were read, grey for missing
    // rows, giflib and the scaler.
    return width * (3 + 3) + height + kGifFixedCost +
           AreaScaler::Bytes(request.sourceWidth, targetWidth, targetHeight, 3) + output;
}

}  // namespace corvane::platform::win32
