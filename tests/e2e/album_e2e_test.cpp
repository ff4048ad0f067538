// End to end, the gallery pages of a folder tree that tests/e2e/run.sh then browses in Chromium
// (tests/browser/album_check.js). Drive W: (prepared by run.sh) holds W:\album:
//   first.jpg second.jpg          photos of its own
//   2003\June\                    photos
//   2003\July #2\                 photos, a name that needs care in a URL
//   café\                         photos, a name outside ASCII
//   scans\scan.jpg                a file nothing decodes: a page without a cover
//   empty\  .hidden\              no page, no tile
// and W:\album-crafted, whose subfolders' pages someone else made (see run.sh).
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
    for (const char* link :
         {"<FIGURE CLASS=\"folder\" STYLE=\"--w:267;--h:200;--x:1\"><A HREF=\"2003/Corvane.htm\">",
          "<FIGURE CLASS=\"folder\" STYLE=\"--w:267;--h:200;--x:1\"><A "
          "HREF=\"caf%C3%A9/Corvane.htm\">",
          "<FIGURE CLASS=\"folder nopic\"><FIGCAPTION><A "
          "HREF=\"scans/Corvane.htm\">"})
        EXPECT_NE(page.find(link), std::string::npos) << link << "\n" << page;
    EXPECT_EQ(page.find("empty/"), std::string::npos);
    EXPECT_EQ(page.find(".hidden/"), std::string::npos);
}

// The window's Display in a tree the batch mode indexed: a subfolder's page links the pages
// above it; the top, a folder of folders, can be displayed once Thumbnails is ticked (from the
// keyboard), and its page shows a subfolder whose page was written after the top's.
TEST(Album, TheWindowsDisplayLinksUpAndShowsANewSubfolder) {
    ClearSettings();
    ClearRecorder();
    const std::wstring top = L"W:\\album-window";
    for (const std::wstring& folder : {top, top + L"\\a", top + L"\\a\\b", top + L"\\new"})
        RemoveEarlierPage(folder);
    DeleteFileW((top + L"\\new\\new.jpg").c_str());
    RemoveDirectoryW((top + L"\\new").c_str());
    BatchRun run = RunCorvane(L"/index /s /thumbs " + top);
    ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
    ASSERT_NE(run.out.find("\\album-window\\Corvane.htm (0 images, 1 folder)"), std::string::npos)
        << run.out;

    Corvane app(top + L"\\a\\b");
    PressKey(app.Main(), 'F', true);  // File > Thumbnails from the keyboard
    Sleep(Patient(500));
    PressKey(app.Main(), 'T', false);
    Sleep(Patient(500));
    app.Settle();
    app.Click(kCmdDisplay);
    ASSERT_TRUE(WaitForRecorder(1));
    const std::string page = ReadFileBytes(top + L"\\a\\b\\Corvane.htm");
    EXPECT_NE(page.find("<H4>W:\\<A HREF=\"../../Corvane.htm\">album-window</A>\\<A "
                        "HREF=\"../Corvane.htm\">a</A>\\b\\*.gif;*.jpg;*.png "),
              std::string::npos)
        << page;

    // A subfolder indexed on its own after the top's page was written.
    ASSERT_TRUE(CreateDirectoryW((top + L"\\new").c_str(), nullptr));
    ASSERT_TRUE(CopyFileW((top + L"\\a\\a.jpg").c_str(), (top + L"\\new\\new.jpg").c_str(), TRUE));
    run = RunCorvane(L"/index /thumbs " + top + L"\\new");
    ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;

    app.OpenFolder(L"album-window");
    EXPECT_EQ(app.Caption(), L"Corvane - " + top);
    EXPECT_TRUE(app.Items(kFilFile).empty());
    EXPECT_EQ(app.Text(kCmdDisplay), L"Display");
    EXPECT_TRUE(app.Enabled(kCmdDisplay));
    // Without Thumbnails there is nothing to display here.
    app.Menu(kMnuFileThumbnails);
    EXPECT_EQ(app.Text(kCmdDisplay), L"Directory");
    EXPECT_FALSE(app.Enabled(kCmdDisplay));
    app.Menu(kMnuFileThumbnails);
    EXPECT_TRUE(app.Enabled(kCmdDisplay));
    app.Click(kCmdDisplay);
    ASSERT_TRUE(WaitForRecorder(2));
    EXPECT_EQ(RecorderCalls()[1].args, std::vector<std::string>{Narrow(top) + "\\Corvane.htm"});
    const std::string topPage = ReadFileBytes(top + L"\\Corvane.htm");
    const size_t a = topPage.find(
        "<FIGURE CLASS=\"folder\" STYLE=\"--w:267;--h:200;--x:1\"><A HREF=\"a/Corvane.htm\"><IMG "
        "SRC=\"a/Corvane.thumbs/ae/a.jpg.jpg\"");
    const size_t added = topPage.find(
        "<FIGURE CLASS=\"folder\" STYLE=\"--w:267;--h:200;--x:1\"><A HREF=\"new/Corvane.htm\"><IMG "
        "SRC=\"new/Corvane.thumbs/ab/new.jpg.jpg\"");
    EXPECT_NE(a, std::string::npos) << topPage;
    EXPECT_NE(added, std::string::npos);
    EXPECT_LT(a, added);
    EXPECT_NE(topPage.find(">a</A><BR>2 images in 2 folders</FIGCAPTION>"), std::string::npos);
    EXPECT_NE(topPage.find("CONTENT=\"images=3; folders=3; cover=a/Corvane.thumbs/ae/a.jpg.jpg\""),
              std::string::npos);
    EXPECT_EQ(app.CloseWindow(), 0u);
}

// Subfolders whose Corvane.htm someone else made: the pages above them, written without /s (so
// the crafted pages stay as they are), show each as a tile without a cover and carry nothing of
// theirs on; run.sh then opens them in Chromium (tests/browser/album_check.js). The top's page
// comes first, so that mid's heading links it, and again after mid's, so that it shows mid.
TEST(Album, APageAboveCraftedSubfoldersTakesNothingButTheirCounts) {
    ClearSettings();
    const std::wstring top = L"W:\\album-crafted";
    RemoveEarlierPage(top);
    RemoveEarlierPage(top + L"\\mid");
    BatchRun run = RunCorvane(L"/index /thumbs " + top);
    ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
    run = RunCorvane(L"/index /thumbs " + top + L"\\mid");
    ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_NE(run.out.find("\\album-crafted\\mid\\Corvane.htm (0 images, 1 folder)"),
              std::string::npos)
        << run.out;
    run = RunCorvane(L"/index /thumbs " + top);
    ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;

    const std::string mid = ReadFileBytes(top + L"\\mid\\Corvane.htm");
    EXPECT_NE(mid.find("CONTENT=\"images=2; folders=1; cover=\">"), std::string::npos) << mid;
    EXPECT_NE(mid.find(
                  "<H4>W:\\<A HREF=\"../Corvane.htm\">album-crafted</A>\\mid\\*.gif;*.jpg;*.png "),
              std::string::npos)
        << mid;
    EXPECT_NE(mid.find("<FIGURE CLASS=\"folder nopic\"><FIGCAPTION><A "
                       "HREF=\"inner/Corvane.htm\">inner</A><BR>2 images</FIGCAPTION></FIGURE>"),
              std::string::npos)
        << mid;
    const std::string page = ReadFileBytes(top + L"\\Corvane.htm");
    EXPECT_NE(page.find("CONTENT=\"images=14; folders=11; cover=Corvane.thumbs/cc/own.jpg.jpg\">"),
              std::string::npos)
        << page;
    for (const char* folder : {"a%20quote", "b%20script", "c%20http", "d%20file", "e%20up",
                               "f%20dots", "g%20host", "h%20iframe", "i%20nul", "mid"})
        EXPECT_NE(page.find(std::string("<FIGURE CLASS=\"folder nopic\"><FIGCAPTION><A HREF=\"") +
                            folder + "/Corvane.htm\">"),
                  std::string::npos)
            << folder << "\n"
            << page;
    for (const std::string* p : {&mid, &page}) {
        for (const char* payload : {"pwned", "Pwned", "<iframe", "<script>"})
            EXPECT_EQ(p->find(payload), std::string::npos) << payload << "\n" << *p;
    }
}
