// Times the listing, a type box toggle and the Display command on large folders through the
// Win32 services, and the same work through the real window, against a bare Win32 baseline in
// the same run: enumerate the folder with FindFirstFileExW/FindNextFileW, turn each entry's time
// into local calendar time, and write as many bytes as the index page has.
//
//   corvane_wine_bench [--reps N] [--no-window] [--program] FOLDER...
//
// With --program, the real corvane.exe beside the benchmark is also started on each folder, and
// its peak working set after start-up and one Display is reported.
//
// Each folder holds the image files to list (*.gif, *.jpg, *.png in any case) and may hold other
// entries that are not listed. Every operation runs N times (default 3) and the best run counts,
// except the start-ups, which run once. Ratios are to the baseline's enumeration and write
// together. Beside each figure: the passes over the directory and the per-file look-ups the
// operation made, and for the window what it asked of its file list box and the time spent
// inside the box. Two bare list boxes (plain, and watched by a subclassing tooltip) show what
// filling a list costs at least, and what subclassing adds on Wine (timed once).
// Exit code 0 when every count, page and list box came out right, 1 otherwise.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#undef MessageBox

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/build_command.h"
#include "index/file_list.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_platform.h"
#include "ui/frm_corvane.h"
#include "ui/win32/accessible_names.h"
#include "ui/win32/main_view.h"
#include "bench_util.h"

using namespace corvane;
using platform::win32::Narrow;
using platform::win32::Widen;

namespace {

using corvane::bench::IsImageName;
using corvane::bench::NowMs;

const char kAllTypes[] = "*.gif;*.jpg;*.png";
const char kWithoutPng[] = "*.gif;*.jpg";

struct NullShell : platform::Shell {
    int calls = 0;
    platform::ShellResult Open(uintptr_t, const std::string&, const std::string&,
                               const std::string&, const std::string&, int) override {
        ++calls;
        return platform::ShellResult();
    }
};

// A message box would stop the run: report it and go on.
struct ReportingDialogs : platform::Dialogs {
    int calls = 0;
    int MessageBox(uintptr_t, const std::string& text, int, const std::string&) override {
        ++calls;
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return IDOK;
    }
};

struct BenchProcess : platform::Process {
    std::string argument;
    std::string Argument() override { return argument; }
    std::string ProgramDirectory() override { return real.ProgramDirectory(); }
    void ProcessPendingEvents() override { real.ProcessPendingEvents(); }
    [[noreturn]] void ExitNow(int code) override { real.ExitNow(code); }
    platform::win32::Win32Process real;
};


// Counts what the code under test asks of the file system, to show how many passes over the
// directory an operation makes.
struct CountingFileSystem : platform::FileSystem {
    explicit CountingFileSystem(platform::FileSystem& counted) : real(counted) {}
    platform::FileSystem& real;
    int passes = 0, infos = 0;
    std::shared_ptr<const std::vector<platform::DirEntry>> ReadFolder(
        const std::string& dir) override {
        ++passes;
        return real.ReadFolder(dir);
    }
    std::vector<platform::DirEntry> ListDirectory(const std::string& dir) override {
        ++passes;
        return real.ListDirectory(dir);
    }
    bool FileInfo(const std::string& path, int64_t& size, platform::LocalTime& modified) override {
        ++infos;
        return real.FileInfo(path, size, modified);
    }
    std::string FindFirst(const std::string& path) override { return real.FindFirst(path); }
    uint32_t Attributes(const std::string& path) override { return real.Attributes(path); }
    std::unique_ptr<platform::OutputFile> CreateReplacing(const std::string& path) override {
        return real.CreateReplacing(path);
    }
    void Reset() { passes = infos = 0; }
};

// What the window does to its file list box: messages and the time spent inside the box.
struct ListBoxProbe {
    WNDPROC original = nullptr;
    int resets = 0, adds = 0;
    double ms = 0;
    void Reset() {
        resets = adds = 0;
        ms = 0;
    }
};
ListBoxProbe probe;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == LB_RESETCONTENT) ++probe.resets;
    if (msg == LB_ADDSTRING || msg == LB_INSERTSTRING) ++probe.adds;
    const double start = NowMs();
    const LRESULT r = CallWindowProcW(probe.original, hwnd, msg, wp, lp);
    probe.ms += NowMs() - start;
    return r;
}

struct NullView : ui::BuildView {
    void SetDisplayCaption(const std::string&) override {}
};

// Called just before each timed step (after its preparation): resets the counters.
std::function<void()> stepStarts;
// Describes what the step just timed asked of the system; kept for the best run.
std::function<std::string()> describeStep;
std::string bestNote;

// Best of `reps` runs of `step`, each after `prepare` (not timed).
double Best(int reps, const std::function<void()>& step,
            const std::function<void()>& prepare = nullptr) {
    double best = 1e300;
    for (int i = 0; i < reps; ++i) {
        if (prepare) prepare();
        if (stepStarts) stepStarts();
        const double start = NowMs();
        step();
        const double ms = NowMs() - start;
        if (ms < best) {
            best = ms;
            bestNote = describeStep ? describeStep() : std::string();
        }
    }
    return best;
}

bool failed = false;

void Check(bool ok, const std::string& what) {
    if (!ok) {
        failed = true;
        std::printf("  FAILED: %s\n", what.c_str());
    }
}

// The bare baseline's reading part: every entry once, with its size and local time. Returns the
// number of image files it saw (what the listing must find).
int BaselineEnumerate(const std::wstring& dir, uint64_t& checksum) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoStandard, &fd,
                                FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return -1;
    int images = 0;
    do {
        const uint64_t size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        FILETIME local;
        SYSTEMTIME st;
        FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local);
        FileTimeToSystemTime(&local, &st);
        checksum += size + st.wSecond;
        if (!(fd.dwFileAttributes &
              (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) &&
            IsImageName(fd.cFileName))
            ++images;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return images;
}

// One listing at its barest: one pass over the folder, the image files' names kept, sorted by
// the user's collation. What opening a folder cannot do without.
int BaselineListing(const std::wstring& dir, platform::Collation& collation) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) return -1;
    std::vector<std::string> names;
    do {
        if (!(fd.dwFileAttributes &
              (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) &&
            IsImageName(fd.cFileName))
            names.push_back(Narrow(fd.cFileName));
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::vector<std::pair<std::string, size_t>> keyed(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        collation.SortKey(names[i], keyed[i].first);
        keyed[i].second = i;
    }
    std::sort(keyed.begin(), keyed.end());
    return static_cast<int>(keyed.size());
}

// The bare baseline's writing part: `bytes` bytes in 64 KiB pieces, then the file is removed.
bool BaselineWrite(const std::wstring& dir, uint64_t bytes) {
    const std::wstring path = dir + L"\\baseline.out";
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    static std::string block(64 * 1024, 'x');
    bool ok = true;
    while (bytes > 0 && ok) {
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(bytes, block.size()));
        DWORD written = 0;
        ok = WriteFile(h, block.data(), chunk, &written, nullptr) && written == chunk;
        bytes -= chunk;
    }
    CloseHandle(h);
    DeleteFileW(path.c_str());
    return ok;
}

bool ReadWhole(const std::wstring& path, std::string& bytes) {
    bytes.clear();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    const bool ok = bytes.empty() ||
                    (ReadFile(h, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                     got == bytes.size());
    CloseHandle(h);
    return ok;
}

size_t CountLines(const std::string& bytes) {
    size_t lines = 0;
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
        ++lines;
    return lines;
}

// The order before names were sorted by the user's collation: ASCII letters folded, other
// bytes as they stand. Kept to show what the collation costs.
class AsciiFoldCollation : public platform::Collation {
public:
    void SortKey(std::string_view name, std::string& key) override {
        key.assign(name.data(), name.size());
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
};

// The file list's order before the collation: bytes compared with ASCII letters folded.
bool LessNoCase(const std::string& a, const std::string& b) {
    auto lower = [](char c) {
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

struct Row {
    std::string operation;
    int files;
    double ms;
    double baseline;   // the bare baseline of the same folder
    std::string note;  // what the best run asked of the file system and the list box
};

std::vector<Row> rows;

void Add(const std::string& operation, int files, double ms, double baseline,
         const std::string& note = "") {
    rows.push_back({operation, files, ms, baseline, note});
    std::printf("  %-44s %7d files %10.1f ms  %s\n", operation.c_str(), files, ms, note.c_str());
    std::fflush(stdout);
}

// The parent of a folder path ("Z:\a\b" -> "Z:\a", "Z:\a" -> "Z:\").
std::string Parent(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) return path;
    return slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
}

void RunFolder(const std::string& folder, int reps, bool withWindow) {
    const std::wstring wideFolder = Widen(folder);
    const std::wstring pagePath = wideFolder + L"\\Corvane.htm";
    std::printf("%s\n", folder.c_str());

    // --- the bare baseline -------------------------------------------------------------------
    uint64_t checksum = 0;
    int images = BaselineEnumerate(wideFolder, checksum);  // warms the caches
    Check(images > 0, "the folder holds image files");
    if (images <= 0) return;

    // --- the index engine through the Win32 services ---------------------------------------
    platform::win32::Win32Platform win32;
    CountingFileSystem files(win32.fileSystem);
    NullShell shell;
    ReportingDialogs dialogs;
    BenchProcess process;
    platform::Services services = win32.Bundle(nullptr);
    services.fileSystem = &files;
    services.shell = &shell;
    services.dialogs = &dialogs;
    services.process = &process;
    stepStarts = [&] {
        files.Reset();
        probe.Reset();
    };
    // The last run's passes over the directory, per-file look-ups, and list box work.
    auto note = [&] {
        const bool withBox = probe.original != nullptr;
        std::string text = std::to_string(files.passes) + " pass" + (files.passes == 1 ? "" : "es");
        if (files.infos) text += ", " + std::to_string(files.infos) + " FileInfo";
        if (withBox) {
            char box[96];
            std::snprintf(box, sizeof box, "; list box: %d reset, %d added, %.0f ms inside",
                          probe.resets, probe.adds, probe.ms);
            text += box;
        }
        return text;
    };
    describeStep = note;

    index::FileList list(files, win32.collation);
    list.SetPath(folder);
    list.SetPattern(kAllTypes);
    // Setting a path always reads the directory again, the same path included.
    const double listing = Best(reps, [&] { list.SetPath(folder); });
    const std::string listingNote = bestNote;
    AsciiFoldCollation asciiFold;
    index::FileList asciiList(files, asciiFold);
    asciiList.SetPath(folder);
    asciiList.SetPattern(kAllTypes);
    const double asciiListing = Best(reps, [&] { asciiList.SetPath(folder); });
    const std::string asciiListingNote = bestNote;
    Check(list.Count() == images,
          "listing count " + std::to_string(list.Count()) + " == " + std::to_string(images));
    Check(std::is_sorted(list.Names().begin(), list.Names().end(), LessNoCase), "names sorted");
    int withoutPng = 0;
    const double toggle = Best(reps, [&] {
        list.SetPattern(kWithoutPng);
        withoutPng = list.Count();
        list.SetPattern(kAllTypes);
    });
    const std::string toggleNote = bestNote;
    Check(list.Count() == images && withoutPng < images, "toggle restores the count");

    ui::BuildRequest request;
    request.list = &list;
    request.directoryPath = folder;
    NullView nullView;
    const int shellBefore = shell.calls;
    const double display = Best(reps, [&] { ui::RunBuildCommand(request, nullView, services); });
    const std::string displayNote = bestNote;
    Check(shell.calls - shellBefore == reps && dialogs.calls == 0, "every Display wrote its page");
    std::string page;
    Check(ReadWhole(pagePath, page), "page readable");
    Check(CountLines(page) == 3u * static_cast<size_t>(images) + 4u,
          "page has 3n+4 lines (" + std::to_string(CountLines(page)) + ")");
    const uint64_t pageBytes = page.size();

    const double enumerate = Best(reps, [&] { BaselineEnumerate(wideFolder, checksum); });
    bool wrote = true;
    const double write = Best(reps, [&] { wrote = BaselineWrite(wideFolder, pageBytes) && wrote; });
    Check(wrote, "baseline write");
    // Both halves again in one go, the figure the others are compared with.
    const double baseline = Best(reps, [&] {
        BaselineEnumerate(wideFolder, checksum);
        BaselineWrite(wideFolder, pageBytes);
    });
    Add("baseline: enumerate, sizes, local times", images, enumerate, baseline);
    Add("baseline: write " + std::to_string(pageBytes / 1024) + " KiB", images, write, baseline);
    Add("baseline: both (= 1.00)", images, baseline, baseline);
    Add("(a) listing, FileList::SetPath", images, listing, baseline, listingNote);
    Add("    the same, ASCII case fold in place of the collation", images, asciiListing, baseline,
        asciiListingNote);
    // Where a listing's time goes: the platform's pass alone, without and with the times.
    {
        size_t kept = 0;
        Add("    of which Win32FileSystem::ReadFolder", images,
            Best(reps, [&] { kept = win32.fileSystem.ReadFolder(folder)->size(); }), baseline);
        Check(kept >= static_cast<size_t>(images), "ReadFolder gives the images");
        Add("    Win32FileSystem::ListDirectory (with times)", images,
            Best(reps, [&] { kept = win32.fileSystem.ListDirectory(folder).size(); }), baseline);
    }
    Add("(b) type box toggle, SetPattern x2", images, toggle, baseline, toggleNote);
    Add("(c) Display, RunBuildCommand", images, display, baseline, displayNote);

    // A bare list box filled the way any view must (drawing off, storage reserved): the floor
    // for the window's list. Then the same box once a tooltip tool with TTF_SUBCLASS watches
    // it: every message to the box then passes the common controls' subclass chain.
    {
        HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        HWND box = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | LBS_HASSTRINGS | WS_VSCROLL, 0, 0,
                                   300, 300, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        std::vector<std::wstring> wide;
        wide.reserve(list.Names().size());
        for (const std::string& n : list.Names()) wide.push_back(Widen(n));
        auto fill = [&] {
            SendMessageW(box, WM_SETREDRAW, FALSE, 0);
            SendMessageW(box, LB_RESETCONTENT, 0, 0);
            SendMessageW(box, LB_INITSTORAGE, wide.size(), wide.size() * 32);
            for (const std::wstring& w : wide)
                SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
            SendMessageW(box, WM_SETREDRAW, TRUE, 0);
        };
        Add("baseline: refill a bare LISTBOX", images, Best(reps, fill), baseline);
        Check(SendMessageW(box, LB_GETCOUNT, 0, 0) == images, "bare list box count");

        HWND tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0,
                                    0, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = owner;
        tool.uId = reinterpret_cast<UINT_PTR>(box);
        tool.lpszText = const_cast<wchar_t*>(L"Files");
        Check(SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != 0,
              "tooltip tool added");
        // Once only: it is slow, and only shows the size of the effect.
        Add("    same LISTBOX under a TTF_SUBCLASS tooltip", images, Best(1, fill), baseline);
        DestroyWindow(tips);
        DestroyWindow(owner);
    }

    if (!withWindow) return;

    // --- user actions of the model and of the real window ----------------------------------
    // Compared with one bare listing (enumerate and sort), the least that showing a folder
    // takes. Each action runs as the view runs it: inside one frmCorvane::Action.
    int listed = 0;
    const double listingBase =
        Best(reps, [&] { listed = BaselineListing(wideFolder, win32.collation); });
    Check(listed == images, "bare listing count");
    Add("baseline: one listing (enumerate, sort)", images, listingBase, listingBase);
    // Each start begins as the program's would: in another directory (the folder's parent here),
    // with the folder given as the argument.
    const std::string parent = Parent(folder);
    const std::string empty = parent + "\\empty-start";
    CreateDirectoryW(Widen(empty).c_str(), nullptr);
    auto freshStart = [&] {
        SetCurrentDirectoryW(Widen(parent).c_str());
        return std::make_unique<platform::win32::Win32WorkingLocation>();
    };
    auto asAction = [](ui::frmCorvane& model, const std::function<void()>& act) {
        ui::frmCorvane::Action action(model);
        act();
    };
    {
        process.argument = folder;
        std::unique_ptr<platform::WorkingLocation> location = freshStart();
        services.location = location.get();
        ui::frmCorvane model(services);
        stepStarts();
        double start = NowMs();
        model.Form_Load();
        Add("model: start-up on the folder", images, NowMs() - start, listingBase, note());
        Check(model.filFile.Count() == images, "model count after start-up");
        const double open = Best(
            reps, [&] { asAction(model, [&] { model.UserOpenDirectory(folder); }); },
            [&] { asAction(model, [&] { model.UserOpenDirectory(parent); }); });
        Add("model: open the folder", images, open, listingBase, bestNote);
        const double click = Best(
            reps, [&] { asAction(model, [&] { model.UserClickCheckBox(model.chkPNG); }); },
            [&] { asAction(model, [&] { model.UserClickCheckBox(model.chkPNG); }); });
        Add("model: PNG box ticked", images, click, listingBase, bestNote);
        Check(model.filFile.Count() == images, "model count after toggles");
    }

    // The real window: start-up on an empty folder first (the window's own cost), then on the
    // big one. The listing work of a start-up is the difference.
    // Named for screen readers as the program names it.
    ui::win32::OleaccNames names;
    auto windowStart = [&](const std::string& argument, std::unique_ptr<ui::frmCorvane>& model,
                           std::unique_ptr<ui::win32::MainView>& view,
                           std::unique_ptr<platform::WorkingLocation>& location) {
        process.argument = argument;
        location = freshStart();
        services.location = location.get();
        model = std::make_unique<ui::frmCorvane>(services);
        view = std::make_unique<ui::win32::MainView>(*model, names);
        if (!view->Create(GetModuleHandleW(nullptr))) return -1.0;
        HWND fileBox = view->Peer(model->filFile);
        probe.original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(fileBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProbeProc)));
        stepStarts();
        const double start = NowMs();
        model->Form_Load();
        ShowWindow(view->Window(), SW_SHOWNORMAL);
        UpdateWindow(view->Window());
        PumpMessages();
        return NowMs() - start;
    };
    auto windowEnd = [&](std::unique_ptr<ui::frmCorvane>& model,
                         std::unique_ptr<ui::win32::MainView>& view) {
        SetWindowLongPtrW(view->Peer(model->filFile), GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(probe.original));
        probe.original = nullptr;
        view.reset();
        model.reset();
        PumpMessages();
    };
    std::unique_ptr<ui::frmCorvane> model;
    std::unique_ptr<ui::win32::MainView> view;
    std::unique_ptr<platform::WorkingLocation> location;
    double emptyStart = 1e300;
    for (int i = 0; i < reps; ++i) {
        const double ms = windowStart(empty, model, view, location);
        Check(ms >= 0, "window created");
        if (ms < 0) return;
        emptyStart = std::min(emptyStart, ms);
        windowEnd(model, view);
    }
    Add("(e) window: start-up on an empty folder", 0, emptyStart, listingBase);
    double fullStart = 1e300;
    std::string fullNote;
    for (int i = 0; i < reps; ++i) {
        if (model) windowEnd(model, view);
        const double ms = windowStart(folder, model, view, location);
        if (ms < fullStart) {
            fullStart = ms;
            fullNote = note();
        }
    }
    Add("(e) window: start-up on the folder", images, fullStart, listingBase, fullNote);
    Add("(e)   the same beyond the empty folder's", images, fullStart - emptyStart, listingBase);
    HWND fileBox = view->Peer(model->filFile);
    Check(SendMessageW(fileBox, LB_GETCOUNT, 0, 0) == images,
          "list box count " + std::to_string(SendMessageW(fileBox, LB_GETCOUNT, 0, 0)));

    // Opening the folder as a double-click in the directory list hands it over.
    const double open = Best(
        reps,
        [&] {
            asAction(*model, [&] { model->UserOpenDirectory(folder); });
            UpdateWindow(view->Window());
            PumpMessages();
        },
        [&] {
            asAction(*model, [&] { model->UserOpenDirectory(parent); });
            UpdateWindow(view->Window());
            PumpMessages();
        });
    Add("(e) window: open the folder", images, open, listingBase, bestNote);
    Check(SendMessageW(fileBox, LB_GETCOUNT, 0, 0) == images, "list box count after opening");

    // A real click message on the PNG box: unticked (not timed), then ticked again (timed).
    HWND pngBox = view->Peer(model->chkPNG);
    const UINT pngId = view->CommandId(model->chkPNG);
    auto clickPng = [&] {
        SendMessageW(view->Window(), WM_COMMAND, MAKEWPARAM(pngId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(pngBox));
        UpdateWindow(view->Window());
        PumpMessages();
    };
    const double click = Best(reps, clickPng, clickPng);
    Add("(e) window: PNG box ticked", images, click, listingBase, bestNote);
    Check(SendMessageW(fileBox, LB_GETCOUNT, 0, 0) == images, "list box count after toggles");

    // The box's last line must be the last name: it holds every name, in order.
    {
        const int last = images - 1;
        const LRESULT length = SendMessageW(fileBox, LB_GETTEXTLEN, last, 0);
        std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
        SendMessageW(fileBox, LB_GETTEXT, last, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length > 0 ? length : 0));
        Check(Narrow(text) == model->filFile.List().Names().back(), "last list box line");
    }

    DeleteFileW(pagePath.c_str());
    const UINT displayId = view->CommandId(model->cmdDisplay);
    HWND displayButton = view->Peer(model->cmdDisplay);
    const int shellBeforeWindow = shell.calls;
    const double windowDisplay = Best(reps, [&] {
        SendMessageW(view->Window(), WM_COMMAND, MAKEWPARAM(displayId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(displayButton));
        PumpMessages();
    });
    Add("(e) window: Display button", images, windowDisplay, baseline, bestNote);
    Check(shell.calls - shellBeforeWindow == reps, "every Display through the window ran");
    Check(ReadWhole(pagePath, page) && CountLines(page) == 3u * static_cast<size_t>(images) + 4u,
          "page of the window's Display has 3n+4 lines");
    DeleteFileW(pagePath.c_str());

    windowEnd(model, view);
    RemoveDirectoryW(Widen(empty).c_str());
    stepStarts = nullptr;
    describeStep = nullptr;
}

// The real program started on `folder`: its peak working set once it shows the folder and has
// written the page once.
void PeakOfProgram(const std::string& folder, int images) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring exe = self;
    exe = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"corvane.exe";
    std::wstring commandLine = L"\"" + exe + L"\" \"" + Widen(folder) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
        Check(false, "corvane.exe started");
        return;
    }
    const std::wstring caption = L"Corvane - " + Widen(folder);
    HWND main = nullptr;
    for (int i = 0; i < 6000 && !main; ++i) {
        main = FindWindowW(nullptr, caption.c_str());
        if (!main) Sleep(10);
    }
    Check(main != nullptr, "program window on the folder");
    if (main) {
        DWORD_PTR result = 0;
        // File > Display (the first item of the first menu), then wait for it to be handled.
        SendMessageTimeoutW(main, WM_COMMAND, MAKEWPARAM(1001, 0), 0, SMTO_NORMAL, 120000, &result);
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters))
            Add("program: peak working set, MiB (start-up, Display)", images,
                static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0), 1.0);
        else
            Check(false, "peak working set read");
        PostMessageW(main, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    DeleteFileW((Widen(folder) + L"\\Corvane.htm").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 3;
    bool withWindow = true;
    bool program = false;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-window")
            withWindow = false;
        else if (a == "--program")
            program = true;
        else
            folders.push_back(a);
    }
    if (folders.empty()) {
        std::fprintf(stderr,
                     "usage: corvane_wine_bench [--reps N] [--no-window] [--program] FOLDER...\n");
        return 2;
    }
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&icc);

    for (const std::string& folder : folders) {
        RunFolder(folder, reps, withWindow);
        if (program) {
            uint64_t checksum = 0;
            PeakOfProgram(folder, BaselineEnumerate(Widen(folder), checksum));
        }
    }

    std::printf("\n%-46s %8s %10s %8s  %s\n", "operation", "files", "ms", "ratio", "best run");
    for (const Row& r : rows)
        std::printf("%-46s %8d %10.1f %8.2f  %s\n", r.operation.c_str(), r.files, r.ms,
                    r.ms / r.baseline, r.note.c_str());
    std::printf(
        "\nbest of %d runs; ratio = ms / the baseline's both (enumerate + write) on the "
        "same folder\n%s\n",
        reps, failed ? "SOME CHECKS FAILED" : "all checks passed");
    return failed ? 1 : 0;
}
