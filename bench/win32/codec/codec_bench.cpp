// The thumbnail codec's speed on camera-sized JPEGs: decode, scale to 200 high, turn, encode,
// in milliseconds per photo, on one thread and on one worker per processor.
// Usage: corvane_codec_bench FOLDER WIDTH HEIGHT [ROUNDS]  (every *.jpg of FOLDER is
// WIDTH x HEIGHT as stored; names ending in -o6.jpg carry orientation 6)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: corvane_codec_bench FOLDER WIDTH HEIGHT [ROUNDS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;

    std::vector<Photo> photos;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(Widen(folder + "\\*.jpg").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            Photo p;
            std::string name = Narrow(fd.cFileName);
            p.path = folder + "\\" + name;
            p.request.format = ImageFormat::kJpeg;
            p.request.sourceWidth = width;
            p.request.sourceHeight = height;
            p.request.orientation =
                name.size() > 7 && name.compare(name.size() - 7, 7, "-o6.jpg") == 0 ? 6 : 1;
            const int stored = p.request.orientation == 6 ? width : height;
            const int across = p.request.orientation == 6 ? height : width;
            p.request.height = 200;
            p.request.width = std::max(1, int(across * 200.0 / stored + 0.5));
            p.request.comment = "bench";
            photos.push_back(p);
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
    if (photos.empty()) {
        std::fprintf(stderr, "no *.jpg in %s\n", folder.c_str());
        return 1;
    }

    Win32ImageCodec codec;
    size_t bytes = 0;
    // One thread: the best round, so that a busy moment of the shared machine does not count.
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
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
    std::printf("%zu photos of %dx%d, thumbnails 200 high (%zu bytes the last)\n", photos.size(),
                width, height, bytes);
    std::printf("one thread:  %.1f ms per photo (best of %d rounds)\n", best, rounds);

    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const int workers = int(std::max<DWORD>(1, si.dwNumberOfProcessors));
    double bestAll = 1e300;
    for (int r = 0; r < rounds; ++r) {
        std::atomic<size_t> next{0};
        const double start = Now();
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&] {
                for (size_t i; (i = next++) < photos.size();) {
                    std::string jpeg;
                    codec.MakeThumbnail(photos[i].path, photos[i].request, jpeg);
                }
            });
        }
        for (std::thread& t : threads) t.join();
        bestAll = std::min(bestAll, (Now() - start) / photos.size());
    }
    std::printf("%d workers:   %.1f ms per photo of wall time (best of %d rounds)\n", workers,
                bestAll, rounds);
    return 0;
}
