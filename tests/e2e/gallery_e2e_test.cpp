// End to end, the gallery pages that tests/e2e/run.sh then checks in Chromium
// (tests/browser/gallery_check.js). Drive W: (prepared by run.sh) holds W:\gallery: thirty
// photos of 800 x 600 with names that need care in a URL or lie outside the code page, a picture
// smaller than the box, a damaged file, a camera's sideways photo, a progressive photo of 48 MP
// and one whose thumbnail cannot be written (a tile without a picture); W:\gallery-h120 the
// same files, for a page of 120-pixel boxes.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// The pages the browser checks: the default box (267 x 200 thumbnails of the photos) and
// 120-pixel boxes (160 x 120), each with a tile per file, those without a picture among them.
TEST(Gallery, WritesThePagesForTheBrowser) {
    ClearSettings();
    const struct {
        const wchar_t* folder;
        const wchar_t* options;
        const char* turned;
    } rows[] = {
        {L"W:\\gallery", L"/index /thumbs", "WIDTH=\"133\" HEIGHT=\"200\""},
        {L"W:\\gallery-h120", L"/index /thumbs /h 120", "WIDTH=\"80\" HEIGHT=\"120\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.folder));
        RemoveEarlierPage(row.folder);
        const BatchRun run = RunCorvane(std::wstring(row.options) + L" " + row.folder);
        EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
        const std::string wrote = "Wrote " + Narrow(row.folder) +
                                  "\\Corvane.htm (35 images, 32 thumbnails made, 0 kept, 1 not "
                                  "decoded)\r\n";
        EXPECT_EQ(run.out.substr(0, wrote.size()), wrote) << run.out;
        EXPECT_TRUE(std::regex_search(run.out, std::regex("\r\nDone: 1 page, 35 images, .*\r\n$")))
            << run.out;

        const std::string page = ReadFileBytes(std::wstring(row.folder) + L"\\Corvane.htm");
        EXPECT_EQ(Count(page, "<DIV CLASS=\"gallery\">"), 1u) << page;
        EXPECT_EQ(Count(page, "<FIGURE"), 35u);
        EXPECT_EQ(Count(page, "<FIGURE CLASS=\"nopic broken\"><FIGCAPTION><A HREF=\"broken.jpg\">"),
                  1u);
        EXPECT_EQ(Count(page, "<FIGURE CLASS=\"nopic\"><FIGCAPTION><A HREF=\"unwritable.jpg\">"),
                  1u);
        EXPECT_EQ(Count(page,
                        "<A HREF=\"huge%20progressive.jpg\"><IMG SRC=\"Corvane.thumbs/"
                        "huge%20progressive.jpg.jpg\""),
                  1u);
        EXPECT_NE(page.find(std::string("<A HREF=\"turned.jpg\"><IMG SRC=\"Corvane.thumbs/"
                                        "turned.jpg.jpg\"")),
                  std::string::npos);
        EXPECT_NE(page.find(row.turned), std::string::npos);
        EXPECT_EQ(Count(page, "<SCRIPT>"), 1u);
    }
}
