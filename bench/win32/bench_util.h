// What the Wine benchmarks share: a millisecond clock, the test for an image file's name, and a
// window that keeps Wine's desktop process up.
// (bench/win32/batch/walk_baseline.cpp keeps its own copies: it is the frozen reference.)
#pragma once

#include <windows.h>

#include <cwchar>
#include <cwctype>

namespace corvane::bench {

inline double NowMs() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Ends in .gif, .jpg or .png, in any case.
inline bool IsImageName(const wchar_t* name) {
    const size_t n = wcslen(name);
    if (n < 4 || name[n - 4] != L'.') return false;
    wchar_t ext[4];
    for (int i = 0; i < 3; ++i) ext[i] = static_cast<wchar_t>(towlower(name[n - 3 + i]));
    ext[3] = 0;
    return !wcscmp(ext, L"gif") || !wcscmp(ext, L"jpg") || !wcscmp(ext, L"png");
}

// Under Wine the first window of a desktop, or a program loading the common controls, starts
// the desktop's own process (explorer.exe /desktop), which ends a second or so after the last
// such program: a run of corvane.exe (whose batch mode keeps a hidden window) that comes soon
// after another finds it running, one that comes later pays for its start (about 150 ms). A
// window of the driver, never shown, keeps the desktop up for every run, as Windows has it.
// Destroy it with DestroyWindow.
inline HWND KeepDesktopUp() {
    return CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                           nullptr);
}

}  // namespace corvane::bench
