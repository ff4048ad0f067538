#include "index/image_header.h"

#include <cstdint>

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

// Walks the segments of a JPEG up to its image data. `visit(marker, body)` sees each segment
// with a length; it returns false to stop. False when the bytes do not start a JPEG.
template <class Visit>
bool WalkJpeg(std::string_view b, Visit visit) {
    if (b.size() < 2 || Byte(b, 0) != 0xFF || Byte(b, 1) != 0xD8) return false;
    size_t i = 2;
    while (i < b.size()) {
        if (Byte(b, i) != 0xFF) return true;             // not a marker: damaged, stop here
        while (i < b.size() && Byte(b, i) == 0xFF) ++i;  // fill bytes
        if (i >= b.size()) return true;
        const uint32_t marker = Byte(b, i++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return true;  // end, or the image data begins
        if (i + 2 > b.size()) return true;
        const size_t length = Be16(b, i);
        if (length < 2) return true;
        const size_t end = i + length;
        // A segment cut off by the end of the bytes is still shown as far as it goes: its
        // readers check their own ranges.
        const std::string_view body = b.substr(i + 2, length - 2);
        if (!visit(marker, body)) return true;
        i = end;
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

ImageHeader ReadJpeg(std::string_view b) {
    ImageHeader h;
    h.format = ImageFormat::kJpeg;
    bool exifSeen = false;
    WalkJpeg(b, [&](uint32_t marker, std::string_view body) {
        if (marker == 0xE1 && !exifSeen && body.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
            exifSeen = true;
            h.orientation = ExifOrientation(body);
        }
        if (IsStartOfFrame(marker)) {
            ReadFrame(body, h.width, h.height);
            h.jpegCoefficientBytes = CoefficientBytes(body);
            return false;
        }
        return true;
    });
    return h;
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
    if (bytes.size() >= 2 && Byte(bytes, 0) == 0xFF && Byte(bytes, 1) == 0xD8)
        return ReadJpeg(bytes);
    if (bytes.size() >= 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1A\n") return ReadPng(bytes);
    if (bytes.size() >= 6 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a"))
        return ReadGif(bytes);
    return ImageHeader();
}

bool ReadJpegComment(std::string_view bytes, std::string& comment, int& width, int& height) {
    bool found = false;
    const bool jpeg = WalkJpeg(bytes, [&](uint32_t marker, std::string_view body) {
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
