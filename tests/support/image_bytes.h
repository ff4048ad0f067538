// Byte layouts of small image files for the header and thumbnail tests: only the parts a header
// reader looks at, no real pixel data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// An EXIF block laid out as cameras write it: the TIFF header, IFD0, each IFD it points to, then
// the values too long for their entries' value fields.
struct Tag {
    unsigned tag, type;
    uint32_t count;
    std::string value;  // as stored, in the block's byte order
};
struct ExifLayout {
    bool little = true;
    std::vector<Tag> ifd0;
    // IFDs that IFD0 points to, each by the tag given (0x8769 the Exif sub-IFD, 0x8825 GPS).
    std::vector<std::pair<unsigned, std::vector<Tag>>> pointed;
};
inline std::string U16(bool le, unsigned v) { return le ? Le16(v) : Be16(v); }
inline std::string U32(bool le, uint32_t v) { return le ? Le32(v) : Be32(v); }
inline Tag Ascii(unsigned tag, const std::string& text) {
    return {tag, 2, static_cast<uint32_t>(text.size() + 1), text + '\0'};
}
inline Tag Rat(bool le, unsigned tag, uint32_t num, uint32_t den) {
    return {tag, 5, 1, U32(le, num) + U32(le, den)};
}
inline Tag Short(bool le, unsigned tag, unsigned v) { return {tag, 3, 1, U16(le, v)}; }
inline Tag Long(bool le, unsigned tag, uint32_t v) { return {tag, 4, 1, U32(le, v)}; }

inline std::string ExifBlock(const ExifLayout& x) {
    const bool le = x.little;
    std::vector<std::vector<Tag>> ifds{x.ifd0};
    for (const auto& [tag, entries] : x.pointed) {
        ifds[0].push_back(Long(le, tag, 0));  // its offset filled in below
        ifds.push_back(entries);
    }
    std::vector<uint32_t> at{8};
    for (size_t i = 0; i + 1 < ifds.size(); ++i)
        at.push_back(at[i] + 2 + 12 * static_cast<uint32_t>(ifds[i].size()) + 4);
    for (size_t i = 1; i < ifds.size(); ++i) ifds[0][x.ifd0.size() + i - 1].value = U32(le, at[i]);
    uint32_t data = at.back() + 2 + 12 * static_cast<uint32_t>(ifds.back().size()) + 4;
    std::string tiff = (le ? std::string("II\x2A\0", 4) : std::string("MM\0\x2A", 4)) + U32(le, 8);
    std::string values;
    for (const auto& entries : ifds) {
        tiff += U16(le, static_cast<unsigned>(entries.size()));
        for (const Tag& t : entries) {
            tiff += U16(le, t.tag) + U16(le, t.type) + U32(le, t.count);
            if (t.value.size() <= 4) {
                tiff += t.value + std::string(4 - t.value.size(), '\0');
            } else {
                tiff += U32(le, data + static_cast<uint32_t>(values.size()));
                values += t.value;
            }
        }
        tiff += std::string(4, '\0');  // no next IFD
    }
    return std::string("Exif\0\0", 6) + tiff + values;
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

// A camera's JPEG: an EXIF block with its make and model in IFD0, the time taken and the
// exposure in the Exif sub-IFD, and an optional description.
inline std::string CameraJpeg(int width, int height, const std::string& taken,
                              const std::string& description = std::string()) {
    ExifLayout x;
    x.ifd0 = {Ascii(0x010F, "Canon"), Ascii(0x0110, "Canon EOS 5D")};
    if (!description.empty()) x.ifd0.insert(x.ifd0.begin(), Ascii(0x010E, description));
    x.pointed = {{0x8769,
                  {Rat(true, 0x829A, 1, 250), Rat(true, 0x829D, 28, 10), Short(true, 0x8827, 200),
                   Ascii(0x9003, taken), Rat(true, 0x920A, 28, 1)}}};
    return "\xFF\xD8" + Segment(0xE1, ExifBlock(x)) + Jpeg(width, height).substr(2);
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
