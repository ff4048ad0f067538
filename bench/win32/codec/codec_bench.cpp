// The thumbnail codec's speed: decode, scale to 200 high, turn, encode, in milliseconds per
// picture, on one thread and on one worker per processor; the same with the thumbnail of twice
// the size (400 high) made from the same decode, picture by picture; and how soon a stop ends a
// decode.
// Usage: corvane_codec_bench FOLDER WIDTH HEIGHT [ROUNDS] [--workers-only]
//          every *.jpg, *.png and *.gif of FOLDER, all WIDTH x HEIGHT as stored; names ending
//          in -o6 before the extension carry orientation 6; --workers-only: the thumbnails
//          alone, on the workers only
//        corvane_codec_bench --one FILE WIDTH HEIGHT [--2x]
//          one picture: its result, time and the process's peak working set
// Built with CORVANE_BENCH_ONE_SIZE, it makes the thumbnails alone (for revisions of the codec
// from before the second size).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/image_codec.h"
#include "platform/win32/text.h"

using corvane::platform::CodecResult;
using corvane::platform::ImageFormat;
using corvane::platform::ThumbnailRequest;
using corvane::platform::win32::Narrow;
using corvane::platform::win32::Widen;
using corvane::platform::win32::Win32ImageCodec;

namespace {

struct Photo {
    std::string path;
    ThumbnailRequest request;  // the thumbnail alone
    ThumbnailRequest both;     // and the one of twice the size
};

#ifdef CORVANE_BENCH_ONE_SIZE
constexpr bool kTwice = false;
#else
constexpr bool kTwice = true;
#endif

// One photo's files as `request` asks for them; the thumbnail's bytes into `bytes`.
CodecResult MakeFiles(Win32ImageCodec& codec, const std::string& path,
                      const ThumbnailRequest& request, size_t& bytes) {
#ifdef CORVANE_BENCH_ONE_SIZE
    std::string jpeg;
    const CodecResult result = codec.MakeThumbnail(path, request, jpeg);
    bytes = jpeg.size();
#else
    corvane::platform::ThumbnailFiles files;
    const CodecResult result = codec.Make(path, request, files);
    bytes = files.jpeg.size();
#endif
    return result;
}

double Now() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool EndsWith(const std::string& s, const char* end) {
    const size_t n = std::strlen(end);
    return s.size() >= n && _stricmp(s.c_str() + s.size() - n, end) == 0;
}

ImageFormat FormatOf(const std::string& name) {
    if (EndsWith(name, ".jpg")) return ImageFormat::kJpeg;
    if (EndsWith(name, ".png")) return ImageFormat::kPng;
    if (EndsWith(name, ".gif")) return ImageFormat::kGif;
    return ImageFormat::kUnknown;
}

Photo Make(const std::string& path, int width, int height) {
    Photo p;
    p.path = path;
    p.request.format = FormatOf(path);
    p.request.sourceWidth = width;
    p.request.sourceHeight = height;
    const std::string stem = path.substr(0, path.rfind('.'));
    p.request.orientation = EndsWith(stem, "-o6") ? 6 : 1;
    const int stored = p.request.orientation == 6 ? width : height;
    const int across = p.request.orientation == 6 ? height : width;
    p.request.height = 200;
    p.request.width = std::max(1, int(across * 200.0 / stored + 0.5));
    p.request.comment = "bench";
    p.both = p.request;
#ifndef CORVANE_BENCH_ONE_SIZE
    p.both.height2x = 400;
    p.both.width2x = std::max(1, int(across * 400.0 / stored + 0.5));
    p.both.comment2x = "bench 2x";
#endif
    return p;
}

const char* Name(CodecResult r) {
    switch (r) {
    case CodecResult::kMade:
        return "made";
    case CodecResult::kDamaged:
        return "damaged";
    case CodecResult::kUndecodable:
        return "undecodable";
    case CodecResult::kFailed:
        return "failed";
    case CodecResult::kStopped:
        return "stopped";
    }
    return "?";
}

size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)
               ? counters.PeakWorkingSetSize
               : 0;
}

int One(const std::string& path, int width, int height, bool twice) {
    Win32ImageCodec codec;
    const Photo p = Make(path, width, height);
    const ThumbnailRequest& request = twice ? p.both : p.request;
    const size_t before = PeakWorkingSet();
    size_t bytes = 0;
    const double start = Now();
    const CodecResult result = MakeFiles(codec, p.path, request, bytes);
    const double ms = Now() - start;
    std::printf("%s: %s in %.0f ms, peak working set %.1f MiB (%.1f MiB before), cost %.1f MiB\n",
                path.c_str(), Name(result), ms, PeakWorkingSet() / 1048576.0, before / 1048576.0,
                codec.DecodeCost(request) / 1048576.0);
    return 0;
}

// The name of the file at `path`.
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--one") == 0)
        return One(argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                   kTwice && argc > 5 && std::strcmp(argv[5], "--2x") == 0);
    if (argc < 4) {
        std::fprintf(stderr, "usage: corvane_codec_bench FOLDER WIDTH HEIGHT [ROUNDS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    const bool workersOnly = argc > 5 && std::strcmp(argv[5], "--workers-only") == 0;

    std::vector<Photo> photos;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(Widen(folder + "\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = Narrow(fd.cFileName);
            if (FormatOf(name) != ImageFormat::kUnknown)
                photos.push_back(Make(folder + "\\" + name, width, height));
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
    if (photos.empty()) {
        std::fprintf(stderr, "no *.jpg, *.png or *.gif in %s\n", folder.c_str());
        return 1;
    }

    Win32ImageCodec codec;
    size_t bytes = 0;
    // One thread, picture by picture: the thumbnail alone, then both sizes, each photo's best
    // round, so that a busy moment of the shared machine does not count.
    std::vector<double> alone(photos.size(), 1e300), both(photos.size(), 1e300);
    for (int r = 0; r < (workersOnly ? 0 : rounds); ++r) {
        for (size_t i = 0; i < photos.size(); ++i) {
            const Photo& p = photos[i];
            for (int twice = 0; twice <= int(kTwice); ++twice) {
                const double start = Now();
                if (MakeFiles(codec, p.path, twice ? p.both : p.request, bytes) !=
                    CodecResult::kMade) {
                    std::fprintf(stderr, "failed: %s\n", p.path.c_str());
                    return 1;
                }
                double& best = twice ? both[i] : alone[i];
                best = std::min(best, Now() - start);
            }
        }
    }
    std::printf("%zu pictures of %dx%d, thumbnails 200 high (%zu bytes the last)\n", photos.size(),
                width, height, bytes);
    if (!workersOnly) {
        double sumAlone = 0, sumBoth = 0;
        for (size_t i = 0; i < photos.size(); ++i) {
            sumAlone += alone[i];
            sumBoth += both[i];
            if (kTwice)
                std::printf("  %-20s %6.1f ms alone, %6.1f ms with 400 high: %.2fx\n",
                            NameOf(photos[i].path).c_str(), alone[i], both[i], both[i] / alone[i]);
        }
        const double n = double(photos.size());
        std::printf("one thread:  %.1f ms per picture (best of %d rounds)\n", sumAlone / n, rounds);
        if (kTwice)
            std::printf("one thread, with 400 high: %.1f ms per picture: %.2fx\n", sumBoth / n,
                        sumBoth / sumAlone);
    }

    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const int workers = int(std::max<DWORD>(1, si.dwNumberOfProcessors));
    double bestAll = 1e300, bestBoth = 1e300;
    std::atomic<int> failed{0};
    // Round by round, the thumbnails alone and then both sizes.
    for (int r = 0; r < rounds; ++r) {
        for (int twice = 0; twice <= int(kTwice && !workersOnly); ++twice) {
            std::atomic<size_t> next{0};
            const double start = Now();
            std::vector<std::thread> threads;
            for (int w = 0; w < workers; ++w) {
                threads.emplace_back([&] {
                    size_t made = 0;
                    for (size_t i; (i = next++) < photos.size();) {
                        if (MakeFiles(codec, photos[i].path,
                                      twice ? photos[i].both : photos[i].request,
                                      made) != CodecResult::kMade)
                            ++failed;
                    }
                });
            }
            for (std::thread& t : threads) t.join();
            double& best = twice ? bestBoth : bestAll;
            best = std::min(best, (Now() - start) / photos.size());
        }
    }
    std::printf("%d workers:   %.1f ms per picture of wall time (best of %d rounds)\n", workers,
                bestAll, rounds);
    if (kTwice && !workersOnly)
        std::printf("%d workers, with 400 high: %.1f ms per picture of wall time: %.2fx\n", workers,
                    bestBoth, bestBoth / bestAll);
    if (failed > 0) {
        std::fprintf(stderr, "%d thumbnails failed\n", int(failed));
        return 1;
    }

    // A stop set while a decode runs (after a quarter of one picture's time): how long until
    // the call returns, the longest of a few.
    double single = bestAll * workers;
    if (!workersOnly) {
        single = 0;
        for (double ms : kTwice ? both : alone) single += ms / double(photos.size());
    }
    double longest = 0;
    int stopped = 0;
    for (size_t i = 0; i < std::min<size_t>(photos.size(), 5); ++i) {
        std::atomic<bool> stop{false};
        ThumbnailRequest request = photos[i].both;
        request.stop = &stop;
        double setAt = 0;
        std::thread stopper([&] {
            Sleep(DWORD(std::max(1.0, single / 4)));
            setAt = Now();
            stop = true;
        });
        const CodecResult result = MakeFiles(codec, photos[i].path, request, bytes);
        const double returned = Now();
        stopper.join();
        if (result == CodecResult::kStopped) {
            ++stopped;
            longest = std::max(longest, returned - setAt);
        }
    }
    std::printf("stop:        %.1f ms at most from the stop to the return (%d stopped of %zu)\n",
                longest, stopped, std::min<size_t>(photos.size(), 5));
    return 0;
}
