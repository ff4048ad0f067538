#include "index/image_header.h"

#include <cstdint>
#include <utility>

#include "platform/ascii_text.h"

namespace corvane::index {

namespace {

using platform::ImageFormat;

// What an APP1 segment holding an XMP packet starts with, then a NUL.
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";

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
    bool exifSeen = false, xmpSeen = false, commentSeen = false;
    std::string xmpCaption, commentCaption;
    uint32_t frame = 0, components = 0;  // the frame header's marker and its components
    WalkJpeg(b, [&](uint32_t marker, uint64_t at, size_t length) {
        // Only the first EXIF block, XMP packet and comment before the frame header, the frame
        // header and the count of components in the first scan are read; every other body is
        // skipped.
        if (marker == 0xE1 && !exifSeen && !frame && length >= 6 &&
            b.At(at, 6) == std::string_view("Exif\0\0", 6)) {
            exifSeen = true;
            const std::string_view app1 = b.At(at, length);
            h.orientation = ExifOrientation(app1);
            h.facts = ExifFacts(app1);
        }
        const size_t xmpSignature = sizeof kXmpSignature;  // with its NUL
        if (marker == 0xE1 && !xmpSeen && !frame && length >= xmpSignature &&
            b.At(at, xmpSignature) == std::string_view(kXmpSignature, xmpSignature)) {
            xmpSeen = true;
            xmpCaption = XmpDescription(b.At(at, length));
        }
        if (marker == 0xFE && !commentSeen && !frame) {
            commentSeen = true;
            commentCaption = CleanText(b.At(at, length), kMaxCaptionBytes);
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
    // The first caption of the photo's own: EXIF's, XMP's, the comment's. A camera's default,
    // or its make or model again, is none.
    PhotoFacts& f = h.facts;
    for (std::string* caption : {&f.caption, &xmpCaption, &commentCaption}) {
        if (caption->empty() || IsDefaultCaption(*caption) ||
            platform::EqualsNoCase(*caption, f.make) || platform::EqualsNoCase(*caption, f.model))
            continue;
        if (caption != &f.caption) f.caption = std::move(*caption);
        return h;
    }
    f.caption.clear();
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

// The TIFF structure of an EXIF block: every read checked against its range, where one
// outside it reads as 0.
class Tiff {
public:
    explicit Tiff(std::string_view app1) {
        if (app1.size() < 14 || app1.substr(0, 6) != std::string_view("Exif\0\0", 6)) return;
        const std::string_view tiff = app1.substr(6);
        if (tiff.substr(0, 4) == std::string_view("II\x2A\0", 4))
            little_ = true;
        else if (tiff.substr(0, 4) != std::string_view("MM\0\x2A", 4))
            return;
        t_ = tiff;
    }
    uint32_t U16(uint64_t at) const {
        if (!In(at, 2)) return 0;
        const size_t i = static_cast<size_t>(at);
        return little_ ? Le16(t_, i) : Be16(t_, i);
    }
    uint32_t U32(uint64_t at) const {
        if (!In(at, 4)) return 0;
        return little_ ? (U16(at) | U16(at + 2) << 16) : (U16(at) << 16 | U16(at + 2));
    }
    uint64_t Ifd0() const { return U32(4); }
    // Each entry of the IFD at `ifd` (its tag, and where its 12 bytes lie) until `visit`
    // returns false; none unless the whole directory lies within the block, past the header.
    template <class Visit>
    void Entries(uint64_t ifd, Visit visit) const {
        if (ifd < 8 || !In(ifd, 2)) return;
        const uint64_t count = U16(ifd);
        if (!In(ifd + 2, count * 12)) return;
        for (uint64_t n = 0; n < count; ++n)
            if (!visit(U16(ifd + 2 + n * 12), ifd + 2 + n * 12)) return;
    }
    // An ASCII entry's bytes; none for another type or a count that overruns the block.
    std::string_view Text(uint64_t entry) const {
        return U16(entry + 2) == 2 ? Values(entry, 1) : std::string_view();
    }
    // The first value of a RATIONAL entry; unknown when its numerator or denominator is 0.
    Rational Fraction(uint64_t entry) const {
        if (U16(entry + 2) != 5) return Rational();
        const std::string_view v = Values(entry, 8);
        if (v.size() < 8) return Rational();
        const uint64_t at = static_cast<uint64_t>(v.data() - t_.data());
        const Rational r{U32(at), U32(at + 4)};
        return r.num != 0 && r.den != 0 ? r : Rational();
    }
    // The first value of a SHORT or LONG entry, 0 when none (or beyond an int).
    int Whole(uint64_t entry) const {
        const uint32_t type = U16(entry + 2);
        if (type != 3 && type != 4) return 0;
        const std::string_view v = Values(entry, type == 3 ? 2 : 4);
        if (v.empty()) return 0;
        const uint64_t at = static_cast<uint64_t>(v.data() - t_.data());
        const uint32_t value = type == 3 ? U16(at) : U32(at);
        return value <= 0x7FFFFFFF ? static_cast<int>(value) : 0;
    }

private:
    bool In(uint64_t at, uint64_t n) const { return at <= t_.size() && n <= t_.size() - at; }
    // An entry's values of `size` bytes each: in its value field when they fit in 4 bytes,
    // elsewhere at the offset it holds; none when they would overrun the block.
    std::string_view Values(uint64_t entry, uint64_t size) const {
        const uint64_t count = U32(entry + 4);
        if (count == 0) return std::string_view();
        const uint64_t bytes = count * size;  // below 2^35: no overflow
        const uint64_t at = bytes <= 4 ? entry + 8 : U32(entry + 8);
        if (!In(at, bytes)) return std::string_view();
        return t_.substr(static_cast<size_t>(at), static_cast<size_t>(bytes));
    }

    std::string_view t_;  // empty when the block is no TIFF structure
    bool little_ = false;
};

// "yyyy:mm:dd hh:mm:ss", as EXIF writes a time, in the lists' form "yyyy-mm-ddThh:mm:ss"; empty
// when it is not a real time (a camera whose clock was never set writes zeros or blanks).
std::string DateText(std::string_view raw) {
    raw = raw.substr(0, raw.find('\0'));
    if (raw.size() < 19) return std::string();
    int v[6];
    for (int f = 0; f < 6; ++f) {
        const size_t at = f == 0 ? 0 : 2 + 3 * f;
        const size_t n = f == 0 ? 4 : 2;
        v[f] = 0;
        for (size_t k = at; k < at + n; ++k) {
            if (raw[k] < '0' || raw[k] > '9') return std::string();
            v[f] = v[f] * 10 + (raw[k] - '0');
        }
        // The separators: the date's (some write '-' or '/'), a space or 'T', the time's.
        if (f < 5) {
            const char sep = raw[at + n];
            const bool ok = f < 2    ? (sep == ':' || sep == '-' || sep == '/')
                            : f == 2 ? (sep == ' ' || sep == 'T')
                                     : sep == ':';
            if (!ok) return std::string();
        }
    }
    for (char c : raw.substr(19))
        if (c != ' ') return std::string();  // fractions or zones are not EXIF's
    const int year = v[0], month = v[1], day = v[2];
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || v[3] > 23 ||
        v[4] > 59 || v[5] > 59)
        return std::string();
    if (month == 2 && day == 29 && !(year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)))
        return std::string();
    std::string text(raw.substr(0, 19));
    text[4] = text[7] = '-';
    text[10] = 'T';
    return text;
}

constexpr uint32_t kNotUtf8 = 0xFFFFFFFF;

// The code point of the UTF-8 sequence at `i`, moving `i` past it; kNotUtf8 for a byte that
// starts none, a sequence cut short, an overlong form, a surrogate or one beyond U+10FFFF.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    const uint32_t b = Byte(s, i++);
    if (b < 0x80) return b;
    size_t extra;
    uint32_t c, least;
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3, c = b & 0x07, least = 0x10000;
    } else {
        return kNotUtf8;
    }
    for (size_t k = 0; k < extra; ++k) {
        if (i >= s.size() || (Byte(s, i) & 0xC0) != 0x80) return kNotUtf8;
        c = c << 6 | (Byte(s, i++) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kNotUtf8;
    return c;
}

void AppendUtf8(uint32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// XML character data with its references resolved; one it does not know stays as it is.
std::string XmlText(std::string_view xml) {
    static const struct {
        const char* name;
        char c;
    } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    std::string text;
    for (size_t i = 0; i < xml.size(); ++i) {
        const size_t semi = xml[i] == '&' ? xml.find(';', i) : std::string_view::npos;
        if (semi == std::string_view::npos || semi - i > 10) {
            text += xml[i];
            continue;
        }
        const std::string_view ref = xml.substr(i + 1, semi - i - 1);
        bool known = false;
        for (const auto& n : kNamed)
            if (ref == n.name) {
                text += n.c;
                known = true;
            }
        if (!known && ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x' || ref[1] == 'X';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            uint32_t c = 0;
            bool ok = !digits.empty();
            for (char d : digits) {
                const int v = d >= '0' && d <= '9'          ? d - '0'
                              : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                              : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                            : -1;
                if (v < 0 || c > 0x10FFFF) ok = false;
                if (ok) c = c * (hex ? 16 : 10) + static_cast<uint32_t>(v);
            }
            if (ok && c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
                AppendUtf8(c, text);
                known = true;
            }
        }
        if (!known) {
            text += xml[i];
            continue;
        }
        i = semi;
    }
    return text;
}

}  // namespace

int ExifOrientation(std::string_view app1) {
    const Tiff tiff(app1);
    int orientation = 1;
    tiff.Entries(tiff.Ifd0(), [&](uint32_t tag, uint64_t entry) {
        if (tag != 0x0112) return true;
        // SHORT, one value, held in the first two bytes of the value field.
        if (tiff.U16(entry + 2) == 3 && tiff.U32(entry + 4) == 1) {
            const uint32_t value = tiff.U16(entry + 8);
            if (value >= 1 && value <= 8) orientation = static_cast<int>(value);
        }
        return false;
    });
    return orientation;
}

PhotoFacts ExifFacts(std::string_view app1) {
    PhotoFacts facts;
    const Tiff tiff(app1);
    std::string dateTime;
    uint64_t subIfd = 0;
    tiff.Entries(tiff.Ifd0(), [&](uint32_t tag, uint64_t entry) {
        switch (tag) {
        case 0x010E:
            facts.caption = CleanText(tiff.Text(entry), kMaxCaptionBytes);
            break;
        case 0x010F:
            facts.make = CleanText(tiff.Text(entry), kMaxCameraTextBytes);
            break;
        case 0x0110:
            facts.model = CleanText(tiff.Text(entry), kMaxCameraTextBytes);
            break;
        case 0x0132:
            dateTime = DateText(tiff.Text(entry));
            break;
        case 0x8769:  // the Exif sub-IFD; the GPS one (0x8825) is never followed
            if (tiff.U16(entry + 2) == 4 && tiff.U32(entry + 4) == 1) subIfd = tiff.U32(entry + 8);
            break;
        }
        return true;
    });
    // Only the sub-IFD IFD0 points to, and none it points to in turn: no chain of offsets can
    // loop. One that points back at IFD0 holds none of the tags below.
    if (subIfd != 0)
        tiff.Entries(subIfd, [&](uint32_t tag, uint64_t entry) {
            switch (tag) {
            case 0x829A:
                facts.exposure = tiff.Fraction(entry);
                break;
            case 0x829D:
                facts.fNumber = tiff.Fraction(entry);
                break;
            case 0x8827:
                facts.iso = tiff.Whole(entry);
                break;
            case 0x9003:
                facts.taken = DateText(tiff.Text(entry));
                break;
            case 0x920A:
                facts.focalLength = tiff.Fraction(entry);
                break;
            }
            return true;
        });
    if (facts.taken.empty()) facts.taken = dateTime;
    return facts;
}

std::string XmpDescription(std::string_view app1) {
    if (app1.substr(0, sizeof kXmpSignature - 1) !=
        std::string_view(kXmpSignature, sizeof kXmpSignature - 1))
        return std::string();
    const std::string_view xmp = app1.substr(sizeof kXmpSignature - 1);
    const size_t open = xmp.find("<dc:description");
    if (open == std::string_view::npos) return std::string();
    // An element left open (or empty) holds nothing: the items after it are other properties'.
    const size_t close = xmp.find("</dc:description>", open);
    if (close == std::string_view::npos) return std::string();
    const std::string_view element = xmp.substr(open, close - open);
    // A language alternative: the default language's item, else the first.
    std::string first;
    for (size_t at = element.find("<rdf:li"); at != std::string_view::npos;
         at = element.find("<rdf:li", at + 1)) {
        const size_t tagEnd = element.find('>', at);
        if (tagEnd == std::string_view::npos) break;
        const size_t end = element.find("</rdf:li>", tagEnd);
        if (end == std::string_view::npos) break;
        const std::string_view tag = element.substr(at, tagEnd - at);
        if (!tag.empty() && tag.back() == '/') continue;  // an empty item
        const std::string text =
            CleanText(XmlText(element.substr(tagEnd + 1, end - tagEnd - 1)), kMaxCaptionBytes);
        if (tag.find("x-default") != std::string_view::npos) return text;
        if (first.empty()) first = text;
    }
    return first;
}

std::string CleanText(std::string_view raw, size_t most) {
    raw = raw.substr(0, raw.find('\0'));
    std::string text;
    bool space = false;  // a space is owed before the next character
    for (size_t i = 0; i < raw.size();) {
        const size_t at = i;
        const uint32_t c = NextCodePoint(raw, i);
        if (c == kNotUtf8) return std::string();
        if (c == '\t' || c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == ' ') {
            space = !text.empty();
            continue;
        }
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;  // control characters
        if (text.size() + space + (i - at) > most) break;
        if (space) text += ' ';
        space = false;
        text.append(raw, at, i - at);
    }
    return text;
}

bool IsDefaultCaption(std::string_view caption) {
    // Written by cameras into every photo, or by programs into every file they save.
    static const char* const kWhole[] = {
        "OLYMPUS DIGITAL CAMERA",
        "SONY DSC",
        "DIGITAL CAMERA",
        "MINOLTA DIGITAL CAMERA",
        "KONICA MINOLTA DIGITAL CAMERA",
        "SAMSUNG DIGITAL CAMERA",
        "KODAK Digital Still Camera",
        "Exif_JPEG_PICTURE",
        "DCIM",
        "Default",
        "Image",
        "Picture",
        "Photo",
        "Untitled",
    };
    static const char* const kStart[] = {
        "Created with GIMP",
        "CREATOR: gd-jpeg",
        "LEAD Technologies",
        "Intel(R) JPEG Library",
        "File written by Adobe Photoshop",
        "Optimized by JPEGmini",
        "Processed By eBay",
        "Compressed by jpeg-recompress",
        "Corvane thumbnail ",
    };
    for (const char* whole : kWhole)
        if (platform::EqualsNoCase(caption, whole)) return true;
    for (const char* start : kStart) {
        const std::string_view s(start);
        if (caption.size() >= s.size() && platform::EqualsNoCase(caption.substr(0, s.size()), s))
            return true;
    }
    return false;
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
