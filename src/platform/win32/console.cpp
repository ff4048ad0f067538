#include <windows.h>

#include "platform/win32/console.h"
#include "platform/win32/text.h"

namespace corvane::platform::win32 {

namespace {

// A handle that leads somewhere: a console, a file, a pipe or a device such as NUL.
bool Usable(HANDLE h, bool& console) {
    console = false;
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        console = true;
        return true;
    }
    return GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

ConsoleLines::ConsoleLines() {
    bool outConsole = false, errConsole = false;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const bool outUsable = Usable(out, outConsole);
    const bool errUsable = Usable(err, errConsole);
    if (outUsable) out_ = {out, outConsole};
    if (errUsable) err_ = {err, errConsole};
    if ((!outUsable || !errUsable) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
        if (screen != INVALID_HANDLE_VALUE) {
            if (!outUsable) out_ = {screen, true};
            if (!errUsable) err_ = {screen, true};
        }
    }
    codePage_ = GetConsoleOutputCP();
    if (codePage_ == 0) codePage_ = GetOEMCP();
}

std::string ConsoleLines::Encode(std::string_view line, unsigned codePage) {
    std::wstring wide = Widen(line);
    wide += L"\r\n";
    if (codePage == CP_UTF8) return Narrow(wide);
    // No best fit: a name shown as "Cafe" would look like another, real path. Some code pages
    // take neither that flag nor a substitute of the caller's; they bring their own.
    struct Way {
        DWORD flags;
        const char* substitute;
    };
    for (const Way way : {Way{WC_NO_BEST_FIT_CHARS, "?"}, Way{0, nullptr}}) {
        const int n = WideCharToMultiByte(codePage, way.flags, wide.data(),
                                          static_cast<int>(wide.size()), nullptr, 0, way.substitute,
                                          nullptr);
        if (n <= 0) continue;
        std::string bytes(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(codePage, way.flags, wide.data(), static_cast<int>(wide.size()),
                            &bytes[0], n, way.substitute, nullptr);
        return bytes;
    }
    return Narrow(wide);
}

void ConsoleLines::Write(const Stream& s, std::string_view line) {
    if (!s.handle) return;
    if (s.console) {
        std::wstring wide = Widen(line);
        wide += L"\r\n";
        DWORD written = 0;
        WriteConsoleW(s.handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    const std::string bytes = Encode(line, codePage_);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(s.handle, p, static_cast<DWORD>(left), &written, nullptr) || written == 0)
            return;  // the reader went away: nothing more can be told
        p += written;
        left -= written;
    }
}

void ConsoleLines::OutProgress(std::string_view text) {
    if (!OutIsConsole()) return;
    std::wstring wide = Widen(text);
    // One row: a line that wrapped could not be taken back by a carriage return.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    size_t width = 80;
    if (GetConsoleScreenBufferInfo(out_.handle, &info) && info.dwSize.X > 1)
        width = static_cast<size_t>(info.dwSize.X);
    if (wide.size() > width - 1) wide = L"..." + wide.substr(wide.size() - (width - 4));
    const size_t shown = wide.size();
    if (shown < progressWidth_) wide.append(progressWidth_ - shown, L' ');
    wide = L"\r" + wide;
    if (shown == 0) wide += L"\r";  // cleared: the next line starts at the left edge
    DWORD written = 0;
    WriteConsoleW(out_.handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    progressWidth_ = shown;
}

}  // namespace corvane::platform::win32
