#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"
#include "platform/windows_path.h"

namespace corvane::platform::win32 {

namespace {

// Empty texts go to the shell as null, as the shell expects for "no parameters".
const wchar_t* OrNull(const std::wstring& s) { return s.empty() ? nullptr : s.c_str(); }

// The shell's failure as a system error code. Wine leaves an unrelated last error behind and
// only sets the old SE_ERR_ number in hInstApp, which Windows sets too.
DWORD ErrorOf(const SHELLEXECUTEINFOW& sei, DWORD lastError) {
    switch (static_cast<INT_PTR>(reinterpret_cast<intptr_t>(sei.hInstApp))) {
    case 0:
        return ERROR_OUTOFMEMORY;
    case SE_ERR_FNF:
        return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF:
        return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED:
        return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ERROR_BAD_FORMAT:
        return ERROR_BAD_FORMAT;
    case SE_ERR_SHARE:
        return ERROR_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
        return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
        return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND:
        return ERROR_DLL_NOT_FOUND;
    default:
        return lastError;
    }
}

// The system's text for an error, without the line end and final period it comes with.
std::string SystemText(DWORD error) {
    wchar_t buffer[1024] = {};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, buffer, 1024, nullptr);
    std::wstring text(buffer, n < 1024 ? n : 0);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    if (text.empty()) return "error " + std::to_string(error);
    return Narrow(text);
}

}  // namespace

std::wstring ShellPath(const std::wstring& path) {
    if (path.size() <= kShellPathMax) return path;
    const std::wstring given = SystemPath(path);
    DWORD n = GetShortPathNameW(given.c_str(), nullptr, 0);
    if (n == 0) return std::wstring();
    std::wstring shortPath(n, L'\0');
    n = GetShortPathNameW(given.c_str(), &shortPath[0], n);
    if (n == 0 || n >= shortPath.size()) return std::wstring();
    shortPath.resize(n);
    shortPath = WithoutLongPathPrefix(shortPath);
    return shortPath.size() <= kShellPathMax ? shortPath : std::wstring();
}

ShellResult Win32Shell::Open(uintptr_t ownerWindow, const std::string& operation,
                             const std::string& file, const std::string& parameters,
                             const std::string& workingDirectory, int showCommand) {
    ShellResult result;
    std::wstring op, wfile, params, dir;
    if (!Utf8ToWide(operation, op) || !Utf8ToWide(file, wfile) || !Utf8ToWide(parameters, params) ||
        !Utf8ToWide(workingDirectory, dir)) {
        result.outcome = ShellResult::Outcome::kInvalidPath;
        return result;
    }
    // No path longer than the shell's buffers reaches it.
    wfile = ShellPath(wfile);
    if (wfile.empty()) {
        result.outcome = ShellResult::Outcome::kTooLong;
        return result;
    }
    dir = ShellPath(dir);  // none at all rather than one too long

    // No SEE_MASK_FLAG_NO_UI: the system offers its own picker or error where it has one.
    SHELLEXECUTEINFOW sei = {};
    sei.cbSize = sizeof sei;
    sei.hwnd = reinterpret_cast<HWND>(ownerWindow);
    sei.lpVerb = OrNull(op);
    sei.lpFile = wfile.c_str();
    sei.lpParameters = OrNull(params);
    sei.lpDirectory = OrNull(dir);
    sei.nShow = showCommand;
    if (ShellExecuteExW(&sei)) return result;
    const DWORD lastError = GetLastError();
    if (lastError == ERROR_CANCELLED) {
        result.outcome = ShellResult::Outcome::kCancelled;
        return result;
    }
    const DWORD error = lastError == ERROR_NO_ASSOCIATION ? lastError : ErrorOf(sei, lastError);
    if (error == ERROR_NO_ASSOCIATION) {
        result.outcome = ShellResult::Outcome::kNoAssociation;
        return result;
    }
    result.outcome = ShellResult::Outcome::kFailed;
    result.reason = SystemText(error);
    return result;
}

// shfolder.dll is loaded when asked for, from the system folder: a system without it still
// starts, and the caller falls back to its default folder.
bool Win32DocumentsFolder::Find(std::string& path) {
    using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    wchar_t system[MAX_PATH + 1] = {};
    UINT n = GetSystemDirectoryW(system, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return false;
    std::wstring dll = std::wstring(system, n) + L"\\shfolder.dll";
    HMODULE module = LoadLibraryW(dll.c_str());
    if (!module) return false;
    auto getFolderPath = reinterpret_cast<GetFolderPath>(
        reinterpret_cast<void*>(GetProcAddress(module, "SHGetFolderPathW")));
    wchar_t buffer[MAX_PATH + 1] = {};
    HRESULT hr = getFolderPath ? getFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr,
                                               SHGFP_TYPE_CURRENT, buffer)
                               : E_FAIL;
    FreeLibrary(module);
    if (FAILED(hr) || buffer[0] == 0) return false;
    std::string found;
    if (!WideToUtf8(buffer, found)) return false;
    path = found;
    return true;
}

}  // namespace corvane::platform::win32
