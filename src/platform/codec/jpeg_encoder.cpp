/*
 * Compresses finished pixels to a JPEG in memory and copies it into the caller's string. Encode
 * sets the jump point, then Run takes the library through its fixed order: create, destination,
 * settings, start, marker, rows, finish. An error in Run jumps back into Encode, so `jpeg` is
 * written only after a full run.
 */
#include "platform/codec/jpeg_encoder.h"

#include <cstdlib>

#include "platform/codec/jpeg_library.h"

namespace corvane::platform::codec {
namespace {

static_assert(kMaxThumbnailSide == JPEG_MAX_DIMENSION, "the encoder's longest side");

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
        if (__builtin_setjmp(errors_.jump))
            return SystemError(errors_.mgr.msg_code) ? CodecResult::kFailed
                                                     : CodecResult::kUndecodable;
        Run(image, quality, comment);
        jpeg.assign(reinterpret_cast<const char*>(buffer_), size_);
        return CodecResult::kMade;
    }

private:
    // Never inlined into Encode: the frame that set the jump point must outlive every jump.
    __attribute__((noinline)) void Run(const Image& image, int quality,
                                       const std::string& comment) {
        jpeg_create_compress(&cinfo_);
        // Set after create returns, so the destructor skips a struct that was not set up.
        created_ = true;
        jpeg_mem_dest(&cinfo_, &buffer_, &size_);
        cinfo_.image_width = JDIMENSION(image.width);
        cinfo_.image_height = JDIMENSION(image.height);
        cinfo_.input_components = image.components;
        cinfo_.in_color_space = image.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
        // The defaults depend on in_color_space, so that is set first; they also reset the quality
        // tables, so the quality comes after.
        jpeg_set_defaults(&cinfo_);
        jpeg_set_quality(&cinfo_, quality, TRUE);
        jpeg_start_compress(&cinfo_, TRUE);
        // A marker must go between the start and the first row. One over 65533 bytes is a library
        // error, which Encode returns as kUndecodable.
        if (!comment.empty())
            jpeg_write_marker(&cinfo_, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                              unsigned(comment.size()));
        // Rows are packed without padding: 200 pixels of 3 components take 600 bytes, so row 2
        // starts at byte 1200.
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

}  // namespace

CodecResult EncodeJpeg(const Image& image, int quality, const std::string& comment,
                       std::string& jpeg) {
    JpegEncoder encoder;
    return encoder.Encode(image, quality, comment, jpeg);
}

}  // namespace corvane::platform::codec
