// The smaller Win32 services: regional separators, code page output, clock, process,
// documents folder and message boxes.
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "platform/win32/text.h"
#include "platform/win32/win32_platform.h"
#include "win32/platform_test_util.h"

namespace corvane::testing {
namespace {

using namespace platform::win32;

// Wine takes the user locale from LANG/LC_ALL. The plain run has the default (en-US); a second
// run (tests/CMakeLists.txt) sets a German locale and CORVANE_EXPECT_SEPARATORS.
TEST(Win32Regional, SeparatorsOfTheUserLocale) {
    const char* expected = std::getenv("CORVANE_EXPECT_SEPARATORS");
    const char* locales = std::getenv("LOCPATH");
    const char* lang = std::getenv("LANG");
    // The test is skipped only when all three variables are set and the locale's folder is
    // missing. With LOCPATH=/l and LANG=xx the folder looked for is Z:\l\xx.
    if (expected && locales && lang &&
        !Exists(WindowsPathOfUnix(std::string(locales) + "/" + lang)))
        GTEST_SKIP() << "locale " << lang << " was not built in " << locales;
    // The three separators are compared as one string in the order date, time, thousands. An unset
    // or empty variable means the en-US set.
    std::string want = expected && *expected ? expected : "/:,";
    platform::Separators s = Win32Regional().Get();
    EXPECT_EQ(s.date + s.time + s.thousands, want);
}

// One conversion: the UTF-8 input and the exact bytes expected in the given code page. Both are C
// strings, so a case cannot contain a zero byte.
struct EncodeCase {
    unsigned codePage;
    const char* utf8;
    const char* expected;
};

TEST(Win32CodePage, EncodesWithReferencesForWhatTheCodePageLacks) {
    const EncodeCase cases[] = {
        {1252, "", ""},
        {1252, "Plain ASCII & <b>?</b>\r\n", "Plain ASCII & <b>?</b>\r\n"},
        {1252, "Caf\xC3\xA9 \xE2\x82\xAC 5", "Caf\xE9 \x80 5"},  // e-acute, euro
        {1252, "\xCE\xA9mega", "&#937;mega"},                    // Greek capital omega
        {1252, "x\xC4\x81y", "x&#257;y"},                        // a-macron: no best-fit "a"
        {1252, "\xE2\x88\x9E", "&#8734;"},                       // infinity: no best-fit "8"
        {1252, "\xF0\x9F\x98\x80!", "&#128512;!"},               // outside the BMP: one reference
        {1252, "?\xE6\x97\xA5?", "?&#26085;?"},                  // a real "?" stays
        {932, "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},   // Shift-JIS
        {932, "caf\xC3\xA9", "caf&#233;"},
        {1251, "\xD0\x96 \xC3\xA9", "\xC6 &#233;"},
    };
    // The reference carries the decimal code point, not the UTF-8 bytes: CE A9 is 14 * 64 + 41 =
    // 937, hence &#937;. Whether one is needed depends on the target: e-acute is the byte E9 in
    // 1252, but &#233; in 932 and 1251.
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(Win32CodePage(c.codePage).Encode(c.utf8), c.expected)
            << "code page " << c.codePage << ": " << c.utf8;
    }
}

TEST(Win32CodePage, SystemCodePageIsTheDefault) {
    Win32CodePage acp;
    Win32CodePage explicitAcp(GetACP());
    const std::string text = "Caf\xC3\xA9 \xCE\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80 plain";
    EXPECT_EQ(acp.Encode(text), explicitAcp.Encode(text));
    // The comparison above holds for any system code page, but the literal bytes below are right
    // for 1252 only, so this line tells a wrong prefix from a wrong encoder.
    EXPECT_EQ(GetACP(), 1252u);  // what the test prefix runs with
    EXPECT_EQ(acp.Encode(text), "Caf\xE9 &#937; &#26085; &#128512; plain");
}

TEST(Win32Text, ConversionsBetweenUtf8AndWide) {
    std::wstring wide;
    ASSERT_TRUE(Utf8ToWide("a\xC3\xA9\xF0\x9F\x98\x80", wide));
    // wchar_t has 16 bits here, so the code point U+1F600 becomes the surrogate pair D83D DE00,
    // and the way back must join it into four UTF-8 bytes again.
    EXPECT_EQ(wide, std::wstring(L"a\x00E9\xD83D\xDE00"));
    std::string back;
    ASSERT_TRUE(WideToUtf8(wide, back));
    EXPECT_EQ(back, "a\xC3\xA9\xF0\x9F\x98\x80");
    // The strict pair reports bad input by returning false, and Utf8ToWide also clears what the
    // output held from the earlier call. Narrow and Widen put U+FFFD, in UTF-8 EF BF BD, in place
    // of the bad part and keep the rest.
    EXPECT_FALSE(Utf8ToWide("bad \xC3", wide));
    EXPECT_TRUE(wide.empty());
    EXPECT_FALSE(WideToUtf8(std::wstring(L"x\xD800y"), back));
    EXPECT_EQ(Narrow(std::wstring(L"x\xD800y")), "x\xEF\xBF\xBDy");
    EXPECT_EQ(Widen("bad \xC3"), std::wstring(L"bad \xFFFD"));
    // Empty input is a success with an empty result and must not be mistaken for a failed
    // conversion.
    ASSERT_TRUE(Utf8ToWide("", wide));
    ASSERT_TRUE(WideToUtf8(L"", back));
    EXPECT_EQ(back, "");
}

TEST(Win32Clock, NowIsTheLocalTimeOfTheRuntime) {
    // The clock can tick between the calls, so the runtime's time is taken before and after, and a
    // match with any second in that range is enough.
    std::time_t before = std::time(nullptr);
    platform::LocalTime now = Win32Clock().Now();
    std::time_t after = std::time(nullptr);
    // The C runtime's local time, an independent route to the same clock.
    bool matched = false;
    for (std::time_t t = before; t <= after && !matched; ++t) {
        std::tm tm = *std::localtime(&t);
        // std::tm counts years from 1900 and months from 0, while LocalTime holds calendar
        // numbers: tm_year 124 and tm_mon 0 stand for year 2024, month 1.
        matched = now.year == tm.tm_year + 1900 && now.month == tm.tm_mon + 1 &&
                  now.day == tm.tm_mday && now.hour == tm.tm_hour && now.minute == tm.tm_min &&
                  now.second == tm.tm_sec;
    }
    EXPECT_TRUE(matched) << now.year << "-" << now.month << "-" << now.day << " " << now.hour << ":"
                         << now.minute << ":" << now.second;
}

TEST(Win32Process, ArgumentIsTheRestOfTheCommandLine) {
    // The program name ends at its closing quote, or at the first blank if it is not quoted.
    // Blanks before the argument are dropped, but its own quotes and trailing blanks stay. An
    // unterminated quote takes the whole line and leaves no argument.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"corvane.exe", L""},
        {L"corvane.exe D:\\Pics", L"D:\\Pics"},
        {L"corvane.exe  \t D:\\Pics ", L"D:\\Pics "},
        {L"\"C:\\Program Files\\corvane.exe\" \"D:\\My Pics\"", L"\"D:\\My Pics\""},
        {L"\"C:\\Program Files\\corvane.exe\"\"D:\\x\"", L"\"D:\\x\""},
        {L"\"C:\\Program Files\\corvane.exe\"", L""},
        {L"\"unterminated name", L""},
        {L"corvane.exe a \"b c\" d", L"a \"b c\" d"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArgumentOfCommandLine(c.first), c.second) << Narrow(c.first);
}

TEST(Win32Process, ProgramDirectoryHoldsThisProgram) {
    std::string dir = Win32Process().ProgramDirectory();
    // The length is asserted first because the next lines index into the string and call back() on
    // it.
    ASSERT_GE(dir.size(), 3u);
    EXPECT_EQ(dir[1], ':');
    EXPECT_NE(dir.back(), '\\');
    EXPECT_TRUE(Exists(dir + "\\corvane_win32_tests.exe")) << dir;
}

// The window's user data holds a pointer to the test's counter. It is read for WM_APP alone, since
// CreateWindowW sends other messages before the pointer is set.
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP) ++*reinterpret_cast<int*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(Win32Process, PendingEventsRunAndAQuitRequestIsKept) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CorvanePendingEventsTest";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    int count = 0;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&count));
    PostMessageW(hwnd, WM_APP, 0, 0);
    PostMessageW(hwnd, WM_APP, 0, 0);

    Win32Process().ProcessPendingEvents();
    EXPECT_EQ(count, 2);

    // PostQuitMessage only marks the queue, and WM_QUIT is handed out once no posted message is
    // left. ProcessPendingEvents therefore meets it after the WM_APP and must leave it for the
    // program's main loop, with its exit code 7.
    PostQuitMessage(7);
    PostMessageW(hwnd, WM_APP, 0, 0);
    Win32Process().ProcessPendingEvents();
    MSG msg;
    bool quit = false;
    // This stands in for the main loop and empties the queue, so that no WM_QUIT remains to end
    // the modal loop of a later message box.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            EXPECT_EQ(msg.wParam, 7u);
        } else {
            DispatchMessageW(&msg);
        }
    }
    EXPECT_TRUE(quit);
    // The window must go before the function returns, as it still points at the local counter.
    DestroyWindow(hwnd);
}

TEST(Win32DocumentsFolder, FindsAndCreatesTheDocumentsFolder) {
    Win32DocumentsFolder documents;
    std::string path;
    ASSERT_TRUE(documents.Find(path));
    DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(path.substr(0, 9), "C:\\users\\");
    EXPECT_EQ(path.substr(path.size() - 10), "\\Documents");

    // Removed (when it is an empty folder of its own), it is created again.
    if (RemoveDirectoryW(Widen(path).c_str())) {
        std::string again;
        ASSERT_TRUE(documents.Find(again));
        EXPECT_EQ(again, path);
        EXPECT_TRUE(GetFileAttributesW(Widen(path).c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    }
}

// The box is answered from another thread, which reads its title and text first.
TEST(Win32Dialogs, MessageBoxShowsTextAndTitle) {
    std::string seenText, seenTitle;
    std::thread answer([&] {
        // The box appears only after the main thread has entered MessageBox below, so this thread
        // polls for it, up to 200 times with 50 ms between, about 10 seconds.
        for (int i = 0; i < 200; ++i) {
            HWND box = FindWindowW(L"#32770", L"Corvane \xCE\xA9");
            box = box ? box : FindWindowW(L"#32770", Widen("Corvane \xCE\xA9").c_str());
            if (box) {
                wchar_t buffer[256] = {};
                GetDlgItemTextW(box, 0xFFFF, buffer, 256);
                seenText = Narrow(buffer);
                GetWindowTextW(box, buffer, 256);
                seenTitle = Narrow(buffer);
                // The answer comes last: once it is handled the box is gone and its texts can no
                // longer be read.
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(50);
        }
    });
    int result =
        Win32Dialogs().MessageBox(0, "File error: C:\\x\\Corvane.htm", MB_OK, "Corvane \xCE\xA9");
    // The thread writes to locals of this test by reference, so it must have ended before they are
    // compared or go out of scope.
    answer.join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(seenText, "File error: C:\\x\\Corvane.htm");
    EXPECT_EQ(seenTitle, "Corvane \xCE\xA9");
}

}  // namespace
}  // namespace corvane::testing
