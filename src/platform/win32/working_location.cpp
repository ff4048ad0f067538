#include <windows.h>
#include <winnetwk.h>

#include <cwctype>

#include "platform/windows_path.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace corvane::platform::win32 {

namespace {

char UpperLetter(wchar_t c) {
    if (c >= L'a' && c <= L'z') return static_cast<char>(c - L'a' + 'A');
    if (c >= L'A' && c <= L'Z') return static_cast<char>(c);
    return 0;
}

bool DriveExists(char letter) {
    return letter >= 'A' && letter <= 'Z' && (GetLogicalDrives() & (1u << (letter - 'A')));
}

std::wstring RootOf(char letter) {
    std::wstring root = L"A:\\";
    root[0] = static_cast<wchar_t>(letter);
    return root;
}

std::string Root(char letter) { return std::string(1, letter) + ":\\"; }

// From this length SetCurrentDirectoryW refuses a folder whatever its form (before Windows 10
// 1607, or without the long-path setting): such a folder is only recorded in the table.
constexpr size_t kLongFolderFrom = MAX_PATH - 1;

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool EnterFolder(const std::wstring& path) {
    return SetCurrentDirectoryW(SystemPath(path, PathUse::kCurrentDirectory).c_str()) != FALSE;
}

// "C:\Photos\" -> "C:\Photos"; a root keeps its backslash.
std::wstring TrimTrailingSlash(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

std::wstring FullPath(const std::wstring& path) {
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return std::wstring();
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(path.c_str(), n, &full[0], nullptr);
    if (n == 0 || n >= full.size()) return std::wstring();
    full.resize(n);
    return full;
}

std::wstring ProcessDirectory() {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return std::wstring();
    std::wstring dir(n, L'\0');
    n = GetCurrentDirectoryW(n, &dir[0]);
    if (n == 0 || n >= dir.size()) return std::wstring();
    dir.resize(n);
    return dir;
}

// Asked through a handle to the root where the system has the call (Vista and later): Wine's
// GetVolumeInformationW first tries to read the volume's device, and where it may not (the drive
// it maps to the Linux root) prints a line to the terminal at every start. The handle gives the
// same label without touching the device. XP lacks the call and asks by path, as does a failure.
std::wstring VolumeLabel(char letter) {
    using ByHandle = BOOL(WINAPI*)(HANDLE, LPWSTR, DWORD, LPDWORD, LPDWORD, LPDWORD, LPWSTR, DWORD);
    static const ByHandle byHandle = reinterpret_cast<ByHandle>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetVolumeInformationByHandleW")));
    const std::wstring root = SystemPath(RootOf(letter));
    wchar_t label[MAX_PATH + 1] = {};
    if (byHandle) {
        HANDLE handle = CreateFileW(root.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            const BOOL read =
                byHandle(handle, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0);
            CloseHandle(handle);
            if (read) return label;
        }
    }
    if (!GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                               nullptr, 0))
        return std::wstring();
    return label;
}

std::wstring NetworkName(char letter) {
    wchar_t local[3] = {static_cast<wchar_t>(letter), L':', 0};
    wchar_t remote[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH + 1;
    if (WNetGetConnectionW(local, remote, &size) != NO_ERROR) return std::wstring();
    return remote;
}

DriveInfo::Type ToType(UINT type) {
    switch (type) {
    case DRIVE_REMOVABLE:
        return DriveInfo::Type::Removable;
    case DRIVE_FIXED:
        return DriveInfo::Type::Fixed;
    case DRIVE_REMOTE:
        return DriveInfo::Type::Remote;
    case DRIVE_CDROM:
        return DriveInfo::Type::CdRom;
    case DRIVE_RAMDISK:
        return DriveInfo::Type::RamDisk;
    default:
        return DriveInfo::Type::Unknown;
    }
}

}  // namespace

Win32WorkingLocation::Win32WorkingLocation() {
    std::wstring dir = ProcessDirectory();
    char letter = dir.size() >= 2 && dir[1] == L':' ? UpperLetter(dir[0]) : 0;
    if (letter) {
        current_ = letter;
        dir = TrimTrailingSlash(dir);
        dir[0] = static_cast<wchar_t>(letter);
        perDrive_[letter] = Narrow(dir);
    }
}

std::string Win32WorkingLocation::CurrentDirectory() {
    return share_.empty() ? DriveDirectory(current_) : share_;
}

std::string Win32WorkingLocation::DriveDirectory(char drive) {
    char letter = UpperLetter(static_cast<unsigned char>(drive));
    auto it = perDrive_.find(letter);
    return it != perDrive_.end() ? it->second : Root(letter ? letter : drive);
}

void Win32WorkingLocation::ChangeDrive(const std::string& text) {
    char letter = text.empty() ? 0 : UpperLetter(static_cast<unsigned char>(text[0]));
    QuietDriveErrors quiet;
    if (!DriveExists(letter)) throw Failure(text);
    const std::wstring dir = Widen(DriveDirectory(letter));
    const bool entered = dir.size() >= kLongFolderFrom ? IsFolder(dir) : EnterFolder(dir);
    if (!entered) {
        // The remembered directory may have gone since; the drive's root will do.
        if (!EnterFolder(RootOf(letter))) throw Failure(text);
        perDrive_[letter] = Root(letter);
    }
    current_ = letter;
    share_.clear();
}

void Win32WorkingLocation::ChangeDirectory(const std::string& path) {
    std::wstring w;
    if (!Utf8ToWide(path, w) || w.empty()) throw Failure(path);
    if (w.size() >= 2 && (w[0] == L'\\' || w[0] == L'/') && (w[1] == L'\\' || w[1] == L'/')) {
        // A share's folder has no drive to keep it for: it is the current directory itself.
        const std::string folder = ShareFolder(path);
        if (folder.empty()) throw Failure(path);
        const std::wstring full = Widen(folder);
        QuietDriveErrors quiet;
        if (full.size() >= kLongFolderFrom) {
            // As for a long folder on a drive: checked and recorded only.
            if (!IsFolder(full)) throw Failure(path);
        } else if (!EnterFolder(full)) {
            throw Failure(path);
        }
        share_ = folder;
        return;
    }

    // Relative forms resolve against this table, not against the process's directory.
    std::wstring absolute;
    char letter = w.size() >= 2 && w[1] == L':' ? UpperLetter(w[0]) : 0;
    if (letter) {
        if (w.size() >= 3 && (w[2] == L'\\' || w[2] == L'/'))
            absolute = w;
        else
            absolute = Widen(DriveDirectory(letter)) + L"\\" + w.substr(2);
    } else if (w[0] == L'\\' || w[0] == L'/') {
        letter = current_;
        absolute = std::wstring(1, static_cast<wchar_t>(letter)) + L":" + w;
    } else {
        letter = current_;
        absolute = Widen(CurrentDirectory()) + L"\\" + w;
    }
    std::wstring full = FullPath(absolute);
    if (full.size() < 3 || UpperLetter(full[0]) != letter || full[1] != L':') throw Failure(path);
    full = TrimTrailingSlash(full);
    full[0] = static_cast<wchar_t>(letter);  // the letter is kept upper case, like the rest

    QuietDriveErrors quiet;
    if (full.size() >= kLongFolderFrom) {
        // Too long for the process's own directory: the folder is checked and recorded, and
        // the process's directory stays where it is.
        if (!IsFolder(full)) throw Failure(path);
        perDrive_[letter] = Narrow(full);
        return;
    }
    if (!EnterFolder(full)) throw Failure(path);
    if (letter != current_ || !share_.empty()) {
        // Entering the directory proved it can be entered; the process goes back to the
        // current directory (a share's folder, or the current drive's), or the current drive's
        // root when that directory is too long to enter.
        const std::wstring back = Widen(CurrentDirectory());
        if (back.size() >= kLongFolderFrom || !EnterFolder(back)) EnterFolder(RootOf(current_));
    }
    perDrive_[letter] = Narrow(full);
}

std::vector<DriveInfo> Win32WorkingLocation::Drives() {
    QuietDriveErrors quiet;
    std::vector<DriveInfo> drives;
    DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(mask & (1u << i))) continue;
        DriveInfo d;
        d.letter = static_cast<char>('A' + i);
        UINT type = GetDriveTypeW(SystemPath(RootOf(d.letter)).c_str());
        d.type = ToType(type);
        d.displayText = std::string(1, static_cast<char>('a' + i)) + ":";
        std::wstring extra;
        if (type == DRIVE_REMOTE)
            extra = NetworkName(d.letter);
        else if (type == DRIVE_FIXED || type == DRIVE_RAMDISK)
            extra = VolumeLabel(d.letter);  // removable and CD drives are not touched
        if (!extra.empty()) d.displayText += " [" + Narrow(extra) + "]";
        drives.push_back(std::move(d));
    }
    return drives;
}

bool Win32WorkingLocation::IsDriveReady(char drive) {
    char letter = UpperLetter(static_cast<unsigned char>(drive));
    QuietDriveErrors quiet;
    if (!DriveExists(letter)) return false;
    return IsFolder(RootOf(letter));
}

}  // namespace corvane::platform::win32
