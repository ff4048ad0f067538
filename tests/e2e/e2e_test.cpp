// End to end: the real corvane.exe in a prepared Wine prefix, driven as a user would.
// Drives (prepared by tests/e2e/run.sh): E: the image fixtures, D: a second drive with
// D:\Pictures, N: a drive that is listed but not ready, F: a tiny full filesystem (when the
// machine allows mounting one). The recorder program stands in for the browser and viewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

const std::wstring kLongName = L"Long" + std::wstring(247, L'n') + L".gif";  // 255 characters

std::vector<std::string> Lines(const std::string& page) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < page.size()) {
        size_t end = page.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(page.substr(start));  // a line without its CR LF shows as a fault
            break;
        }
        lines.push_back(page.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::wstring Upper(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), ::towupper);
    return s;
}

uint64_t LastWritten(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

std::wstring ProgramDirectory() {
    std::wstring exe = Env(L"CORVANE_EXE");
    return exe.substr(0, exe.rfind(L'\\'));
}

void Screenshot(const Corvane& app, const wchar_t* name, HWND window = nullptr) {
    const std::wstring dir = Env(L"CORVANE_E2E_SHOTS");
    if (!dir.empty()) app.SaveScreenshot(dir + L"\\" + name + L".bmp", window);
}

// The screen's DPI for the programs started while this lives: Wine reads the prefix's
// LogPixels as each process starts. Put back as it was at the end.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS)
            return;
        DWORD size = sizeof before_, type = 0;
        had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, &type,
                                reinterpret_cast<BYTE*>(&before_), &size) == ERROR_SUCCESS &&
               type == REG_DWORD;
        set_ = RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dpi),
                              sizeof dpi) == ERROR_SUCCESS;
    }
    ~ScreenDpi() {
        if (!key_) return;
        if (had_)
            RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<BYTE*>(&before_),
                           sizeof before_);
        else
            RegDeleteValueW(key_, L"LogPixels");
        RegCloseKey(key_);
    }
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;
    bool Set() const { return set_; }

private:
    HKEY key_ = nullptr;
    DWORD before_ = 0;
    bool had_ = false, set_ = false;
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        ClearRecorder();
    }
};

TEST_F(EndToEnd, FolderArgumentListsTheImagesAndTheTypeBoxesFilterThem) {
    Corvane app(L"E:\\pics");
    EXPECT_EQ(app.Caption(), L"Corvane - E:\\pics");
    const std::vector<std::wstring> expected = {L"a.gif",     L"c.jpg",     L"d.png",     kLongName,
                                                L"Photo.GIF", L"x & y.gif", L"\u03c9.gif"};
    EXPECT_EQ(app.Items(kFilFile), expected);
    EXPECT_EQ(app.Text(kTxtFileCount), L" 7");
    EXPECT_TRUE(app.Enabled(kCmdDisplay));
    EXPECT_TRUE(app.Checked(kChkGIF) && app.Checked(kChkJPG) && app.Checked(kChkPNG));
    Screenshot(app, L"window");

    app.Click(kChkGIF);
    EXPECT_FALSE(app.Checked(kChkGIF));
    EXPECT_EQ(app.Items(kFilFile), (std::vector<std::wstring>{L"c.jpg", L"d.png"}));
    EXPECT_EQ(app.Text(kTxtFileCount), L" 2");

    app.Click(kChkJPG);
    app.Click(kChkPNG);
    EXPECT_EQ(app.Text(kTxtFileCount), L" 0");
    EXPECT_EQ(app.Text(kCmdDisplay), L"Directory");
    EXPECT_FALSE(app.Enabled(kCmdDisplay));

    app.Click(kChkGIF);
    app.Click(kChkJPG);
    app.Click(kChkPNG);
    EXPECT_EQ(app.Items(kFilFile), expected);
    EXPECT_EQ(app.Text(kCmdDisplay), L"Display");
    EXPECT_EQ(app.CloseWindow(), 0u);
}

TEST_F(EndToEnd, DisplayWritesThePageAndHandsItToTheShell) {
    Corvane app(L"E:\\pics");
    app.Click(kOptHeightPixel);
    EXPECT_TRUE(app.Enabled(kTxtHeight));
    EXPECT_FALSE(app.Enabled(kTxtWidth));
    app.TypeText(kTxtHeight, L"120");
    app.Click(kCmdDisplay);
    ASSERT_TRUE(WaitForRecorder(1));
    EXPECT_EQ(app.Text(kCmdDisplay), L"Display");

    std::vector<RecorderCall> calls = RecorderCalls();
    ASSERT_EQ(calls[0].args, std::vector<std::string>{"E:\\pics\\Corvane.htm"});
    EXPECT_EQ(Upper(Widen(calls[0].cwd)), Upper(ProgramDirectory()));

    const std::vector<std::string> lines = Lines(ReadFileBytes(L"E:\\pics\\Corvane.htm"));
    ASSERT_EQ(lines.size(), 3u * 7 + 4);
    EXPECT_EQ(lines[0], "<HTML><HEAD><TITLE> Corvane - Image Files from E:\\pics</TITLE>");
    EXPECT_EQ(lines[1],
              "<META NAME=\"Generator\" content=\"Corvane Ver 2.9.47 http://www.corvane.example/\">"
              "</HEAD><BODY>");
    EXPECT_EQ(lines[2].rfind("<H4>E:\\pics\\*.gif;*.jpg;*.png &nbsp;&nbsp;&nbsp; Image files  on ",
                             0),
              0u);
    EXPECT_EQ(lines[3], "<HR>");
    EXPECT_EQ(lines[4].rfind("a.gif&nbsp;&nbsp;&nbsp; ", 0), 0u);
    EXPECT_EQ(lines[5], "<IMG SRC= \"file:///E|\\pics\\a.gif\" HEIGHT=\"120\">");
    // "x & y.gif" stands as it is; the Greek letter is outside the code page and becomes a
    // character reference that the browser turns back into the name.
    EXPECT_EQ(lines[20], "<IMG SRC= \"file:///E|\\pics\\x & y.gif\" HEIGHT=\"120\">");
    EXPECT_EQ(lines[23], "<IMG SRC= \"file:///E|\\pics\\&#969;.gif\" HEIGHT=\"120\">");
    EXPECT_EQ(lines.back(), "</P></BODY></HTML>");

    // Ctrl+B through the menu item does the same.
    app.Menu(kMnuFileDisplay);
    ASSERT_TRUE(WaitForRecorder(2));

    // A double-click hands one file to the shell.
    app.DoubleClickFile(L"c.jpg");
    ASSERT_TRUE(WaitForRecorder(3));
    calls = RecorderCalls();
    EXPECT_EQ(calls[2].args, std::vector<std::string>{"E:\\pics\\c.jpg"});
    EXPECT_EQ(Upper(Widen(calls[2].cwd)), Upper(ProgramDirectory()));
    EXPECT_EQ(app.CloseWindow(), 0u);
}

// The page of a folder whose names need care in a URL. tests/e2e/run.sh then opens it in
// Chromium, where every image must load, shown at the typed 40 x 50 pixels, under a caption that
// reads as its name (scripts/render-page.sh --check).
TEST_F(EndToEnd, APageForTheBrowser) {
    const std::wstring folder = L"E:\\web #2 100%";
    Corvane app(folder);
    EXPECT_EQ(app.Text(kTxtFileCount), L" 9");
    app.Click(kOptHeightPixel);
    app.TypeText(kTxtHeight, L"40");
    app.Click(kOptWidthPixel);
    app.TypeText(kTxtWidth, L"50");
    app.Click(kCmdDisplay);
    ASSERT_TRUE(WaitForRecorder(1));
    EXPECT_EQ(RecorderCalls()[0].args, std::vector<std::string>{Narrow(folder) + "\\Corvane.htm"});

    // The browser is told the page is in windows-1252: that is the code page it is written in.
    EXPECT_EQ(GetACP(), 1252u);
    const std::string page = ReadFileBytes(folder + L"\\Corvane.htm");
    EXPECT_NE(page.find("\r\ncaf\xE9.jpg&nbsp;"), std::string::npos);
    EXPECT_NE(page.find("\r\n&#969;.gif&nbsp;"), std::string::npos);
    EXPECT_EQ(app.CloseWindow(), 0u);
}

// Pixel text reaches the page as one attribute value, whether typed or read from the settings.
// tests/e2e/run.sh opens both pages in Chromium: the image of the first is 120 pixels high, the
// second has exactly its SRC and HEIGHT attributes, the height reading as stored.
TEST_F(EndToEnd, PixelTextStaysOneAttribute) {
    {
        Corvane app(L"E:\\px 120");
        app.Click(kOptHeightPixel);
        app.TypeText(kTxtHeight, L"120");
        app.Click(kCmdDisplay);
        ASSERT_TRUE(WaitForRecorder(1));
        const std::vector<std::string> lines = Lines(ReadFileBytes(L"E:\\px 120\\Corvane.htm"));
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[5], "<IMG SRC= \"file:///E|\\px 120\\p.png\" HEIGHT=\"120\">");
        EXPECT_EQ(app.CloseWindow(), 0u);
    }
    WriteSetting(L"Settings", L"PixHeight", L"abc\"def");
    Corvane app(L"E:\\px quote");
    EXPECT_EQ(app.Text(kTxtHeight), L"abc\"def");
    app.Click(kOptHeightPixel);
    app.Click(kCmdDisplay);
    ASSERT_TRUE(WaitForRecorder(2));
    const std::vector<std::string> lines = Lines(ReadFileBytes(L"E:\\px quote\\Corvane.htm"));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5], "<IMG SRC= \"file:///E|\\px quote\\p.png\" HEIGHT=\"abc&quot;def\">");
    EXPECT_EQ(app.CloseWindow(), 0u);
}

TEST_F(EndToEnd, SubfolderDriveSwitchAndRecentItemMoveTheListing) {
    {
        Corvane app(L"E:\\pics");
        app.OpenFolder(L"sub");
        EXPECT_EQ(app.Caption(), L"Corvane - E:\\pics\\sub");
        EXPECT_EQ(app.Items(kFilFile), std::vector<std::wstring>{L"s.png"});

        app.PickDrive(L'D');
        EXPECT_EQ(app.Caption(), L"Corvane - D:\\");
        app.OpenFolder(L"Pictures");
        EXPECT_EQ(app.Caption(), L"Corvane - D:\\Pictures");
        EXPECT_EQ(app.Items(kFilFile), std::vector<std::wstring>{L"p.jpg"});

        // Each drive keeps its own current directory.
        app.PickDrive(L'E');
        EXPECT_EQ(app.Caption(), L"Corvane - E:\\pics\\sub");

        app.Menu(kMnuDir1 + 1);  // recent item 2: D:\Pictures
        EXPECT_EQ(app.Caption(), L"Corvane - D:\\Pictures");
        EXPECT_EQ(app.Items(kFilFile), std::vector<std::wstring>{L"p.jpg"});
        EXPECT_EQ(app.PressExit(), 0u);
    }
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), L"D:\\Pictures");
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir2"), L"E:\\pics\\sub");
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir3"), L"D:\\");
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir4"), L"E:\\pics");

    // The next start without an argument opens the most recent directory.
    Corvane again;
    EXPECT_EQ(again.Caption(), L"Corvane - D:\\Pictures");
    EXPECT_EQ(again.CloseWindow(), 0u);
}

TEST_F(EndToEnd, FirstRunWithoutArgumentOpensTheDocumentsFolder) {
    std::wstring documents;
    {
        Corvane app;
        const std::wstring caption = app.Caption();
        ASSERT_EQ(caption.rfind(L"Corvane - ", 0), 0u);
        documents = caption.substr(10);
        EXPECT_NE(Upper(documents).find(L"DOCUMENTS"), std::wstring::npos) << Narrow(documents);
        EXPECT_EQ(app.Text(kTxtHeight), L" 4500");
        EXPECT_EQ(app.Text(kTxtWidth), L" 6200");
        EXPECT_EQ(app.MenuExit(), 0u);
    }
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir" + std::to_wstring(n)), documents) << n;
    EXPECT_EQ(ReadSetting(L"Settings", L"PixHeight"), L" 4500");
    EXPECT_EQ(ReadSetting(L"Settings", L"Width"), L"6700");
}

// Closing by the close box, the Exit button and File > Exit stores the same values, and the
// next start restores them.
TEST_F(EndToEnd, EachWayOfClosingStoresWhatTheNextStartRestores) {
    const struct {
        const char* way;
        DWORD (Corvane::*close)();
    } ways[] = {{"close box", &Corvane::CloseWindow},
                {"Exit button", &Corvane::PressExit},
                {"File > Exit", &Corvane::MenuExit}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        ClearSettings();
        RECT placed{};
        {
            Corvane app(L"E:\\pics");
            SetWindowPos(app.Main(), nullptr, 150, 120, 600, 450, SWP_NOZORDER | SWP_NOACTIVATE);
            app.Settle();
            GetWindowRect(app.Main(), &placed);
            app.TypeText(kTxtHeight, L"");
            app.TypeText(kTxtWidth, L"wide");
            EXPECT_EQ((app.*w.close)(), 0u);
        }
        EXPECT_EQ(ReadSetting(L"Settings", L"Left"), std::to_wstring(placed.left * 15));
        EXPECT_EQ(ReadSetting(L"Settings", L"Top"), std::to_wstring(placed.top * 15));
        EXPECT_EQ(ReadSetting(L"Settings", L"Width"), L"9000");
        EXPECT_EQ(ReadSetting(L"Settings", L"Height"), L"6750");
        EXPECT_EQ(ReadSetting(L"Settings", L"PixHeight"), L"");
        EXPECT_EQ(ReadSetting(L"Settings", L"PixWidth"), L"wide");
        EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), L"E:\\pics");

        Corvane again;
        RECT restored{};
        GetWindowRect(again.Main(), &restored);
        EXPECT_EQ(restored.left, placed.left);
        EXPECT_EQ(restored.top, placed.top);
        EXPECT_EQ(restored.right - restored.left, 600);
        EXPECT_EQ(restored.bottom - restored.top, 450);
        EXPECT_EQ(again.Text(kTxtHeight), L"");
        EXPECT_EQ(again.Text(kTxtWidth), L"wide");
        EXPECT_EQ(again.Caption(), L"Corvane - E:\\pics");
        EXPECT_EQ(again.CloseWindow(), 0u);
    }
}

TEST_F(EndToEnd, ClosingWhileMinimizedKeepsTheStoredGeometry) {
    WriteSetting(L"Settings", L"Width", L"7500");
    WriteSetting(L"Settings", L"PixHeight", L"33");
    {
        Corvane app(L"E:\\pics\\sub");
        ShowWindow(app.Main(), SW_MINIMIZE);
        app.Settle();
        app.TypeText(kTxtHeight, L"99");
        EXPECT_EQ(app.CloseWindow(), 0u);
    }
    EXPECT_EQ(ReadSetting(L"Settings", L"Width"), L"7500");
    EXPECT_EQ(ReadSetting(L"Settings", L"PixHeight"), L"33");
    EXPECT_EQ(ReadSetting(L"Settings", L"Top"), L"<absent>");
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), L"E:\\pics\\sub");
}

// At 1.5 times the usual DPI, F1 opens the help window at 1.5 times its size, and its topic
// list holds every topic's name whole in the help's font (Arial 10 pt, 20 pixels high here).
TEST_F(EndToEnd, AtHighDpiTheHelpShowsEveryTopicNameWhole) {
    const int dpi = 144;
    ScreenDpi screen(dpi);
    ASSERT_TRUE(screen.Set());
    Corvane app(L"E:\\pics");
    Screenshot(app, L"window-144dpi");
    PressKey(app.Main(), VK_F1);
    HWND help = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (help = app.FindOwnWindow(L"CorvaneHelpWindow")) != nullptr; }));
    app.Settle();
    RECT frame{};
    GetWindowRect(help, &frame);
    EXPECT_EQ(frame.right - frame.left, MulDiv(640, dpi, 96));
    EXPECT_EQ(frame.bottom - frame.top, MulDiv(480, dpi, 96));

    HWND list = FindWindowExW(help, nullptr, L"ListBox", nullptr);
    ASSERT_NE(list, nullptr);
    const int topics = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    EXPECT_GT(topics, 5);
    RECT client{}, window{};
    GetClientRect(list, &client);
    GetClientRect(help, &window);
    EXPECT_LE(client.right, window.right / 2);
    HFONT font = CreateFontW(-MulDiv(10, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    for (int i = 0; i < topics; ++i) {
        wchar_t text[256] = {};
        const int n = static_cast<int>(
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text)));
        SIZE size{};
        GetTextExtentPoint32W(dc, text, n, &size);
        // The list draws its text a pixel or two in from its edge.
        EXPECT_LE(size.cx + 2, client.right) << Narrow(text);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    Screenshot(app, L"help-144dpi", help);
    PostMessageW(help, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.CloseWindow(), 0u);
}

TEST_F(EndToEnd, HelpOpensTheViewerAndAboutShowsTheIdentity) {
    Corvane app(L"E:\\pics");
    app.Menu(kMnuHelpUse);
    HWND help = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (help = app.FindOwnWindow(L"CorvaneHelpWindow")) != nullptr; }));
    Screenshot(app, L"help", help);
    PostMessageW(help, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return app.FindOwnWindow(L"CorvaneHelpWindow") == nullptr; }));
    app.Click(kCmdHelp);
    ASSERT_TRUE(
        WaitFor([&] { return (help = app.FindOwnWindow(L"CorvaneHelpWindow")) != nullptr; }));
    PostMessageW(help, WM_CLOSE, 0, 0);

    app.Menu(kMnuHelpAbout);
    HWND about = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] { return (about = app.FindOwnWindow(L"#32770", L"About Corvane")) != nullptr; }));
    Screenshot(app, L"about", about);
    const std::wstring text = Corvane::MessageText(about);
    EXPECT_EQ(text.rfind(L"Corvane Ver 2.9  Build(47)\rFor 32-bit Microsoft\u00ae Windows "
                         L"95/98/ME/NT/2000/XP\rDisplay web images in a directory\r",
                         0),
              0u)
        << Narrow(text);
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\r'), 4);
    EXPECT_EQ(text.find(L'\n'), std::wstring::npos);
    Corvane::PressOk(about);
    EXPECT_EQ(app.CloseWindow(), 0u);
}

// ---- what users get wrong and what goes wrong around them ------------------------------------

TEST_F(EndToEnd, ADriveThatIsNotReadyIsReportedAndTheWindowStaysPut) {
    Corvane app(L"E:\\pics");
    app.PickDrive(L'N');
    HWND box = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (box = app.FindOwnWindow(L"#32770", L"Corvane")) != nullptr; }));
    EXPECT_NE(Corvane::MessageText(box).find(L"N:"), std::wstring::npos);
    Corvane::PressOk(box);
    app.Settle();
    EXPECT_EQ(app.Caption(), L"Corvane - E:\\pics");
    EXPECT_EQ(app.Text(kTxtFileCount), L" 7");
    EXPECT_EQ(towupper(app.Text(kDrvDisk).c_str()[0]), L'E');
    EXPECT_EQ(app.CloseWindow(), 0u);
}

TEST_F(EndToEnd, APageThatCannotBeReplacedGoesToTheRootOfC) {
    const std::wstring blocked = L"E:\\locked\\Corvane.htm";
    SetFileAttributesW(blocked.c_str(), FILE_ATTRIBUTE_READONLY);
    DeleteFileW(L"C:\\Corvane.htm");
    Corvane app(L"E:\\locked");
    app.Click(kCmdDisplay);
    ASSERT_TRUE(WaitForRecorder(1));
    EXPECT_EQ(RecorderCalls()[0].args, std::vector<std::string>{"c:\\Corvane.htm"});
    const std::vector<std::string> lines = Lines(ReadFileBytes(L"C:\\Corvane.htm"));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "<HTML><HEAD><TITLE> Corvane - Image Files from E:\\locked</TITLE>");
    EXPECT_EQ(ReadFileBytes(blocked), "earlier page\r\n");
    SetFileAttributesW(blocked.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(app.CloseWindow(), 0u);
}

TEST_F(EndToEnd, AReadOnlyMediumSendsThePageToTheRootOfC) {
    if (!FileExists(L"R:\\r.gif")) GTEST_SKIP() << "no read-only filesystem could be mounted as R:";
    DeleteFileW(L"C:\\Corvane.htm");
    Corvane app(L"R:\\");
    app.Click(kCmdDisplay);
    ASSERT_TRUE(WaitForRecorder(1));
    EXPECT_EQ(RecorderCalls()[0].args, std::vector<std::string>{"c:\\Corvane.htm"});
    const std::vector<std::string> lines = Lines(ReadFileBytes(L"C:\\Corvane.htm"));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "<HTML><HEAD><TITLE> Corvane - Image Files from R:\\</TITLE>");
    EXPECT_EQ(lines[5], "<IMG SRC= \"file:///R|\\r.gif\">");
    EXPECT_FALSE(FileExists(L"R:\\Corvane.htm"));
    EXPECT_EQ(app.CloseWindow(), 0u);
}

TEST_F(EndToEnd, AFileDeletedAfterTheListingIsLeftOutOfThePage) {
    Corvane app(L"E:\\gone");
    ASSERT_EQ(app.Text(kTxtFileCount), L" 2");
    ASSERT_TRUE(DeleteFileW(L"E:\\gone\\g1.gif"));
    app.Click(kCmdDisplay);
    ASSERT_TRUE(WaitForRecorder(1));
    const std::vector<std::string> lines = Lines(ReadFileBytes(L"E:\\gone\\Corvane.htm"));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4].rfind("g2.gif&nbsp;", 0), 0u);
    EXPECT_EQ(app.CloseWindow(), 0u);
}

TEST_F(EndToEnd, AFullDiskIsReportedAndTheEarlierPageIsKept) {
    if (!FileExists(L"F:\\f01.gif")) GTEST_SKIP() << "no small filesystem could be mounted as F:";
    Corvane app(L"F:\\");
    app.Click(kCmdDisplay);
    HWND box = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (box = app.FindOwnWindow(L"#32770", L"Corvane")) != nullptr; }));
    EXPECT_EQ(Corvane::MessageText(box), L"File error: F:\\Corvane.htm");
    Corvane::PressOk(box);
    app.Settle();
    EXPECT_EQ(app.Text(kCmdDisplay), L"Display");
    EXPECT_TRUE(RecorderCalls().empty());
    EXPECT_EQ(ReadFileBytes(L"F:\\Corvane.htm"), "earlier page\r\n");
    EXPECT_EQ(app.CloseWindow(), 0u);
}

TEST_F(EndToEnd, CommandLineArgumentsLandWhereAUserExpects) {
    const std::wstring tooLong = L"E:\\" + std::wstring(300, L'x');
    const struct {
        std::wstring argument;
        std::wstring caption;  // empty: lands in the root of C
    } cases[] = {
        {L"\"E:\\pics with space\"", L"Corvane - E:\\pics with space"},
        {L"E:\\pics\\", L"Corvane - E:\\pics"},
        {L"E:\\", L"Corvane - E:\\"},
        {L"E:\\pics\\a.gif", L"Corvane - E:\\pics"},
        {L"E:\\nothing\\here", L""},
        {L"\\\\nosuchserver\\share\\pics", L""},
        {tooLong, L""},
        {L"a.gif", L""},
        {L"pics", L""},  // relative to the working directory E:\ below
    };
    SetEnvironmentVariableW(L"CORVANE_E2E_WORKDIR", L"E:\\");
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.argument));
        Corvane app(c.argument);
        const std::wstring expected = c.caption.empty() ? L"CORVANE - C:\\" : Upper(c.caption);
        EXPECT_EQ(Upper(app.Caption()), expected);
        EXPECT_EQ(app.CloseWindow(), 0u);
    }
    SetEnvironmentVariableW(L"CORVANE_E2E_WORKDIR", nullptr);
}

TEST_F(EndToEnd, BadStoredSettingsFallBackAndLongTextsSurvive) {
    const std::wstring longText(5000, L'9');
    WriteSetting(L"Settings", L"Top", L"abc");
    WriteSetting(L"Settings", L"Left", L"-99999999999");
    WriteSetting(L"Settings", L"Height", L"1e30");
    WriteSetting(L"Settings", L"Width", L"");
    WriteSetting(L"Settings", L"PixHeight", longText);
    WriteSetting(L"RecentDir", L"Dir2", L"");
    {
        Corvane app(L"E:\\pics");
        RECT r{};
        GetWindowRect(app.Main(), &r);
        EXPECT_GE(r.right - r.left, 6700 / 15);
        EXPECT_GE(r.bottom - r.top, 5000 / 15);
        EXPECT_EQ(app.Text(kTxtHeight), longText);
        app.Menu(kMnuDir1 + 2);  // the empty recent item now stands third: nothing happens
        EXPECT_EQ(app.Caption(), L"Corvane - E:\\pics");
        EXPECT_EQ(app.CloseWindow(), 0u);
    }
    EXPECT_EQ(ReadSetting(L"Settings", L"PixHeight"), longText);
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir3"), L"");
}

}  // namespace

// Windows ending the session unloads the window like a close: the same writes, the minimized
// rule included. A cancelled end writes nothing and the program goes on.
TEST_F(EndToEnd, TheEndOfTheSessionSavesTheSettingsAndACancelledOneNothing) {
    // Logging off and shutting down (no ENDSESSION_LOGOFF) alike.
    for (const LPARAM reason : {static_cast<LPARAM>(ENDSESSION_LOGOFF), LPARAM{0}}) {
        SCOPED_TRACE(reason ? "session ends by log-off, normal window"
                            : "session ends by shutdown, normal window");
        ClearSettings();
        Corvane app(L"E:\\pics");
        SetWindowPos(app.Main(), nullptr, 90, 70, 620, 460, SWP_NOZORDER | SWP_NOACTIVATE);
        app.Settle();
        RECT placed{};
        GetWindowRect(app.Main(), &placed);
        app.TypeText(kTxtWidth, L"77");
        bool agreed = false;
        EXPECT_EQ(app.EndSession(true, agreed, reason), 0u);
        EXPECT_TRUE(agreed);
        EXPECT_EQ(ReadSetting(L"Settings", L"Left"), std::to_wstring(placed.left * 15));
        EXPECT_EQ(ReadSetting(L"Settings", L"Top"), std::to_wstring(placed.top * 15));
        EXPECT_EQ(ReadSetting(L"Settings", L"Width"), L"9300");
        EXPECT_EQ(ReadSetting(L"Settings", L"Height"), L"6900");
        EXPECT_EQ(ReadSetting(L"Settings", L"PixWidth"), L"77");
        EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), L"E:\\pics");
    }
    {
        SCOPED_TRACE("session ends, minimized window");
        ClearSettings();
        WriteSetting(L"Settings", L"Width", L"7500");
        Corvane app(L"E:\\pics\\sub");
        ShowWindow(app.Main(), SW_MINIMIZE);
        app.Settle();
        bool agreed = false;
        EXPECT_EQ(app.EndSession(true, agreed), 0u);
        EXPECT_TRUE(agreed);
        EXPECT_EQ(ReadSetting(L"Settings", L"Width"), L"7500");
        EXPECT_EQ(ReadSetting(L"Settings", L"Top"), L"<absent>");
        EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), L"E:\\pics\\sub");
    }
    {
        SCOPED_TRACE("session end cancelled");
        ClearSettings();
        Corvane app(L"E:\\pics");
        bool agreed = false;
        EXPECT_EQ(app.EndSession(false, agreed), static_cast<DWORD>(STILL_ACTIVE));
        EXPECT_TRUE(agreed);
        EXPECT_TRUE(app.Running());
        EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), L"<absent>");
        EXPECT_EQ(ReadSetting(L"Settings", L"Width"), L"<absent>");
        // Still at work: a type box click is served.
        app.Click(kChkGIF);
        EXPECT_EQ(app.Text(kTxtFileCount), L" 2");
        EXPECT_EQ(app.CloseWindow(), 0u);
        EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), L"E:\\pics");
    }
}

namespace {

// File > Thumbnails ticked from the keyboard (Alt+F, then its access key T), then Display: the
// page links each photo around its thumbnail in the hidden Corvane.thumbs; a second Display
// rewrites no thumbnail, and the tick is stored for the next start.
TEST_F(EndToEnd, ThumbnailsTickedByKeyboardGiveTheThumbnailPage) {
    RemoveThumbnailFolder(L"E:\\thumbs\\Corvane.thumbs");
    DeleteFileW(L"E:\\thumbs\\Corvane.htm");
    {
        Corvane app(L"E:\\thumbs");
        PressKey(app.Main(), 'F', true);  // Alt+F opens the File menu
        Sleep(Patient(500));
        PressKey(app.Main(), 'T', false);  // its access key
        Sleep(Patient(500));
        app.Settle();
        app.Click(kCmdDisplay);
        ASSERT_TRUE(WaitForRecorder(1));
        EXPECT_EQ(app.Text(kCmdDisplay), L"Display");
        EXPECT_EQ(app.Caption(), L"Corvane - E:\\thumbs");
        EXPECT_TRUE(app.Enabled(kCmdExit));

        const std::string page = ReadFileBytes(L"E:\\thumbs\\Corvane.htm");
        for (
            const char* line :
            {"\r\n<FIGURE STYLE=\"--w:300;--h:200\"><A HREF=\"land.jpg\"><IMG "
             "SRC=\"Corvane.thumbs/73/land.jpg.jpg\" "
             "SRCSET=\"Corvane.thumbs/73/land.jpg.jpg 1x, Corvane.thumbs/73/land.jpg%402x.jpg 2x\" "
             "WIDTH=\"300\" HEIGHT=\"200\" ",
             "\r\n<FIGURE STYLE=\"--w:48;--h:32;--x:1\"><A HREF=\"small.gif\"><IMG "
             "SRC=\"small.gif\" WIDTH=\"48\" "
             "HEIGHT=\"32\" ",
             "\r\n<FIGURE STYLE=\"--w:100;--h:200\"><A HREF=\"tall.png\"><IMG "
             "SRC=\"Corvane.thumbs/71/tall.png.jpg\" "
             "SRCSET=\"Corvane.thumbs/71/tall.png.jpg 1x, Corvane.thumbs/71/tall.png%402x.jpg 2x\" "
             "WIDTH=\"100\" HEIGHT=\"200\" "})
            EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
        // Its encoding is the one the system's code page has.
        EXPECT_EQ(page.rfind("<!DOCTYPE html>\r\n<HTML><HEAD><META CHARSET=\"windows-1252\">", 0),
                  0u);
        EXPECT_TRUE(GetFileAttributesW(L"E:\\thumbs\\Corvane.thumbs") & FILE_ATTRIBUTE_HIDDEN);
        EXPECT_EQ(ReadFileBytes(L"E:\\thumbs\\Corvane.thumbs\\73\\land.jpg.jpg").substr(0, 2),
                  "\xFF\xD8");
        EXPECT_EQ(GetFileAttributesW(L"E:\\thumbs\\Corvane.thumbs\\4e\\small.gif.jpg"),
                  INVALID_FILE_ATTRIBUTES);

        const uint64_t land = LastWritten(L"E:\\thumbs\\Corvane.thumbs\\73\\land.jpg.jpg");
        const uint64_t tall = LastWritten(L"E:\\thumbs\\Corvane.thumbs\\71\\tall.png.jpg");
        Sleep(1100);
        app.Click(kCmdDisplay);
        ASSERT_TRUE(WaitForRecorder(2));
        EXPECT_EQ(LastWritten(L"E:\\thumbs\\Corvane.thumbs\\73\\land.jpg.jpg"), land);
        EXPECT_EQ(LastWritten(L"E:\\thumbs\\Corvane.thumbs\\71\\tall.png.jpg"), tall);
        EXPECT_EQ(ReadFileBytes(L"E:\\thumbs\\Corvane.htm"), page);
        EXPECT_EQ(app.PressExit(), 0u);
    }
    EXPECT_EQ(ReadSetting(L"Settings", L"Thumbnails"), L"1");
}

}  // namespace

namespace {

// E:\slow holds 120 large photos (run.sh): a thumbnail run there lasts several seconds.
const wchar_t kSlow[] = L"E:\\slow";
const int kSlowPhotos = 120;

// What a folder holds, by name.
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = fd.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

// The photo count the caption shows during a run ("... - thumbnails 12 of 120"): -1 when it
// shows none.
int CaptionCount(const std::wstring& caption, int& of) {
    const std::wstring mark = std::wstring(L"Corvane - ") + kSlow + L" - thumbnails ";
    if (caption.compare(0, mark.size(), mark) != 0) return -1;
    int done = -1;
    if (swscanf(caption.c_str() + mark.size(), L"%d of %d", &done, &of) != 2) return -1;
    return done;
}

// Nothing but the photos and the earlier page in E:\slow, and nothing but whole thumbnails of
// those photos and their record list in Corvane.thumbs (no temporary file anywhere). Gives the
// thumbnail count.
int CheckSlowFolder() {
    int thumbnails = 0;
    for (const std::wstring& name : NamesIn(kSlow)) {
        const bool photo = name.size() == 8 && name[0] == L's' && name.substr(4) == L".jpg";
        EXPECT_TRUE(photo || name == L"Corvane.htm" || name == L"Corvane.thumbs") << Narrow(name);
    }
    const std::wstring thumbs = std::wstring(kSlow) + L"\\Corvane.thumbs";
    for (const std::wstring& path : ThumbnailFolderFiles(thumbs)) {
        const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
        const bool thumb = name.size() == 12 && name[0] == L's' && name.substr(4) == L".jpg.jpg";
        const bool twice = name.size() == 15 && name[0] == L's' && name.substr(4) == L".jpg@2x.jpg";
        EXPECT_TRUE(thumb || twice || path == L"records.txt") << Narrow(path);
        if (!thumb && !twice) continue;
        EXPECT_EQ(ThumbnailFile(kSlow, name.substr(0, 8), twice), thumbs + L"\\" + path);
        const std::string bytes = ReadFileBytes(thumbs + L"\\" + path);
        EXPECT_TRUE(bytes.size() > 4 && bytes.substr(0, 2) == "\xFF\xD8" &&
                    bytes.substr(bytes.size() - 2) == "\xFF\xD9")
            << Narrow(name) << " is not a whole JPEG";
        thumbnails += thumb;
    }
    return thumbnails;
}

// Thumbnail runs stopped three ways, by real input: Esc, a click on the Display button (which
// reads "Building"), and the close box. Each leaves the earlier page as it was and no temporary
// file; the thumbnails made are kept and the next run goes on from them.
TEST_F(EndToEnd, AStoppedThumbnailRunKeepsTheEarlierPageAndLeavesNoTemporaryFile) {
    const std::wstring thumbs = std::wstring(kSlow) + L"\\Corvane.thumbs";
    RemoveThumbnailFolder(thumbs);
    const std::string earlier = ReadFileBytes(std::wstring(kSlow) + L"\\Corvane.htm");
    ASSERT_EQ(earlier, "earlier page\r\n");
    WriteSetting(L"Settings", L"Thumbnails", L"1");

    Corvane app(kSlow);
    const std::wstring caption = app.Caption();
    // Starts a run with a mouse click on Display and waits until it has made a few thumbnails;
    // gives the count shown then and the run's total.
    auto startRun = [&](int& total) {
        PostClick(app.Control(kCmdDisplay));
        int shown = -1;
        EXPECT_TRUE(WaitFor([&] { return (shown = CaptionCount(app.Caption(), total)) >= 2; }))
            << Narrow(app.Caption());
        EXPECT_EQ(app.Text(kCmdDisplay), L"Building");
        EXPECT_FALSE(app.Enabled(kCmdExit));
        EXPECT_FALSE(app.Enabled(kFilFile));
        EXPECT_TRUE(app.Enabled(kCmdDisplay));
        EXPECT_TRUE(app.Enabled(kCmdHelp));
        return shown;
    };
    // The caption says that the run stopped and wrote no page.
    auto waitForEnd = [&] {
        EXPECT_TRUE(WaitFor([&] {
            return app.Caption() == caption + L" - stopped, no page written";
        })) << Narrow(app.Caption());
        EXPECT_TRUE(WaitFor([&] { return app.Text(kCmdDisplay) == L"Display"; }));
        EXPECT_TRUE(app.Enabled(kCmdExit));
    };

    int total = 0;
    const int seenBeforeEsc = startRun(total);
    EXPECT_EQ(total, kSlowPhotos);
    Screenshot(app, L"thumbnail-run");
    PressKey(app.Main(), VK_ESCAPE, false);
    waitForEnd();
    const int afterEsc = CheckSlowFolder();
    EXPECT_GE(afterEsc, seenBeforeEsc);
    EXPECT_LT(afterEsc, kSlowPhotos);
    EXPECT_EQ(ReadFileBytes(std::wstring(kSlow) + L"\\Corvane.htm"), earlier);

    // The next run makes only the rest; a click on "Building" stops it.
    const int seenBeforeClick = startRun(total);
    EXPECT_EQ(total, kSlowPhotos - afterEsc);
    PostClick(app.Control(kCmdDisplay));
    waitForEnd();
    const int afterClick = CheckSlowFolder();
    EXPECT_GE(afterClick, afterEsc + seenBeforeClick);
    EXPECT_LT(afterClick, kSlowPhotos);
    EXPECT_EQ(ReadFileBytes(std::wstring(kSlow) + L"\\Corvane.htm"), earlier);

    // The close box during a run: it stops, then the settings are saved as always.
    startRun(total);
    EXPECT_EQ(app.CloseWindow(), 0u);
    EXPECT_LT(CheckSlowFolder(), kSlowPhotos);
    EXPECT_EQ(ReadFileBytes(std::wstring(kSlow) + L"\\Corvane.htm"), earlier);
    EXPECT_TRUE(RecorderCalls().empty());  // no page was opened
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), kSlow);
    EXPECT_EQ(ReadSetting(L"Settings", L"Thumbnails"), L"1");
}

// Esc while one photo is still being decoded: the decode ends at once instead of the window
// waiting for it. Help answers within moments, every thumbnail finished behind the slow photo
// is kept, the slow photo is no failure, and the next run makes only it.
TEST_F(EndToEnd, EscWhileAPhotoIsDecodingAnswersAtOnceAndKeepsWhatIsFinished) {
    const std::wstring folder = L"E:\\stall", thumbs = folder + L"\\Corvane.thumbs";
    RemoveThumbnailFolder(thumbs);
    DeleteFileW((folder + L"\\Corvane.htm").c_str());
    WriteSetting(L"Settings", L"Thumbnails", L"1");

    Corvane app(folder);
    const std::wstring caption = app.Caption();
    const std::wstring counting = caption + L" - thumbnails ";
    PostClick(app.Control(kCmdDisplay));
    // The ten small photos are finished; the slow one is still being decoded.
    ASSERT_TRUE(WaitFor([&] { return app.Caption() == counting + L"10 of 11"; }))
        << Narrow(app.Caption());
    const DWORD pressed = GetTickCount();
    PressKey(app.Main(), VK_ESCAPE, false);
    PressKey(app.Main(), VK_F1, false);
    HWND help = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (help = app.FindOwnWindow(L"CorvaneHelpWindow")) != nullptr; }, 3000));
    const DWORD answered = GetTickCount() - pressed;
    EXPECT_LT(answered, static_cast<DWORD>(Patient(3000)));
    std::cout << "Esc and F1 to the help window: " << answered << " ms" << std::endl;
    EXPECT_TRUE(WaitFor([&] { return app.Caption() == caption + L" - stopped, no page written"; }))
        << Narrow(app.Caption());
    PostMessageW(help, WM_CLOSE, 0, 0);

    std::vector<std::wstring> made = ThumbnailFolderFiles(thumbs);
    std::sort(made.begin(), made.end());
    std::vector<std::wstring> expected;
    for (int i = 1; i <= 10; ++i) {
        const std::wstring photo = (i < 10 ? L"b0" : L"b") + std::to_wstring(i) + L".jpg";
        for (bool twice : {false, true})
            expected.push_back(ThumbnailFile(folder, photo, twice).substr(thumbs.size() + 1));
    }
    expected.push_back(L"records.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(made, expected);
    EXPECT_TRUE(ReadFileBytes(thumbs + L"\\failed.txt").empty());

    // The next run makes only the photo the stop cut off.
    PostClick(app.Control(kCmdDisplay));
    EXPECT_TRUE(WaitFor([&] {
        const std::wstring now = app.Caption();
        return now == counting + L"0 of 1" || now == counting + L"1 of 1" || now == caption;
    })) << Narrow(app.Caption());
    EXPECT_TRUE(WaitFor([&] { return RecorderCalls().size() == 1; }, 30000));
    EXPECT_EQ(ThumbnailFolderFiles(thumbs).size(), 23u);  // eleven photos' two, and the records
    EXPECT_NE(
        ReadFileBytes(folder + L"\\Corvane.htm").find("SRC=\"Corvane.thumbs/f2/a-slow.jpg.jpg\""),
        std::string::npos);
    EXPECT_EQ(app.CloseWindow(), 0u);
}

}  // namespace
