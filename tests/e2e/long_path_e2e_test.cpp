// End to end, paths longer than Windows' old limit, and a shell that cannot open what it gets.
// Drive L: (mapped by tests/e2e/run.sh to an empty folder) gets two nested trees at run time:
//   L:\deep\...   a folder of 300 characters, whose page has a short name the shell can take
//   L:\deeper\... a folder of 1,000 characters in fifty levels: even its short name is too long
// Each holds a.gif and c.jpg. The recorder is the program registered for pages and images.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

const std::wstring kGenerator =
    L"<META NAME=\"Generator\" content=\"Corvane Ver 2.9.47 http://www.corvane.example/\">"
    L"</HEAD><BODY>";

std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }

// The folder of `length` characters below `top` (nested names of up to `longestName`
// characters), made with its two images.
std::wstring MakeTree(const std::wstring& top, size_t length, size_t longestName) {
    std::wstring path = top;
    CreateDirectoryW(Long(path).c_str(), nullptr);
    for (int part = 1; path.size() < length; ++part) {
        const size_t room = length - path.size() - 1;
        size_t size = room > longestName ? longestName : room;
        if (room > longestName && room - longestName < 5) size = room - 6;
        std::wstring name = L"level" + std::to_wstring(part) + L"-";
        name += std::wstring(size > name.size() ? size - name.size() : 0, L'x');
        path += L"\\" + name.substr(0, size);
        CreateDirectoryW(Long(path).c_str(), nullptr);
    }
    CopyFileW(L"E:\\pics\\a.gif", Long(path + L"\\a.gif").c_str(), FALSE);
    CopyFileW(L"E:\\pics\\c.jpg", Long(path + L"\\c.jpg").c_str(), FALSE);
    return path;
}

std::string Utf8(const std::wstring& s) { return Narrow(s); }

// "03/01/2003" and "14:05:09", as the page writes dates and times with US settings.
std::string Date(const SYSTEMTIME& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04u", t.wMonth, t.wDay, t.wYear);
    return text;
}
std::string Time(const SYSTEMTIME& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
    return text;
}

// "a.gif&nbsp;&nbsp;&nbsp; 1,234 Bytes &nbsp;&nbsp;&nbsp; 03/01/2003 14:05:09<BR>" from what
// the system says of the file.
std::string FileLine(const std::wstring& folder, const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(Long(folder + L"\\" + Widen(name)).c_str(),
                                     GetFileExInfoStandard, &data));
    std::string size = std::to_string(data.nFileSizeLow);
    for (int at = static_cast<int>(size.size()) - 3; at > 0; at -= 3) size.insert(at, ",");
    FILETIME local{};
    SYSTEMTIME t{};
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &t);
    return name + "&nbsp;&nbsp;&nbsp; " + size + " Bytes &nbsp;&nbsp;&nbsp; " + Date(t) + " " +
           Time(t) + "<BR>";
}

// The page of a folder holding a.gif and c.jpg, all three types listed, full size, written
// today: what the window and the batch mode must write.
void ExpectPage(const std::string& page, const std::wstring& folder) {
    const std::string dir = Utf8(folder);
    const std::string url = "file:///L|" + dir.substr(2);
    SYSTEMTIME today{};
    GetLocalTime(&today);
    const std::string expected =
        "<HTML><HEAD><TITLE> Corvane - Image Files from " + dir + "</TITLE>\r\n" +
        Utf8(kGenerator) + "\r\n" + "<H4>" + dir +
        "\\*.gif;*.jpg;*.png &nbsp;&nbsp;&nbsp; Image files  on " + Date(today) + "</H4><P>\r\n" +
        "<HR>\r\n" + FileLine(folder, "a.gif") + "\r\n" + "<IMG SRC= \"" + url + "\\a.gif\">\r\n" +
        "<HR>\r\n" + FileLine(folder, "c.jpg") + "\r\n" + "<IMG SRC= \"" + url + "\\c.jpg\">\r\n" +
        "</P></BODY></HTML>\r\n";
    EXPECT_EQ(page, expected);
}

std::wstring LongName(const std::string& shortPath) {
    wchar_t full[4096] = {};
    const DWORD n = GetLongPathNameW(Widen(shortPath).c_str(), full, 4096);
    return n > 0 && n < 4096 ? std::wstring(full, n) : std::wstring();
}

// The recorder got `path` by a name of at most 259 characters, or the program said that the
// path is too long (`tooLong`, then pressed away). Gives the message seen, if any.
void ExpectOpenedOrTold(Corvane& app, const std::wstring& path, size_t recorderCalls,
                        const std::wstring& tooLong) {
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        box = app.FindOwnWindow(L"#32770", L"Corvane");
        return box || RecorderCalls().size() >= recorderCalls;
    }));
    if (box) {
        EXPECT_EQ(Corvane::MessageText(box), tooLong);
        Corvane::PressOk(box);
        EXPECT_LT(RecorderCalls().size(), recorderCalls);
        return;
    }
    const std::vector<RecorderCall> calls = RecorderCalls();
    ASSERT_EQ(calls.back().args.size(), 1u);
    const std::string given = calls.back().args[0];
    EXPECT_LE(given.size(), 259u) << given;
    EXPECT_EQ(_wcsicmp(LongName(given).c_str(), path.c_str()), 0) << given;
}

class LongPaths : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        ClearRecorder();
        const DWORD root = GetFileAttributesW(L"L:\\");
        ASSERT_TRUE(root != INVALID_FILE_ATTRIBUTES && (root & FILE_ATTRIBUTE_DIRECTORY))
            << "drive L: is mapped by tests/e2e/run.sh";
        deep_ = MakeTree(L"L:\\deep", 300, 60);
        deeper_ = MakeTree(L"L:\\deeper", 1000, 20);
        ASSERT_EQ(deep_.size(), 300u);
        ASSERT_EQ(deeper_.size(), 1000u);
    }
    std::wstring deep_, deeper_;
};

// Opened from the command line, and by a double-click on the last folder in the folder list:
// the list, Display, a double-clicked file, and Exit with the settings saved.
TEST_F(LongPaths, TheWindowWorksInLongFoldersAndTheShellNeverGetsALongPath) {
    struct Case {
        std::wstring folder;
        bool byDoubleClick;
    };
    for (const Case& c :
         {Case{deep_, false}, Case{deep_, true}, Case{deeper_, false}, Case{deeper_, true}}) {
        SCOPED_TRACE(Utf8(c.folder.substr(0, 12)) + " " + std::to_string(c.folder.size()) +
                     (c.byDoubleClick ? " by double-click" : " from the command line"));
        ClearRecorder();
        DeleteFileW(Long(c.folder + L"\\Corvane.htm").c_str());
        const size_t slash = c.folder.rfind(L'\\');
        Corvane app(c.byDoubleClick ? c.folder.substr(0, slash) : c.folder);
        if (c.byDoubleClick) app.OpenFolder(c.folder.substr(slash + 1));
        ASSERT_EQ(app.Caption(), L"Corvane - " + c.folder);
        EXPECT_EQ(app.Items(kFilFile), (std::vector<std::wstring>{L"a.gif", L"c.jpg"}));

        const std::wstring page = c.folder + L"\\Corvane.htm";
        app.Click(kCmdDisplay);
        ExpectOpenedOrTold(
            app, page, 1, L"Corvane wrote " + page + L" but cannot open it: the path is too long.");
        ExpectPage(ReadFileBytes(Long(page)), c.folder);

        const size_t before = RecorderCalls().size();
        app.DoubleClickFile(L"c.jpg");
        ExpectOpenedOrTold(app, c.folder + L"\\c.jpg", before + 1,
                           L"Cannot open " + c.folder + L"\\c.jpg: the path is too long.");
        // The long one is refused, the shorter one opened.
        EXPECT_EQ(RecorderCalls().size(), c.folder == deep_ ? 2u : 0u);

        ASSERT_TRUE(app.Running());
        EXPECT_EQ(app.PressExit(), 0u);
        EXPECT_EQ(ReadSetting(L"RecentDir", L"Dir1"), c.folder);
        EXPECT_NE(ReadSetting(L"Settings", L"Width"), L"<absent>");
    }
}

// The batch mode walks into both folders and writes the window's page there.
TEST_F(LongPaths, TheBatchModeWritesThePagesOfLongFolders) {
    for (const std::wstring& folder : {deep_, deeper_})
        DeleteFileW(Long(folder + L"\\Corvane.htm").c_str());
    const std::wstring cmd = L"\"" + Env(L"CORVANE_EXE") + L"\" /index /s L:\\";
    std::wstring line = cmd;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &si, &pi));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, static_cast<DWORD>(Patient(120000))), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);
    for (const std::wstring& folder : {deep_, deeper_}) {
        const std::string page = ReadFileBytes(Long(folder + L"\\Corvane.htm"));
        ExpectPage(page, folder);
        // Byte for byte the window's page, but for the date it was written on.
        Corvane app(folder);
        app.Click(kCmdDisplay);
        HWND box = nullptr;
        WaitFor([&] {
            box = app.FindOwnWindow(L"#32770", L"Corvane");
            return box || !RecorderCalls().empty();
        });
        if (box) Corvane::PressOk(box);
        ClearRecorder();
        EXPECT_EQ(ReadFileBytes(Long(folder + L"\\Corvane.htm")), page);
        EXPECT_EQ(app.CloseWindow(), 0u);
    }
}

// With no program for pages or images, the program says so after the system has had its say;
// the page stays written.
class WithoutAProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        ClearRecorder();
        for (const wchar_t* key : {L".htm", L".gif"}) {
            HKEY k = nullptr;
            ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &k), ERROR_SUCCESS);
            RegCloseKey(k);
            ASSERT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, key), ERROR_SUCCESS) << Narrow(key);
        }
    }
    void TearDown() override {
        for (const wchar_t* ext : {L"htm", L"gif"}) {
            HKEY k = nullptr;
            const std::wstring key = std::wstring(L".") + ext;
            const std::wstring value = std::wstring(L"CorvaneTest.") + ext;
            RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                            nullptr);
            RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(k);
        }
    }

    // Presses away the system's own boxes; gives the text of Corvane's.
    static std::wstring CorvanesMessage(Corvane& app) {
        HWND box = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            if (HWND system = app.FindOwnWindow(L"#32770", L"Error")) Corvane::PressOk(system);
            box = app.FindOwnWindow(L"#32770", L"Corvane");
            return box != nullptr;
        }));
        if (!box) return std::wstring();
        const std::wstring text = Corvane::MessageText(box);
        Corvane::PressOk(box);
        return text;
    }
};

TEST_F(WithoutAProgram, DisplayAndADoubleClickSayThatNoProgramIsSet) {
    DeleteFileW(L"E:\\pics\\Corvane.htm");
    Corvane app(L"E:\\pics");
    app.Click(kCmdDisplay);
    EXPECT_EQ(CorvanesMessage(app),
              L"Corvane wrote E:\\pics\\Corvane.htm but Windows could not open it: no program is "
              L"set to open this type of file.");
    EXPECT_TRUE(FileExists(L"E:\\pics\\Corvane.htm"));

    app.DoubleClickFile(L"a.gif");
    EXPECT_EQ(CorvanesMessage(app),
              L"Windows could not open E:\\pics\\a.gif: no program is set to open this type of "
              L"file.");
    EXPECT_TRUE(RecorderCalls().empty());
    ASSERT_TRUE(app.Running());
    EXPECT_EQ(app.CloseWindow(), 0u);
}

}  // namespace
