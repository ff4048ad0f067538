// Stand-in for the program the shell starts for pages and images in the test prefix: appends
// its arguments and its current directory to a log file and exits. The log is named by
// CORVANE_RECORDER_LOG, else C:\tools\recorder.log. One record:
//   arg=<each argument, UTF-8>
//   cwd=<current directory>
//   end
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/win32/text.h"

namespace {

using corvane::platform::win32::Narrow;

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
    for (int i = 1; argv && i < argc; ++i) record += "arg=" + Narrow(argv[i]) + "\r\n";
    wchar_t cwd[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, cwd);
    record += "cwd=" + Narrow(cwd) + "\r\nend\r\n";

    // Another recorder may be appending at the same moment: retry while the file is busy.
    std::wstring log = LogPath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        HANDLE h = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            BOOL ok =
                WriteFile(h, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
            CloseHandle(h);
            return ok && written == record.size() ? 0 : 2;
        }
        Sleep(50);
    }
    return 1;
}
