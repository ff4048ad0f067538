/*
 * Folds UTF-8 text by fixed code point ranges, with no locale or tables. FoldText walks the bytes,
 * decodes two-byte sequences, maps them through FoldCase and encodes the result again; other
 * non-ASCII bytes pass through unchanged.
 */
#include "platform/case_fold.h"

namespace corvane::platform {

uint32_t FoldCase(uint32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    // 0xD7 is the multiplication sign; adding 0x20 would make it fold like the division sign,
    // 0xF7.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1
    // Upper case is even here, so setting the low bit maps 0x100 to 0x101 and leaves 0x101 alone.
    if (c >= 0x100 && c <= 0x137) return c | 1;                // Latin A pairs
    if (c >= 0x139 && c <= 0x148) return c % 2 ? c + 1 : c;    // odd upper
    if (c >= 0x14A && c <= 0x177) return c | 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return c % 2 ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;  // Greek
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c == 0x3C2) return 0x3C3;                   // final sigma
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

namespace {

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        // Every folded letter stays below U+0800, as its upper-case letter was.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// `utf8` must not view `out`, which is cleared before the reading starts. Folding never lengthens
// a text, so one reservation is enough.
void FoldText(std::string_view utf8, std::string& out) {
    out.clear();
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
            ++i;
            continue;
        }
        // Only two-byte sequences hold letters that fold; longer ones are copied.
        if ((b & 0xE0) == 0xC0 && i + 1 < utf8.size() &&
            (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // For C3 84 this gives 0xC4, which folds to 0xE4 and is written as C3 A4.
            const uint32_t c = ((b & 0x1Fu) << 6) |
                               (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            AppendUtf8(out, FoldCase(c));
            i += 2;
            continue;
        }
        // Continuation bytes fail both tests above, so longer sequences pass through byte by byte.
        out += utf8[i++];
    }
}

std::string FoldText(std::string_view utf8) {
    std::string out;
    FoldText(utf8, out);
    return out;
}

}  // namespace corvane::platform
