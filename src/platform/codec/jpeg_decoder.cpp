#include "platform/codec/jpeg_decoder.h"

#include <algorithm>
#include <vector>

#include "platform/codec/jpeg_library.h"

namespace corvane::platform::codec {
namespace {

// What the decoder's library may allocate beyond the scaled rows: tables, an MCU row of
// coefficients, and for a progressive file the whole image's coefficients (3 bytes a pixel for
// 4:2:0 colour, 6 for 4:4:4, 8 for CMYK), whatever the scale. Those of a file of several scans
// may take up to the workers' shared budget; a file that needs more is refused once its header
// is read (kUndecodable), before the library allocates anything for it.
constexpr uint64_t kJpegFixedCost = 2u << 20;
constexpr uint64_t kProgressiveCap = 256u << 20;
// Encoders write about ten scans; a file of more is built to keep the decoder busy (each scan
// goes over the whole picture again).
constexpr int kMaxJpegScans = 100;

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

}  // namespace

int JpegScale(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
    for (int n = 1; n < 8; ++n) {
        int64_t w = (int64_t(sourceWidth) * n + 7) / 8, h = (int64_t(sourceHeight) * n + 7) / 8;
        if (w >= targetWidth && h >= targetHeight) return n;
    }
    return 8;
}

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

uint64_t JpegDecodeCost(const ThumbnailRequest& request, int targetWidth, int targetHeight) {
    const int n = JpegScale(request.sourceWidth, request.sourceHeight, targetWidth, targetHeight);
    const int w = int((uint64_t(request.sourceWidth) * n + 7) / 8);
    // A scaled row as decoded (4 bytes a pixel for CMYK) and as RGB, the scaler (the target
    // picture as floats), grey for missing rows, and the library.
    return uint64_t(w) * (4 + 3 + 3) + AreaScaler::Bytes(w, targetWidth, targetHeight, 3) +
           JpegLibraryBudget(request);
}

CodecResult DecodeJpeg(FILE* file, Picture& picture, uint64_t libraryBudget,
                       uint64_t coefficientRoom) {
    JpegDecoder decoder(picture);
    return decoder.Run(file, libraryBudget, coefficientRoom);
}

}  // namespace corvane::platform::codec
