// What the codec tests need of the system they run on, so that one set of tests runs natively
// (under the sanitizers too) and under wine64: the codec as that system builds it, a scratch
// folder named by a Windows path, file helpers, a shell, and the process's peak memory.
//   Native: paths are Windows paths on Z:, mapped to the host's root as Wine maps it; the codec
//           opens them with fopen.
//   Win32:  the real Win32 codec, file system and collation in a folder under %TEMP%.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/codec/thumbnail_codec.h"
#include "platform/platform.h"
#ifdef _WIN32
#include "platform/win32/image_codec.h"
#endif

namespace corvane::testing {

// The codec of this system, as the program makes it.
#ifdef _WIN32
using SystemCodec = platform::win32::Win32ImageCodec;
#else
class SystemCodec : public platform::codec::ThumbnailCodec {
public:
    SystemCodec();
};
#endif

platform::FileSystem& SystemFileSystem();
platform::Collation& SystemCollation();

// A fresh folder, removed with its contents at the end.
class CodecFolder {
public:
    CodecFolder();
    ~CodecFolder();
    CodecFolder(const CodecFolder&) = delete;
    CodecFolder& operator=(const CodecFolder&) = delete;
    const std::string& path() const { return path_; }  // a Windows path, no trailing backslash
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
    std::shared_ptr<void> owner_;  // what removes it, where that is not this
};

bool WriteFileBytes(const std::string& path, const std::string& bytes);
bool ReadFileBytes(const std::string& path, std::string& bytes);
// The file at `path`, created or emptied, for writing in binary; nullptr when it cannot be.
FILE* CreateForWriting(const std::string& path);

// The host path of a Windows path, for the shell.
std::string HostPath(const std::string& windowsPath);
// Runs `/bin/sh -c script` and returns its exit code (-1 when it could not start).
int RunHostShell(const std::string& script);

// The most memory the process has held at once, in bytes (Win32: the peak working set; natively
// the peak resident set).
size_t PeakMemory();

// Under a sanitizer the peak shows its shadow memory and its quarantine of freed blocks, not
// what the codec took: there the peaks are not compared.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

}  // namespace corvane::testing

// The process's peak memory stays below `limit` (where it is measured).
#define EXPECT_PEAK_BELOW(limit)                \
    if (!::corvane::testing::kMemoryMeasured) { \
    } else                                      \
        EXPECT_LT(::corvane::testing::PeakMemory(), limit)
