// Times the batch mode, "corvane /index /s TOP", on a tree of folders under wine64, against a
// bare Win32 baseline in the same run: walk the tree with FindFirstFileExW/FindNextFileW (every
// entry, its size and local time), and write into every folder as many bytes as its page has.
//
//   corvane_batch_bench [--reps N] TOP [CORVANE_EXE]
//
// Rows: the baseline; the batch mode's code in this process (app::RunBatch, what the exe runs
// after its start); given CORVANE_EXE, the real program started as a process (its start under
// Wine included) and, for scale, "corvane.exe /?", the start alone; then where the time goes.
// The ways take turns in every round (the machine is shared), and each timing is the best of N
// rounds (default 3). Exit code 0 when every run wrote every page and the program's pages are
// the same bytes as those of the code run in this process, 1 otherwise.
#include <windows.h>
#undef MessageBox

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/batch.h"
#include "index/file_list.h"
#include "index/page_file.h"
#include "index/paths.h"
#include "platform/win32/console.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_platform.h"
#include "../bench_util.h"

using namespace corvane;
using platform::win32::Narrow;
using platform::win32::Widen;

namespace {

using corvane::bench::IsImageName;
using corvane::bench::NowMs;

// Runs step reps times and returns the shortest time in milliseconds. Whatever step does happens
// on each run, so a step that adds to a container has to start from a fresh one or overwrite its
// slots. The rounds in main call it with reps = 1 and take the minimum themselves, so that the
// three ways can alternate.
double Best(int reps, const std::function<void()>& step) {
    double best = 1e300;
    for (int i = 0; i < reps; ++i) {
        const double start = NowMs();
        step();
        best = std::min(best, NowMs() - start);
    }
    return best;
}

// Set by Check and not cleared again. It decides the closing message and the exit code.
bool failed = false;
// Reports a failed condition and lets the run go on, so one bad page still leaves the remaining
// checks and timings to be seen.
void Check(bool ok, const std::string& what) {
    if (!ok) {
        failed = true;
        std::printf("  FAILED: %s\n", what.c_str());
    }
}

// The baseline's walk: every entry of every folder once, with its size and local time; the
// folders that hold images, and how many.
void BaselineWalk(const std::wstring& dir, std::vector<std::pair<std::wstring, int>>& folders,
                  uint64_t& checksum) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoStandard, &fd,
                                FindExSearchNameMatch, nullptr, 0);
    // A folder that can't be opened is passed over and adds neither images nor subfolders.
    if (h == INVALID_HANDLE_VALUE) return;
    int images = 0;
    std::vector<std::wstring> below;
    do {
        const wchar_t* n = fd.cFileName;
        // Skips "." and ".." alone. Following them would make the recursion revisit the same
        // folders without end, while a name such as ".x" passes, because its second character is
        // neither the terminator nor a dot.
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
        FILETIME local;
        SYSTEMTIME st;
        // The time is converted before the hidden and system entries are dropped, so the baseline
        // pays this cost for them too.
        FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local);
        FileTimeToSystemTime(&local, &st);
        checksum += fd.nFileSizeLow + st.wSecond;
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        // A folder whose name ends like an image lands in this branch and is not counted as one.
        // Reparse points are not entered, since a junction leading back up the tree would make the
        // walk circle.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) below.push_back(n);
        } else if (IsImageName(n)) {
            ++images;
        }
    } while (FindNextFileW(h, &fd));
    // The handle is closed before the recursion below, so a deep tree holds one search open at a
    // time and not one per level.
    FindClose(h);
    if (images > 0) folders.push_back({dir, images});
    for (const std::wstring& name : below) BaselineWalk(dir + L"\\" + name, folders, checksum);
}

// The baseline's writing: `bytes` bytes in 64 KiB pieces into a file of the folder.
bool BaselineWrite(const std::wstring& dir, uint64_t bytes) {
    HANDLE h = CreateFileW((dir + L"\\baseline.out").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // Built on the first call and kept, so filling the block is not paid for again with every
    // file.
    static const std::string block(64 * 1024, 'x');
    bool ok = true;
    while (bytes > 0 && ok) {
        // The last piece may be shorter than the block: 150,000 bytes go out as 65,536, 65,536 and
        // 18,928. With bytes at 0 the loop is skipped, and an empty file counts as success.
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(bytes, block.size()));
        DWORD written = 0;
        ok = WriteFile(h, block.data(), chunk, &written, nullptr) && written == chunk;
        bytes -= chunk;
    }
    CloseHandle(h);
    return ok;
}

// Returns an empty string for a file that can't be opened or fully read, just as for one that is
// empty. Callers can't tell these apart by the result. In main the line count catches it for the
// first pages, since even a page without images must have four lines.
std::string ReadWhole(const std::wstring& path) {
    std::string bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() &&
        (!ReadFile(h, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) ||
         got != bytes.size()))
        bytes.clear();
    CloseHandle(h);
    return bytes;
}

// Tells page lines from the rest by their "Wrote " prefix. Errors count under other as well, so a
// run without trouble ends with other at 1, which is the summary line. ErrorLine leaves last
// alone, so last stays the latest ordinary line.
struct CountingOutput : app::BatchOutput {
    int written = 0, other = 0;
    std::string last;
    void Line(const std::string& text) override {
        if (text.rfind("Wrote ", 0) == 0)
            ++written;
        else
            ++other;
        last = text;
    }
    void ErrorLine(const std::string& text) override {
        ++other;
        std::printf("  error: %s\n", text.c_str());
    }
};

// Starts the program with its output sent to NUL, waits until it ends and returns its exit code.
// The initial 255 is what comes back when the process could not be started, so that case fails the
// exit code check too.
DWORD RunExe(const std::wstring& exe, const std::wstring& arguments) {
    // Kept in a string of its own because CreateProcessW may write into the command line buffer it
    // is given. The quotes keep a path with spaces together as one argument.
    std::wstring cmd = L"\"" + exe + L"\" " + arguments;
    // The TRUE makes the NUL handle inheritable. Together with the TRUE passed to CreateProcessW
    // it is what lets the child use the handle as its output.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    DWORD code = 255;
    if (CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(nul);
    return code;
}

}  // namespace

// An untimed walk and an untimed batch run come first and give the expected folders and the
// reference pages. The timed rounds need both, for the sizes to write and the bytes to compare.
// The phases afterwards work from listings read once, so each can be timed apart from the others.
int main(int argc, char** argv) {
    int reps = 3;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A last argument "--reps" with no number after it is taken as a plain argument. A value
        // that is not a number reads as 0 and is raised to 1.
        if (a == "--reps" && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else
            args.push_back(a);
    }
    if (args.empty()) {
        std::fprintf(stderr, "usage: corvane_batch_bench [--reps N] TOP [CORVANE_EXE]\n");
        return 2;
    }
    const std::string top = args[0];
    const std::wstring wideTop = Widen(top);
    const std::wstring exe = args.size() > 1 ? Widen(args[1]) : std::wstring();
    // The in-process run and the started program get this same string, so both are asked for the
    // same work.
    const std::string commandLine = "/index /s \"" + top + "\"";
    // Every run of corvane.exe finds Wine's desktop process up, as on Windows.
    HWND desktopKeeper = bench::KeepDesktopUp();

    // The folders to expect, and the caches warmed.
    std::vector<std::pair<std::wstring, int>> folders;
    // Gathers values from the walks and look-ups so that their results are used. It is not printed
    // or checked.
    uint64_t checksum = 0;
    BaselineWalk(wideTop, folders, checksum);
    long long images = 0;
    for (const auto& f : folders) images += f.second;
    std::printf("%s: %zu folders with images, %lld images\n", top.c_str(), folders.size(), images);
    Check(!folders.empty(), "the tree holds images");

    // --- the three ways, taken in turn in every round -------------------------------------
    // The machine is shared: taking them in turn lets each see the same load, and the best
    // round of each counts.
    platform::win32::Win32Platform win32;
    const platform::Services services = win32.WithoutWindow();

    // A first run writes the pages, whose sizes the baseline writes.
    CountingOutput output;
    int exitCode = app::RunBatch(commandLine, services, output);
    Check(exitCode == 0, "exit code " + std::to_string(exitCode));
    Check(output.written == static_cast<int>(folders.size()) && output.other == 1,
          "one line per page and the summary (" + std::to_string(output.written) + " pages)");
    std::printf("  %s\n", output.last.c_str());
    std::map<std::wstring, std::string> pages;
    uint64_t pageBytes = 0;
    for (const auto& f : folders) {
        // These first pages serve twice: their sizes tell the baseline how much to write, and
        // their bytes are compared with the pages left after the last round.
        std::string& page = pages[f.first];
        page = ReadWhole(f.first + L"\\Corvane.htm");
        pageBytes += page.size();
        size_t lines = 0;
        for (size_t at = page.find("\r\n"); at != std::string::npos; at = page.find("\r\n", at + 2))
            ++lines;
        // A folder with 10 images must give a page of 34 line ends.
        Check(lines == 3u * static_cast<size_t>(f.second) + 4u,
              Narrow(f.first) + ": 3n+4 lines (" + std::to_string(lines) + ")");
    }

    // The huge start values give way to the first measured round. Without CORVANE_EXE the two
    // program times stay 0 and their rows are not printed.
    double baseline = 1e300, inProcess = 1e300, program = exe.empty() ? 0 : 1e300;
    double start = exe.empty() ? 0 : 1e300;  // the program's start and end alone: "/?"
    bool wrote = true;
    DWORD code = 0;
    for (int round = 0; round < reps; ++round) {
        baseline = std::min(baseline, Best(1, [&] {
                                // BaselineWalk appends to the list it is given, so each round
                                // needs an empty one, or folders would be written twice.
                                std::vector<std::pair<std::wstring, int>> seen;
                                BaselineWalk(wideTop, seen, checksum);
                                for (const auto& f : seen)
                                    wrote = BaselineWrite(f.first, pages[f.first].size()) && wrote;
                            }));
        inProcess = std::min(inProcess, Best(1, [&] {
                                 // Fresh counters for each round; otherwise written would add up
                                 // over the rounds and no longer match the number of folders.
                                 output = CountingOutput();
                                 exitCode = app::RunBatch(commandLine, services, output) == 0
                                                ? exitCode
                                                : 1;
                             }));
        if (!exe.empty()) {
            program =
                std::min(program, Best(1, [&] { code = RunExe(exe, Widen(commandLine)) | code; }));
            start = std::min(start, Best(1, [&] { code = RunExe(exe, L"/?") | code; }));
        }
    }
    Check(wrote, "baseline writes");
    Check(exitCode == 0 && output.written == static_cast<int>(folders.size()),
          "every run wrote every page");
    Check(code == 0, "corvane.exe exit code " + std::to_string(code));
    // The program runs after RunBatch in each round, so when CORVANE_EXE is given the pages now on
    // disk are the ones it wrote, and they are held against those of the first in-process run.
    for (const auto& f : folders)
        Check(ReadWhole(f.first + L"\\Corvane.htm") == pages[f.first],
              Narrow(f.first) + ": the last page is the same bytes as the first");

    // Removed before the phases, so that the listings read below don't contain the baseline's own
    // files.
    for (const auto& f : folders) DeleteFileW((f.first + L"\\baseline.out").c_str());

    // Where the batch mode's time goes, phase by phase, each on its own over every folder of the
    // walk (folders without images included), in the order the batch mode meets them.
    std::vector<std::string> walked;  // every folder the walk enters
    {
        // A stack in place of recursion. The position a folder gets in walked identifies it from
        // here on: listings, shared, listsOf and bodies all use the same index.
        std::vector<std::wstring> pending{wideTop};
        while (!pending.empty()) {
            const std::wstring dir = pending.back();
            pending.pop_back();
            walked.push_back(Narrow(dir));
            for (const platform::DirEntry& e : win32.fileSystem.ListDirectory(Narrow(dir)))
                if (e.IsDirectory() && !e.IsHiddenOrSystem() && !e.IsReparsePoint())
                    pending.push_back(dir + L"\\" + Widen(e.name));
        }
    }
    // The collation's preparation runs at the first key a process makes.
    const double preparation = Best(1, [&] {
        platform::win32::Win32Collation fresh;
        std::string key;
        fresh.SortKey("a.gif", key);
    });
    // Filled by the walkTimes phase below, which therefore has to run before the phases that work
    // from memory.
    std::vector<std::vector<platform::DirEntry>> listings(walked.size());
    const double walkPlain = Best(reps, [&] {
        for (const std::string& dir : walked) win32.fileSystem.ReadFolder(dir);
    });
    const double walkTimes = Best(reps, [&] {
        for (size_t i = 0; i < walked.size(); ++i)
            listings[i] = win32.fileSystem.ListDirectory(walked[i]);
    });
    // A file system that answers from the listings made above: what is left is the program's own.
    struct Listed : platform::FileSystem {
        // The listing handed out at present. The listing methods ignore the path they are asked
        // for, so callers must switch this to the right folder before each use.
        std::shared_ptr<const std::vector<platform::DirEntry>> entries;
        // The keys are views into the names held by entries and the values are positions in it.
        // After entries changes the map must be cleared and refilled, or FileInfo would answer
        // from the wrong folder.
        std::unordered_map<std::string_view, size_t> byName;
        std::vector<platform::DirEntry> ListDirectory(const std::string&) override {
            return *entries;
        }
        std::shared_ptr<const std::vector<platform::DirEntry>> ReadFolder(
            const std::string&) override {
            return entries;
        }
        // Looks up only what follows the last backslash, so "D:\a\b.gif" is found as "b.gif".
        // Without a backslash rfind gives npos, and adding 1 wraps it to 0, which keeps the whole
        // path.
        bool FileInfo(const std::string& path, int64_t& size, platform::LocalTime& t) override {
            auto it = byName.find(std::string_view(path).substr(path.rfind('\\') + 1));
            if (it == byName.end()) return false;
            size = (*entries)[it->second].size;
            t = (*entries)[it->second].modified;
            return true;
        }
        std::string FindFirst(const std::string&) override { return {}; }
        uint32_t Attributes(const std::string&) override { return 0; }
        std::unique_ptr<platform::OutputFile> CreateReplacing(const std::string&) override {
            return nullptr;
        }
    } listed;
    // The listings are copied into shared vectors ahead of the timing, so ReadFolder can hand one
    // out by pointer without copying entries.
    std::vector<std::shared_ptr<const std::vector<platform::DirEntry>>> shared;
    for (auto& l : listings)
        shared.push_back(std::make_shared<const std::vector<platform::DirEntry>>(l));
    // Kept after the timing because later phases take their names and counts from these lists.
    // Each repetition replaces the lists of the one before.
    std::vector<std::unique_ptr<index::FileList>> listsOf(walked.size());
    const double listing = Best(reps, [&] {
        for (size_t i = 0; i < walked.size(); ++i) {
            listed.entries = shared[i];
            listsOf[i] = std::make_unique<index::FileList>(listed, win32.collation);
            listsOf[i]->SetPattern("*.gif;*.jpg;*.png");
            listsOf[i]->SetPath(walked[i]);
        }
    });
    const double lookups = Best(reps, [&] {
        for (size_t i = 0; i < walked.size(); ++i) {
            // Building the map is part of what is timed here, and is repeated for each folder.
            std::unordered_map<std::string_view, size_t> byName;
            byName.reserve(shared[i]->size());
            for (size_t k = 0; k < shared[i]->size(); ++k) byName.emplace((*shared[i])[k].name, k);
            for (const std::string& name : listsOf[i]->Names()) checksum += byName.count(name);
        }
    });
    // Collects a page in memory, so formatting is timed without any file being created. Commit has
    // nothing left to do.
    struct Memory : platform::OutputFile {
        std::string bytes;
        bool Write(std::string_view b) override {
            bytes.append(b.data(), b.size());
            return true;
        }
        bool Commit() override { return true; }
    };
    // Passes text through as a plain copy. Set against the run with the real code page, this shows
    // what the encoding adds.
    struct AsItStands : platform::CodePage {
        std::string Encode(std::string_view utf8) override { return std::string(utf8); }
    } asItStands;
    // Holds the last page formatted for each folder. The run with win32.codePage comes second, so
    // the replacing phase writes the encoded bytes. Folders without images keep an empty body and
    // are skipped there.
    std::vector<std::string> bodies(walked.size());
    auto format = [&](platform::CodePage& codePage) {
        // A copy, so that swapping the file system and the code page leaves the services used by
        // the batch runs unchanged.
        platform::Services s = services;
        s.fileSystem = &listed;
        s.codePage = &codePage;
        for (size_t i = 0; i < walked.size(); ++i) {
            if (listsOf[i]->Count() == 0) continue;
            listed.entries = shared[i];
            // Cleared before the refill because the old keys still point into the previous
            // folder's names. This rebuilding falls inside the timed work, so the formatting times
            // include it.
            listed.byName.clear();
            for (size_t k = 0; k < shared[i]->size(); ++k)
                listed.byName.emplace((*shared[i])[k].name, k);
            const index::PageContent page = index::MakePageContent(*listsOf[i], walked[i], {});
            Memory out;
            index::WritePage(out, page, s);
            bodies[i] = std::move(out.bytes);
        }
    };
    const double formatting = Best(reps, [&] { format(asItStands); });
    const double encoded = Best(reps, [&] { format(win32.codePage); });
    const double replacing = Best(reps, [&] {
        for (size_t i = 0; i < walked.size(); ++i) {
            if (bodies[i].empty()) continue;
            auto out = win32.fileSystem.CreateReplacing(index::PagePath(walked[i]));
            // The chain stops at the first step that fails, so a null file is not written to and a
            // failed write is not committed. With wrote at the end, an earlier failure doesn't
            // keep later folders from being written.
            wrote = out && out->Write(bodies[i]) && out->Commit() && wrote;
        }
    });
    // Writing to NUL leaves the cost of building and encoding each line plus one WriteFile call,
    // without a console having to show it.
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    const double reporting = Best(reps, [&] {
        for (size_t i = 0; i < walked.size(); ++i) {
            if (listsOf[i]->Count() == 0) continue;
            const std::string bytes =
                platform::win32::ConsoleLines::Encode("Wrote " + index::PagePath(walked[i]) + " (" +
                                                          std::to_string(listsOf[i]->Count()) +
                                                          " images)",
                                                      GetOEMCP());
            DWORD done = 0;
            WriteFile(nul, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
        }
    });
    CloseHandle(nul);

    // Folders without images: what each one costs, the bare listing beside the batch mode's
    // steps for it (its listing with every entry kept, its file list, its subfolders' order).
    std::vector<size_t> imageless;
    for (size_t i = 0; i < walked.size(); ++i)
        if (listsOf[i]->Count() == 0) imageless.push_back(i);
    std::vector<std::wstring> wideImageless;
    // The patterns are made ahead, so that widening the paths is not charged to the bare listing.
    for (const size_t i : imageless) wideImageless.push_back(Widen(walked[i]) + L"\\*");
    const double bareListing = Best(reps, [&] {
        for (const std::wstring& pattern : wideImageless) {
            WIN32_FIND_DATAW fd;
            HANDLE h = FindFirstFileExW(pattern.c_str(), static_cast<FINDEX_INFO_LEVELS>(1), &fd,
                                        FindExSearchNameMatch, nullptr, 2);
            if (h == INVALID_HANDLE_VALUE) continue;
            do checksum += fd.dwFileAttributes;
            while (FindNextFileW(h, &fd));
            FindClose(h);
        }
    });
    const double batchListing = Best(reps, [&] {
        for (const size_t i : imageless)
            checksum += win32.fileSystem.ListDirectory(walked[i]).size();
    });
    // Works from the listings in memory, so no folder is read here. It covers making the file
    // list, then a sort key and a joined path for each subfolder the walk would enter.
    const double batchRest = Best(reps, [&] {
        for (const size_t i : imageless) {
            listed.entries = shared[i];
            index::FileList list(listed, win32.collation);
            list.SetPattern("*.gif;*.jpg;*.png");
            list.SetPath(walked[i]);
            std::string key;
            for (const platform::DirEntry& e : *shared[i])
                if (e.IsDirectory() && !e.IsHiddenOrSystem() && !e.IsReparsePoint()) {
                    win32.collation.SortKey(e.name, key);
                    checksum += key.size() + index::JoinPath(walked[i], e.name).size();
                }
        }
    });

    std::printf("\n%-52s %8s %10s %7s\n", "operation", "images", "ms", "ratio");
    // Every row shows the image total of the whole tree and is set against the baseline's time, so
    // the baseline's own row reads 1.00.
    auto row = [&](const char* what, double ms) {
        std::printf("%-52s %8lld %10.1f %7.2f\n", what, images, ms, ms / baseline);
    };
    char walk[96];
    std::snprintf(walk, sizeof walk, "baseline: walk, sizes, times; write %llu KiB (= 1.00)",
                  static_cast<unsigned long long>(pageBytes / 1024));
    row(walk, baseline);
    row("batch mode in process (app::RunBatch)", inProcess);
    if (!exe.empty()) {
        row("corvane.exe /index /s, process start included", program);
        row("  of which the process start: corvane.exe /?", start);
    }
    // These rows are not meant to be added up: the code page row repeats the formatting, and both
    // walk rows read the same folders.
    std::printf("\nphases, each over the %zu folders walked:\n", walked.size());
    row("  collation's preparation (first key of a process)", preparation);
    row("  walk: one pass per folder, no times", walkPlain);
    row("  walk: one pass per folder, every time converted", walkTimes);
    row("  file list: pattern and sort, from the pass", listing);
    row("  sizes and times: the name map and its look-ups", lookups);
    row("  formatting the page lines (no code page)", formatting);
    row("  the same with the code page", encoded);
    row("  temporary file, written whole, and its replace", replacing);
    row("  report lines to NUL", reporting);
    // Dividing milliseconds by thousands of folders gives microseconds per folder: 5 ms over 250
    // folders is 5 / 0.25 = 20. The minimum of 1 avoids a division by zero when every folder has
    // images.
    const double n = std::max<size_t>(1, imageless.size()) / 1000.0;  // us per folder
    std::printf("\nper folder without images (%zu of %zu), us each:\n", imageless.size(),
                walked.size());
    std::printf("  %-50s %10.1f\n", "bare listing (FindFirstFileExW, nothing kept)",
                bareListing / n);
    std::printf("  %-50s %10.1f\n", "the batch mode's listing (every entry and time)",
                batchListing / n);
    std::printf("  %-50s %10.1f\n", "its file list and subfolders' order, from it", batchRest / n);
    std::printf("\nbest of %d runs; %zu folders; ratio = ms / the baseline's\n%s\n", reps,
                folders.size(), failed ? "SOME CHECKS FAILED" : "all checks passed");
    if (desktopKeeper) DestroyWindow(desktopKeeper);
    return failed ? 1 : 0;
}
