// The workers' threads and monitor on Windows (the release has no std::thread).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/threads.h"

namespace corvane::testing {
namespace {

// Workers take turns in a fixed order through the monitor, each waiting for its turn and
// waking the others: the order the thumbnail workers start their photos in.
TEST(Win32Threads, WorkersTakeTurnsThroughTheMonitorAndAreJoined) {
    platform::Monitor monitor;
    const int workers = 4, rounds = 50;
    int turn = 0;
    std::vector<int> order;
    {
        std::vector<std::unique_ptr<platform::WorkerThread>> threads;
        for (int w = 0; w < workers; ++w) {
            threads.push_back(std::make_unique<platform::WorkerThread>([&, w] {
                platform::Monitor::Hold hold(monitor);
                for (int r = 0; r < rounds; ++r) {
                    while (turn % workers != w) monitor.Wait(1000);
                    order.push_back(w);
                    ++turn;
                    monitor.NotifyAll();
                }
            }));
            ASSERT_TRUE(threads.back()->Started());
        }
    }  // joined here: every turn taken
    ASSERT_EQ(order.size(), static_cast<size_t>(workers * rounds));
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], static_cast<int>(i % workers)) << i;
    EXPECT_GE(platform::ProcessorCount(), 1);
}

// A wait lets others in and is bounded: a thread that never notifies still gets the monitor
// while the waiter waits, and the waiter's waits end at their limit.
TEST(Win32Threads, AWaitLetsOthersInAndEndsAtItsLimitWithoutANotice) {
    platform::Monitor monitor;
    bool entered = false;
    int waits = 0;
    monitor.Enter();
    platform::WorkerThread other([&] {
        platform::Monitor::Hold inner(monitor);
        entered = true;  // no notice
    });
    while (other.Started() && !entered && waits < 500) {
        monitor.Wait(10);
        ++waits;
    }
    const bool seen = entered;
    monitor.Leave();  // before `other` is joined
    ASSERT_TRUE(other.Started());
    EXPECT_TRUE(seen);
    EXPECT_GE(waits, 1);
}

}  // namespace
}  // namespace corvane::testing
