// Stand-in for the program the shell starts for pages and images in the test prefix: appends
// its arguments and its current directory to a log file and exits. The log is named by
// CORVANE_RECORDER_LOG, else C:\tools\recorder.log. One record:
//   arg=<each argument, UTF-8>
//   cwd=<current directory>
//   end
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr,
                            nullptr);
    return s;
}

std::wstring LogPath() {
    wchar_t buffer[1024];
    DWORD n = GetEnvironmentVariableW(L"CORVANE_RECORDER_LOG", buffer, 1024);
    if (n > 0 && n < 1024) return buffer;
    return L"C:\\tools\\recorder.log";
}

}  // namespace

int main() {
    std::string record;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i) record += "arg=" + Utf8(argv[i]) + "\r\n";
    wchar_t cwd[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, cwd);
    record += "cwd=" + Utf8(cwd) + "\r\nend\r\n";

    // Another recorder may be appending at the same moment: retry while the file is busy.
    std::wstring log = LogPath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        HANDLE h = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            BOOL ok = WriteFile(h, record.data(), static_cast<DWORD>(record.size()), &written,
                                nullptr);
            CloseHandle(h);
            return ok && written == record.size() ? 0 : 2;
        }
        Sleep(50);
    }
    return 1;
}
