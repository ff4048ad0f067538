/*
 * Does the file, process and path work of the Win32 tests, partly through Windows calls and partly
 * through a Linux shell started from Wine. Paths come in as UTF-8 and are widened at each Windows
 * call. RunShell carries the Linux side: the drive links and MakeFolderWithFile build a script for
 * it, and it learns the result by polling a marker file with ReadBytes. RunCapture serves Windows
 * programs, which give a real process handle and a pipe. Scratch folders and marker files take
 * their names from the process id and a running number.
 */
#include "win32/platform_test_util.h"

#include <cstdlib>
#include <vector>

namespace corvane::testing {

ScratchFolder::ScratchFolder() {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base(temp, n);
    if (!base.empty() && base.back() == L'\\') base.pop_back();
    static int counter = 0;
    for (;;) {
        std::wstring candidate = base + L"\\corvane-plat-" +
                                 std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(++counter);
        // Creating the folder is also the test for whether the name is free. A folder left by an
        // earlier process with the same id moves on to the next number; any other error would
        // repeat forever, so it aborts.
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = Narrow(candidate);
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    }
}

ScratchFolder::~ScratchFolder() { RemoveTree(Widen(path_)); }

// Works depth first, since RemoveDirectoryW takes only empty folders. Errors are ignored, so a
// missing path does no harm and a file still in use stays behind with its parents.
void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = path + L"\\" + name;
            // A read-only file would refuse deletion. The folder check below uses the attributes
            // from the search, which this reset does not touch.
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(h, &fd));
        // The search handle is closed before the folder is removed, because an open one can keep
        // it in place.
        FindClose(h);
    }
    RemoveDirectoryW(path.c_str());
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == bytes.size();
}

// Sharing for writing lets a test read a log that another process still has open, so the content
// may stop in the middle of a record.
bool ReadBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    // A successful read of 0 bytes is the end of the file and leaves ok true; a failed read leaves
    // it false, with the bytes read so far kept.
    while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(h);
    return ok;
}

bool MakeFolder(const std::string& path) {
    return CreateDirectoryW(Widen(path).c_str(), nullptr) != 0;
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string UnixPath(const std::string& windowsPath) {
    // Wine's own mapping, exported by kernel32 for winepath and friends.
    using Fn = char*(CDECL*)(LPCWSTR);
    static Fn toUnix = reinterpret_cast<Fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // Only Wine exports this function; elsewhere the result is empty, which callers take as no
    // mapping.
    if (!toUnix) return std::string();
    char* unix = toUnix(Widen(windowsPath).c_str());
    if (!unix) return std::string();
    std::string result = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// Relies on Z: standing for the Linux root and does not check that the path exists: /tmp/a becomes
// Z:\tmp\a.
std::string WindowsPathOfUnix(const std::string& unixPath) {
    std::string w = "Z:" + unixPath;
    for (char& c : w)
        if (c == '/') c = '\\';
    return w;
}

namespace {

// Single quotes for the shell.
std::string Quote(const std::string& s) {
    std::string q = "'";
    // A quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
    // added and the text reopened: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

// Wine gives no waitable handle for a Linux process: the script reports its exit code in a
// marker file, which is polled for.
int RunShell(const std::string& script) {
    static int counter = 0;
    std::string marker = "/tmp/corvane-sh-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(++counter);
    // The parentheses keep an exit in the script from skipping the echo. The code is written under
    // another name and then moved, so the poll never meets a half-written marker. The whole goes
    // between double quotes on the command line, so the script must contain none.
    std::string wrapped =
        "(" + script + "); echo $? > " + marker + ".tmp; mv " + marker + ".tmp " + marker;
    std::wstring line = L"Z:\\bin\\sh -c \"" + Widen(wrapped) + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write to the command line, so it gets a buffer of its own with a
    // terminator.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return -1;
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    std::string markerPath = WindowsPathOfUnix(marker);
    for (int waited = 0; waited < 30000; waited += 20) {
        std::string text;
        if (ReadBytes(markerPath, text) && !text.empty()) {
            DeleteFileW(Widen(markerPath).c_str());
            return std::atoi(text.c_str());
        }
        Sleep(20);
    }
    // After about 30 seconds the result is the same as for a failed start, although the script may
    // still be running.
    return -1;
}

int RunCapture(const std::wstring& commandLine, std::string& output) {
    output.clear();
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return -1;
    // The child must inherit the write end only.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi;
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    BOOL started = CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                  nullptr, nullptr, &si, &pi);
    // The parent's copy of the write end has to be closed before reading, or the pipe would never
    // report its end.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return -1;
    }
    char chunk[4096];
    DWORD got = 0;
    // Reading comes before waiting: a child that fills the pipe blocks until it is emptied and
    // would never exit. Error output arrives here too, mixed with the standard output.
    while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0)
        output.append(chunk, got);
    CloseHandle(readEnd);
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

bool MapDrive(char letter, const std::string& unixFolder) {
    const char* prefix = std::getenv("WINEPREFIX");
    std::string dosdevices = prefix && *prefix ? std::string(prefix) + "/dosdevices"
                                               : UnixPath("C:\\") + "/../dosdevices";
    // Setting bit 0x20 turns a capital letter into a small one, so D and d both give the link d:.
    std::string link = dosdevices + "/" + static_cast<char>(letter | 0x20) + ":";
    // With -n an existing link to a folder is itself replaced; without it the new link would land
    // inside that folder.
    return RunShell("ln -sfn " + Quote(unixFolder) + " " + Quote(link)) == 0;
}

void UnmapDrive(char letter) {
    const char* prefix = std::getenv("WINEPREFIX");
    std::string dosdevices = prefix && *prefix ? std::string(prefix) + "/dosdevices"
                                               : UnixPath("C:\\") + "/../dosdevices";
    RunShell("rm -f " + Quote(dosdevices + "/" + static_cast<char>(letter | 0x20) + ":"));
}

std::string PathOfLength(const std::string& base, size_t length, size_t longestName) {
    std::string path = base;
    int part = 0;
    while (path.size() < length) {
        const size_t room = length - path.size() - 1;  // after the backslash
        size_t size = room > longestName ? longestName : room;
        // A full name here would leave 4 characters or fewer for the last one, or none. With room
        // 103 and a limit of 100, this name gets 97 and the next pass has room for exactly 5.
        if (room > longestName && room - longestName < 5) size = room - 6;  // room for one more
        std::string name = "p" + std::to_string(++part);
        if (size > name.size()) name += std::string(size - name.size(), 'x');
        path += "\\" + name.substr(0, size);
    }
    return path;
}

bool MakeFolderWithFile(const std::string& folder, const std::string& name,
                        const std::string& bytes) {
    // Wine maps only paths whose parent exists: the rest is appended in Linux form.
    std::string existing = folder, rest;
    while (!Exists(existing)) {
        const size_t slash = existing.rfind('\\');
        // Stops at the drive: in C:\x the backslash is at index 2, so a missing first-level folder
        // gives false. For C:\t\p1\p2 with only C:\t present, the loop ends with rest as /p1/p2.
        if (slash == std::string::npos || slash < 3) return false;
        rest = "/" + existing.substr(slash + 1) + rest;
        existing.resize(slash);
    }
    const std::string mapped = UnixPath(existing);
    // A failed mapping stays empty; with the rest appended it would name a folder at the Linux
    // root.
    const std::string unix = mapped.empty() ? mapped : mapped + rest;
    // The path, name and bytes stand between plain single quotes, so they must contain no quotes
    // of either kind. The %s format writes the bytes as they are, with no line end added.
    return !unix.empty() && RunShell("mkdir -p '" + unix + "' && printf '%s' '" + bytes + "' > '" +
                                     unix + "/" + name + "'") == 0;
}

}  // namespace corvane::testing
