// Making a thumbnail: decoding a photo, scaling it, turning it the right way up and encoding the
// result as a JPEG, in memory. Decoding is the platform's (Win32: libjpeg-turbo, libpng and
// giflib, linked in; tests: a fake). Everything else about thumbnails (which to
// make, their names, sizes and records, the files, the page) is the engine's.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace corvane::platform {

enum class ImageFormat { kUnknown, kJpeg, kPng, kGif };

// Photos above this many pixels are not decoded: the engine does not ask, the codec refuses.
constexpr uint64_t kMaxPhotoPixels = 100'000'000;
// The most memory one decode may take: the workers' shared budget (256 MB) and 64 MB beyond it,
// for a photo that runs alone. The codec refuses a decode that would take more.
constexpr uint64_t kMaxDecodeBytes = (256ull + 64) << 20;

// The longest side a thumbnail can have: the most the JPEG encoder takes. A photo whose
// thumbnail would be longer (a panorama in a box with a free side) gets none: the engine does
// not ask, the codec refuses.
constexpr int kMaxThumbnailSide = 65500;

// EXIF orientations 5 to 8 turn the picture by a quarter: width and height swap.
constexpr bool TurnSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// What the engine asks for one thumbnail. The engine has read the photo's header already: its
// format, stored size and EXIF orientation.
struct ThumbnailRequest {
    ImageFormat format = ImageFormat::kUnknown;
    int sourceWidth = 0, sourceHeight = 0;  // as stored, before any turn
    // EXIF orientation 1 to 8 (1: as stored). The codec applies it, so that the thumbnail stands
    // the right way up.
    int orientation = 1;
    // A JPEG's DCT coefficients for the whole picture in bytes, as its frame header gives them;
    // 0 when unknown (the codec then allows for the most any JPEG of that size can need).
    uint64_t coefficientBytes = 0;
    // The JPEG's first scan holds every component of a sequential frame, as its header says: a
    // decode then holds a row of blocks, never the picture's coefficients. Should the file say
    // otherwise after all, its decode fails for want of memory (kFailed) rather than take more.
    bool oneScan = false;
    // The thumbnail's size in pixels, after the turn.
    int width = 0, height = 0;
    // Text for the JPEG's COM segment (the record of what the thumbnail was made from); at most
    // 65,533 bytes.
    std::string comment;
    // A second thumbnail from the same decode, for screens of twice the density: its size (0 x 0
    // for none; at most the photo's turned size) and its own comment.
    int width2x = 0, height2x = 0;
    std::string comment2x;
    int quality = 85;
    // The run's stop, when it has one: asked between rows and scans, so that a decode ends
    // within moments of it (kStopped).
    const std::atomic<bool>* stop = nullptr;
};

// What one decode gives.
struct ThumbnailFiles {
    std::string jpeg;    // the thumbnail file, width x height
    std::string jpeg2x;  // the one of width2x x height2x, when asked for
};

enum class CodecResult {
    kMade,         // the thumbnail files are whole
    kDamaged,      // the files show what the photo holds, the rest grey: cut short
    kUndecodable,  // damaged before any row, not what its format says, or larger than allowed:
                   // whatever makes it fail, the same file meets it again
    kFailed,       // the system failed (out of memory, a DLL missing); the photo may be fine
    kStopped,      // the run's stop ended it: nothing is known of the photo
};

class ImageCodec {
public:
    virtual ~ImageCodec() = default;
    // Decodes the photo at `path` once, as `request` describes it, and encodes its thumbnail (and
    // the one of twice the size, when asked for) into `files`: transparent pixels on white, the
    // first frame of an animated GIF. Never trusts the file: a header that disagrees with
    // `request`, a size over 100 megapixels, or a DecodeCost over kMaxDecodeBytes gives
    // kUndecodable before anything is allocated for the pixels, and no decode takes more memory
    // than DecodeCost said or runs on once `request.stop` is set. Called from several workers at
    // once.
    virtual CodecResult Make(const std::string& path, const ThumbnailRequest& request,
                             ThumbnailFiles& files) = 0;
    // Bytes of memory the decode of a photo takes at most (for the workers' shared budget).
    virtual uint64_t DecodeCost(const ThumbnailRequest& request) const = 0;

    // The thumbnail alone.
    CodecResult MakeThumbnail(const std::string& path, const ThumbnailRequest& request,
                              std::string& jpeg) {
        ThumbnailFiles files;
        const CodecResult result = Make(path, request, files);
        jpeg = std::move(files.jpeg);
        return result;
    }
};

}  // namespace corvane::platform
