// Lists a folder and builds its index page natively, and times against that a bare baseline that
// only enumerates the folder, reads each file's size and time, and writes as many bytes as the
// page has. Folders of 1,000, 10,000 and 40,000 image files are made under $TMPDIR (or /tmp).
//
// A second line of reference makes the same system calls as the program must on this platform,
// with nothing else around them: the enumeration, the DOS attributes of each matching name (kept
// in an extended attribute, as Wine keeps them, to leave hidden and system files out), and the
// size and time of each listed file read again as the page is written. The distance to it is the
// cost of the program's own code; the distance from it to the bare baseline is those calls.
//
//   corvane_bench [repetitions]      (default 7; the best run of each counts)
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/build_command.h"
#include "index/file_list.h"
#include "platform/posix/posix_platform.h"

using namespace corvane;
namespace fs = std::filesystem;

namespace {

struct NullShell : platform::Shell {
    platform::ShellResult Open(uintptr_t, const std::string&, const std::string&,
                               const std::string&, const std::string&, int) override {
        return platform::ShellResult();
    }
};
struct NullDialogs : platform::Dialogs {
    int MessageBox(uintptr_t, const std::string& text, int, const std::string&) override {
        std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
        std::exit(1);
    }
};
struct NullProcess : platform::Process {
    std::string Argument() override { return {}; }
    std::string ProgramDirectory() override { return "C:\\"; }
    void ProcessPendingEvents() override {}
    [[noreturn]] void ExitNow(int code) override { std::exit(code); }
};
struct NullView : ui::BuildView {
    void SetDisplayCaption(const std::string&) override {}
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void MakeFolder(const std::string& host, int files) {
    fs::create_directories(host);
    static const char* const kExt[] = {"gif", "jpg", "png", "GIF", "JPG"};
    char name[64];
    for (int i = 0; i < files; ++i) {
        // Spread the names so the sort has real work: not in creation order.
        const unsigned key = static_cast<unsigned>(i) * 2654435761u;
        std::snprintf(name, sizeof name, "/Photo %08x_%d.%s", key, i, kExt[i % 5]);
        const int fd = ::open((host + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, 1000 + (key % 5'000'000)) != 0) std::exit(2);
        ::close(fd);
    }
    // A few entries that must not be listed.
    for (const char* other : {"/notes.txt", "/thumbs.db", "/.hidden.gif"}) {
        const int fd = ::open((host + other).c_str(), O_WRONLY | O_CREAT, 0644);
        ::close(fd);
    }
    fs::create_directories(host + "/sub.gif");
}

void WriteBytes(const std::string& path, off_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    static const std::string chunk(64 * 1024, 'x');
    for (off_t left = bytes; left > 0;) {
        const size_t n =
            static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(chunk.size())));
        if (::write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) std::exit(4);
        left -= static_cast<off_t>(n);
    }
    ::close(fd);
}

// Ours: list the folder and build the page, exactly as the Display command does.
double RunCorvane(platform::Services& services, platform::FileSystem& fileSystem,
                  const std::string& dir, int expected, off_t& pageBytes, const std::string& page) {
    const auto start = std::chrono::steady_clock::now();
    platform::posix::CaseFoldCollation collation;
    index::FileList list(fileSystem, collation);
    list.SetPath(dir);
    ui::BuildRequest request;
    request.list = &list;
    request.directoryPath = dir;
    request.page.options.heightChosen = true;
    request.page.options.heightText = "480";
    NullView view;
    ui::RunBuildCommand(request, view, services);
    const double t = Seconds(start);
    struct stat st;
    if (list.Count() != expected || ::stat(page.c_str(), &st) != 0) {
        std::fprintf(stderr, "listing or page wrong (%d of %d)\n", list.Count(), expected);
        std::exit(3);
    }
    pageBytes = st.st_size;
    return t;
}

// Baseline: enumerate, stat each entry for its size and time, write as many bytes.
double RunBaseline(const std::string& host, off_t pageBytes) {
    const auto start = std::chrono::steady_clock::now();
    DIR* d = ::opendir(host.c_str());
    struct Item {
        std::string name;
        off_t size;
        time_t mtime;
    };
    std::vector<Item> items;
    while (struct dirent* e = ::readdir(d)) {
        struct stat st;
        if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0)
            items.push_back({e->d_name, st.st_size, st.st_mtim.tv_sec});
    }
    ::closedir(d);
    WriteBytes(host + "/baseline.htm", pageBytes);
    const double t = Seconds(start);
    if (items.size() < 3) std::exit(5);
    return t;
}

// The program's system calls alone: enumerate, read the DOS attributes of each matching name,
// then stat each of them again and write as many bytes.
double RunSameCalls(const std::string& host, off_t pageBytes, int expected) {
    const auto start = std::chrono::steady_clock::now();
    auto isImage = [](const char* name) {
        const size_t n = std::strlen(name);
        return n > 4 &&
               (::strcasecmp(name + n - 4, ".gif") == 0 || ::strcasecmp(name + n - 4, ".jpg") == 0);
    };
    std::vector<std::string> names;
    DIR* d = ::opendir(host.c_str());
    while (struct dirent* e = ::readdir(d)) {
        if (!isImage(e->d_name)) continue;
        char value[32];
        if (::getxattr((host + "/" + e->d_name).c_str(), "user.DOSATTRIB", value, sizeof value) > 0)
            continue;
        if (e->d_name[0] != '.' && e->d_type == DT_REG) names.push_back(e->d_name);
    }
    ::closedir(d);
    std::vector<std::pair<off_t, time_t>> infos;
    infos.reserve(names.size());
    for (const std::string& name : names) {
        struct stat st;
        if (::stat((host + "/" + name).c_str(), &st) == 0)
            infos.emplace_back(st.st_size, st.st_mtim.tv_sec);
    }
    WriteBytes(host + "/samecalls.htm", pageBytes);
    const double t = Seconds(start);
    if (static_cast<int>(infos.size()) != expected) std::exit(6);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-bench-XXXXXX";
    if (!::mkdtemp(root.data())) return 1;

    std::printf("%8s  %11s  %11s  %6s  %13s  %6s  %10s\n", "files", "corvane ms", "baseline ms",
                "ratio", "same calls ms", "ratio", "page bytes");
    for (int files : {1000, 10000, 40000}) {
        const std::string host = root + "/f" + std::to_string(files);
        MakeFolder(host, files);

        platform::posix::DriveMap drives;
        drives.Map('C', root);  // the fallback place exists too
        drives.Map('D', host);
        platform::posix::PosixFileSystem fileSystem(drives);
        platform::posix::PosixClock clock;
        platform::posix::PosixRegional regional;
        platform::posix::Utf8CodePage codePage;
        NullShell shell;
        NullDialogs dialogs;
        NullProcess process;
        platform::Services services;
        services.fileSystem = &fileSystem;
        services.shell = &shell;
        services.dialogs = &dialogs;
        services.clock = &clock;
        services.regional = &regional;
        services.codePage = &codePage;
        services.process = &process;

        // The default pattern "*.gif;*.jpg" lists four in five of the files (case does not count).
        const int expected = files / 5 * 4;
        off_t pageBytes = 0;
        double best = 1e9, bestBase = 1e9, bestSame = 1e9;
        RunCorvane(services, fileSystem, "D:\\", expected, pageBytes, host + "/Corvane.htm");
        RunBaseline(host, pageBytes);  // warm all three
        RunSameCalls(host, pageBytes, expected);
        for (int r = 0; r < reps; ++r) {
            best = std::min(best, RunCorvane(services, fileSystem, "D:\\", expected, pageBytes,
                                             host + "/Corvane.htm"));
            bestBase = std::min(bestBase, RunBaseline(host, pageBytes));
            bestSame = std::min(bestSame, RunSameCalls(host, pageBytes, expected));
        }
        std::printf("%8d  %11.2f  %11.2f  %5.2fx  %13.2f  %5.2fx  %10lld\n", files, best * 1e3,
                    bestBase * 1e3, best / bestBase, bestSame * 1e3, best / bestSame,
                    static_cast<long long>(pageBytes));
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
