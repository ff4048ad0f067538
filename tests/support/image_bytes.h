// Byte layouts of small image files for the header and thumbnail tests: only the parts a header
// reader looks at, no real pixel data.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::testing {

inline std::string Be16(unsigned v) {
    return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}
inline std::string Le16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
inline std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }
inline std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A segment: marker and a length that counts itself.
inline std::string Segment(unsigned marker, const std::string& body) {
    return std::string("\xFF") + static_cast<char>(marker) +
           Be16(static_cast<unsigned>(body.size() + 2)) + body;
}
inline std::string Sof0(int width, int height) {
    return Segment(0xC0, std::string("\x08", 1) + Be16(height) + Be16(width) +
                             std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10));
}

// An APP1 body with an EXIF block whose IFD0 holds the entries given (12 bytes each).
inline std::string ExifBody(bool little, const std::string& entries, unsigned count,
                            uint32_t ifdOffset = 8) {
    std::string tiff = little ? std::string("II\x2A\0", 4) : std::string("MM\0\x2A", 4);
    tiff += little ? Le32(ifdOffset) : Be32(ifdOffset);
    tiff += little ? Le16(count) : Be16(count);
    tiff += entries;
    tiff += std::string(4, '\0');  // no next IFD
    return std::string("Exif\0\0", 6) + tiff;
}
// One IFD entry: tag, type, count and a SHORT value in the value field.
inline std::string IfdShort(bool little, unsigned tag, unsigned type, uint32_t count,
                            unsigned value) {
    if (little) return Le16(tag) + Le16(type) + Le32(count) + Le16(value) + Le16(0);
    return Be16(tag) + Be16(type) + Be32(count) + Be16(value) + Be16(0);
}

// A JPEG with an optional EXIF orientation (0: no EXIF block) and an optional comment.
inline std::string Jpeg(int width, int height, int orientation = 0,
                        const std::string& comment = std::string()) {
    std::string b = "\xFF\xD8";
    b += Segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
    if (orientation)
        b += Segment(0xE1, ExifBody(false, IfdShort(false, 0x0112, 3, 1, orientation), 1));
    if (!comment.empty()) b += Segment(0xFE, comment);
    b += Segment(0xDB, std::string(65, '\x01'));
    b += Sof0(width, height);
    b += Segment(0xDA, std::string("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10));
    b += std::string(64, '\x55');
    b += "\xFF\xD9";
    return b;
}

inline std::string Png(uint32_t width, uint32_t height) {
    return std::string("\x89PNG\r\n\x1A\n", 8) + Be32(13) + "IHDR" + Be32(width) + Be32(height) +
           std::string("\x08\x06\0\0\0", 5) + Be32(0) + Be32(0) + "IEND" + Be32(0xAE426082);
}

inline std::string Gif(unsigned width, unsigned height) {
    return std::string("GIF89a") + Le16(width) + Le16(height) + std::string("\0\0\0", 3) +
           std::string("\x2C\0\0\0\0", 5) + Le16(width) + Le16(height) +
           std::string("\0\x02\x02\x44\x01\0\x3B", 7);
}

}  // namespace corvane::testing
