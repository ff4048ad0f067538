/*
 * Gives the codec tests their system on a POSIX host. The codec, the file system and the file
 * helpers turn Windows paths into host paths through one shared drive map, so a path built by a
 * scratch folder names the same file to each of them. That folder lasts as long as its owner
 * pointer.
 */
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "codec/codec_system.h"
#include "platform/posix/posix_platform.h"

namespace corvane::testing {
namespace {

// Z: is the host's root, as under Wine. Never destroyed: folders of static fixtures are removed
// after the statics of this file would be.
const platform::posix::DriveMap& Drives() {
    static const platform::posix::DriveMap* drives = [] {
        auto* map = new platform::posix::DriveMap;
        map->Map('Z', "/");
        return map;
    }();
    return *drives;
}

FILE* OpenHost(const std::string& path) {
    // A path the map cannot translate throws Failure; returned as nullptr, it looks to the codec
    // like a file that did not open.
    try {
        return std::fopen(Drives().ToHost(path).c_str(), "rb");
    } catch (const Failure&) {
        return nullptr;
    }
}

}  // namespace

SystemCodec::SystemCodec() : ThumbnailCodec(OpenHost) {}

platform::FileSystem& SystemFileSystem() {
    static platform::posix::PosixFileSystem fs(Drives());
    return fs;
}

platform::Collation& SystemCollation() {
    static platform::posix::CaseFoldCollation collation;
    return collation;
}

CodecFolder::CodecFolder() {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/corvane-codec-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = "Z:" + pattern;
    for (char& c : path_)
        if (c == '/') c = '\\';
    // The deleter keeps the host form, as path_ now holds the Windows one. The error code stops a
    // failed removal from throwing during destruction.
    owner_ = std::shared_ptr<void>(new std::string(pattern), [](void* host) {
        std::error_code ignored;
        std::filesystem::remove_all(*static_cast<std::string*>(host), ignored);
        delete static_cast<std::string*>(host);
    });
}

CodecFolder::~CodecFolder() = default;

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(HostPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing here brings a late write error, such as a full disk, into the result; the
    // destructor would drop it.
    return bool(out.flush());
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    std::ifstream in(HostPath(path), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bool(in) || in.eof();
}

FILE* CreateForWriting(const std::string& path) { return std::fopen(HostPath(path).c_str(), "wb"); }

std::string HostPath(const std::string& windowsPath) { return Drives().ToHost(windowsPath); }

int RunHostShell(const std::string& script) {
    const int status = std::system(script.c_str());
    // A script ending in "exit 3" gives 3; one whose shell is killed by a signal has no exit code
    // and gives -1.
    return status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t PeakMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return size_t(usage.ru_maxrss) * 1024;  // in kilobytes on Linux
}

}  // namespace corvane::testing
