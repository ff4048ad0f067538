// The shipped 32-bit corvane.exe, unzipped from the release package beside its help file, run by
// the emulated 32-bit Wine in a 64-bit prefix and driven from this 64-bit program with window
// messages, as the end-to-end suite drives the test build. tests/release/run.sh prepares it.
// CORVANE_EXE is the release exe, CORVANE_REFERENCE_EXE the x86_64 test build's exe, whose page
// the release must write byte for byte. Drive E: holds the fixture folder E:\pics.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "index/image_header.h"

#include <commctrl.h>

using namespace e2e;

namespace {

const std::wstring kFolder = L"E:\\pics";
// Sorted without regard to case; the Greek name is outside the code page. big.png is larger
// than 4 GiB and late.jpg is dated 4 July 2040 12:34:56 (UTC, the zone of the run), past the
// 32-bit time_t range.
const std::vector<std::wstring> kListed = {L"a.gif",    L"big.png",   L"c.jpg",     L"d.png",
                                           L"late.jpg", L"Photo.GIF", L"x & y.gif", L"\u03c9.gif"};

std::wstring ProgramDirectory() {
    const std::wstring exe = Env(L"CORVANE_EXE");
    return exe.substr(0, exe.rfind(L'\\'));
}

std::wstring Upper(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), ::towupper);
    return s;
}

// Starts the x86_64 test build instead of the release while it lives.
class ReferenceExe {
public:
    ReferenceExe() : release_(Env(L"CORVANE_EXE")) {
        SetEnvironmentVariableW(L"CORVANE_EXE", Env(L"CORVANE_REFERENCE_EXE").c_str());
    }
    ~ReferenceExe() { SetEnvironmentVariableW(L"CORVANE_EXE", release_.c_str()); }
    ReferenceExe(const ReferenceExe&) = delete;
    ReferenceExe& operator=(const ReferenceExe&) = delete;

private:
    std::wstring release_;
};

// Real mouse input: the button messages a click leaves in the control's queue, at the centre of
// `r` (client coordinates of `control`). The control does the rest, as under a user's hand.
// Posted messages wait behind sent ones, so the caller waits for the outcome itself.
void PostClick(HWND control, const RECT& r, bool twice) {
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(control, WM_MOUSEMOVE, 0, at);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(control, WM_LBUTTONUP, 0, at);
    if (twice) {
        PostMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        PostMessageW(control, WM_LBUTTONUP, 0, at);
    }
}

void DoubleClickItem(Corvane& app, int listId, const std::wstring& name) {
    const std::vector<std::wstring> items = app.Items(listId);
    const auto found = std::find(items.begin(), items.end(), name);
    ASSERT_NE(found, items.end()) << Narrow(name);
    HWND list = app.Control(listId);
    RECT r{};
    ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(found - items.begin()),
                           reinterpret_cast<LPARAM>(&r)),
              LB_ERR);
    PostClick(list, r, true);
}

void ClickButton(Corvane& app, int id) {
    RECT r{};
    GetClientRect(app.Control(id), &r);
    PostClick(app.Control(id), r, false);
}

// Height 120 pixels, width 90 pixels: every option of the page in play.
void ChoosePixels(Corvane& app) {
    app.Click(kOptHeightPixel);
    app.TypeText(kTxtHeight, L"120");
    app.Click(kOptWidthPixel);
    app.TypeText(kTxtWidth, L"90");
}

std::string PressDisplayAndReadPage(Corvane& app, size_t recorderCalls) {
    ClickButton(app, kCmdDisplay);
    if (!WaitForRecorder(recorderCalls)) return "<no page was opened>";
    return ReadFileBytes(kFolder + L"\\Corvane.htm");
}

// Whether the window's process runs as a 32-bit program in the 64-bit prefix.
bool RunsAs32Bit(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    BOOL wow64 = FALSE;
    const bool known = process && IsWow64Process(process, &wow64);
    if (process) CloseHandle(process);
    return known && wow64;
}

WORD Today() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return static_cast<WORD>(t.wDay);
}

class ReleaseSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        ClearRecorder();
    }
};

TEST_F(ReleaseSmoke, ListsTheFolderWritesTheTestBuildsPageAndOpensWhatIsDoubleClicked) {
    Corvane app(kFolder);
    ASSERT_TRUE(RunsAs32Bit(app.Main())) << "CORVANE_EXE is not running as a 32-bit program";
    EXPECT_EQ(app.Caption(), L"Corvane - E:\\pics");
    EXPECT_EQ(app.Items(kFilFile), kListed);
    EXPECT_EQ(app.Text(kTxtFileCount), L" " + std::to_wstring(kListed.size()));
    // Only the common controls 6, which the manifest asks for, know this message; the classic
    // controls answer 0.
    const LRESULT minVisible = SendMessageW(app.Control(kDrvDisk), CB_GETMINVISIBLE, 0, 0);
    EXPECT_NE(minVisible, 0) << "the release runs with the classic controls, not common controls 6";
    const std::wstring shots = Env(L"CORVANE_E2E_SHOTS");
    if (!shots.empty()) app.SaveScreenshot(shots + L"\\release-window.bmp");

    ChoosePixels(app);
    const WORD day = Today();
    std::string page = PressDisplayAndReadPage(app, 1);
    std::vector<RecorderCall> calls = RecorderCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"E:\\pics\\Corvane.htm"});
    EXPECT_EQ(Upper(Widen(calls[0].cwd)), Upper(ProgramDirectory()));
    // Sizes past 4 GiB and dates past 2038 come out whole.
    EXPECT_NE(page.find("big.png&nbsp;&nbsp;&nbsp; 5,000,000,123 Bytes"), std::string::npos)
        << page;
    EXPECT_NE(
        page.find(
            "late.jpg&nbsp;&nbsp;&nbsp; 1,234 Bytes &nbsp;&nbsp;&nbsp; 07/04/2040 12:34:56<BR>"),
        std::string::npos)
        << page;

    {
        ReferenceExe reference;
        Corvane x64(kFolder);
        ASSERT_FALSE(RunsAs32Bit(x64.Main()));
        EXPECT_EQ(minVisible, SendMessageW(x64.Control(kDrvDisk), CB_GETMINVISIBLE, 0, 0));
        ChoosePixels(x64);
        std::string expected = PressDisplayAndReadPage(x64, 2);
        if (expected != page && Today() != day) {
            // Midnight passed between the two pages: the heading's date differs. Once more,
            // both on the new day.
            page = PressDisplayAndReadPage(app, 3);
            expected = PressDisplayAndReadPage(x64, 4);
        }
        EXPECT_EQ(page, expected) << "the release's page differs from the x86_64 build's";
        EXPECT_EQ(x64.CloseWindow(), 0u);
    }

    ClearRecorder();
    DoubleClickItem(app, kFilFile, L"c.jpg");
    ASSERT_TRUE(WaitForRecorder(1)) << "a double-click on c.jpg opened nothing";
    calls = RecorderCalls();
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"E:\\pics\\c.jpg"});
    EXPECT_EQ(Upper(Widen(calls[0].cwd)), Upper(ProgramDirectory()));

    // The folder list draws its own items; a double-click on one opens it.
    DoubleClickItem(app, kDirDirectory, L"sub");
    EXPECT_TRUE(WaitFor([&] { return app.Caption() == L"Corvane - E:\\pics\\sub"; }))
        << Narrow(app.Caption());
    EXPECT_EQ(app.Items(kFilFile), std::vector<std::wstring>{L"s.png"});
    EXPECT_EQ(app.CloseWindow(), 0u);
}

TEST_F(ReleaseSmoke, F1OpensHowToUseAndAboutShowsItsText) {
    Corvane app(kFolder);
    // F1 as a key message to the focused file list; the program's accelerators take it.
    HWND list = app.Control(kFilFile);
    PostMessageW(list, WM_KEYDOWN, VK_F1, 1);
    PostMessageW(list, WM_KEYUP, VK_F1, static_cast<LPARAM>(0xC0000001));
    HWND help = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        return (help = app.FindOwnWindow(L"CorvaneHelpWindow")) != nullptr;
    })) << "F1 opened no help window";
    wchar_t title[256] = {};
    GetWindowTextW(help, title, 256);
    EXPECT_STREQ(title, L"How to Use Corvane - Corvane Help");
    HWND text = FindWindowExW(help, nullptr, L"EDIT", nullptr);
    ASSERT_NE(text, nullptr);
    // GetWindowText does not ask a control of another process for its text; WM_GETTEXT does.
    std::wstring body(static_cast<size_t>(SendMessageW(text, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    body.resize(static_cast<size_t>(
        SendMessageW(text, WM_GETTEXT, body.size(), reinterpret_cast<LPARAM>(&body[0]))));
    EXPECT_NE(body.find(L"Press Display"), std::wstring::npos) << Narrow(body);
    PostMessageW(help, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return app.FindOwnWindow(L"CorvaneHelpWindow") == nullptr; }));

    app.Menu(kMnuHelpAbout);
    HWND about = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] { return (about = app.FindOwnWindow(L"#32770", L"About Corvane")) != nullptr; }));
    const std::wstring shown = Corvane::MessageText(about);
    EXPECT_EQ(shown.rfind(L"Corvane Ver 2.9  Build(47)\rFor 32-bit Microsoft\u00ae Windows "
                          L"95/98/ME/NT/2000/XP\rDisplay web images in a directory\r",
                          0),
              0u)
        << Narrow(shown);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), L'\r'), 4);
    Corvane::PressOk(about);
    EXPECT_EQ(app.CloseWindow(), 0u);
}

TEST_F(ReleaseSmoke, ExitWritesTheSettingsAndASecondStartRestoresThem) {
    RECT placed{};
    {
        Corvane app(kFolder);
        // Too small a size stops at the minimum that WM_GETMINMAXINFO gives back: 6700 x 5000
        // twips, rounded up to whole pixels.
        SetWindowPos(app.Main(), nullptr, 150, 120, 10, 10, SWP_NOZORDER | SWP_NOACTIVATE);
        app.Settle();
        RECT smallest{};
        GetWindowRect(app.Main(), &smallest);
        EXPECT_EQ(smallest.right - smallest.left, 447);
        EXPECT_EQ(smallest.bottom - smallest.top, 334);
        SetWindowPos(app.Main(), nullptr, 150, 120, 600, 450, SWP_NOZORDER | SWP_NOACTIVATE);
        app.Settle();
        GetWindowRect(app.Main(), &placed);
        app.TypeText(kTxtHeight, L"77");
        app.TypeText(kTxtWidth, L"wide");
        EXPECT_EQ(app.PressExit(), 0u);
    }
    EXPECT_EQ(ReadSetting(L"Settings", L"Left"), std::to_wstring(placed.left * 15));
    EXPECT_EQ(ReadSetting(L"Settings", L"Top"), std::to_wstring(placed.top * 15));
    EXPECT_EQ(ReadSetting(L"Settings", L"Width"), L"9000");
    EXPECT_EQ(ReadSetting(L"Settings", L"Height"), L"6750");
    EXPECT_EQ(ReadSetting(L"Settings", L"PixHeight"), L"77");
    EXPECT_EQ(ReadSetting(L"Settings", L"PixWidth"), L"wide");
    EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), L"E:\\pics");

    Corvane again;
    RECT restored{};
    GetWindowRect(again.Main(), &restored);
    EXPECT_EQ(restored.left, placed.left);
    EXPECT_EQ(restored.top, placed.top);
    EXPECT_EQ(restored.right - restored.left, 600);
    EXPECT_EQ(restored.bottom - restored.top, 450);
    EXPECT_EQ(again.Caption(), L"Corvane - E:\\pics");
    EXPECT_EQ(again.Text(kTxtHeight), L"77");
    EXPECT_EQ(again.Text(kTxtWidth), L"wide");
    EXPECT_EQ(again.CloseWindow(), 0u);
}

// E:\photos: a sideways JPEG (600 x 400, EXIF orientation 6), a picture smaller than the box and
// a damaged file; E:\clear: a PNG with transparency (run.sh). One photo to decode in each.
const std::wstring kPhotos = L"E:\\photos";
const std::wstring kClear = L"E:\\clear";

// Runs `exe` with `arguments` without a window and gives its exit code.
DWORD RunBatch(const std::wstring& exe, const std::wstring& arguments) {
    std::wstring cmd = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 0xFFFFFFFF;
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(Patient(60000))) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// The thumbnails in E:\photos\Corvane.thumbs and its subfolders: name -> their record and
// frame size.
struct Thumbnail {
    std::string record;
    int width = 0, height = 0;
    bool operator==(const Thumbnail& o) const {
        return record == o.record && width == o.width && height == o.height;
    }
};
std::map<std::wstring, Thumbnail> Thumbnails(const std::wstring& folder) {
    const std::wstring thumbs = folder + L"\\Corvane.thumbs";
    std::map<std::wstring, Thumbnail> found;
    for (const std::wstring& path : ThumbnailFolderFiles(thumbs)) {
        if (path.size() < 4 || path.substr(path.size() - 4) != L".jpg") continue;
        Thumbnail t;
        const std::string bytes = ReadFileBytes(thumbs + L"\\" + path);
        corvane::index::ReadJpegComment(bytes, t.record, t.width, t.height);
        EXPECT_EQ(bytes.substr(bytes.size() < 2 ? 0 : bytes.size() - 2), "\xFF\xD9")
            << Narrow(path) << " is not a whole JPEG";
        found[path.substr(path.find_last_of(L'\\') + 1)] = t;  // by its name alone
    }
    return found;
}

void RemoveThumbnailsAndPage(const std::wstring& folder) { RemoveEarlierPage(folder); }

// The 32-bit decoders, the JPEG library built in and the system's for PNG: File > Thumbnails
// ticked, Display writes the page and the thumbnail the x86_64 test build writes, the sideways
// photo stood upright; the batch mode does the same for the PNG. run.sh then looks at the
// sideways photo's thumbnail.
TEST_F(ReleaseSmoke, ThumbnailPagesAreTheTestBuildsWithTheShippedDecoders) {
    std::map<std::wstring, std::string> pages;
    std::map<std::wstring, std::map<std::wstring, Thumbnail>> thumbnails;
    for (const std::wstring& folder : {kPhotos, kClear}) {
        RemoveThumbnailsAndPage(folder);
        ASSERT_EQ(RunBatch(Env(L"CORVANE_REFERENCE_EXE"), L"/index /thumbs " + folder), 0u);
        pages[folder] = ReadFileBytes(folder + L"\\Corvane.htm");
        thumbnails[folder] = Thumbnails(folder);
        // The photo's thumbnail and the one of twice the size.
        ASSERT_EQ(thumbnails[folder].size(), 2u) << Narrow(folder);
        RemoveThumbnailsAndPage(folder);
    }
    const Thumbnail& turned = thumbnails[kPhotos][L"turned.jpg.jpg"];
    EXPECT_EQ(turned.width, 133);
    EXPECT_EQ(turned.height, 200);
    const Thumbnail& twice = thumbnails[kPhotos][L"turned.jpg@2x.jpg"];
    EXPECT_EQ(twice.width, 267);
    EXPECT_EQ(twice.height, 400);

    WriteSetting(L"Settings", L"Thumbnails", L"1");
    {
        Corvane app(kPhotos);
        EXPECT_TRUE(RunsAs32Bit(app.Main()));
        ClickButton(app, kCmdDisplay);
        ASSERT_TRUE(WaitForRecorder(1));
        EXPECT_EQ(ReadFileBytes(kPhotos + L"\\Corvane.htm"), pages[kPhotos]);
        EXPECT_EQ(Thumbnails(kPhotos), thumbnails[kPhotos]);
        EXPECT_NE(ReadFileBytes(kPhotos + L"\\Corvane.thumbs\\failed.txt").find("broken.jpg"),
                  std::string::npos);
        EXPECT_EQ(app.CloseWindow(), 0u);
    }
    EXPECT_EQ(RunBatch(Env(L"CORVANE_EXE"), L"/index /thumbs " + kClear), 0u);
    EXPECT_EQ(ReadFileBytes(kClear + L"\\Corvane.htm"), pages[kClear]);
    EXPECT_EQ(Thumbnails(kClear), thumbnails[kClear]);
}

// The hostile photo set under the 32-bit release's decoders: each file comes out as it does in
// the x86_64 test build (the same page, the same thumbnails, the same failed list), within its
// 2 GB of address space.
TEST_F(ReleaseSmoke, HostileFilesComeOutAsInTheTestBuild) {
    const std::wstring root = L"E:\\hostile";
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((root + L"\\*").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> folders;
    do {
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && fd.cFileName[0] != L'.')
            folders.push_back(root + L"\\" + fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    ASSERT_GE(folders.size(), 10u);
    for (const std::wstring& folder : folders) {
        SCOPED_TRACE(Narrow(folder));
        auto outcome = [&](const std::wstring& exe) {
            RemoveThumbnailsAndPage(folder);
            EXPECT_EQ(RunBatch(exe, L"/index /thumbs " + folder), 0u);
            const std::string result = ReadFileBytes(folder + L"\\Corvane.htm") + "\n" +
                                       ReadFileBytes(folder + L"\\Corvane.thumbs\\failed.txt");
            auto thumbs = Thumbnails(folder);
            RemoveThumbnailsAndPage(folder);
            return std::make_pair(result, thumbs);
        };
        const auto reference = outcome(Env(L"CORVANE_REFERENCE_EXE"));
        EXPECT_FALSE(reference.first.empty());
        const auto release = outcome(Env(L"CORVANE_EXE"));
        EXPECT_EQ(release.first, reference.first);
        EXPECT_TRUE(release.second == reference.second);
    }
}

}  // namespace
