// End to end, the gallery pages of a folder tree that tests/e2e/run.sh then browses in Chromium
// (tests/browser/album_check.js). Drive W: (prepared by run.sh) holds W:\album:
//   first.jpg second.jpg          photos of its own
//   2003\June\                    photos
//   2003\July #2\                 photos, a name that needs care in a URL
//   café\                         photos, a name outside ASCII
//   scans\scan.jpg                a file nothing decodes: a page without a cover
//   empty\  .hidden\              no page, no tile
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

// Text as the program writes it without a console: the OEM code page.
std::string Oem(const std::wstring& text) {
    std::string bytes(text.size() * 4 + 1, '\0');
    const int n = WideCharToMultiByte(GetOEMCP(), WC_NO_BEST_FIT_CHARS, text.data(),
                                      static_cast<int>(text.size()), &bytes[0],
                                      static_cast<int>(bytes.size()), "?", nullptr);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find("\r\n", at);
        lines.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return lines;
}

// A page and thumbnails from an earlier run would be kept, not made.
void RemoveEarlierPage(const std::wstring& folder) {
    const std::wstring thumbs = folder + L"\\Corvane.thumbs";
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((thumbs + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            DeleteFileW((thumbs + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(thumbs.c_str());
    DeleteFileW((folder + L"\\Corvane.htm").c_str());
}

}  // namespace

// One page per folder that holds images or has pages below it, each subfolder's before its
// parent's; the folder of folders alone says so; the empty and the hidden folder get none.
TEST(Album, WritesTheTreesPagesForTheBrowser) {
    ClearSettings();
    const std::wstring top = L"W:\\album";
    const std::wstring cafe = top + L"\\caf\u00e9";
    for (const std::wstring& folder :
         {top, top + L"\\2003", top + L"\\2003\\June", top + L"\\2003\\July #2", cafe,
          top + L"\\scans", top + L"\\empty", top + L"\\.hidden"})
        RemoveEarlierPage(folder);

    const BatchRun run = RunCorvane(L"/index /s /thumbs " + top);
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    const std::vector<std::string> expected = {
        Oem(top + L"\\2003\\July #2\\Corvane.htm (2 images, 2 thumbnails made, 0 kept, 0 not "
                  L"decoded)"),
        Oem(top + L"\\2003\\June\\Corvane.htm (2 images, 2 thumbnails made, 0 kept, 0 not "
                  L"decoded)"),
        Oem(top + L"\\2003\\Corvane.htm (0 images, 2 folders)"),
        Oem(cafe + L"\\Corvane.htm (2 images, 2 thumbnails made, 0 kept, 0 not decoded)"),
        Oem(top + L"\\scans\\Corvane.htm (1 image, 0 thumbnails made, 0 kept, 1 not decoded)"),
        Oem(top + L"\\Corvane.htm (2 images, 2 thumbnails made, 0 kept, 0 not decoded)"),
    };
    ASSERT_EQ(lines.size(), expected.size() + 1) << run.out;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], "Wrote " + expected[i]) << "line " << i + 1 << " of\n" << run.out;
    EXPECT_TRUE(std::regex_match(lines.back(),
                                 std::regex("Done: 6 pages, 9 images, 8 thumbnails made, 0 kept, 1 "
                                            "not decoded, 0 folders skipped, [0-9]+\\.[0-9] s")))
        << run.out;

    EXPECT_FALSE(FileExists(top + L"\\empty\\Corvane.htm"));
    EXPECT_FALSE(FileExists(top + L"\\.hidden\\Corvane.htm"));
    // The top page links its subfolders' pages, their names encoded in the links.
    const std::string page = ReadFileBytes(top + L"\\Corvane.htm");
    for (const char* link : {"<FIGURE CLASS=\"folder\"><A HREF=\"2003/Corvane.htm\">",
                             "<FIGURE CLASS=\"folder\"><A HREF=\"caf%C3%A9/Corvane.htm\">",
                             "<FIGURE CLASS=\"folder nopic\"><FIGCAPTION><A "
                             "HREF=\"scans/Corvane.htm\">"})
        EXPECT_NE(page.find(link), std::string::npos) << link << "\n" << page;
    EXPECT_EQ(page.find("empty/"), std::string::npos);
    EXPECT_EQ(page.find(".hidden/"), std::string::npos);
}
