/*
 * Carries out file operations on Windows paths with POSIX calls. Each operation first has the
 * drive map translate its path; those that go through HostOf report an unmapped drive as false or
 * null, while listing, FindFirst and Attributes throw Failure. Attributes are put together from
 * the mode bits, a leading dot and Wine's extended attribute. Writing goes to a temporary file
 * that replaces the target only on commit, so CreateReplacing hands out an object that owns both
 * the descriptor and the temporary name.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/buffered_output.h"
#include "platform/posix/posix_platform.h"
#include "platform/temporary_name.h"

namespace corvane::platform::posix {

namespace {

// Wine keeps the DOS attributes that have no POSIX equivalent in this extended attribute, as
// hexadecimal text ("0x2" for hidden).
constexpr const char* kDosAttribute = "user.DOSATTRIB";

uint32_t DosAttributes(const std::string& hostPath) {
    char text[32];
    const ssize_t n = ::getxattr(hostPath.c_str(), kDosAttribute, text, sizeof text - 1);
    // A missing attribute, a file system without extended attributes and a value longer than 31
    // bytes all end here and count as no attributes.
    if (n <= 0) return 0;
    // getxattr adds no terminator, and strtoul needs one.
    text[n] = '\0';
    // Base 0 lets strtoul accept the "0x" prefix. Only hidden and system are taken from the stored
    // value; the directory and read-only bits come from the file's mode.
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 0)) & (kAttrHidden | kAttrSystem);
}

LocalTime ToLocal(time_t t) {
    struct tm tm {};
    localtime_r(&t, &tm);
    // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

uint32_t AttributesOf(const std::string& name, const std::string& hostPath, const struct stat& st) {
    uint32_t a = DosAttributes(hostPath);
    if (S_ISDIR(st.st_mode)) a |= kAttrDirectory;
    if (!name.empty() && name[0] == '.') a |= kAttrHidden;
    // Read-only means that nobody may write: mode 0444 counts, 0644 does not, whoever is asking.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) a |= kAttrReadOnly;
    return a;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool Match(const char* n, const char* ne, const char* p, const char* pe) {
    // Iterative wildcard match with one backtrack point: linear for the usual "*.ext".
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (n != ne) {
        if (p != pe && *p == '*') {
            // Remember where the star stands and let it match nothing at first. On a later
            // mismatch it takes one more byte and the match resumes behind it. With "*.gif" and
            // "a.b.gif", the first dot matches but "b" is not "g", so the star grows until it
            // covers "a.b" and the rest fits.
            starP = ++p;
            starN = n;
        } else if (p != pe && (*p == '?' || Lower(*p) == Lower(*n))) {
            ++p;
            ++n;
        } else if (starP) {
            p = starP;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p != pe && *p == '*') ++p;
    return p == pe;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared as unsigned so that UTF-8 bytes above 127 sort after ASCII, whether or not char
        // is signed.
        return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
    });
}

// The host path of a Windows path; false when it names no mapped drive.
bool HostOf(const DriveMap& drives, const std::string& path, std::string& host) {
    try {
        host = drives.ToHost(path);
        return true;
    } catch (const Failure&) {
        return false;
    }
}

bool DriveReady(const DriveMap& drives, char letter) {
    auto it =
        drives.Drives().find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    if (it == drives.Drives().end()) return false;
    struct stat st;
    // stat follows links, so a drive may be mapped to a link to a folder. A mapped folder that is
    // gone makes the drive not ready.
    return ::stat(it->second.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HostParent(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

// Writes beside the target under a hidden temporary name and renames it over the target on
// Commit, so an earlier file survives every failure.
class PosixOutputFile : public BufferedOutputFile {
public:
    PosixOutputFile(int fd, std::string temp, std::string target)
        : fd_(fd), temp_(std::move(temp)), target_(std::move(target)) {}
    ~PosixOutputFile() override {
        if (fd_ >= 0) ::close(fd_);
        // Without a commit the temporary file is removed and the target stays as it was.
        if (!Committed()) ::unlink(temp_.c_str());
    }

private:
    bool WriteThrough(const char* p, size_t n) override {
        while (n > 0) {
            const ssize_t w = ::write(fd_, p, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            // write may take fewer bytes than asked: if 4 of 10 are written, p moves on by 4 and
            // the loop sends the other 6.
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }

    bool CloseAndReplace() override {
        const int fd = fd_;
        // Given up before close, whose descriptor must not be closed again even when it fails; the
        // destructor then skips it.
        fd_ = -1;
        // Some file systems report a failed write only at close, so the rename must wait for its
        // result.
        if (::close(fd) != 0) return false;
        if (::rename(temp_.c_str(), target_.c_str()) == 0) return true;
        if (errno == EACCES || errno == EPERM || errno == EBUSY) RefuseReplace();
        return false;
    }

    int fd_;
    std::string temp_, target_;
};

}  // namespace

namespace {

// Symbolic links are what Windows calls reparse points; the entry's type usually says so.
bool IsLinkEntry(int dfd, const dirent& e) {
    if (e.d_type == DT_LNK) return true;
    // Some file systems leave the type unknown; only then is the extra stat call spent.
    if (e.d_type != DT_UNKNOWN) return false;
    struct stat st;
    return ::fstatat(dfd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Calls visit(dirfd, entry, hostPath) for every entry of a directory but "." and "..";
// hostPath is the entry's full host path. Throws Failure naming `dir` when it cannot be read.
template <class Visit>
void ForEachEntry(const std::string& dir, const std::string& host, Visit visit) {
    DIR* d = ::opendir(host.empty() ? "/" : host.c_str());
    if (!d) throw Failure(dir);
    // Closes the directory on every way out, also when visit throws. dfd belongs to the same
    // stream, so it is not closed separately and is valid only during the visit.
    struct Closer {
        DIR* d;
        ~Closer() { ::closedir(d); }
    } closer{d};
    const int dfd = ::dirfd(d);
    std::string path = host + "/";
    const size_t base = path.size();
    while (struct dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        // Cuts off the previous entry's name, so one buffer serves the whole directory. A visitor
        // that wants to keep the path must copy it.
        path.resize(base);
        path += name;
        visit(dfd, *e, path);
    }
}

}  // namespace

std::vector<DirEntry> PosixFileSystem::ListDirectory(const std::string& dir) {
    std::vector<DirEntry> entries;
    ForEachEntry(dir, drives_.ToHost(dir), [&](int dfd, const dirent& e, const std::string& path) {
        struct stat st;
        // With flags 0 a link is followed, so size, time and mode are those of its target.
        if (::fstatat(dfd, e.d_name, &st, 0) != 0) return;  // dangling link or gone meanwhile
        DirEntry entry;
        entry.name = e.d_name;
        entry.attributes = AttributesOf(entry.name, path, st);
        // Added on top of the target's attributes: a link to a folder carries both the directory
        // and the reparse point bit.
        if (IsLinkEntry(dfd, e)) entry.attributes |= kAttrReparsePoint;
        entry.size = static_cast<int64_t>(st.st_size);
        entry.modified = ToLocal(st.st_mtim.tv_sec);
        entries.push_back(std::move(entry));
    });
    return entries;
}

bool PosixFileSystem::FileInfo(const std::string& path, int64_t& size, LocalTime& modified) {
    std::string host;
    if (!HostOf(drives_, path, host)) return false;
    struct stat st;
    // Folders are refused too; on false, size and modified keep the caller's values.
    if (::stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    size = static_cast<int64_t>(st.st_size);
    modified = ToLocal(st.st_mtim.tv_sec);
    return true;
}

std::string PosixFileSystem::FindFirst(const std::string& path) {
    const size_t slash = path.rfind('\\');
    const bool share = path.rfind("\\\\", 0) == 0;
    if (path.size() < 3 || (path[1] != ':' && !share) || slash == std::string::npos)
        throw Failure(path);
    // A slash at index 2 belongs to the drive's root and must stay: "C:\*.gif" gives "C:\", while
    // "C:\Photos\*.gif" gives "C:\Photos".
    const std::string dir = path.substr(0, slash == 2 ? 3 : slash);
    std::string pattern = path.substr(slash + 1);
    if (pattern.empty()) pattern = "*";
    // An unready drive is an error, unlike a missing folder on a ready one, which gives an empty
    // result below.
    if (!share && !DriveReady(drives_, path[0])) throw Failure(path);
    std::vector<DirEntry> entries;
    try {
        entries = ListDirectory(dir);
    } catch (const Failure&) {
        return {};  // no such directory: nothing matches
    }
    const std::string* best = nullptr;
    const char* p = pattern.data();
    for (const DirEntry& e : entries) {
        if (e.IsHiddenOrSystem()) continue;
        if (!Match(e.name.data(), e.name.data() + e.name.size(), p, p + pattern.size())) continue;
        // readdir has no defined order, so the first match is chosen by name without regard to
        // case. best points into entries, which must not change during the loop.
        if (!best || LessNoCase(e.name, *best)) best = &e.name;
    }
    return best ? *best : std::string();
}

uint32_t PosixFileSystem::Attributes(const std::string& path) {
    const std::string host = drives_.ToHost(path);
    struct stat st;
    if (::stat(host.empty() ? "/" : host.c_str(), &st) != 0) throw Failure(path);
    const size_t slash = host.rfind('/');
    const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
    // A drive's root is never hidden, whatever its host folder is called.
    const bool root = path.find_first_not_of('\\', 2) == std::string::npos;
    // The empty name keeps a host folder such as ".wine" from hiding the root through its dot; the
    // mask below then removes what the extended attribute may add.
    uint32_t a = AttributesOf(root ? std::string() : name, host, st);
    if (root) a &= ~(kAttrHidden | kAttrSystem);
    return a;
}

std::unique_ptr<OutputFile> PosixFileSystem::CreateReplacing(const std::string& path) {
    std::string target;
    if (!HostOf(drives_, path, target)) return nullptr;
    const std::string parent = HostParent(target);
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    // access lets the superuser past the mode bits, so they are tested separately to refuse a
    // folder without any write bit for every user.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(parent.c_str(), W_OK) != 0)
        return nullptr;
    // A target that does not exist is fine; one that does must be a writable file, because rename
    // itself would not look at the target's mode.
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return nullptr;
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return nullptr;  // read-only
    }
    const std::string name = target.substr(target.rfind('/') + 1);
    static unsigned counter = 0;
    // A temporary name already taken leads to another try with the next counter value; any other
    // error ends the search at once. The file lies in the target's folder because rename cannot
    // cross file systems.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // As the Win32 side names it; a name near the 255-byte limit gets the short form.
        const std::string temp =
            parent + "/" +
            TemporaryName(name.size() + 24 > 255 ? std::string_view() : std::string_view(name),
                          static_cast<unsigned long>(::getpid()), counter++);
        // O_EXCL makes open fail on an existing name, so a file left by someone else is never
        // overwritten.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return std::make_unique<PosixOutputFile>(fd, temp, target);
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

bool PosixFileSystem::ReadHead(const std::string& path, size_t maxBytes, std::string& bytes) {
    return ReadAt(path, 0, maxBytes, bytes);
}

bool PosixFileSystem::ReadAt(const std::string& path, uint64_t offset, size_t maxBytes,
                             std::string& bytes) {
    bytes.clear();
    std::string host;
    if (!HostOf(drives_, path, host)) return false;
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const uint64_t size = ok ? static_cast<uint64_t>(st.st_size) : 0;
    // An offset at or past the end is no error: the result is true with no bytes.
    if (ok && offset < size) {
        // Clipped to what the file holds: 32 bytes asked at offset 90 of a 100-byte file give 10.
        bytes.resize(static_cast<size_t>(std::min<uint64_t>(maxBytes, size - offset)));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n =
                ::pread(fd, &bytes[got], bytes.size() - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            // Zero means the file has shrunk since fstat; what was read so far is returned as a
            // success.
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    if (!ok) bytes.clear();
    return ok;
}

bool PosixFileSystem::CreateHiddenFolder(const std::string& path) {
    std::string host;
    if (!HostOf(drives_, path, host)) return false;
    if (::mkdir(host.c_str(), 0777) == 0) {
        ::setxattr(host.c_str(), kDosAttribute, "0x2", 3, 0);
        return true;
    }
    struct stat st;
    // An existing folder also counts as success, without being marked hidden. lstat keeps a link
    // to a folder from passing as one.
    return errno == EEXIST && ::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixFileSystem::IsLink(const std::string& path) {
    std::string host;
    if (!HostOf(drives_, path, host)) return false;
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool PosixFileSystem::RemoveFile(const std::string& path) {
    std::string host;
    if (!HostOf(drives_, path, host)) return false;
    struct stat st;
    // lstat looks at the link itself, so a link to a folder can be removed and its target is left
    // alone.
    if (::lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(host.c_str()) == 0;
}

bool PosixFileSystem::Rename(const std::string& from, const std::string& to) {
    std::string source, target;
    if (!HostOf(drives_, from, source) || !HostOf(drives_, to, target)) return false;
    struct stat st;
    // Folders are refused, since they cannot be given a second name with link.
    if (::lstat(source.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // A second name first (of the link itself: link() follows none), so that nothing already
    // at the target is ever replaced; then the old name goes.
    if (::link(source.c_str(), target.c_str()) != 0) return false;
    // If the old name cannot be removed, the new one is taken back so that the file does not end
    // up with two.
    if (::unlink(source.c_str()) == 0) return true;
    ::unlink(target.c_str());
    return false;
}

}  // namespace corvane::platform::posix
