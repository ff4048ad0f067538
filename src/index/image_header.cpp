#include "index/image_header.h"

#include <cstdint>
#include <utility>

namespace corvane::index {

namespace {

using platform::ImageFormat;

uint32_t Byte(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }

// Big- or little-endian reads; the caller has checked the range.
uint32_t Be16(std::string_view b, size_t i) { return Byte(b, i) << 8 | Byte(b, i + 1); }
uint32_t Le16(std::string_view b, size_t i) { return Byte(b, i) | Byte(b, i + 1) << 8; }
uint32_t Be32(std::string_view b, size_t i) { return Be16(b, i) << 16 | Be16(b, i + 2); }

bool IsStartOfFrame(uint32_t marker) {
    // C0 to CF are frame headers except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The bytes of a file held in memory.
class MemoryBytes {
public:
    explicit MemoryBytes(std::string_view b) : b_(b) {}
    // Up to `n` bytes at `at`: fewer where the bytes end.
    std::string_view At(uint64_t at, size_t n) const {
        return at < b_.size() ? b_.substr(static_cast<size_t>(at), n) : std::string_view();
    }
    // Some bytes from `at` on, as many as are at hand; none only where the bytes end.
    std::string_view From(uint64_t at) const { return At(at, b_.size()); }

private:
    std::string_view b_;
};

// The bytes of a file read in pieces as a walk moves on: one piece is held at a time, the first
// block to begin with, and never longer than that block or one segment.
class FileBytes {
public:
    FileBytes(platform::FileSystem& fs, const std::string& path, std::string first)
        : fs_(fs), path_(path), piece_(std::move(first)) {
        ended_ = piece_.size() < kImageFirstReadBytes;
    }
    std::string_view At(uint64_t at, size_t n) {
        if (!Covers(at, n)) Read(at, n);
        return Held(at).substr(0, n);
    }
    std::string_view From(uint64_t at) {
        if (!Covers(at, 1)) Read(at, kNextRead);
        return Held(at);
    }

private:
    // Later reads are small: most land on a segment's marker and length only.
    static constexpr size_t kNextRead = 4096;

    // Whether the piece held has `n` bytes at `at`, or all there are.
    bool Covers(uint64_t at, size_t n) const {
        if (at < from_) return false;
        if (ended_) return true;
        return at - from_ <= piece_.size() && piece_.size() - (at - from_) >= n;
    }
    std::string_view Held(uint64_t at) const {
        if (at < from_ || at - from_ > piece_.size()) return std::string_view();
        return std::string_view(piece_).substr(static_cast<size_t>(at - from_));
    }
    void Read(uint64_t at, size_t n) {
        const size_t want = n > kNextRead ? n : kNextRead;
        from_ = at;
        // A file that can no longer be read ends here, as if it were cut off.
        if (!fs_.ReadAt(path_, at, want, piece_)) piece_.clear();
        ended_ = piece_.size() < want;
    }

    platform::FileSystem& fs_;
    const std::string& path_;
    std::string piece_;
    uint64_t from_ = 0;
    bool ended_ = false;  // the piece runs to the end of the file
};

// Walks the segments of a JPEG up to its image data, the first scan's header (SOS) last.
// `visit(marker, at, length)` sees each segment with a length, by where its body lies; it
// returns false to stop. False when the bytes do not start a JPEG.
template <class Bytes, class Visit>
bool WalkJpeg(Bytes& b, Visit visit) {
    if (b.At(0, 2) != "\xFF\xD8") return false;
    uint64_t i = 2, stray = 0;
    for (int markers = 0; markers < kMaxJpegMarkers; ++markers) {
        // A marker is 0xFF, any fill bytes 0xFF, and a code other than 0. Whatever else comes
        // before it is damage that decoders skip, and so does this walk, up to a bound.
        const uint64_t before = i;
        uint32_t marker = 0;
        bool afterFF = false;
        while (marker == 0) {
            const std::string_view piece = b.From(i);
            if (piece.empty()) return true;
            size_t k = 0;
            while (k < piece.size() && marker == 0) {
                const uint32_t c = Byte(piece, k++);
                if (c == 0xFF)
                    afterFF = true;
                else if (afterFF && c != 0)
                    marker = c;
                else
                    afterFF = false;
            }
            i += k;
            if (stray + (i - before) > kMaxJpegStrayBytes + 2) return true;
        }
        stray += i - before - 2;  // all but the marker's own two bytes
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        // The end of the image, and no scan in it.
        if (marker == 0xD9) return true;
        const std::string_view length = b.At(i, 2);
        if (length.size() < 2 || Be16(length, 0) < 2) return true;
        // A segment cut off by the end of the file is still shown as far as it goes: its
        // readers check their own ranges. The first scan's header is the last: its image data
        // follows.
        if (!visit(marker, i + 2, Be16(length, 0) - 2) || marker == 0xDA) return true;
        i += Be16(length, 0);
    }
    return true;
}

void ReadFrame(std::string_view body, int& width, int& height) {
    if (body.size() < 5) return;
    height = static_cast<int>(Be16(body, 1));
    width = static_cast<int>(Be16(body, 3));
}

// Each component's blocks, rounded up to whole MCUs, at 64 coefficients of 2 bytes; 0 when the
// frame header is cut short or its sampling factors are out of range.
uint64_t CoefficientBytes(std::string_view body) {
    if (body.size() < 6) return 0;
    const uint64_t height = Be16(body, 1), width = Be16(body, 3);
    const size_t count = Byte(body, 5);
    if (count == 0 || body.size() < 6 + 3 * count) return 0;
    uint32_t hMax = 1, vMax = 1;
    for (size_t c = 0; c < count; ++c) {
        const uint32_t h = Byte(body, 7 + 3 * c) >> 4, v = Byte(body, 7 + 3 * c) & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4) return 0;
        hMax = h > hMax ? h : hMax;
        vMax = v > vMax ? v : vMax;
    }
    auto blocks = [](uint64_t size, uint32_t factor, uint32_t max) {
        const uint64_t n = (size * factor + 8 * max - 1) / (8 * max);
        return (n + factor - 1) / factor * factor;
    };
    uint64_t total = 0;
    for (size_t c = 0; c < count; ++c) {
        const uint32_t h = Byte(body, 7 + 3 * c) >> 4, v = Byte(body, 7 + 3 * c) & 15;
        total += blocks(width, h, hMax) * blocks(height, v, vMax) * 128;
    }
    return total;
}

template <class Bytes>
ImageHeader ReadJpeg(Bytes& b) {
    ImageHeader h;
    h.format = ImageFormat::kJpeg;
    bool exifSeen = false;
    uint32_t frame = 0, components = 0;  // the frame header's marker and its components
    WalkJpeg(b, [&](uint32_t marker, uint64_t at, size_t length) {
        // Only the first EXIF block before the frame header, the frame header and the count of
        // components in the first scan are read; every other body is skipped.
        if (marker == 0xE1 && !exifSeen && !frame && length >= 6 &&
            b.At(at, 6) == std::string_view("Exif\0\0", 6)) {
            exifSeen = true;
            h.orientation = ExifOrientation(b.At(at, length));
        }
        if (IsStartOfFrame(marker)) {
            if (frame) return false;  // a second frame header before any scan: damage
            const std::string_view body = b.At(at, length);
            ReadFrame(body, h.width, h.height);
            h.jpegCoefficientBytes = CoefficientBytes(body);
            frame = marker;
            components = body.size() >= 6 ? Byte(body, 5) : 0;
            return true;  // on to the first scan
        }
        if (marker == 0xDA) {
            // Baseline or extended sequential, Huffman-coded, every component in the first
            // scan: the one scan there is.
            const std::string_view scan = b.At(at, 1);
            h.jpegOneScan = (frame == 0xC0 || frame == 0xC1) && components > 0 &&
                            scan.size() == 1 && Byte(scan, 0) == components;
            return false;
        }
        return true;
    });
    return h;
}

bool IsJpeg(std::string_view b) {
    return b.size() >= 2 && Byte(b, 0) == 0xFF && Byte(b, 1) == 0xD8;
}

ImageHeader ReadPng(std::string_view b) {
    ImageHeader h;
    h.format = ImageFormat::kPng;
    // Signature, then the IHDR chunk: length, type, width and height (big-endian).
    if (b.size() >= 24 && b.substr(12, 4) == "IHDR") {
        const uint32_t w = Be32(b, 16), ht = Be32(b, 20);
        // PNG sizes go up to 2^31 - 1; anything larger is damage.
        if (w <= 0x7FFFFFFF && ht <= 0x7FFFFFFF) {
            h.width = static_cast<int>(w);
            h.height = static_cast<int>(ht);
        }
    }
    return h;
}

ImageHeader ReadGif(std::string_view b) {
    ImageHeader h;
    h.format = ImageFormat::kGif;
    if (b.size() < 13) return h;
    h.width = static_cast<int>(Le16(b, 6));
    h.height = static_cast<int>(Le16(b, 8));
    if (h.width > 0 && h.height > 0) return h;
    // A logical screen of no size: the first image descriptor gives it instead.
    h.width = h.height = 0;
    size_t i = 13;
    const uint32_t flags = Byte(b, 10);
    if (flags & 0x80) i += 3u * (2u << (flags & 7));  // global colour table
    while (i < b.size()) {
        const uint32_t block = Byte(b, i);
        if (block == 0x2C) {
            if (i + 9 <= b.size()) {
                h.width = static_cast<int>(Le16(b, i + 5));
                h.height = static_cast<int>(Le16(b, i + 7));
            }
            return h;
        }
        if (block != 0x21 || i + 2 > b.size()) return h;  // the trailer, or damage
        i += 2;  // introducer and label, then sub-blocks up to an empty one
        while (i < b.size() && Byte(b, i) != 0) i += 1 + Byte(b, i);
        ++i;
    }
    return h;
}

}  // namespace

int ExifOrientation(std::string_view app1) {
    if (app1.size() < 6 || app1.substr(0, 6) != std::string_view("Exif\0\0", 6)) return 1;
    const std::string_view tiff = app1.substr(6);
    if (tiff.size() < 8) return 1;
    bool little;
    if (tiff.substr(0, 4) == std::string_view("II\x2A\0", 4))
        little = true;
    else if (tiff.substr(0, 4) == std::string_view("MM\0\x2A", 4))
        little = false;
    else
        return 1;
    auto u16 = [&](size_t i) { return little ? Le16(tiff, i) : Be16(tiff, i); };
    auto u32 = [&](size_t i) {
        return little ? (Le16(tiff, i) | Le16(tiff, i + 2) << 16) : Be32(tiff, i);
    };
    const uint64_t ifd = u32(4);
    if (ifd < 8 || ifd + 2 > tiff.size()) return 1;
    const uint64_t count = u16(static_cast<size_t>(ifd));
    // The whole directory must lie within the segment: a count beyond it is damage.
    if (ifd + 2 + count * 12 > tiff.size()) return 1;
    for (uint64_t n = 0; n < count; ++n) {
        const size_t entry = static_cast<size_t>(ifd + 2 + n * 12);
        if (u16(entry) != 0x0112) continue;
        // SHORT, one value, held in the first two bytes of the value field.
        if (u16(entry + 2) != 3 || u32(entry + 4) != 1) return 1;
        const uint32_t value = u16(entry + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

ImageHeader ReadImageHeader(std::string_view bytes) {
    if (IsJpeg(bytes)) {
        MemoryBytes b(bytes);
        return ReadJpeg(b);
    }
    if (bytes.size() >= 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1A\n") return ReadPng(bytes);
    if (bytes.size() >= 6 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a"))
        return ReadGif(bytes);
    return ImageHeader();
}

ImageHeader ReadImageHeaderOf(platform::FileSystem& fs, const std::string& path, bool& readable) {
    std::string first;
    readable = fs.ReadHead(path, kImageFirstReadBytes, first);
    if (!readable || !IsJpeg(first)) return ReadImageHeader(first);
    // PNG and GIF say what is wanted within the first block; a JPEG may need reading on.
    FileBytes b(fs, path, std::move(first));
    return ReadJpeg(b);
}

bool ReadJpegComment(std::string_view bytes, std::string& comment, int& width, int& height) {
    MemoryBytes b(bytes);
    bool found = false;
    const bool jpeg = WalkJpeg(b, [&](uint32_t marker, uint64_t at, size_t length) {
        const std::string_view body = b.At(at, length);
        if (marker == 0xFE && !found) {
            comment.assign(body.data(), body.size());
            found = true;
        }
        if (IsStartOfFrame(marker)) {
            ReadFrame(body, width, height);
            return false;
        }
        return true;
    });
    return jpeg && found;
}

}  // namespace corvane::index
