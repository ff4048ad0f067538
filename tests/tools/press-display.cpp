// Clicks Display in a running Corvane window as the mouse would, then watches for message boxes
// while the page is opened (tests/scripts/run_script_test.sh). Waits up to 30 s for a
// top-level window captioned CAPTION, posts a left click to the middle of its Display button,
// then, for up to SECONDS (default 15), answers every message box that any process shows with
// OK and writes one line for each to standard output:
//   box=<caption>|<text>
// It stops watching a second after the file DONE_FILE (a Windows path) holds anything: the
// page's opener wrote it. Exit code: 0 when it clicked, 1 when no such window showed, 2 for a
// wrong command line.
// Usage: press-display CAPTION DONE_FILE [SECONDS]
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/win32/text.h"

namespace {

using corvane::platform::win32::Narrow;

// The Display button: the view numbers its controls from 100 in tab order.
constexpr int kCmdDisplay = 102;

std::wstring Text(HWND window) {
    wchar_t buffer[2048] = {};
    GetWindowTextW(window, buffer, 2048);
    return buffer;
}

struct Boxes {
    std::set<HWND> seen;
    int count = 0;
};

BOOL CALLBACK StaticText(HWND child, LPARAM lp) {
    wchar_t cls[64] = {};
    GetClassNameW(child, cls, 64);
    std::wstring text = Text(child);
    if (_wcsicmp(cls, L"Static") == 0 && !text.empty()) {
        auto* out = reinterpret_cast<std::wstring*>(lp);
        if (!out->empty()) *out += L" ";
        *out += text;
    }
    return TRUE;
}

BOOL CALLBACK AnswerBox(HWND window, LPARAM lp) {
    auto* boxes = reinterpret_cast<Boxes*>(lp);
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(window) || boxes->seen.count(window))
        return TRUE;
    boxes->seen.insert(window);
    ++boxes->count;
    std::wstring text;
    EnumChildWindows(window, StaticText, reinterpret_cast<LPARAM>(&text));
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n') c = L' ';
    std::printf("box=%s|%s\n", Narrow(Text(window)).c_str(), Narrow(text).c_str());
    std::fflush(stdout);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
}

bool HoldsAnything(const std::wstring& file) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) &&
           (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: press-display CAPTION DONE_FILE [SECONDS]\n");
        return 2;
    }
    const std::wstring caption = argv[1], done = argv[2];
    const int seconds = argc == 4 ? _wtoi(argv[3]) : 15;

    HWND main = nullptr;
    for (int waited = 0; waited < 30000 && !main; waited += 100) {
        main = FindWindowW(L"CorvaneMainWindow", caption.c_str());
        if (!main) Sleep(100);
    }
    HWND display = main ? GetDlgItem(main, kCmdDisplay) : nullptr;
    if (!display) {
        std::fprintf(stderr, "press-display: no window captioned %s\n", Narrow(caption).c_str());
        return 1;
    }
    RECT r{};
    GetClientRect(display, &r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(display, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(display, WM_LBUTTONUP, 0, at);

    Boxes boxes;
    int doneFor = -1;  // ms since DONE_FILE was first seen holding anything
    for (int waited = 0; waited < seconds * 1000 && doneFor < 1000; waited += 50) {
        EnumWindows(AnswerBox, reinterpret_cast<LPARAM>(&boxes));
        if (doneFor >= 0)
            doneFor += 50;
        else if (HoldsAnything(done))
            doneFor = 0;
        Sleep(50);
    }
    std::printf("boxes=%d opened=%d\n", boxes.count, doneFor >= 0 ? 1 : 0);
    return 0;
}
