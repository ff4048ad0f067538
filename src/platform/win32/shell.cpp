#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace corvane::platform::win32 {

namespace {

// Empty texts go to the shell as null, as the shell expects for "no parameters".
const wchar_t* OrNull(const std::wstring& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

bool Win32Shell::Open(uintptr_t ownerWindow, const std::string& operation, const std::string& file,
                      const std::string& parameters, const std::string& workingDirectory,
                      int showCommand) {
    std::wstring op, wfile, params, dir;
    if (!Utf8ToWide(operation, op) || !Utf8ToWide(file, wfile) ||
        !Utf8ToWide(parameters, params) || !Utf8ToWide(workingDirectory, dir))
        return false;
    // The shell's own result (no program for the type, file gone) is not examined.
    ShellExecuteW(reinterpret_cast<HWND>(ownerWindow), OrNull(op), wfile.c_str(), OrNull(params),
                  OrNull(dir), showCommand);
    return true;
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
    HRESULT hr = getFolderPath ? getFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE,
                                               nullptr, SHGFP_TYPE_CURRENT, buffer)
                               : E_FAIL;
    FreeLibrary(module);
    if (FAILED(hr) || buffer[0] == 0) return false;
    std::string found;
    if (!WideToUtf8(buffer, found)) return false;
    path = found;
    return true;
}

}  // namespace corvane::platform::win32
