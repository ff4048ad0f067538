// Runs a program and tells how much memory it took at most: its peak working set, read every
// 10 ms while it runs, since a process that has ended reports none (under Wine the figure is
// the Linux process's VmHWM, read from /proc while the process lives). The program shares this
// one's standard handles; when it ends, one line follows its output:
//   peak_working_set_bytes=N exit=N ms=N timed_out=0|1
// Usage: peak-run [--timeout-ms N] -- PROGRAM [ARGUMENTS...]
// With --timeout-ms, a program still running after N milliseconds is ended (timed_out=1).
// Exit code: 0 when the program ran to its end, whatever its own code; 1 when it was ended at
// the time limit; 2 for a wrong command line; 3 when the program could not be started.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The program's exit code when it is ended at the time limit: the one GNU timeout gives.
constexpr UINT kEndedCode = 124;

// One argument as CommandLineToArgvW will split it again: quoted when it holds a space, a tab
// or a quote, with the backslashes before a quote (or before the closing quote) doubled.
std::wstring Quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

double NowMs() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

int Usage() {
    std::fprintf(stderr, "usage: peak-run [--timeout-ms N] -- PROGRAM [ARGUMENTS...]\n");
    return 2;
}

// A standard handle the child may inherit; null when this process has none.
HANDLE Inheritable(DWORD which) {
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return h;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return Usage();
    DWORD timeoutMs = INFINITE;
    int i = 1;
    for (; i < argc && std::wcscmp(argv[i], L"--") != 0; ++i) {
        if (std::wcscmp(argv[i], L"--timeout-ms") == 0 && i + 1 < argc) {
            wchar_t* end = nullptr;
            const unsigned long n = std::wcstoul(argv[++i], &end, 10);
            if (!end || *end || n == 0 || n >= INFINITE) return Usage();
            timeoutMs = DWORD(n);
        } else {
            return Usage();
        }
    }
    if (i + 1 >= argc) return Usage();  // no "--", or nothing after it
    std::wstring commandLine;
    for (int a = i + 1; a < argc; ++a)
        commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(argv[a]);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = Inheritable(STD_INPUT_HANDLE);
    si.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
    si.hStdError = Inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    std::fflush(stdout);
    const double start = NowMs();
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi)) {
        std::fprintf(stderr, "peak-run: cannot start %ls (error %lu)\n", argv[i + 1],
                     GetLastError());
        return 3;
    }

    SIZE_T peak = 0;
    auto sample = [&] {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters) &&
            counters.PeakWorkingSetSize > peak)
            peak = counters.PeakWorkingSetSize;
    };
    bool timedOut = false;
    sample();
    for (;;) {
        const DWORD waited = WaitForSingleObject(pi.hProcess, 10);
        if (waited != WAIT_TIMEOUT) break;
        sample();
        if (timeoutMs != INFINITE && NowMs() - start >= timeoutMs) {
            timedOut = true;
            TerminateProcess(pi.hProcess, kEndedCode);
            WaitForSingleObject(pi.hProcess, INFINITE);
            break;
        }
    }
    const double ms = NowMs() - start;
    sample();  // usually nothing more: the process has gone
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    std::printf("peak_working_set_bytes=%llu exit=%lu ms=%.0f timed_out=%d\n",
                static_cast<unsigned long long>(peak), static_cast<unsigned long>(code), ms,
                timedOut ? 1 : 0);
    std::fflush(stdout);
    return timedOut ? 1 : 0;
}
