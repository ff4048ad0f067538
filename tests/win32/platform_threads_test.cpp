// The workers' threads, mutex and wakeups on Windows (the release has no std::thread).
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/threads.h"

namespace corvane::testing {
namespace {

// Threads take turns in a fixed order, each waking only the next one through its own wakeup:
// the way the thumbnail workers hand work on. Each is joined when its WorkerThread goes.
TEST(Win32Threads, ThreadsTakeTurnsEachWakingOnlyTheNext) {
    const int threads = 4, rounds = 50;
    platform::Mutex mutex;
    std::vector<std::unique_ptr<platform::Wakeup>> wakeups;
    for (int t = 0; t < threads; ++t) wakeups.push_back(std::make_unique<platform::Wakeup>());
    int turn = 0;
    bool lost = false;  // a wait ran out: the wakeup never came
    std::vector<int> order;
    {
        std::vector<std::unique_ptr<platform::WorkerThread>> workers;
        for (int t = 0; t < threads; ++t) {
            workers.push_back(std::make_unique<platform::WorkerThread>([&, t] {
                for (int r = 0; r < rounds; ++r) {
                    for (;;) {
                        {
                            platform::Mutex::Hold hold(mutex);
                            if (lost) return;
                            if (turn % threads == t) break;
                        }
                        if (!wakeups[t]->Wait(10000)) {
                            platform::Mutex::Hold hold(mutex);
                            lost = true;
                            return;
                        }
                    }
                    {
                        platform::Mutex::Hold hold(mutex);
                        order.push_back(t);
                        ++turn;
                    }
                    wakeups[(t + 1) % threads]->Set();
                }
            }));
            ASSERT_TRUE(workers.back()->Started());
        }
    }  // joined here: every turn taken
    EXPECT_FALSE(lost);
    ASSERT_EQ(order.size(), static_cast<size_t>(threads * rounds));
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], static_cast<int>(i % threads)) << i;
}

// A Set before the Wait is kept for it; two Sets wake one Wait, not two; a Wait without a Set
// ends at its limit.
TEST(Win32Threads, ASetIsKeptForTheNextWaitAndSetsDoNotAddUp) {
    platform::Wakeup wakeup;
    wakeup.Set();
    EXPECT_TRUE(wakeup.Wait(0));
    wakeup.Set();
    wakeup.Set();
    EXPECT_TRUE(wakeup.Wait(0));
    EXPECT_FALSE(wakeup.Wait(0));
    const DWORD start = GetTickCount();
    EXPECT_FALSE(wakeup.Wait(50));
    EXPECT_GE(GetTickCount() - start, 40u);  // the limit, with the clock's coarse ticks
}

// Only one thread at a time is inside the mutex, even when each lets the others run there.
TEST(Win32Threads, TheMutexLetsOneThreadInAtATime) {
    platform::Mutex mutex;
    const int threads = 4, rounds = 500;
    int counter = 0;
    {
        std::vector<std::unique_ptr<platform::WorkerThread>> workers;
        for (int t = 0; t < threads; ++t) {
            workers.push_back(std::make_unique<platform::WorkerThread>([&] {
                for (int r = 0; r < rounds; ++r) {
                    platform::Mutex::Hold hold(mutex);
                    const int seen = counter;
                    Sleep(0);  // another thread inside now would overwrite this round
                    counter = seen + 1;
                }
            }));
            ASSERT_TRUE(workers.back()->Started());
        }
    }
    EXPECT_EQ(counter, threads * rounds);
}

// One worker per processor the process may run on: narrowing its affinity to one processor
// leaves one.
TEST(Win32Threads, ProcessorsAreThoseOfTheProcessesAffinity) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const int all = platform::ProcessorCount();
    EXPECT_GE(all, 1);
    EXPECT_LE(all, static_cast<int>(info.dwNumberOfProcessors));
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    if ((process & (process - 1)) == 0) GTEST_SKIP() << "the process runs on one processor";
    const DWORD_PTR lowest = process & (~process + 1);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
    const int narrowed = platform::ProcessorCount();
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
    EXPECT_EQ(narrowed, 1);
    EXPECT_EQ(platform::ProcessorCount(), all);
}

}  // namespace
}  // namespace corvane::testing
