// A code page that represents only ASCII, as the narrowest system code page would: every other
// character becomes "&#N;" with N its Unicode value. Lets native tests show the rule end to end.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace corvane::testing {

class AsciiOnlyCodePage : public platform::CodePage {
public:
    std::string Encode(std::string_view utf8) override {
        std::string out;
        for (size_t i = 0; i < utf8.size();) {
            const unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++i;
                continue;
            }
            const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            unsigned long cp = c & (0x3F >> extra);
            for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            out += "&#" + std::to_string(cp) + ";";
            i += 1 + extra;
        }
        return out;
    }
    unsigned Number() override { return 20127; }  // US-ASCII
};

}  // namespace corvane::testing
