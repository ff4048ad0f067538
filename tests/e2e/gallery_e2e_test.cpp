// End to end, the gallery pages that tests/e2e/run.sh then checks in Chromium
// (tests/browser/gallery_check.js). Drive W: (prepared by run.sh) holds W:\gallery: thirty-two
// photos of 800 x 600 with names that need care in a URL or lie outside the code page, a picture
// smaller than the box, a damaged file, a camera's sideways photo, a progressive photo of 48 MP
// and one whose thumbnail cannot be written (a tile without a picture); W:\gallery-h120 the
// same files, for a page of 120-pixel boxes.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

// Every file of a folder by name, with its bytes.
std::map<std::wstring, std::string> Contents(const std::wstring& folder) {
    std::map<std::wstring, std::string> contents;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return contents;
    do {
        const std::wstring name = fd.cFileName;
        if (name != L"." && name != L"..") contents[name] = ReadFileBytes(folder + L"\\" + name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return contents;
}

// The same names with the same bytes; told by name and size, not by the bytes.
void ExpectSame(const std::map<std::wstring, std::string>& now,
                const std::map<std::wstring, std::string>& before) {
    for (const auto& [name, bytes] : before) {
        const auto it = now.find(name);
        if (it == now.end())
            ADD_FAILURE() << Narrow(name) << " is gone";
        else
            EXPECT_TRUE(it->second == bytes)
                << Narrow(name) << ": " << bytes.size() << " bytes, now " << it->second.size();
    }
    for (const auto& [name, bytes] : now)
        EXPECT_EQ(before.count(name), 1u) << Narrow(name) << " was added";
}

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
                                  "\\Corvane.htm (37 images, 34 thumbnails made, 0 kept, 1 not "
                                  "decoded)\r\n";
        EXPECT_EQ(run.out.substr(0, wrote.size()), wrote) << run.out;
        EXPECT_TRUE(std::regex_search(run.out, std::regex("\r\nDone: 1 page, 37 images, .*\r\n$")))
            << run.out;

        const std::string page = ReadFileBytes(std::wstring(row.folder) + L"\\Corvane.htm");
        EXPECT_EQ(Count(page, "<DIV CLASS=\"gallery\">"), 1u) << page;
        EXPECT_EQ(Count(page, "<FIGURE"), 37u);
        // Two names whose addresses read the same once decoded: the viewer must tell them apart.
        EXPECT_EQ(Count(page, "<A HREF=\"A.jpg\">"), 1u);
        EXPECT_EQ(Count(page, "<A HREF=\"%2541.jpg\">"), 1u);
        EXPECT_EQ(Count(page, "<FIGURE CLASS=\"nopic broken\"><FIGCAPTION><A HREF=\"broken.jpg\">"),
                  1u);
        EXPECT_EQ(Count(page, "<FIGURE CLASS=\"nopic\"><FIGCAPTION><A HREF=\"unwritable.jpg\">"),
                  1u);
        EXPECT_EQ(Count(page,
                        "<A HREF=\"huge%20progressive.jpg\"><IMG SRC=\"Corvane.thumbs/43/"
                        "huge%20progressive.jpg.jpg\""),
                  1u);
        EXPECT_NE(page.find(std::string("<A HREF=\"turned.jpg\"><IMG SRC=\"Corvane.thumbs/00/"
                                        "turned.jpg.jpg\"")),
                  std::string::npos);
        EXPECT_NE(page.find(row.turned), std::string::npos);
        EXPECT_EQ(Count(page, "<SCRIPT>"), 1u);
    }
}

// W:\gallery-pages (run.sh): 1,001 photos, on three pages. With 500 more for a while, a fourth
// page and its data are written; once they are gone again, so are those. run.sh then checks the
// pages in Chromium.
TEST(Gallery, AFolderOfManyPhotosHasPagesAndLosesThoseItNoLongerFills) {
    ClearSettings();
    const std::wstring folder = L"W:\\gallery-pages", thumbs = folder + L"\\Corvane.thumbs\\";
    RemoveEarlierPage(folder);
    std::vector<std::wstring> more;
    for (int i = 0; i < 500; ++i) {
        more.push_back(folder + L"\\q " + std::to_wstring(1000 + i) + L".jpg");
        ASSERT_TRUE(CopyFileW((folder + L"\\p 0000.jpg").c_str(), more.back().c_str(), FALSE));
    }
    BatchRun run = RunCorvane(L"/index /thumbs " + folder);
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(run.out.rfind("Wrote W:\\gallery-pages\\Corvane.htm (1,501 images", 0), 0u)
        << run.out;
    for (const wchar_t* name :
         {L"Corvane-2.htm", L"Corvane-4.htm", L"Corvane-1.js", L"Corvane-4.js"})
        EXPECT_NE(GetFileAttributesW((thumbs + name).c_str()), INVALID_FILE_ATTRIBUTES)
            << Narrow(name);
    EXPECT_NE(ReadFileBytes(folder + L"\\Corvane.htm").find("DATA-PAGES=\"4\""), std::string::npos);

    for (const std::wstring& f : more) ASSERT_TRUE(DeleteFileW(f.c_str()));
    run = RunCorvane(L"/index /thumbs " + folder);
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(run.out.rfind("Wrote W:\\gallery-pages\\Corvane.htm (1,001 images", 0), 0u)
        << run.out;
    const std::string page = ReadFileBytes(folder + L"\\Corvane.htm");
    EXPECT_NE(page.find("DATA-PAGES=\"3\""), std::string::npos);
    EXPECT_EQ(Count(page, "<FIGURE"), 500u);
    EXPECT_NE(page.find("CONTENT=\"images=1001; folders=1;"), std::string::npos);
    EXPECT_NE(ReadFileBytes(thumbs + L"Corvane-3.htm").find("z%20%231%20100%25.jpg"),
              std::string::npos);
    for (const wchar_t* name : {L"Corvane-4.htm", L"Corvane-4.js"})
        EXPECT_EQ(GetFileAttributesW((thumbs + name).c_str()), INVALID_FILE_ATTRIBUTES)
            << Narrow(name);
}

// E:\linked's Corvane.thumbs is a link to E:\theirs (run.sh): a Unix symbolic link, which Wine
// shows as a reparse point. A gallery run never follows it: the batch line says why no
// thumbnail was written, the page is written without them, and E:\theirs stays byte for byte as
// it was. The temporary page a run killed three days ago left goes; one of a minute ago stays.
TEST(Gallery, ACorvaneThumbsThatIsALinkIsNeverFollowed) {
    ClearSettings();
    const std::map<std::wstring, std::string> theirs = Contents(L"E:\\theirs");
    ASSERT_EQ(theirs.size(), 4u);
    ASSERT_EQ(theirs.at(L"records.txt"), "their own notes\r\n");
    EXPECT_TRUE(GetFileAttributesW(L"E:\\linked\\Corvane.thumbs") & FILE_ATTRIBUTE_REPARSE_POINT);
    DeleteFileW(L"E:\\linked\\Corvane.htm");  // nothing below the link, which leads to theirs
    const BatchRun run = RunCorvane(L"/index /thumbs E:\\linked");
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(run.out.rfind("Wrote E:\\linked\\Corvane.htm (1 image; thumbnails not written: "
                            "Corvane.thumbs is a link)\r\n",
                            0),
              0u)
        << run.out;
    ExpectSame(Contents(L"E:\\theirs"), theirs);
    const std::string page = ReadFileBytes(L"E:\\linked\\Corvane.htm");
    EXPECT_NE(page.find("land.jpg"), std::string::npos);
    EXPECT_EQ(page.find("Corvane.thumbs"), std::string::npos) << page;
    EXPECT_FALSE(FileExists(L"E:\\linked\\~Corvane.htm.4242-0.tmp"));
    EXPECT_TRUE(FileExists(L"E:\\linked\\~Corvane.htm.4243-0.tmp"));

    // The window's Display says so as for a file in the way, and writes the page.
    ClearRecorder();
    WriteSetting(L"Settings", L"Thumbnails", L"1");
    {
        Corvane app(L"E:\\linked");
        app.Click(kCmdDisplay);
        HWND box = nullptr;
        ASSERT_TRUE(
            WaitFor([&] { return (box = app.FindOwnWindow(L"#32770", L"Corvane")) != nullptr; }));
        EXPECT_EQ(Corvane::MessageText(box),
                  L"Corvane cannot write thumbnails in E:\\linked: Corvane.thumbs is a link. The "
                  L"page is written without them.");
        Corvane::PressOk(box);
        ASSERT_TRUE(WaitForRecorder(1));
        EXPECT_EQ(app.CloseWindow(), 0u);
    }
    ExpectSame(Contents(L"E:\\theirs"), theirs);
    EXPECT_EQ(ReadFileBytes(L"E:\\linked\\Corvane.htm"), page);
}
