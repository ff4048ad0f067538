/*
 * Answers the program's questions about its surroundings: the local time, the user's separators,
 * its command line argument and its folder. It also encodes UTF-8 text for a Windows code page,
 * handles waiting window messages and ends the process. Wide text obtained from the system goes
 * through Narrow, so callers receive UTF-8; only the encoder returns bytes in another code page.
 */
#include <windows.h>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace corvane::platform::win32 {

namespace {

// The count returned includes the terminating null, so a one-character separator is reported as 2
// and n - 1 drops the null. On failure `out` keeps its value, and Get then returns that separator
// as Separators was constructed.
bool LocaleText(LCTYPE type, std::string& out) {
    wchar_t buffer[32] = {};
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 32);
    if (n <= 0) return false;
    out = Narrow(std::wstring_view(buffer, static_cast<size_t>(n - 1)));
    return true;
}

// Code pages for which WideCharToMultiByte takes neither flags nor a default-character report.
bool TakesNoFlags(UINT cp) {
    return cp == 42 || cp == 50220 || cp == 50221 || cp == 50222 || cp == 50225 || cp == 50227 ||
           cp == 50229 || cp == 52936 || cp == 54936 || (cp >= 57002 && cp <= 57011) ||
           cp == 65000 || cp == CP_UTF8;
}

bool IsAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

LocalTime Win32Clock::Now() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return ToLocalTime(st);
}

Separators Win32Regional::Get() {
    Separators s;
    LocaleText(LOCALE_SDATE, s.date);
    LocaleText(LOCALE_STIME, s.time);
    LocaleText(LOCALE_STHOUSAND, s.thousands);
    return s;
}

unsigned Win32CodePage::Number() { return codePage_ ? codePage_ : GetACP(); }

// Works in stages: ASCII is returned as it is, other text is converted whole if nothing gets lost,
// and the rest goes character by character. A character the code page cannot hold becomes a
// decimal reference such as "&#8364;".
std::string Win32CodePage::Encode(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::wstring wide = Widen(utf8);
    UINT cp = codePage_ == CP_ACP ? GetACP() : codePage_;
    if (cp == CP_UTF8) return Narrow(wide);

    const bool plain = TakesNoFlags(cp);
    // Without this flag Windows may put in a similar-looking character without reporting a
    // default, and the changed text would pass as converted.
    const DWORD flags = plain ? 0 : WC_NO_BEST_FIT_CHARS;
    const int length = static_cast<int>(wide.size());
    std::string out;

    // Most text converts whole; only text with unrepresentable characters goes one by one.
    if (!plain) {
        BOOL usedDefault = FALSE;
        int n =
            WideCharToMultiByte(cp, flags, wide.data(), length, nullptr, 0, nullptr, &usedDefault);
        if (n > 0 && !usedDefault) {
            out.resize(static_cast<size_t>(n));
            WideCharToMultiByte(cp, flags, wide.data(), length, &out[0], n, nullptr, nullptr);
            return out;
        }
    }

    out.reserve(wide.size() + 16);
    for (size_t i = 0; i < wide.size();) {
        wchar_t c = wide[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t units = 1;
        uint32_t codePoint = c;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            units = 2;
            // Joins a surrogate pair so that the reference names one character: D83D DE00 gives
            // 0x10000 + 0xF400 + 0x200 = 0x1F600, written as "&#128512;".
            codePoint = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) +
                        (static_cast<uint32_t>(wide[i + 1]) - 0xDC00);
        }
        // A character is kept only when it converts and reads back as itself.
        char bytes[16];
        BOOL usedDefault = FALSE;
        int n = WideCharToMultiByte(cp, flags, &wide[i], static_cast<int>(units), bytes,
                                    sizeof bytes, nullptr, plain ? nullptr : &usedDefault);
        bool kept = false;
        if (n > 0 && !usedDefault) {
            wchar_t back[4];
            int m = MultiByteToWideChar(cp, 0, bytes, n, back, 4);
            // For code pages that cannot report a default character, usedDefault stays false and
            // this comparison alone detects a substitute, which reads back as something else.
            kept = m == static_cast<int>(units) &&
                   std::wstring_view(back, units) == std::wstring_view(&wide[i], units);
        }
        if (kept)
            out.append(bytes, static_cast<size_t>(n));
        else
            out += "&#" + std::to_string(codePoint) + ";";
        i += units;
    }
    return out;
}

// Drops the program name and the blanks after it and keeps the remainder untouched, inner quotes
// and trailing blanks included: "C:\a b\x.exe" /index, with the name quoted, gives /index. A quote
// that is never closed takes the whole line as the name and leaves an empty argument.
std::wstring ArgumentOfCommandLine(std::wstring_view commandLine) {
    size_t i = 0, n = commandLine.size();
    if (n > 0 && commandLine[0] == L'"') {
        i = commandLine.find(L'"', 1);
        i = i == std::wstring_view::npos ? n : i + 1;
    } else {
        while (i < n && commandLine[i] != L' ' && commandLine[i] != L'\t') ++i;
    }
    while (i < n && (commandLine[i] == L' ' || commandLine[i] == L'\t')) ++i;
    return std::wstring(commandLine.substr(i));
}

std::string Win32Process::Argument() {
    const wchar_t* line = GetCommandLineW();
    return Narrow(ArgumentOfCommandLine(line ? line : L""));
}

std::string Win32Process::ProgramDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) return std::string();
        // XP truncates without a terminator and without an error: grow until it fits.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        // A length equal to the buffer size means the path was cut off; 260 characters become 520,
        // and so on.
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) return Narrow(path);
    // "C:\app\x.exe" gives "C:\app", but "C:\x.exe" keeps its backslash, because "C:" alone means
    // the current directory of that drive.
    path.resize(slash == 2 && path[1] == L':' ? slash + 1 : slash);
    return Narrow(path);
}

void Win32Process::ProcessPendingEvents() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leave the quit request for the main loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            // Stopping here matters: the next PeekMessageW would fetch the quit request just
            // posted, and the loop would never end.
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void Win32Process::ExitNow(int code) { ExitProcess(static_cast<UINT>(code)); }

}  // namespace corvane::platform::win32
