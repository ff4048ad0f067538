// ASCII letter case and the splitting of a text into lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ascii_text.h"

namespace corvane::testing {
namespace {

using platform::Lines;

std::vector<std::string> Split(const std::string& text, Lines lines) {
    std::vector<std::string> out;
    platform::ForEachLine(text, lines, [&out](const std::string& line) { out.push_back(line); });
    return out;
}

TEST(AsciiText, LetterCaseOfAsciiOnly) {
    EXPECT_TRUE(platform::EqualsNoCase("C:\\Photos\\X.JPG", "c:\\photos\\x.jpg"));
    EXPECT_FALSE(platform::EqualsNoCase("abc", "abd"));
    EXPECT_FALSE(platform::EqualsNoCase("abc", "ab"));
    // Bytes of other scripts are compared as they stand: "É" and "é" differ here.
    EXPECT_FALSE(platform::EqualsNoCase("\xC3\x89", "\xC3\xA9"));
    EXPECT_EQ(platform::LowerAsciiText("/THUMBS:\xC3\x89"), "/thumbs:\xC3\x89");
    EXPECT_TRUE(platform::EndsWithNoCase("photo.JpG", ".jpg"));
    EXPECT_FALSE(platform::EndsWithNoCase("jpg", ".jpg"));
    EXPECT_EQ(platform::UpperAscii('d'), 'D');
    EXPECT_EQ(platform::UpperAscii('\xE9'), '\xE9');
}

// A text the program made keeps every piece; a list file read from disk loses the empty piece
// after its last line end and the CR of each CR LF.
TEST(AsciiText, LinesOfTextAndOfFiles) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces, fileLines;
    } cases[] = {
        {"", {""}, {}},
        {"a\nb\n", {"a", "b", ""}, {"a", "b"}},
        {"a\r\n\r\nb", {"a\r", "\r", "b"}, {"a", "", "b"}},
        {"only", {"only"}, {"only"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Split(c.text, Lines::kEveryPiece), c.pieces) << c.text;
        EXPECT_EQ(Split(c.text, Lines::kFileLines), c.fileLines) << c.text;
    }
}

}  // namespace
}  // namespace corvane::testing
