// Native only: the Windows test binary builds the same support folder.
#ifndef _WIN32

#include "support/posix_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace corvane::testing {

namespace fs = std::filesystem;

namespace {

// Turns a failed setup step into an exception, so a test stops there instead of running on a
// half-built tree.
void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("fixture: " + what);
}

// Reads the fields as local time in the process's time zone. tm counts years from 1900 and months
// from 0, so March 2003 goes in as 103 and 2.
timespec ToTimespec(const platform::LocalTime& t) {
    struct tm tm {};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // -1 lets mktime work out whether daylight saving applies on that date; a fixed 0 would shift
    // summer times in zones that use it.
    tm.tm_isdst = -1;
    return {std::mktime(&tm), 0};
}

}  // namespace

PosixFixture::PosixFixture() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X's in place, so the
    // pattern must be a writable string that ends in them.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-test-XXXXXX";
    Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    root_ = pattern;
    AddDrive('C');
    services.fileSystem = &fileSystem;
    services.location = &location;
    services.shell = &shell;
    services.settings = &settings;
    services.documents = &documents;
    services.help = &help;
    services.dialogs = &dialogs;
    services.clock = &clock;
    services.regional = &regional;
    services.codePage = &codePage;
    services.collation = &collation;
    services.process = &process;
}

PosixFixture::~PosixFixture() {
    // The error_code overloads keep the destructor from throwing. Owner rights are added to a
    // folder before the iterator steps into it; links are skipped because the change would land on
    // their target.
    std::error_code ec;
    // Read-only folders would stop the removal.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

std::string PosixFixture::AddDrive(char letter) {
    const std::string host =
        root_ + "/" + static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    fs::create_directories(host);
    drives.Map(letter, host);
    return host;
}

void PosixFixture::AddNotReadyDrive(char letter) {
    // The folder is deliberately not created: 'D' maps to <root>/missing-d.
    drives.Map(letter, root_ + "/missing-" +
                           static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
}

std::string PosixFixture::AddShare(const std::string& share) {
    // Dropping one of the two leading backslashes leaves a single separator after "unc":
    // \\server\share becomes <root>/unc/server/share once the slashes are turned.
    std::string host = root_ + "/unc" + share.substr(1);
    std::replace(host.begin(), host.end(), '\\', '/');
    fs::create_directories(host);
    drives.MapShare(share, host);
    return host;
}

std::string PosixFixture::Host(const std::string& windowsPath) const {
    return drives.ToHost(windowsPath);
}

void PosixFixture::MakeDir(const std::string& windowsPath) {
    fs::create_directories(Host(windowsPath));
}

void PosixFixture::MakeFile(const std::string& windowsPath, int64_t size,
                            const platform::LocalTime& modified) {
    const std::string host = Host(windowsPath);
    fs::create_directories(fs::path(host).parent_path());
    { std::ofstream(host, std::ios::binary | std::ios::trunc); }
    // Extends the empty file without writing any data; the added range reads as zeros.
    Check(::truncate(host.c_str(), size) == 0, "truncate " + host);
    // Must come last, since creating and resizing the file set its modification time to now.
    SetModified(windowsPath, modified);
}

void PosixFixture::WriteFile(const std::string& windowsPath, const std::string& content) {
    const std::string host = Host(windowsPath);
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << content;
    Check(static_cast<bool>(out), "write " + host);
}

std::string PosixFixture::ReadFile(const std::string& windowsPath) const {
    std::ifstream in(Host(windowsPath), std::ios::binary);
    // A missing file throws here, so it can't be mistaken for an empty one.
    Check(static_cast<bool>(in), "read " + windowsPath);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool PosixFixture::Exists(const std::string& windowsPath) const {
    struct stat st;
    return ::stat(Host(windowsPath).c_str(), &st) == 0;
}

void PosixFixture::SetModified(const std::string& windowsPath,
                               const platform::LocalTime& modified) {
    const timespec t = ToTimespec(modified);
    // The first entry is the access time, the second the modification time.
    const timespec times[2] = {t, t};
    Check(::utimensat(AT_FDCWD, Host(windowsPath).c_str(), times, 0) == 0, "utimensat");
}

void PosixFixture::SetDosAttributes(const std::string& windowsPath, uint32_t attributes) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "0x%x", attributes);
    // Stores n characters without the terminating null, so hidden is the three bytes "0x2". The
    // whole value is replaced: marking a file hidden and then system leaves 0x4, while both
    // together need 0x6.
    Check(::setxattr(Host(windowsPath).c_str(), "user.DOSATTRIB", text, n, 0) == 0,
          "setxattr " + windowsPath);
}

void PosixFixture::MakeReadOnly(const std::string& windowsPath) {
    // Clears only the write bits, so 0644 becomes 0444. On a folder this also blocks adding or
    // removing entries.
    fs::permissions(Host(windowsPath),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// A path that does not exist is no error.
void PosixFixture::Remove(const std::string& windowsPath) { fs::remove_all(Host(windowsPath)); }

std::vector<std::string> PosixFixture::HostNames(const std::string& windowsDir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Host(windowsDir)))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting by byte value gives tests a stable list, with "B"
    // before "a".
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace corvane::testing

#endif  // _WIN32
