// What the Wine benchmarks share: a millisecond clock and the test for an image file's name.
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

}  // namespace corvane::bench
