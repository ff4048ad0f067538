/*
 * Backs the codec tests with the real Win32 file system and collation, and hands byte access, path
 * conversion and shell runs to the Win32 tests' utilities. The two system objects are built on
 * first call and shared by later ones. Peak memory comes from a function looked up at run time.
 */
#include "codec/codec_system.h"

#include "platform/win32/win32_platform.h"
#include "win32/platform_test_util.h"

namespace corvane::testing {

platform::FileSystem& SystemFileSystem() {
    static platform::win32::Win32FileSystem fs;
    return fs;
}

platform::Collation& SystemCollation() {
    static platform::win32::Win32Collation collation;
    return collation;
}

// A scratch folder of the Win32 tests.
CodecFolder::CodecFolder() {
    auto folder = std::make_shared<ScratchFolder>();
    path_ = folder->path();
    // The shared_ptr<void> still runs ScratchFolder's own destructor when the last owner goes.
    owner_ = folder;
}
CodecFolder::~CodecFolder() = default;

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    return WriteBytes(path, bytes);
}
bool ReadFileBytes(const std::string& path, std::string& bytes) { return ReadBytes(path, bytes); }

FILE* CreateForWriting(const std::string& path) { return _wfopen(Widen(path).c_str(), L"wb"); }

std::string HostPath(const std::string& windowsPath) { return UnixPath(windowsPath); }
int RunHostShell(const std::string& script) { return RunShell(script); }

size_t PeakMemory() {
    // Windows fills this by offset, so the fields keep the order of PROCESS_MEMORY_COUNTERS;
    // swapping two would report another counter.
    struct Counters {
        DWORD cb;
        DWORD PageFaultCount;
        SIZE_T PeakWorkingSetSize, WorkingSetSize, QuotaPeakPagedPoolUsage, QuotaPagedPoolUsage,
            QuotaPeakNonPagedPoolUsage, QuotaNonPagedPoolUsage, PagefileUsage, PeakPagefileUsage;
    };
    // Through whichever DLL exports it.
    using Fn = BOOL(WINAPI*)(HANDLE, Counters*, DWORD);
    Fn fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "K32GetProcessMemoryInfo")));
    if (!fn) {
        HMODULE psapi = LoadLibraryW(L"psapi.dll");
        if (psapi)
            fn = reinterpret_cast<Fn>(
                reinterpret_cast<void*>(GetProcAddress(psapi, "GetProcessMemoryInfo")));
    }
    Counters counters{};
    counters.cb = sizeof counters;
    // Zero stands for a peak that could not be read; tests asserting a nonzero peak first stop
    // there.
    if (!fn || !fn(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize;
}

}  // namespace corvane::testing
