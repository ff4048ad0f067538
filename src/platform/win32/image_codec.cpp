#include "platform/win32/image_codec.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/pixels.h"
#include "platform/win32/text.h"

// After windows.h: its basetsd.h and the library's jconfig.h then agree on INT32 and boolean.
#include <jpeglib.h>
// jerror.h's list of messages depends on jpeglib.h's configuration.
#include <jerror.h>

namespace corvane::platform::win32 {
namespace {

// What the decoder's library may allocate beyond the scaled rows: tables, an MCU row of
// coefficients, and for a progressive file the whole image's coefficients (3 bytes a pixel for
// 4:2:0 colour, 6 for 4:4:4, 8 for CMYK). Capped, so that one huge progressive photo cannot take
// the shared budget: such a photo gives kFailed, not kUndecodable.
constexpr uint64_t kJpegFixedCost = 2u << 20;
constexpr uint64_t kProgressiveCap = 128u << 20;

// Sizes before the turn: orientations 5 to 8 swap the thumbnail's width and height.
void StoredTarget(const ThumbnailRequest& request, int& width, int& height) {
    width = TurnSwapsSides(request.orientation) ? request.height : request.width;
    height = TurnSwapsSides(request.orientation) ? request.width : request.height;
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
    return request.width >= 1 && request.height >= 1 &&
           uint64_t(request.width) * uint64_t(request.height) <= kMaxPhotoPixels &&
           request.comment.size() <= 65533 && request.quality >= 1 && request.quality <= 100;
}

bool SourceAllowed(const ThumbnailRequest& request) {
    return request.sourceWidth >= 1 && request.sourceHeight >= 1 &&
           uint64_t(request.sourceWidth) * uint64_t(request.sourceHeight) <= kMaxPhotoPixels;
}

// --- libjpeg-turbo -----------------------------------------------------------------------

// The library reports errors by calling error_exit, which must not return: it jumps back to
// the call that set `jump`. The GCC built-ins unwind nothing, so a jump never meets a frame
// without unwind data (the library's SIMD code) under 64-bit Windows' unwinder.
struct JpegErrors {
    jpeg_error_mgr mgr;
    void* jump[5];
    bool fatalWarning = false;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    __builtin_longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Warnings that mean the data is damaged (a truncated file, corrupt entropy-coded data, an
// impossible progression) end the decode; harmless ones (extra bytes before a marker, which
// some cameras write) do not. Nothing is ever printed.
void EmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_ARITH_BAD_CODE:
        errors->fatalWarning = true;
        ErrorExit(cinfo);
    default:
        cinfo->err->num_warnings++;
    }
}

void OutputMessage(j_common_ptr) {}

void InitErrors(JpegErrors& errors) {
    jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = ErrorExit;
    errors.mgr.emit_message = EmitMessage;
    errors.mgr.output_message = OutputMessage;
}

// An error of the library that says the system, not the file, failed.
bool SystemError(int code) {
    return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE ||
           code == JERR_TFILE_CREATE || code == JERR_TFILE_READ || code == JERR_TFILE_SEEK ||
           code == JERR_TFILE_WRITE || code == JERR_VIRTUAL_BUG;
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The JPEG decode: the header checked against what the engine read and against the size limit
// before the library allocates for the pixels; scaled by n/8 while decoding; grey stays grey,
// CMYK becomes RGB.
class JpegDecoder {
public:
    JpegDecoder() {
        InitErrors(errors_);
        cinfo_.err = &errors_.mgr;
    }
    ~JpegDecoder() {
        if (created_) jpeg_destroy_decompress(&cinfo_);
    }

    CodecResult Decode(FILE* file, const ThumbnailRequest& request, uint64_t libraryBudget) {
        if (__builtin_setjmp(errors_.jump)) {
            return !errors_.fatalWarning && SystemError(errors_.mgr.msg_code)
                       ? CodecResult::kFailed
                       : CodecResult::kUndecodable;
        }
        return Run(file, request, libraryBudget);
    }

    Image image;

private:
    // Never inlined into Decode: the frame that set the jump point must outlive every jump.
    __attribute__((noinline)) CodecResult Run(FILE* file, const ThumbnailRequest& request,
                                              uint64_t libraryBudget) {
        jpeg_create_decompress(&cinfo_);
        created_ = true;
        cinfo_.mem->max_memory_to_use = long(std::min<uint64_t>(libraryBudget, 0x7fffffff));
        jpeg_stdio_src(&cinfo_, file);
        jpeg_read_header(&cinfo_, TRUE);
        if (int(cinfo_.image_width) != request.sourceWidth ||
            int(cinfo_.image_height) != request.sourceHeight ||
            uint64_t(cinfo_.image_width) * cinfo_.image_height > kMaxPhotoPixels)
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
        const int components = cinfo_.output_components;
        row_.resize(size_t(width) * components);
        image.width = width;
        image.height = height;
        image.components = grey ? 1 : 3;
        image.pixels.resize(size_t(width) * height * image.components);

        jpeg_start_decompress(&cinfo_);
        const bool inverted = cinfo_.saw_Adobe_marker;
        while (cinfo_.output_scanline < cinfo_.output_height) {
            uint8_t* out = &image.pixels[size_t(cinfo_.output_scanline) * width * image.components];
            JSAMPROW rows[1] = {cmyk ? row_.data() : out};
            if (jpeg_read_scanlines(&cinfo_, rows, 1) != 1) return CodecResult::kUndecodable;
            if (cmyk) CmykToRgb(row_.data(), out, width, inverted);
        }
        jpeg_finish_decompress(&cinfo_);
        return CodecResult::kMade;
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

    JpegErrors errors_;
    jpeg_decompress_struct cinfo_{};
    bool created_ = false;
    std::vector<uint8_t> row_;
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

    CodecResult Encode(const Image& image, const ThumbnailRequest& request, std::string& jpeg) {
        if (__builtin_setjmp(errors_.jump)) return CodecResult::kFailed;
        Run(image, request);
        jpeg.assign(reinterpret_cast<const char*>(buffer_), size_);
        return CodecResult::kMade;
    }

private:
    __attribute__((noinline)) void Run(const Image& image, const ThumbnailRequest& request) {
        jpeg_create_compress(&cinfo_);
        created_ = true;
        jpeg_mem_dest(&cinfo_, &buffer_, &size_);
        cinfo_.image_width = JDIMENSION(image.width);
        cinfo_.image_height = JDIMENSION(image.height);
        cinfo_.input_components = image.components;
        cinfo_.in_color_space = image.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&cinfo_);
        jpeg_set_quality(&cinfo_, request.quality, TRUE);
        jpeg_start_compress(&cinfo_, TRUE);
        if (!request.comment.empty())
            jpeg_write_marker(&cinfo_, JPEG_COM,
                              reinterpret_cast<const JOCTET*>(request.comment.data()),
                              unsigned(request.comment.size()));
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

uint64_t JpegLibraryBudget(const ThumbnailRequest& request) {
    // A whole-image row of coefficient blocks for a baseline file (8 rows of 4 components at
    // 2 bytes, with sampling up to 2x2), and the coefficients of a progressive one: as its frame
    // header gives them, or when unknown as many as four unsubsampled components can have.
    const uint64_t coefficients =
        request.coefficientBytes
            ? request.coefficientBytes
            : (uint64_t(request.sourceWidth) + 32) * (uint64_t(request.sourceHeight) + 32) * 8;
    return kJpegFixedCost + uint64_t(request.sourceWidth) * 4 * 2 * 16 +
           std::min<uint64_t>(coefficients, kProgressiveCap);
}

// --- GDI+, loaded at run time ------------------------------------------------------------

// The flat API, declared here: the program must start where gdiplus.dll is missing.
struct GpImage;
struct GpGraphics;
struct GpImageAttributes;
using GpStatus = int;
struct GdiplusStartupInput {
    UINT32 GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = TRUE;
};
struct GpRect {
    INT X, Y, Width, Height;
};
struct GpBitmapData {
    UINT Width, Height;
    INT Stride;
    INT PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};
constexpr INT kPixelFormat24bppRGB = 0x00021808;
constexpr INT kImageLockModeRead = 1;
constexpr INT kUnitPixel = 2;
constexpr INT kWrapModeTileFlipXY = 3;
constexpr INT kInterpolationModeHighQualityBilinear = 6;
constexpr INT kPixelOffsetModeHalf = 4;
// ImageFormatPNG and ImageFormatGIF: {b96b3caf-0728-11d3-9d7b-0000f81ef32e} and ...cb0-...
constexpr GUID kRawPng = {
    0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID kRawGif = {
    0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

class GdiPlus {
public:
    // Started once per process, on first use, by whichever worker comes first. It stays loaded
    // to the end: shutting it down while the process exits would race the workers.
    static GdiPlus& Instance() {
        static GdiPlus instance;
        return instance;
    }
    bool Ready() const { return ready_; }

    GpStatus(WINAPI* LoadImageFromFile)(const WCHAR*, GpImage**) = nullptr;
    GpStatus(WINAPI* DisposeImage)(GpImage*) = nullptr;
    GpStatus(WINAPI* GetImageWidth)(GpImage*, UINT*) = nullptr;
    GpStatus(WINAPI* GetImageHeight)(GpImage*, UINT*) = nullptr;
    GpStatus(WINAPI* GetImageRawFormat)(GpImage*, GUID*) = nullptr;
    GpStatus(WINAPI* CreateBitmapFromScan0)(INT, INT, INT, INT, BYTE*, GpImage**) = nullptr;
    GpStatus(WINAPI* GetImageGraphicsContext)(GpImage*, GpGraphics**) = nullptr;
    GpStatus(WINAPI* DeleteGraphics)(GpGraphics*) = nullptr;
    GpStatus(WINAPI* GraphicsClear)(GpGraphics*, DWORD) = nullptr;
    GpStatus(WINAPI* SetInterpolationMode)(GpGraphics*, INT) = nullptr;
    GpStatus(WINAPI* SetPixelOffsetMode)(GpGraphics*, INT) = nullptr;
    GpStatus(WINAPI* DrawImageRectRectI)(GpGraphics*, GpImage*, INT, INT, INT, INT, INT, INT, INT,
                                         INT, INT, GpImageAttributes*, void*, void*) = nullptr;
    GpStatus(WINAPI* CreateImageAttributes)(GpImageAttributes**) = nullptr;
    GpStatus(WINAPI* DisposeImageAttributes)(GpImageAttributes*) = nullptr;
    GpStatus(WINAPI* SetImageAttributesWrapMode)(GpImageAttributes*, INT, DWORD, BOOL) = nullptr;
    GpStatus(WINAPI* BitmapLockBits)(GpImage*, const GpRect*, UINT, INT, GpBitmapData*) = nullptr;
    GpStatus(WINAPI* BitmapUnlockBits)(GpImage*, GpBitmapData*) = nullptr;

private:
    GdiPlus() {
        // From the system folder, or the system's side-by-side store: never a gdiplus.dll
        // planted beside a photo (the current folder is the listed one).
        HMODULE module = nullptr;
        wchar_t dir[MAX_PATH];
        UINT n = GetSystemDirectoryW(dir, MAX_PATH);
        if (n > 0 && n < MAX_PATH - 16)
            module = LoadLibraryW((std::wstring(dir, n) + L"\\gdiplus.dll").c_str());
        if (!module && SideBySide()) module = LoadLibraryW(L"gdiplus.dll");
        if (!module) return;
        bool all = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                reinterpret_cast<void*>(GetProcAddress(module, name)));
            all = all && fn;
        };
        GpStatus(WINAPI * startup)(ULONG_PTR*, const GdiplusStartupInput*, void*) = nullptr;
        get(startup, "GdiplusStartup");
        get(LoadImageFromFile, "GdipLoadImageFromFile");
        get(DisposeImage, "GdipDisposeImage");
        get(GetImageWidth, "GdipGetImageWidth");
        get(GetImageHeight, "GdipGetImageHeight");
        get(GetImageRawFormat, "GdipGetImageRawFormat");
        get(CreateBitmapFromScan0, "GdipCreateBitmapFromScan0");
        get(GetImageGraphicsContext, "GdipGetImageGraphicsContext");
        get(DeleteGraphics, "GdipDeleteGraphics");
        get(GraphicsClear, "GdipGraphicsClear");
        get(SetInterpolationMode, "GdipSetInterpolationMode");
        get(SetPixelOffsetMode, "GdipSetPixelOffsetMode");
        get(DrawImageRectRectI, "GdipDrawImageRectRectI");
        get(CreateImageAttributes, "GdipCreateImageAttributes");
        get(DisposeImageAttributes, "GdipDisposeImageAttributes");
        get(SetImageAttributesWrapMode, "GdipSetImageAttributesWrapMode");
        get(BitmapLockBits, "GdipBitmapLockBits");
        get(BitmapUnlockBits, "GdipBitmapUnlockBits");
        if (!all) return;
        GdiplusStartupInput input;
        ULONG_PTR token = 0;
        ready_ = startup(&token, &input, nullptr) == 0;
    }

    // Windows XP keeps GDI+ only among its side-by-side assemblies, where its default
    // activation context maps the bare name. That name is loaded only when such a mapping
    // exists, so the search never goes on to the current folder.
    static bool SideBySide() {
        using Find = BOOL(WINAPI*)(DWORD, const GUID*, ULONG, LPCWSTR, ACTCTX_SECTION_KEYED_DATA*);
        Find find = reinterpret_cast<Find>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "FindActCtxSectionStringW")));
        if (!find) return false;
        ACTCTX_SECTION_KEYED_DATA data{};
        data.cbSize = offsetof(ACTCTX_SECTION_KEYED_DATA, ulFlags);  // XP's size of it
        return find(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"gdiplus.dll",
                    &data) != FALSE;
    }

    bool ready_ = false;
};

// Draws the first frame (the default one of an animated GIF) onto white at the stored target
// size: transparent pixels come out white.
CodecResult DecodeWithGdiPlus(const std::wstring& path, const ThumbnailRequest& request,
                              Image& image) {
    GdiPlus& gdi = GdiPlus::Instance();
    if (!gdi.Ready()) return CodecResult::kFailed;

    // Whether the file can be opened at all tells a system failure from a damaged file: GDI+
    // reports both alike (often as "out of memory").
    HANDLE probe = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return CodecResult::kFailed;
    CloseHandle(probe);

    GpImage* source = nullptr;
    if (gdi.LoadImageFromFile(path.c_str(), &source) != 0 || !source)
        return CodecResult::kUndecodable;
    std::unique_ptr<GpImage, GpStatus(WINAPI*)(GpImage*)> sourceOwner(source, gdi.DisposeImage);

    GUID raw{};
    UINT width = 0, height = 0;
    if (gdi.GetImageRawFormat(source, &raw) != 0 || gdi.GetImageWidth(source, &width) != 0 ||
        gdi.GetImageHeight(source, &height) != 0)
        return CodecResult::kUndecodable;
    const GUID& expected = request.format == ImageFormat::kPng ? kRawPng : kRawGif;
    if (!IsEqualGUID(raw, expected) || int(width) != request.sourceWidth ||
        int(height) != request.sourceHeight || uint64_t(width) * height > kMaxPhotoPixels)
        return CodecResult::kUndecodable;

    int targetWidth, targetHeight;
    StoredTarget(request, targetWidth, targetHeight);
    GpImage* bitmap = nullptr;
    if (gdi.CreateBitmapFromScan0(targetWidth, targetHeight, 0, kPixelFormat24bppRGB, nullptr,
                                  &bitmap) != 0 ||
        !bitmap)
        return CodecResult::kFailed;
    std::unique_ptr<GpImage, GpStatus(WINAPI*)(GpImage*)> bitmapOwner(bitmap, gdi.DisposeImage);

    GpGraphics* graphics = nullptr;
    if (gdi.GetImageGraphicsContext(bitmap, &graphics) != 0 || !graphics)
        return CodecResult::kFailed;
    GpImageAttributes* attributes = nullptr;
    gdi.CreateImageAttributes(&attributes);
    // Edge pixels mirror the picture instead of fading into what lies outside it.
    if (attributes) gdi.SetImageAttributesWrapMode(attributes, kWrapModeTileFlipXY, 0, FALSE);
    gdi.GraphicsClear(graphics, 0xFFFFFFFF);
    gdi.SetInterpolationMode(graphics, kInterpolationModeHighQualityBilinear);
    gdi.SetPixelOffsetMode(graphics, kPixelOffsetModeHalf);
    GpStatus drawn = gdi.DrawImageRectRectI(graphics, source, 0, 0, targetWidth, targetHeight, 0, 0,
                                            INT(width), INT(height), kUnitPixel, attributes,
                                            nullptr, nullptr);
    if (attributes) gdi.DisposeImageAttributes(attributes);
    gdi.DeleteGraphics(graphics);
    if (drawn != 0) return CodecResult::kUndecodable;

    GpRect rect{0, 0, targetWidth, targetHeight};
    GpBitmapData data{};
    if (gdi.BitmapLockBits(bitmap, &rect, kImageLockModeRead, kPixelFormat24bppRGB, &data) != 0)
        return CodecResult::kFailed;
    image.width = targetWidth;
    image.height = targetHeight;
    image.components = 3;
    image.pixels.resize(size_t(targetWidth) * targetHeight * 3);
    for (int y = 0; y < targetHeight; ++y) {
        const uint8_t* in = static_cast<const uint8_t*>(data.Scan0) + ptrdiff_t(y) * data.Stride;
        uint8_t* out = &image.pixels[size_t(y) * targetWidth * 3];
        for (int x = 0; x < targetWidth; ++x, in += 3, out += 3) {
            out[0] = in[2];  // GDI+ keeps its pixels as BGR
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    gdi.BitmapUnlockBits(bitmap, &data);
    return CodecResult::kMade;
}

}  // namespace

CodecResult Win32ImageCodec::MakeThumbnail(const std::string& path, const ThumbnailRequest& request,
                                           std::string& jpeg) {
    jpeg.clear();
    if (!SourceAllowed(request) || request.format == ImageFormat::kUnknown)
        return CodecResult::kUndecodable;
    if (!RequestUsable(request)) return CodecResult::kFailed;
    std::wstring wide;
    if (!Utf8ToWide(path, wide)) return CodecResult::kFailed;
    const std::wstring systemPath = SystemPath(wide);

    Image image;
    int targetWidth, targetHeight;
    StoredTarget(request, targetWidth, targetHeight);
    try {
        if (request.format == ImageFormat::kJpeg) {
            File file(_wfopen(systemPath.c_str(), L"rb"));
            if (!file) return CodecResult::kFailed;
            JpegDecoder decoder;
            CodecResult decoded = decoder.Decode(file.get(), request, JpegLibraryBudget(request));
            if (decoded != CodecResult::kMade) return decoded;
            image = decoder.image.width == targetWidth && decoder.image.height == targetHeight
                        ? std::move(decoder.image)
                        : BoxFilter(decoder.image, targetWidth, targetHeight);
        } else {
            CodecResult decoded = DecodeWithGdiPlus(systemPath, request, image);
            if (decoded != CodecResult::kMade) return decoded;
        }
        image = Turn(image, request.orientation);
        JpegEncoder encoder;
        return encoder.Encode(image, request, jpeg);
    } catch (const std::bad_alloc&) {
        jpeg.clear();
        return CodecResult::kFailed;
    }
}

uint64_t Win32ImageCodec::DecodeCost(const ThumbnailRequest& request) const {
    if (!SourceAllowed(request) || !RequestUsable(request)) return 0;
    int targetWidth, targetHeight;
    StoredTarget(request, targetWidth, targetHeight);
    const uint64_t target = uint64_t(targetWidth) * uint64_t(targetHeight);
    // The thumbnail's pixels, turned and encoded: three copies at most.
    const uint64_t output = target * 3 * 3 + 64 * 1024;
    if (request.format == ImageFormat::kJpeg) {
        const int n =
            JpegScale(request.sourceWidth, request.sourceHeight, targetWidth, targetHeight);
        const uint64_t w = (uint64_t(request.sourceWidth) * n + 7) / 8;
        const uint64_t h = (uint64_t(request.sourceHeight) * n + 7) / 8;
        // The scaled picture, the box filter's rows (floats, target width), and the library.
        return w * h * 3 + h * uint64_t(targetWidth) * 3 * sizeof(float) + w * 4 +
               JpegLibraryBudget(request) + output;
    }
    // GDI+ holds the whole picture as 32-bit pixels, plus the target bitmap.
    return uint64_t(request.sourceWidth) * uint64_t(request.sourceHeight) * 4 + target * 4 + output;
}

}  // namespace corvane::platform::win32
