// The thumbnail codec's speed: decode, scale to 200 high, turn, encode, in milliseconds per
// picture, on one thread and on one worker per processor; and how soon a stop ends a decode.
// Usage: corvane_codec_bench FOLDER WIDTH HEIGHT [ROUNDS] [--workers-only]
//          every *.jpg, *.png and *.gif of FOLDER, all WIDTH x HEIGHT as stored; names ending
//          in -o6 before the extension carry orientation 6
//        corvane_codec_bench --one FILE WIDTH HEIGHT
//          one picture: its result, time and the process's peak working set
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
    ThumbnailRequest request;
};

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

int One(const std::string& path, int width, int height) {
    Win32ImageCodec codec;
    const Photo p = Make(path, width, height);
    const size_t before = PeakWorkingSet();
    std::string jpeg;
    const double start = Now();
    const CodecResult result = codec.MakeThumbnail(p.path, p.request, jpeg);
    const double ms = Now() - start;
    std::printf("%s: %s in %.0f ms, peak working set %.1f MiB (%.1f MiB before), cost %.1f MiB\n",
                path.c_str(), Name(result), ms, PeakWorkingSet() / 1048576.0, before / 1048576.0,
                codec.DecodeCost(p.request) / 1048576.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--one") == 0)
        return One(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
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
    // One thread: the best round, so that a busy moment of the shared machine does not count.
    double best = 1e300;
    for (int r = 0; r < (workersOnly ? 0 : rounds); ++r) {
        const double start = Now();
        for (const Photo& p : photos) {
            std::string jpeg;
            if (codec.MakeThumbnail(p.path, p.request, jpeg) != CodecResult::kMade) {
                std::fprintf(stderr, "failed: %s\n", p.path.c_str());
                return 1;
            }
            bytes = jpeg.size();
        }
        best = std::min(best, (Now() - start) / photos.size());
    }
    std::printf("%zu pictures of %dx%d, thumbnails 200 high (%zu bytes the last)\n", photos.size(),
                width, height, bytes);
    if (!workersOnly)
        std::printf("one thread:  %.1f ms per picture (best of %d rounds)\n", best, rounds);

    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const int workers = int(std::max<DWORD>(1, si.dwNumberOfProcessors));
    double bestAll = 1e300;
    std::atomic<int> failed{0};
    for (int r = 0; r < rounds; ++r) {
        std::atomic<size_t> next{0};
        const double start = Now();
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&] {
                for (size_t i; (i = next++) < photos.size();) {
                    std::string jpeg;
                    if (codec.MakeThumbnail(photos[i].path, photos[i].request, jpeg) !=
                        CodecResult::kMade)
                        ++failed;
                }
            });
        }
        for (std::thread& t : threads) t.join();
        bestAll = std::min(bestAll, (Now() - start) / photos.size());
    }
    std::printf("%d workers:   %.1f ms per picture of wall time (best of %d rounds)\n", workers,
                bestAll, rounds);
    if (failed > 0) {
        std::fprintf(stderr, "%d thumbnails failed\n", int(failed));
        return 1;
    }

    // A stop set while a decode runs (after a quarter of one picture's time): how long until
    // the call returns, the longest of a few.
    const double single = workersOnly ? bestAll * workers : best;
    double longest = 0;
    int stopped = 0;
    for (size_t i = 0; i < std::min<size_t>(photos.size(), 5); ++i) {
        std::atomic<bool> stop{false};
        ThumbnailRequest request = photos[i].request;
        request.stop = &stop;
        double setAt = 0;
        std::thread stopper([&] {
            Sleep(DWORD(std::max(1.0, single / 4)));
            setAt = Now();
            stop = true;
        });
        std::string jpeg;
        const CodecResult result = codec.MakeThumbnail(photos[i].path, request, jpeg);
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
