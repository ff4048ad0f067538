// The bare walk that the batch mode is measured against: the work "corvane /index /s TOP" cannot
// do without, written directly against Win32 with nothing of the program's own code.
//
//   corvane_walk_baseline TOP
//
// Each folder is enumerated once (FindFirstFileExW, basic information, large fetch); hidden,
// system and reparse-point folders are not entered. The gif/jpg/png files of a folder are sorted
// by LCMapStringW keys of the user's locale, their page lines formatted (name, grouped size,
// local date and time, image URL), the text converted to the ANSI code page once, written to a
// temporary file and renamed over "baseline.htm" of the folder. One line per folder written goes
// to the standard output, in one write. Subfolders are walked in the same key order.
//
// Frozen: the batch mode's goal is stated as a ratio to this program. Change it only together
// with a note of the figures measured before and after.
//
// Built a second time as corvane_walk_listing (CORVANE_WALK_LISTING_ONLY): the same walk and
// pages with nothing per folder beyond its listing and its subfolders' order, not even the line
// per page written (only the closing one). The frozen program above is what it was; this one is
// the floor a folder's cost is measured against.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Image {
    std::wstring name;
    std::string key;
    unsigned long long size;
    FILETIME written;
};

std::string Key(const std::wstring& text) {
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const int n = LCMapStringW(LOCALE_USER_DEFAULT, flags, text.c_str(),
                               static_cast<int>(text.size()), nullptr, 0);
    std::string key(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        LCMapStringW(LOCALE_USER_DEFAULT, flags, text.c_str(), static_cast<int>(text.size()),
                     reinterpret_cast<LPWSTR>(&key[0]), n);
    return key;
}

bool IsImage(const wchar_t* name) {
    const size_t n = wcslen(name);
    if (n < 4 || name[n - 4] != L'.') return false;
    wchar_t ext[4];
    for (int i = 0; i < 3; ++i) ext[i] = static_cast<wchar_t>(towlower(name[n - 3 + i]));
    ext[3] = 0;
    return !wcscmp(ext, L"gif") || !wcscmp(ext, L"jpg") || !wcscmp(ext, L"png");
}

void Two(std::wstring& out, int v) {
    out += static_cast<wchar_t>(L'0' + v / 10 % 10);
    out += static_cast<wchar_t>(L'0' + v % 10);
}

void Grouped(std::wstring& out, unsigned long long v) {
    wchar_t digits[32];
    int n = 0;
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + v % 10);
        v /= 10;
    } while (v);
    while (n) {
        out += digits[--n];
        if (n && n % 3 == 0) out += L',';
    }
}

void DateTime(std::wstring& out, const FILETIME& utc) {
    FILETIME local;
    SYSTEMTIME st{};
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &st);
    Two(out, st.wMonth);
    out += L'/';
    Two(out, st.wDay);
    out += L'/';
    Two(out, st.wYear / 100);
    Two(out, st.wYear % 100);
    out += L' ';
    Two(out, st.wHour);
    out += L':';
    Two(out, st.wMinute);
    out += L':';
    Two(out, st.wSecond);
}

bool WritePage(const std::wstring& dir, std::vector<Image>& images) {
    std::wstring text = L"<HTML><HEAD><TITLE> Baseline - Image Files from " + dir +
                        L"</TITLE>\r\n<META NAME=\"Generator\" content=\"baseline\"></HEAD><BODY>"
                        L"\r\n<H4>" +
                        dir +
                        L"\\*.gif;*.jpg;*.png &nbsp;&nbsp;&nbsp; Image files"
                        L"  on 01/01/2000</H4><P>\r\n";
    const std::wstring url = L"file:///" + dir.substr(0, 1) + L"|" + dir.substr(2) + L"\\";
    for (const Image& image : images) {
        text += L"<HR>\r\n";
        text += image.name;
        text += L"&nbsp;&nbsp;&nbsp; ";
        Grouped(text, image.size);
        text += L" Bytes &nbsp;&nbsp;&nbsp; ";
        DateTime(text, image.written);
        text += L"<BR>\r\n<IMG SRC= \"";
        text += url;
        text += image.name;
        text += L"\">\r\n";
    }
    text += L"</P></BODY></HTML>\r\n";

    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string bytes(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &bytes[0], n,
                            nullptr, nullptr);

    const std::wstring temp = dir + L"\\~baseline.htm.tmp", target = dir + L"\\baseline.htm";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                    done == bytes.size();
    CloseHandle(h);
    if (!ok || !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

int pages = 0, failures = 0;

// One write per line, as a program that reports to a console or a log does (the C runtime's
// standard output is unbuffered on a device such as NUL: a system call per piece of a line).
void Report(const std::wstring& line) {
    const std::wstring text = line + L"\r\n";
    const int n = WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string bytes(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), &bytes[0], n,
                            nullptr, nullptr);
    DWORD done = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &done, nullptr);
}

void Walk(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileExW((dir + L"\\*").c_str(), static_cast<FINDEX_INFO_LEVELS>(1), &fd,
                                FindExSearchNameMatch, nullptr, 2);
    if (h == INVALID_HANDLE_VALUE) {
        ++failures;
        return;
    }
    std::vector<Image> images;
    std::vector<std::pair<std::string, std::wstring>> below;
    do {
        const wchar_t* n = fd.cFileName;
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(fd.dwFileAttributes &
                  (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT)))
                below.push_back({Key(n), n});
        } else if (!(fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) &&
                   IsImage(n)) {
            images.push_back(
                {n, Key(n),
                 (static_cast<unsigned long long>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow,
                 fd.ftLastWriteTime});
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);

    if (!images.empty()) {
        std::sort(images.begin(), images.end(),
                  [](const Image& a, const Image& b) { return a.key < b.key; });
        if (WritePage(dir, images)) {
            ++pages;
#ifndef CORVANE_WALK_LISTING_ONLY
            Report(L"Wrote " + dir + L"\\baseline.htm (" + std::to_wstring(images.size()) +
                   L" images)");
#endif
        } else {
            ++failures;
        }
    }
    std::sort(below.begin(), below.end());
    for (const auto& sub : below) Walk(dir + L"\\" + sub.second);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane_walk_baseline TOP\n");
        return 2;
    }
    std::wstring top = argv[1];
    while (top.size() > 3 && top.back() == L'\\') top.pop_back();
    Walk(top);
    Report(L"Done: " + std::to_wstring(pages) + L" pages, " + std::to_wstring(failures) +
           L" failures");
    return failures ? 1 : 0;
}
