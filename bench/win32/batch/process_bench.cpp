// Whole processes: "corvane.exe /index /s TOP" against the bare walk (corvane_walk_baseline TOP),
// under wine64, pair by pair; given --listing, also against the walk that does nothing per folder
// beyond its listing (corvane_walk_listing TOP), the three then taking turns.
//
//   corvane_process_bench [--pairs N] [--listing LISTING_EXE] [--cold-desktop] EMPTY BASELINE_EXE
//                         CORVANE_EXE TOP...
//
// Each program's fixed cost is measured on the folder EMPTY (its median over N runs) and taken
// off its runs on each TOP. For each TOP, N rounds run one after the other, the order reversed
// every other round, so that all see the same load; the ratio product / baseline is printed for
// every round, raw and net of the fixed costs (and net against the listing walk), then the
// medians, and the median peak working set of each program (the child's PeakWorkingSetSize).
// Wine's desktop process is kept up for every run (bench_util.h) unless --cold-desktop leaves it
// to come and go as the runs need it. Exit code 1 when a run failed.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "../bench_util.h"

namespace {

using corvane::bench::NowMs;

struct Run {
    double ms = 0;
    double peakMiB = 0;
    DWORD code = 255;
};

Run Start(const std::wstring& commandLine) {
    std::wstring cmd = commandLine;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    Run run;
    const double start = NowMs();
    if (CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        // The peak is read while the child runs (an ended process may report none), every 20 ms
        // and once more at its end.
        SIZE_T peak = 0;
        auto sample = [&] {
            PROCESS_MEMORY_COUNTERS counters{};
            counters.cb = sizeof counters;
            if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters))
                peak = std::max(peak, counters.PeakWorkingSetSize);
        };
        while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT) sample();
        run.ms = NowMs() - start;
        sample();
        GetExitCodeProcess(pi.hProcess, &run.code);
        run.peakMiB = static_cast<double>(peak) / (1024.0 * 1024.0);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(nul);
    return run;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int pairs = 5;
    std::wstring listingExe;
    bool keepDesktop = true;
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--pairs" && i + 1 < argc)
            pairs = std::max(1, _wtoi(argv[++i]));
        else if (a == L"--listing" && i + 1 < argc)
            listingExe = argv[++i];
        else if (a == L"--cold-desktop")
            keepDesktop = false;
        else
            args.push_back(a);
    }
    if (args.size() < 4) {
        std::fprintf(stderr,
                     "usage: corvane_process_bench [--pairs N] [--listing LISTING_EXE] "
                     "[--cold-desktop] EMPTY BASELINE_EXE CORVANE_EXE TOP...\n");
        return 2;
    }
    const std::wstring empty = args[0], baselineExe = args[1], corvaneExe = args[2];
    const bool withListing = !listingExe.empty();
    auto baselineOn = [&](const std::wstring& top) {
        return Quoted(baselineExe) + L" " + Quoted(top);
    };
    auto listingOn = [&](const std::wstring& top) {
        return Quoted(listingExe) + L" " + Quoted(top);
    };
    auto corvaneOn = [&](const std::wstring& top) {
        return Quoted(corvaneExe) + L" /index /s " + Quoted(top);
    };
    bool failed = false;

    // Every run finds Wine's desktop process up (bench_util.h): the empty-folder runs come close
    // together, so without this their median left its start out while half the runs on a tree
    // paid it.
    HWND desktopKeeper = keepDesktop ? corvane::bench::KeepDesktopUp() : nullptr;

    // The fixed costs: process start and end, and the walk of a folder with nothing in it.
    std::vector<double> emptyBase, emptyListing, emptyProduct;
    for (int i = 0; i < pairs; ++i) {
        emptyBase.push_back(Start(baselineOn(empty)).ms);
        if (withListing) emptyListing.push_back(Start(listingOn(empty)).ms);
        emptyProduct.push_back(Start(corvaneOn(empty)).ms);
    }
    const double fixedBase = Median(emptyBase), fixedListing = Median(emptyListing),
                 fixedProduct = Median(emptyProduct);
    std::printf("empty folder (fixed cost, median of %d): baseline %.1f ms, ", pairs, fixedBase);
    if (withListing) std::printf("listing walk %.1f ms, ", fixedListing);
    std::printf("corvane %.1f ms\n", fixedProduct);

    for (size_t t = 3; t < args.size(); ++t) {
        const std::wstring& top = args[t];
        // One run of each before timing: the folders' entries are then in the cache for all.
        Start(baselineOn(top));
        if (withListing) Start(listingOn(top));
        Start(corvaneOn(top));
        std::printf("\n%ls\n%6s %12s %12s %8s %8s", top.c_str(), "pair", "corvane ms",
                    "baseline ms", "ratio", "net");
        if (withListing) std::printf(" %12s %8s", "listing ms", "net");
        std::printf("\n");
        std::vector<double> ratios, nets, listingNets, peakBase, peakListing, peakProduct;
        for (int i = 0; i < pairs; ++i) {
            Run base, listing, product;
            if (i % 2) {
                product = Start(corvaneOn(top));
                if (withListing) listing = Start(listingOn(top));
                base = Start(baselineOn(top));
            } else {
                base = Start(baselineOn(top));
                if (withListing) listing = Start(listingOn(top));
                product = Start(corvaneOn(top));
            }
            if (base.code != 0 || product.code != 0 || (withListing && listing.code != 0)) {
                std::printf("  FAILED: exit codes baseline %lu, listing walk %lu, corvane %lu\n",
                            base.code, listing.code, product.code);
                failed = true;
            }
            const double ratio = product.ms / base.ms;
            const double net = (product.ms - fixedProduct) / std::max(1.0, base.ms - fixedBase);
            ratios.push_back(ratio);
            nets.push_back(net);
            peakBase.push_back(base.peakMiB);
            peakProduct.push_back(product.peakMiB);
            std::printf("%6d %12.1f %12.1f %8.2f %8.2f", i + 1, product.ms, base.ms, ratio, net);
            if (withListing) {
                const double listingNet =
                    (product.ms - fixedProduct) / std::max(1.0, listing.ms - fixedListing);
                listingNets.push_back(listingNet);
                peakListing.push_back(listing.peakMiB);
                std::printf(" %12.1f %8.2f", listing.ms, listingNet);
            }
            std::printf("\n");
        }
        std::printf("%6s %12s %12s %8.2f %8.2f", "median", "", "", Median(ratios), Median(nets));
        if (withListing) std::printf(" %12s %8.2f", "", Median(listingNets));
        std::printf("\npeak working set, median: corvane %.1f MiB, baseline %.1f MiB",
                    Median(peakProduct), Median(peakBase));
        if (withListing) std::printf(", listing walk %.1f MiB", Median(peakListing));
        std::printf("\n");
    }
    std::printf(
        "\nratio = corvane / baseline; net = the same with each program's empty-folder "
        "median taken off\n");
    std::printf(
        "per folder: the baseline lists it, orders its subfolders and writes a line per page "
        "written;\n");
    if (withListing)
        std::printf(
            "the listing walk (second net) lists it and orders its subfolders, no line per "
            "page\n");
    if (desktopKeeper) DestroyWindow(desktopKeeper);
    return failed ? 1 : 0;
}
