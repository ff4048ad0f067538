// End to end on network shares. tests/e2e/run.sh maps \\server\pics to a folder (a link under the
// prefix's dosdevices/unc, which is how Wine reaches a share):
//   photos\   a #1.gif, 100% b.png, c d.jpg, and day\e.gif
//   gallery\  three photos of 800 x 600
//   window\   w1.gif, w2.jpg
//   long\     empty: a test nests a folder of 300 characters there
// and \\server\readonly to a read-only medium holding r.gif (when the machine can mount one).
// The pages written into photos\ and gallery\ are then checked in Chromium by run.sh
// (tests/browser/share_check.js). The recorder is the program registered for pages and images.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

const std::wstring kPics = L"\\\\server\\pics";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The batch mode's lines, the summary's time taken out.
std::vector<std::string> OutLines(const std::string& out) {
    std::vector<std::string> lines = Lines(out);
    if (!lines.empty()) {
        static const std::regex time(", [0-9]+\\.[0-9] s$");
        EXPECT_TRUE(std::regex_search(lines.back(), time)) << out;
        lines.back() = std::regex_replace(lines.back(), time, "");
    }
    return lines;
}

class Shares : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        ClearRecorder();
        const DWORD share = GetFileAttributesW((kPics + L"\\").c_str());
        ASSERT_TRUE(share != INVALID_FILE_ATTRIBUTES && (share & FILE_ATTRIBUTE_DIRECTORY))
            << "\\\\server\\pics is mapped by tests/e2e/run.sh";
    }
};

TEST_F(Shares, TheBatchModeWalksAShareAndSkipsPathsThatNameNone) {
    DeleteFileW((kPics + L"\\photos\\Corvane.htm").c_str());
    DeleteFileW((kPics + L"\\photos\\day\\Corvane.htm").c_str());
    const BatchRun run = RunCorvane(L"/index /s \\\\server\\pics\\photos\\");
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(OutLines(run.out), (std::vector<std::string>{
                                     "Wrote \\\\server\\pics\\photos\\Corvane.htm (3 images)",
                                     "Wrote \\\\server\\pics\\photos\\day\\Corvane.htm (1 image)",
                                     "Done: 2 pages, 4 images, 0 folders skipped"}));
    const std::vector<std::string> page = Lines(ReadFileBytes(kPics + L"\\photos\\Corvane.htm"));
    ASSERT_EQ(page.size(), 3u * 3 + 4);
    EXPECT_EQ(page[0],
              "<HTML><HEAD><TITLE> Corvane - Image Files from \\\\server\\pics\\photos"
              "</TITLE>");
    EXPECT_EQ(page[5], "<IMG SRC= \"file://server/pics/photos/100%25 b.png\">");
    EXPECT_EQ(page[8], "<IMG SRC= \"file://server/pics/photos/a %231.gif\">");
    EXPECT_EQ(page[11], "<IMG SRC= \"file://server/pics/photos/c d.jpg\">");

    // The gallery page, thumbnails made in the share's folder.
    const BatchRun gallery = RunCorvane(L"/index /thumbs //server/pics/gallery");
    EXPECT_EQ(gallery.exitCode, 0u) << gallery.out << gallery.err;
    EXPECT_EQ(OutLines(gallery.out)[0].rfind("Wrote \\\\server\\pics\\gallery\\Corvane.htm (3 "
                                             "images, 3 thumbnails made",
                                             0),
              0u)
        << gallery.out;
    EXPECT_TRUE(FileExists(kPics + L"\\gallery\\Corvane.thumbs\\53\\plain.jpg.jpg"));

    // No share named: skipped with a hint; a share that is not there: no such folder.
    const BatchRun bad = RunCorvane(
        L"/index \\\\server \\\\?\\UNC\\server\\pics\\photos \\\\.\\C:\\ \\\\server\\nothing");
    EXPECT_EQ(bad.exitCode, 1u);
    EXPECT_EQ(OutLines(bad.out),
              (std::vector<std::string>{
                  "Skipped \\\\server: name a share folder, e.g. \\\\server\\share\\dir",
                  "Skipped \\\\?\\UNC\\server\\pics\\photos: name a share folder, e.g. "
                  "\\\\server\\share\\dir",
                  "Skipped \\\\.\\C:\\: name a share folder, e.g. \\\\server\\share\\dir",
                  "Skipped \\\\server\\nothing\\: no such folder",
                  "Done: 0 pages, 0 images, 4 folders skipped"}));
}

// From the command line and from a recent item: the list, the folder list rooted at the share,
// the drive list on a drive, Display, a double-click, and back to a drive.
TEST_F(Shares, TheWindowOpensAShareFolderFromTheCommandLineAndFromARecentItem) {
    const std::wstring window = kPics + L"\\window";
    DeleteFileW((window + L"\\Corvane.htm").c_str());
    {
        Corvane app(window);
        ASSERT_EQ(app.Caption(), L"Corvane - " + window);
        // A first start: the drive list shows the documents folder's drive.
        EXPECT_EQ(towupper(app.Text(kDrvDisk).c_str()[0]), L'C');
        EXPECT_EQ(app.Items(kDirDirectory),
                  (std::vector<std::wstring>{L"\\\\server\\pics\\", L"window"}));
        EXPECT_EQ(app.Items(kFilFile), (std::vector<std::wstring>{L"w1.gif", L"w2.jpg"}));
        EXPECT_EQ(app.Text(kTxtFileCount), L" 2");

        app.Click(kCmdDisplay);
        ASSERT_TRUE(WaitForRecorder(1));
        EXPECT_EQ(RecorderCalls()[0].args,
                  std::vector<std::string>{"\\\\server\\pics\\window\\Corvane.htm"});
        const std::vector<std::string> page = Lines(ReadFileBytes(window + L"\\Corvane.htm"));
        ASSERT_EQ(page.size(), 3u * 2 + 4);
        EXPECT_EQ(page[5], "<IMG SRC= \"file://server/pics/window/w1.gif\">");

        app.DoubleClickFile(L"w2.jpg");
        ASSERT_TRUE(WaitForRecorder(2));
        EXPECT_EQ(RecorderCalls()[1].args,
                  std::vector<std::string>{"\\\\server\\pics\\window\\w2.jpg"});

        // The share's root from the folder list's top line, then its drive from the drive list.
        app.OpenFolder(L"\\\\server\\pics\\");
        EXPECT_EQ(app.Caption(), L"Corvane - \\\\server\\pics\\");
        EXPECT_EQ(app.Items(kDirDirectory),
                  (std::vector<std::wstring>{L"\\\\server\\pics\\", L"gallery", L"long", L"photos",
                                             L"window"}));
        app.PickDrive(L'C');
        EXPECT_EQ(app.Caption(), L"Corvane - C:\\");
        EXPECT_EQ(app.PressExit(), 0u);
    }
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), L"C:\\");
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir2"), L"\\\\server\\pics\\");
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir3"), window);

    // The recent item takes the window back; the drive list stays on C:.
    ClearRecorder();
    Corvane again;
    ASSERT_EQ(again.Caption(), L"Corvane - C:\\");
    again.Menu(kMnuDir1 + 2);
    EXPECT_EQ(again.Caption(), L"Corvane - " + window);
    EXPECT_EQ(towupper(again.Text(kDrvDisk).c_str()[0]), L'C');
    EXPECT_EQ(again.Items(kFilFile), (std::vector<std::wstring>{L"w1.gif", L"w2.jpg"}));
    again.Menu(kMnuFileDisplay);
    ASSERT_TRUE(WaitForRecorder(1));
    EXPECT_EQ(RecorderCalls()[0].args,
              std::vector<std::string>{"\\\\server\\pics\\window\\Corvane.htm"});
    EXPECT_EQ(again.CloseWindow(), 0u);
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), window);
}

// A recent item that names no share says so; the window stays where it is.
TEST_F(Shares, ARecentItemThatNamesNoShareIsToldAndTheWindowStays) {
    WriteSetting(L"RecentDir", L"Dir1", kPics + L"\\photos");
    WriteSetting(L"RecentDir", L"Dir2", L"\\\\server");
    Corvane app;
    ASSERT_EQ(app.Caption(), L"Corvane - \\\\server\\pics\\photos");
    app.Menu(kMnuDir1 + 1);
    HWND box = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (box = app.FindOwnWindow(L"#32770", L"Corvane")) != nullptr; }));
    EXPECT_EQ(Corvane::MessageText(box),
              L"Cannot open \\\\server: name a share folder, e.g. \\\\server\\share\\dir");
    Corvane::PressOk(box);
    EXPECT_EQ(app.Caption(), L"Corvane - \\\\server\\pics\\photos");
    EXPECT_EQ(app.Items(kFilFile).size(), 3u);
    EXPECT_EQ(app.CloseWindow(), 0u);
}

TEST_F(Shares, AReadOnlyShareSendsThePageToTheRootOfC) {
    if (!FileExists(L"\\\\server\\readonly\\r.gif"))
        GTEST_SKIP() << "no read-only filesystem could be mounted as \\\\server\\readonly";
    DeleteFileW(L"C:\\Corvane.htm");
    Corvane app(L"\\\\server\\readonly");
    ASSERT_EQ(app.Caption(), L"Corvane - \\\\server\\readonly\\");
    app.Click(kCmdDisplay);
    ASSERT_TRUE(WaitForRecorder(1));
    EXPECT_EQ(RecorderCalls()[0].args, std::vector<std::string>{"c:\\Corvane.htm"});
    const std::vector<std::string> page = Lines(ReadFileBytes(L"C:\\Corvane.htm"));
    ASSERT_EQ(page.size(), 7u);
    EXPECT_EQ(page[0],
              "<HTML><HEAD><TITLE> Corvane - Image Files from \\\\server\\readonly\\"
              "</TITLE>");
    EXPECT_EQ(page[5], "<IMG SRC= \"file://server/readonly/r.gif\">");
    EXPECT_FALSE(FileExists(L"\\\\server\\readonly\\Corvane.htm"));
    EXPECT_EQ(app.CloseWindow(), 0u);
}

// A share's folder past the old limit: listed and written through the "\\?\UNC\" form; a share
// keeps no 8.3 short names, so the shell cannot be handed the page and the user is told, once.
TEST_F(Shares, ALongShareFolderIsWrittenAndTheShellIsToldItIsTooLong) {
    std::wstring folder = kPics + L"\\long";
    for (int part = 1; folder.size() < 300; ++part) {
        const size_t room = 300 - folder.size() - 1;
        size_t size = room > 59 ? 59 : room;
        if (room > 59 && room - 59 < 5) size = room - 6;  // room for one more name
        std::wstring name = L"level" + std::to_wstring(part) + L"-" + std::wstring(59, L'x');
        folder += L"\\" + name.substr(0, size);
        CreateDirectoryW((L"\\\\?\\UNC\\" + folder.substr(2)).c_str(), nullptr);
    }
    ASSERT_EQ(folder.size(), 300u);
    const std::wstring longForm = L"\\\\?\\UNC\\" + folder.substr(2);
    ASSERT_TRUE(
        CopyFileW(L"\\\\server\\pics\\window\\w1.gif", (longForm + L"\\a.gif").c_str(), FALSE));
    DeleteFileW((longForm + L"\\Corvane.htm").c_str());

    Corvane app(folder);
    ASSERT_EQ(app.Caption(), L"Corvane - " + folder);
    EXPECT_EQ(app.Items(kFilFile), std::vector<std::wstring>{L"a.gif"});
    app.Click(kCmdDisplay);
    HWND box = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (box = app.FindOwnWindow(L"#32770", L"Corvane")) != nullptr; }));
    EXPECT_EQ(Corvane::MessageText(box), L"Corvane wrote " + folder +
                                             L"\\Corvane.htm but cannot open it: the path is too "
                                             L"long.");
    Corvane::PressOk(box);
    EXPECT_TRUE(RecorderCalls().empty());
    const std::string page = ReadFileBytes(longForm + L"\\Corvane.htm");
    std::string url = "file:" + Narrow(folder) + "/a.gif";
    std::replace(url.begin(), url.end(), '\\', '/');
    EXPECT_NE(page.find("<IMG SRC= \"" + url + "\">"), std::string::npos) << url;
    EXPECT_EQ(app.CloseWindow(), 0u);

    // The batch mode writes it too, through the same form.
    DeleteFileW((longForm + L"\\Corvane.htm").c_str());
    const BatchRun run = RunCorvane(L"/index " + folder);
    EXPECT_EQ(run.exitCode, 0u) << run.out;
    EXPECT_TRUE(FileExists(longForm + L"\\Corvane.htm"));
}

}  // namespace
