#include <windows.h>

// win32_platform.h first: it clears the MessageBox macro before the interfaces are declared.
#include "platform/win32/win32_platform.h"
#include "platform/buffered_output.h"
#include "platform/temporary_name.h"
#include "platform/win32/interruption.h"
#include "platform/win32/win32_util.h"

namespace corvane::platform::win32 {

namespace {

// FileTimeToLocalFileTime adds the bias in force now, the same to every time (whatever the
// date's own daylight saving), and under Wine it asks the server for it each call. A listing
// asks once and adds it to each of its entries: the same local times, one call per folder.
class LocalBias {
public:
    // Asks the system only when `ask`; otherwise each time goes to the system itself.
    explicit LocalBias(bool ask) {
        if (!ask) return;
        const FILETIME zero{0, 0x01000000};  // any time far from both ends of the range
        FILETIME local;
        ok_ = FileTimeToLocalFileTime(&zero, &local);
        if (ok_) bias_ = static_cast<int64_t>(Ticks(local) - Ticks(zero));
    }
    LocalTime ToLocal(const FILETIME& utc) const {
        if (!ok_) return FileTimeToLocal(utc);
        const uint64_t ticks = Ticks(utc);
        // Out of range, the system's own call decides (it fails there too).
        if ((bias_ < 0 && ticks < static_cast<uint64_t>(-bias_)) ||
            (bias_ > 0 && ticks > UINT64_MAX - static_cast<uint64_t>(bias_)))
            return FileTimeToLocal(utc);
        const uint64_t local = ticks + static_cast<uint64_t>(bias_);
        FILETIME ft{static_cast<DWORD>(local), static_cast<DWORD>(local >> 32)};
        SYSTEMTIME st;
        if (!FileTimeToSystemTime(&ft, &st)) return LocalTime{};
        return ToLocalTime(st);
    }

private:
    static uint64_t Ticks(const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    }
    bool ok_ = false;
    int64_t bias_ = 0;
};

DirEntry ToEntry(const WIN32_FIND_DATAW& fd, std::string name, const LocalBias& bias) {
    DirEntry e;
    e.name = std::move(name);
    e.attributes = fd.dwFileAttributes;
    e.size =
        static_cast<int64_t>((static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow);
    e.modified = bias.ToLocal(fd.ftLastWriteTime);
    return e;
}

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

class FindHandle {
public:
    explicit FindHandle(HANDLE h) : h_(h) {}
    ~FindHandle() {
        if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

HANDLE FindFirstEntry(const std::wstring& pattern, WIN32_FIND_DATAW& fd) {
    return FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &fd, FindExSearchNameMatch,
                            nullptr, 0);
}

// A whole folder: without the short names, and in larger batches, where the system knows how
// (Windows 7 on); Windows XP refuses both as an invalid parameter and gets the plain call.
HANDLE FindFirstOfFolder(const std::wstring& pattern, WIN32_FIND_DATAW& fd) {
    static bool plainOnly = false;
    if (!plainOnly) {
        const int kInfoBasic = 1;     // FindExInfoBasic
        const DWORD kLargeFetch = 2;  // FIND_FIRST_EX_LARGE_FETCH
        HANDLE h = FindFirstFileExW(pattern.c_str(), static_cast<FINDEX_INFO_LEVELS>(kInfoBasic),
                                    &fd, FindExSearchNameMatch, nullptr, kLargeFetch);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_INVALID_PARAMETER) return h;
        plainOnly = true;
    }
    return FindFirstEntry(pattern, fd);
}

// Page text is collected in memory and handed to the system in large pieces, into a temporary
// file that replaces the target only on Commit.
class ReplacingFile : public BufferedOutputFile {
public:
    ReplacingFile(HANDLE h, std::wstring temp, std::wstring target)
        : h_(h), temp_(std::move(temp)), target_(std::move(target)) {}
    ~ReplacingFile() override {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        if (!Committed()) DeleteFileW(temp_.c_str());
    }

private:
    bool WriteThrough(const char* data, size_t size) override {
        if (live_.Interrupted()) return false;  // dropped: removed as it is destroyed uncommitted
        while (size > 0) {
            DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
            DWORD written = 0;
            if (!WriteFile(h_, data, chunk, &written, nullptr) || written != chunk) return false;
            data += written;
            size -= written;
        }
        return true;
    }

    bool CloseAndReplace() override {
        const BOOL closed = CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        if (!closed) return false;
        if (MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
        if (MoveRefusedReplacing(GetLastError())) RefuseReplace();
        return false;
    }

    HANDLE h_;
    std::wstring temp_, target_;
    LiveTempFile live_;  // let go after the destructor's body has removed an uncommitted file
};

}  // namespace

bool MoveRefusedReplacing(unsigned long error) {
    // Windows says 32 or 33 for a page another program holds open, Wine says 5; 5 is also what
    // a page that may not be replaced gives.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

namespace {

// One pass over a folder; with `withTimes` false no time is converted.
std::vector<DirEntry> List(const std::string& dir, bool withTimes) {
    const std::wstring folder = PathToWide(dir);
    if (folder.empty()) throw Failure(dir);
    std::wstring pattern = folder;
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern = SystemPath(pattern + L'*');

    QuietDriveErrors quiet;
    WIN32_FIND_DATAW fd;
    FindHandle find(FindFirstOfFolder(pattern, fd));
    std::vector<DirEntry> entries;
    const LocalBias bias(withTimes);
    if (!find.valid()) {
        // A drive's root has no "." entry, so an empty root finds nothing at all.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) {
            DWORD attributes = GetFileAttributesW(SystemPath(folder).c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return entries;
        }
        throw Failure(dir);
    }
    do {
        if (IsDotEntry(fd.cFileName)) continue;
        std::string name = Narrow(fd.cFileName);
        if (withTimes) {
            entries.push_back(ToEntry(fd, std::move(name), bias));
        } else {
            DirEntry e;
            e.name = std::move(name);
            e.attributes = fd.dwFileAttributes;
            e.size = static_cast<int64_t>((static_cast<uint64_t>(fd.nFileSizeHigh) << 32) |
                                          fd.nFileSizeLow);
            entries.push_back(std::move(e));
        }
    } while (FindNextFileW(find.get(), &fd));
    if (GetLastError() != ERROR_NO_MORE_FILES) throw Failure(dir);
    return entries;
}

}  // namespace

std::vector<DirEntry> Win32FileSystem::ListDirectory(const std::string& dir) {
    return List(dir, true);
}

std::shared_ptr<const std::vector<DirEntry>> Win32FileSystem::ReadFolder(const std::string& dir) {
    return std::make_shared<const std::vector<DirEntry>>(List(dir, false));
}

bool Win32FileSystem::FileInfo(const std::string& path, int64_t& size, LocalTime& modified) {
    std::wstring w;
    if (!Utf8ToWide(path, w) || w.empty()) return false;
    QuietDriveErrors quiet;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(SystemPath(w).c_str(), GetFileExInfoStandard, &data)) return false;
    size =
        static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    modified = FileTimeToLocal(data.ftLastWriteTime);
    return true;
}

std::string Win32FileSystem::FindFirst(const std::string& path) {
    std::wstring w;
    if (!Utf8ToWide(path, w) || w.empty()) return std::string();
    QuietDriveErrors quiet;
    WIN32_FIND_DATAW fd;
    FindHandle find(FindFirstEntry(SystemPath(w), fd));
    if (!find.valid()) return std::string();
    do {
        if (!(fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
            return Narrow(fd.cFileName);
    } while (FindNextFileW(find.get(), &fd));
    return std::string();
}

uint32_t Win32FileSystem::Attributes(const std::string& path) {
    std::wstring w = PathToWide(path);
    if (w.empty() || w.find_first_of(L"*?") != std::wstring::npos) throw Failure(path);
    QuietDriveErrors quiet;
    DWORD attributes = GetFileAttributesW(SystemPath(w).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw Failure(path);
    return attributes;
}

namespace {

// A new file beside `given`, whose name begins after `slash`, under a temporary name of its
// own; INVALID_HANDLE_VALUE when none can be created. The temporary name is longer than the
// given one and takes its own form; a name near the 255-character limit gets a short one
// instead.
HANDLE CreateTemporaryBeside(const std::wstring& given, size_t slash, std::wstring& temp) {
    // The limit counts UTF-16 units here; a name that does not convert takes the short form.
    const std::wstring name = given.substr(slash + 1);
    std::string utf8;
    if (name.size() + 26 > 255 || !WideToUtf8(name, utf8)) utf8.clear();
    const std::wstring folder = given.substr(0, slash + 1);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::wstring leaf;
        if (!Utf8ToWide(TemporaryName(utf8, GetCurrentProcessId(), attempt), leaf)) break;
        temp = SystemPath(folder + leaf);
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

std::unique_ptr<OutputFile> Win32FileSystem::CreateReplacing(const std::string& path) {
    std::wstring given;
    if (!Utf8ToWide(path, given) || given.empty()) return nullptr;
    size_t slash = given.find_last_of(L"\\/:");
    if (slash == std::wstring::npos || slash + 1 == given.size()) return nullptr;
    const std::wstring target = SystemPath(given);

    QuietDriveErrors quiet;
    DWORD existing = GetFileAttributesW(target.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES &&
        (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return nullptr;

    // The temporary file lives in the same directory so that the final move is a rename.
    std::wstring temp;
    HANDLE h = CreateTemporaryBeside(given, slash, temp);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<ReplacingFile>(h, std::move(temp), target);
}

namespace {

// Up to `maxBytes` from `offset`, opened with the access hint given.
bool ReadRange(const std::string& path, uint64_t offset, size_t maxBytes, std::string& bytes,
               DWORD hint) {
    bytes.clear();
    std::wstring w;
    if (!Utf8ToWide(path, w) || w.empty()) return false;
    QuietDriveErrors quiet;
    // Others may keep reading and writing it meanwhile: only some of its bytes are wanted.
    HANDLE h = CreateFileW(SystemPath(w).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, hint, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(h, &size) != 0;
    const uint64_t length = ok ? static_cast<uint64_t>(size.QuadPart) : 0;
    if (ok && offset < length) {
        const uint64_t want = length - offset;
        bytes.resize(static_cast<size_t>(want < maxBytes ? want : maxBytes));
        size_t got = 0;
        while (got < bytes.size()) {
            const DWORD chunk =
                bytes.size() - got > 0x100000 ? 0x100000 : static_cast<DWORD>(bytes.size() - got);
            // On a handle opened for plain reads the offset in OVERLAPPED is where the read
            // starts, and the call still returns when it is done.
            const uint64_t at = offset + got;
            OVERLAPPED where = {};
            where.Offset = static_cast<DWORD>(at);
            where.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD read = 0;
            // A file cut shorter meanwhile ends the read early, as at its end.
            if (!ReadFile(h, &bytes[got], chunk, &read, &where))
                ok = GetLastError() == ERROR_HANDLE_EOF;
            if (!ok || read == 0) break;
            got += read;
        }
        bytes.resize(got);
    }
    CloseHandle(h);
    if (!ok) bytes.clear();
    return ok;
}

}  // namespace

bool Win32FileSystem::ReadHead(const std::string& path, size_t maxBytes, std::string& bytes) {
    return ReadRange(path, 0, maxBytes, bytes, FILE_FLAG_SEQUENTIAL_SCAN);
}

bool Win32FileSystem::ReadAt(const std::string& path, uint64_t offset, size_t maxBytes,
                             std::string& bytes) {
    // A header walk hops from segment to segment: no read-ahead wanted.
    return ReadRange(path, offset, maxBytes, bytes, FILE_FLAG_RANDOM_ACCESS);
}

bool IsLinkTag(unsigned long tag) {
    // The system marks the tags of junctions, mount points and symbolic links (and of every
    // other kind of link) as name surrogates, and no cloud placeholder's. A tag it does not give
    // counts as a link, as nothing proves it is none: Wine shows a Unix symbolic link to a
    // folder as a reparse point of tag 0.
    const unsigned long kNameSurrogate = 0x20000000;  // IsReparseTagNameSurrogate
    return tag == 0 || (tag & kNameSurrogate) != 0;
}

namespace {

bool IsLinkAt(const std::wstring& system, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // The entry found for the path itself carries its tag (Windows XP on).
    WIN32_FIND_DATAW fd;
    FindHandle find(FindFirstEntry(system, fd));
    return !find.valid() || IsLinkTag(fd.dwReserved0);
}

}  // namespace

bool Win32FileSystem::CreateHiddenFolder(const std::string& path) {
    std::wstring w;
    if (!Utf8ToWide(path, w) || w.empty()) return false;
    const std::wstring system = SystemPath(w);
    QuietDriveErrors quiet;
    if (CreateDirectoryW(system.c_str(), nullptr)) {
        SetFileAttributesW(system.c_str(), FILE_ATTRIBUTE_HIDDEN);
        return true;
    }
    const DWORD attributes = GetFileAttributesW(system.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !IsLinkAt(system, attributes);
}

bool Win32FileSystem::IsLink(const std::string& path) {
    std::wstring w;
    if (!Utf8ToWide(path, w) || w.empty() || w.find_first_of(L"*?") != std::wstring::npos)
        return false;
    const std::wstring system = SystemPath(w);
    QuietDriveErrors quiet;
    return IsLinkAt(system, GetFileAttributesW(system.c_str()));
}

bool Win32FileSystem::RemoveFile(const std::string& path) {
    std::wstring given;
    if (!Utf8ToWide(path, given) || given.empty()) return false;
    size_t slash = given.find_last_of(L"\\/:");
    if (slash == std::wstring::npos || slash + 1 == given.size()) return false;
    const std::wstring target = SystemPath(given);
    QuietDriveErrors quiet;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return false;
    // Wine shows a Unix symbolic link to a file as that file, and deleting the link deletes the
    // file it leads to. A move replaces a link itself, never its file: an empty file of our own
    // first takes the name's place, and only that is deleted.
    std::wstring temp;
    HANDLE h = CreateTemporaryBeside(given, slash, temp);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return DeleteFileW(target.c_str()) != 0;
}

bool Win32FileSystem::Rename(const std::string& from, const std::string& to) {
    std::wstring source, target;
    if (!Utf8ToWide(from, source) || source.empty() || !Utf8ToWide(to, target) || target.empty())
        return false;
    source = SystemPath(source);
    target = SystemPath(target);
    QuietDriveErrors quiet;
    const DWORD attributes = GetFileAttributesW(source.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails where the target is taken, and without
    // MOVEFILE_COPY_ALLOWED it is a rename, which moves a link itself.
    return MoveFileExW(source.c_str(), target.c_str(), 0) != 0;
}

}  // namespace corvane::platform::win32
