// Esc to a window that answers again: the real corvane.exe makes thumbnails of a folder whose
// first photos are slow to decode (bench/win32/stop/run.sh puts the 704-scan JPEG and the
// 2,000-frame GIF of the hostile set there), and the user presses Esc while they are being
// decoded. Per round it measures:
//   - answered: from the moment Esc is posted until the run has ended, the longest the window
//     left input waiting. The window is probed with WM_NULL sent by SendMessageTimeout, each
//     probe as soon as the one before came back, the first at the Esc: a window that pumps its
//     messages answers each within its pump's period, a window that waits for its workers
//     leaves one probe waiting as long. One probe alone would not do: a thread takes sent
//     messages before posted ones, and the program reads Esc inside a pass of its pump that
//     goes on to handle whatever came with it, so a WM_NULL sent just after the Esc is answered
//     before the window acts on the stop;
//   - the same longest wait while the photos are decoded, in the moment before Esc: what the
//     window's pump gives without a stop;
//   - ended: from Esc until the run is over, the caption back to the folder's and the Display
//     button reading "Display" again (read with GetWindowText, which another process's window
//     answers from the system's copy, without a message).
// Then it closes the window, notes whether each slow photo got a thumbnail (a stop that cuts its
// decode off leaves none) or went into failed.txt, removes Corvane.thumbs and starts again.
// Usage: corvane_stop_bench --folder DIR [--exe PATH] [--rounds N] [--wait-ms MS]
//                           [--limit-s S] [--slow NAME]...
//        (PATH defaults to CORVANE_EXE; 5 rounds; Esc MS = 200 ms after the caption shows the
//        run; S = 180 s at most for a round to end; NAME: a photo whose thumbnail the stop
//        should cut off)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "e2e_support.h"

using corvane::bench::NowMs;
using e2e::Corvane;
using e2e::Narrow;
using e2e::PostClick;
using e2e::PressKey;
using e2e::Widen;

namespace {

struct Options {
    std::wstring folder;
    int rounds = 5;
    int waitMs = 200;
    int limitS = 180;
    std::vector<std::wstring> slow;
};

struct Round {
    double decodingMs = -1;  // the longest wait of a probe while decoding, before Esc
    double answeredMs = -1;  // the longest wait of a probe from Esc to the run's end
    double endedMs = -1;     // Esc to the plain caption and "Display"
    std::wstring atEsc;      // the caption when Esc was posted
    std::vector<bool> slowMade, slowFailed;
    int thumbnails = 0;
    std::string problem;  // what went wrong, when something did
};

// The text the system keeps for another process's window: no message is sent.
std::wstring ShownText(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

// Probes the window with WM_NULL, each probe as soon as the one before came back, until `done`
// or until `ms` have passed; gives the longest wait of a probe, or -1 when one went unanswered
// for `limitMs`.
template <typename Done>
double LongestWait(HWND window, double ms, int limitMs, Done done) {
    const double start = NowMs();
    double longest = 0;
    while (!done() && NowMs() - start < ms) {
        const double sent = NowMs();
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(limitMs),
                                 &result))
            return -1;
        longest = std::max(longest, NowMs() - sent);
    }
    return longest;
}

void RemoveThumbnails(const std::wstring& folder) {
    e2e::RemoveThumbnailFolder(folder + L"\\Corvane.thumbs");
    // A run that was not stopped in time writes the page; the next round starts without it.
    DeleteFileW((folder + L"\\Corvane.htm").c_str());
}

int CountThumbnails(const std::wstring& folder) {
    int n = 0;
    for (const std::wstring& path : e2e::ThumbnailFolderFiles(folder + L"\\Corvane.thumbs"))
        n += path.size() > 4 && path.substr(path.size() - 4) == L".jpg";
    return n;
}

Round RunRound(const Options& o) {
    Round r;
    RemoveThumbnails(o.folder);
    e2e::WriteSetting(L"Settings", L"Thumbnails", L"1");
    const int limitMs = o.limitS * 1000;

    Corvane app(o.folder);
    const HWND main = app.Main(), display = app.Control(e2e::kCmdDisplay);
    const std::wstring caption = ShownText(main), counting = caption + L" - thumbnails ";

    PostClick(display);
    if (!e2e::WaitFor([&] { return ShownText(main).rfind(counting, 0) == 0; }, 60000)) {
        r.problem = "the run did not begin: " + Narrow(ShownText(main));
        return r;
    }
    r.decodingMs = LongestWait(main, o.waitMs, limitMs, [] { return false; });
    r.atEsc = ShownText(main);
    if (r.atEsc.rfind(counting, 0) != 0) {
        r.problem = "the run ended before Esc";
        return r;
    }

    // The end is watched beside the probes, so that a probe left waiting does not hide when the
    // run ended.
    std::atomic<double> endedAt{-1};
    std::atomic<bool> quit{false};
    const double start = NowMs();
    PressKey(main, VK_ESCAPE);
    std::thread watcher([&] {
        while (!quit) {
            // Stopped, the caption says so; a run that ended before Esc reached it does not.
            const std::wstring now = ShownText(main);
            if ((now == caption || now == caption + L" - stopped, no page written") &&
                ShownText(display) == L"Display") {
                endedAt = NowMs();
                return;
            }
            Sleep(1);
        }
    });
    r.answeredMs = LongestWait(main, limitMs, limitMs, [&] { return endedAt >= 0; });
    // A probe that came back just before the end may leave the watcher a moment behind.
    e2e::WaitFor([&] { return endedAt >= 0; }, 1000);
    quit = true;
    watcher.join();
    if (r.answeredMs < 0) {
        r.problem = "a probe went unanswered for " + std::to_string(o.limitS) + " s";
        r.answeredMs = limitMs;  // counted at the limit: a lower bound
    }
    if (endedAt >= 0)
        r.endedMs = endedAt - start;
    else if (r.problem.empty())
        r.problem = "no end within " + std::to_string(o.limitS) + " s";
    if (HWND box = app.FindOwnWindow(L"#32770"))
        r.problem = "a message box: " + Narrow(Corvane::MessageText(box));

    const DWORD code = app.CloseWindow();
    if (code != 0 && r.problem.empty())
        r.problem = code == STILL_ACTIVE ? "the window did not close"
                                         : "exit code " + std::to_string(code);

    const std::string failed = e2e::ReadFileBytes(o.folder + L"\\Corvane.thumbs\\failed.txt");
    for (const std::wstring& name : o.slow) {
        r.slowMade.push_back(e2e::FileExists(e2e::ThumbnailFile(o.folder, name)));
        r.slowFailed.push_back(failed.find(Narrow(name)) != std::string::npos);
    }
    r.thumbnails = CountThumbnails(o.folder);
    return r;
}

// The median of the figures that were measured; -1 when none was.
double Median(std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Ms(double ms) {
    if (ms < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", ms);
    return text;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (a == "--folder")
            o.folder = Widen(value);
        else if (a == "--exe")
            SetEnvironmentVariableW(L"CORVANE_EXE", Widen(value).c_str());
        else if (a == "--rounds")
            o.rounds = std::max(1, std::atoi(value));
        else if (a == "--wait-ms")
            o.waitMs = std::max(0, std::atoi(value));
        else if (a == "--limit-s")
            o.limitS = std::max(1, std::atoi(value));
        else if (a == "--slow")
            o.slow.push_back(Widen(value));
        else
            return false;
    }
    return !o.folder.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: corvane_stop_bench --folder DIR [--exe PATH] [--rounds N] "
                     "[--wait-ms MS] [--limit-s S] [--slow NAME]...\n");
        return 2;
    }
    if (e2e::Env(L"CORVANE_EXE").empty()) {
        std::fprintf(stderr, "corvane_stop_bench: no --exe and no CORVANE_EXE\n");
        return 2;
    }
    std::printf("Esc %d ms after the run shows in the caption, %d rounds, folder %s\n", o.waitMs,
                o.rounds, Narrow(o.folder).c_str());
    std::fflush(stdout);

    std::vector<double> decoding, answered, ended;
    std::vector<int> slowMade(o.slow.size()), slowFailed(o.slow.size());
    int problems = 0;
    for (int i = 1; i <= o.rounds; ++i) {
        Round r;
        try {
            r = RunRound(o);
        } catch (const std::exception& e) {
            r.problem = e.what();
        }
        std::string slow;
        for (size_t s = 0; s < o.slow.size() && s < r.slowMade.size(); ++s) {
            slow += "; " + Narrow(o.slow[s]) + ": " +
                    (r.slowMade[s] ? "thumbnail written" : "no thumbnail") +
                    (r.slowFailed[s] ? ", in failed.txt" : "");
            slowMade[s] += r.slowMade[s];
            slowFailed[s] += r.slowFailed[s];
        }
        std::printf(
            "round %d: longest wait for an answer %s ms (%s ms while decoding, before Esc), ended "
            "%s ms; caption at "
            "Esc \"%s\"; %d thumbnails%s%s%s\n",
            i, Ms(r.answeredMs).c_str(), Ms(r.decodingMs).c_str(), Ms(r.endedMs).c_str(),
            Narrow(r.atEsc).c_str(), r.thumbnails, slow.c_str(),
            r.problem.empty() ? "" : "; PROBLEM: ", r.problem.c_str());
        std::fflush(stdout);
        problems += !r.problem.empty();
        decoding.push_back(r.decodingMs);
        answered.push_back(r.answeredMs);
        ended.push_back(r.endedMs);
    }
    RemoveThumbnails(o.folder);

    // One line for scripts: the medians, and per slow photo how many rounds wrote its
    // thumbnail and how many listed it as failed.
    std::printf("medians answered_ms=%s decoding_ms=%s ended_ms=%s rounds=%d problems=%d\n",
                Ms(Median(answered)).c_str(), Ms(Median(decoding)).c_str(),
                Ms(Median(ended)).c_str(), o.rounds, problems);
    for (size_t s = 0; s < o.slow.size(); ++s)
        std::printf("slow %s written=%d failed=%d\n", Narrow(o.slow[s]).c_str(), slowMade[s],
                    slowFailed[s]);
    return problems ? 1 : 0;
}
