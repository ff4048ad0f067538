// Long paths reach the system only in the "\\?\" form. The calls this program makes to the file
// system are watched through its own import table: every path argument is recorded while a
// service runs, and a path of MAX_PATH characters or more without "\\?\" fails the test. Wine
// itself accepts such paths, so only the record shows what Windows would refuse.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/text.h"
#include "platform/win32/win32_platform.h"
#include "win32/platform_test_util.h"

namespace corvane::testing {
namespace {

using platform::LocalTime;
using platform::win32::Win32FileSystem;
using platform::win32::Win32WorkingLocation;

struct Call {
    std::string function;
    std::wstring path;
};

std::mutex g_mutex;
bool g_recording = false;
std::vector<Call> g_calls;

void Record(const char* function, const wchar_t* path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_recording) g_calls.push_back({function, path ? path : L""});
}

std::map<std::string, void*> g_original;
template <typename Fn>
Fn Original(const char* name) {
    return reinterpret_cast<Fn>(g_original.at(name));
}

HANDLE WINAPI HookFindFirstFileExW(LPCWSTR p, FINDEX_INFO_LEVELS l, LPVOID d, FINDEX_SEARCH_OPS o,
                                   LPVOID f, DWORD x) {
    Record("FindFirstFileExW", p);
    return Original<decltype(&FindFirstFileExW)>("FindFirstFileExW")(p, l, d, o, f, x);
}
DWORD WINAPI HookGetFileAttributesW(LPCWSTR p) {
    Record("GetFileAttributesW", p);
    return Original<decltype(&GetFileAttributesW)>("GetFileAttributesW")(p);
}
BOOL WINAPI HookGetFileAttributesExW(LPCWSTR p, GET_FILEEX_INFO_LEVELS l, LPVOID d) {
    Record("GetFileAttributesExW", p);
    return Original<decltype(&GetFileAttributesExW)>("GetFileAttributesExW")(p, l, d);
}
HANDLE WINAPI HookCreateFileW(LPCWSTR p, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD c,
                              DWORD f, HANDLE t) {
    Record("CreateFileW", p);
    return Original<decltype(&CreateFileW)>("CreateFileW")(p, a, s, sa, c, f, t);
}
BOOL WINAPI HookMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD f) {
    Record("MoveFileExW", from);
    Record("MoveFileExW", to);
    return Original<decltype(&MoveFileExW)>("MoveFileExW")(from, to, f);
}
BOOL WINAPI HookDeleteFileW(LPCWSTR p) {
    Record("DeleteFileW", p);
    return Original<decltype(&DeleteFileW)>("DeleteFileW")(p);
}
BOOL WINAPI HookSetCurrentDirectoryW(LPCWSTR p) {
    Record("SetCurrentDirectoryW", p);
    return Original<decltype(&SetCurrentDirectoryW)>("SetCurrentDirectoryW")(p);
}
UINT WINAPI HookGetDriveTypeW(LPCWSTR p) {
    Record("GetDriveTypeW", p);
    return Original<decltype(&GetDriveTypeW)>("GetDriveTypeW")(p);
}
BOOL WINAPI HookCreateDirectoryW(LPCWSTR p, LPSECURITY_ATTRIBUTES sa) {
    Record("CreateDirectoryW", p);
    return Original<decltype(&CreateDirectoryW)>("CreateDirectoryW")(p, sa);
}
DWORD WINAPI HookGetShortPathNameW(LPCWSTR p, LPWSTR out, DWORD n) {
    Record("GetShortPathNameW", p);
    return Original<decltype(&GetShortPathNameW)>("GetShortPathNameW")(p, out, n);
}

const std::map<std::string, void*>& Hooks() {
    static const std::map<std::string, void*> hooks = {
        {"FindFirstFileExW", reinterpret_cast<void*>(&HookFindFirstFileExW)},
        {"GetFileAttributesW", reinterpret_cast<void*>(&HookGetFileAttributesW)},
        {"GetFileAttributesExW", reinterpret_cast<void*>(&HookGetFileAttributesExW)},
        {"CreateFileW", reinterpret_cast<void*>(&HookCreateFileW)},
        {"MoveFileExW", reinterpret_cast<void*>(&HookMoveFileExW)},
        {"DeleteFileW", reinterpret_cast<void*>(&HookDeleteFileW)},
        {"SetCurrentDirectoryW", reinterpret_cast<void*>(&HookSetCurrentDirectoryW)},
        {"GetDriveTypeW", reinterpret_cast<void*>(&HookGetDriveTypeW)},
        {"GetShortPathNameW", reinterpret_cast<void*>(&HookGetShortPathNameW)},
        {"CreateDirectoryW", reinterpret_cast<void*>(&HookCreateDirectoryW)},
    };
    return hooks;
}

// Points this program's imports of the functions above at the recording versions, once.
bool InstallHooks() {
    static const bool installed = [] {
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& dir =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        auto* imports = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
        for (; imports->Name; ++imports) {
            if (!imports->OriginalFirstThunk) continue;
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imports->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imports->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                auto* byName =
                    reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                const std::string name = reinterpret_cast<const char*>(byName->Name);
                auto hook = Hooks().find(name);
                if (hook == Hooks().end()) continue;
                DWORD old = 0;
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                               &old);
                g_original[name] = reinterpret_cast<void*>(slots->u1.Function);
                slots->u1.Function = reinterpret_cast<ULONG_PTR>(hook->second);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            }
        }
        return g_original.size() == Hooks().size();
    }();
    return installed;
}

bool HasLongPrefix(const std::wstring& path) { return path.rfind(L"\\\\?\\", 0) == 0; }

// Records the calls made while it lives.
class Recording {
public:
    Recording() {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_calls.clear();
        g_recording = true;
    }
    ~Recording() { Stop(); }
    std::vector<Call> Stop() {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_recording = false;
        return g_calls;
    }
};

class LongPaths : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InstallHooks()) << "every watched function is imported by this program";
        savedDirectory_.resize(32768);
        savedDirectory_.resize(GetCurrentDirectoryW(32768, &savedDirectory_[0]));
    }
    void TearDown() override { SetCurrentDirectoryW(savedDirectory_.c_str()); }

    void MakeLongFolder(const std::string& folder) {
        ASSERT_TRUE(MakeFolderWithFile(folder, "a.gif", "GIF89a")) << folder;
    }

    // Every service that takes a path, on one folder; each must still work.
    void UseEveryService(const std::string& folder, const std::string& page) {
        SCOPED_TRACE(folder.size());
        Win32FileSystem fs;
        auto entries = fs.ListDirectory(folder);
        bool found = false;
        for (const auto& e : entries) found = found || e.name == "a.gif";
        EXPECT_TRUE(found);
        EXPECT_FALSE(fs.ReadFolder(folder)->empty());
        const std::string image = folder.back() == '\\' ? folder + "a.gif" : folder + "\\a.gif";
        EXPECT_EQ(fs.Attributes(image) & FILE_ATTRIBUTE_DIRECTORY, 0u);
        int64_t size = 0;
        LocalTime time;
        EXPECT_TRUE(fs.FileInfo(image, size, time));
        EXPECT_EQ(size, 6);
        EXPECT_EQ(fs.FindFirst(image.substr(0, image.size() - 5) + "*.gif"), "a.gif");
        for (const char* text : {"first page\r\n", "second, longer page\r\n"}) {
            auto out = fs.CreateReplacing(page);
            ASSERT_TRUE(out) << page;
            EXPECT_TRUE(out->Write(text));
            EXPECT_TRUE(out->Commit());
            EXPECT_TRUE(fs.FileInfo(page, size, time));
            EXPECT_EQ(size, static_cast<int64_t>(std::string(text).size()));
        }
        // A writer given up leaves nothing behind.
        fs.CreateReplacing(page).reset();
        // The thumbnails' folder: a directory's path has 12 characters less before the limit.
        const std::string thumbs = folder.back() == '\\' ? folder + "Corvane.thumbs"
                                                         : folder + "\\Corvane.thumbs";
        EXPECT_TRUE(fs.CreateHiddenFolder(thumbs)) << thumbs;
        EXPECT_TRUE(fs.Attributes(thumbs) & FILE_ATTRIBUTE_DIRECTORY);

        Win32WorkingLocation location;  // starts on C:, in this program's directory
        if (folder[0] == '\\') {
            // A share's folder is the current directory itself, whatever its length.
            location.ChangeDirectory(folder);
            EXPECT_EQ(location.CurrentDirectory(), folder);
            return;
        }
        const char drive = folder[0];
        location.ChangeDirectory(folder);
        std::string expected = folder;
        if (expected.size() > 3 && expected.back() == '\\') expected.pop_back();
        EXPECT_EQ(location.DriveDirectory(drive), expected);
        location.ChangeDrive(drive == 'K' ? "c:" : "k:");
        location.ChangeDrive(std::string(1, drive));
        EXPECT_EQ(location.CurrentDrive(), drive);
        EXPECT_EQ(location.CurrentDirectory(), expected);
    }

    std::wstring savedDirectory_;
};

// The length classes: short, within 12 of MAX_PATH (where a page's temporary name passes it),
// from MAX_PATH on, far beyond it, and a drive's root.
TEST_F(LongPaths, NoServiceHandsTheSystemALongPathWithoutTheLongForm) {
    ScratchFolder scratch;
    const std::string id = std::to_string(GetCurrentProcessId());
    struct Case {
        std::string folder, page;
        bool long_;  // some path must have reached the system in the long form
    };
    std::vector<Case> cases;
    for (size_t length : {200u, 240u, 250u, 259u, 260u, 300u, 1000u}) {
        std::string folder = PathOfLength(scratch.path(), length);
        ASSERT_EQ(folder.size(), length);
        cases.push_back({folder, folder + "\\Corvane.htm", length >= MAX_PATH - 12});
    }
    cases.push_back({"K:\\", "K:\\LongPaths" + id + ".htm", false});
    // On a share (scripts/wine-run-tests.sh maps \\server\share): the long form is "\\?\UNC\".
    const std::string share = "\\\\server\\share\\LongPaths" + id;
    const bool shared = GetFileAttributesW(L"\\\\server\\share\\") != INVALID_FILE_ATTRIBUTES;
    if (shared) {
        for (size_t length : {200u, 300u}) {
            std::string folder = PathOfLength(share, length);
            cases.push_back({folder, folder + "\\Corvane.htm", length >= MAX_PATH - 12});
        }
    }

    for (const Case& c : cases) {
        if (c.folder != "K:\\")
            MakeLongFolder(c.folder);
        else
            ASSERT_TRUE(WriteBytes("K:\\a.gif", "GIF89a"));
        Recording recording;
        UseEveryService(c.folder, c.page);
        const std::vector<Call> calls = recording.Stop();

        std::map<std::string, int> longForms;
        for (const Call& call : calls) {
            if (HasLongPrefix(call.path)) ++longForms[call.function];
            EXPECT_FALSE(call.path.size() >= MAX_PATH && !HasLongPrefix(call.path))
                << call.function << " got " << call.path.size()
                << " characters: " << Narrow(call.path);
            // A directory is created by its plain path only below MAX_PATH - 12.
            if (call.function == "CreateDirectoryW") {
                EXPECT_FALSE(call.path.size() >= MAX_PATH - 12 && !HasLongPrefix(call.path))
                    << call.path.size() << " characters: " << Narrow(call.path);
            }
            // Not even the long form is entered from MAX_PATH - 1 on.
            if (call.function == "SetCurrentDirectoryW") {
                EXPECT_LT(call.path.size(), MAX_PATH - 1u) << Narrow(call.path);
            }
            // Shorter paths stay as they were.
            if (HasLongPrefix(call.path)) {
                EXPECT_GE(call.path.size(), 4 + MAX_PATH - 12) << Narrow(call.path);
            }
        }
        if (c.long_) {
            for (const char* f : {"FindFirstFileExW", "GetFileAttributesW", "GetFileAttributesExW",
                                  "CreateFileW", "MoveFileExW"})
                EXPECT_GT(longForms[f], 0)
                    << f << " never got the long form for " << c.folder.size();
        }
        if (c.folder == "K:\\") {
            DeleteFileW(L"K:\\a.gif");
            RemoveDirectoryW(L"K:\\Corvane.thumbs");
            DeleteFileW(Widen(c.page).c_str());
        }
    }
    if (shared) RunShell("rm -rf '" + UnixPath(share) + "'");
}

// The form each kind of path reaches the system in.
TEST(SystemPath, GivesTheLongFormOnlyToLongPathsAndKeepsTheSystemsOwnForms) {
    using platform::win32::PathUse;
    using platform::win32::SystemPath;
    const std::wstring name(120, L'n');
    const std::wstring deep = name + L"\\" + name + L"\\" + name;  // 362 characters
    struct Case {
        std::wstring given;
        PathUse use;
        std::wstring expected;
    } cases[] = {
        // Short paths stay as given, drive or share, even with "." or "..".
        {L"C:\\Photos\\a.gif", PathUse::kFile, L"C:\\Photos\\a.gif"},
        {L"\\\\server\\share\\a.gif", PathUse::kFile, L"\\\\server\\share\\a.gif"},
        {L"C:\\Photos\\..\\a.gif", PathUse::kFile, L"C:\\Photos\\..\\a.gif"},
        // Long ones get the long form, a share's with UNC, made full on the way.
        {L"C:\\" + deep, PathUse::kFile, L"\\\\?\\C:\\" + deep},
        {L"C:\\x\\..\\" + deep, PathUse::kFile, L"\\\\?\\C:\\" + deep},
        {L"\\\\server\\share\\" + deep, PathUse::kFile, L"\\\\?\\UNC\\server\\share\\" + deep},
        {L"//server/share/x/../" + name + L"/" + name + L"/" + name, PathUse::kFile,
         L"\\\\?\\UNC\\server\\share\\" + deep},
        // The system's own forms are handed over as they are, however long.
        {L"\\\\?\\C:\\" + deep, PathUse::kFile, L"\\\\?\\C:\\" + deep},
        {L"\\\\?\\UNC\\server\\share\\" + deep, PathUse::kFile,
         L"\\\\?\\UNC\\server\\share\\" + deep},
        {L"\\\\.\\C:\\" + deep, PathUse::kFile, L"\\\\.\\C:\\" + deep},
        {L"\\\\.\\pipe\\x", PathUse::kFile, L"\\\\.\\pipe\\x"},
        // A current directory never gets the long form.
        {L"\\\\server\\share\\" + deep, PathUse::kCurrentDirectory, L"\\\\server\\share\\" + deep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(SystemPath(c.given, c.use)), Narrow(c.expected)) << Narrow(c.given);
}

}  // namespace
}  // namespace corvane::testing
