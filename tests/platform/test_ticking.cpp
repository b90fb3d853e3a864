// One long blocking call runs on a thread of its own while the calling thread, the window's, is
// told that the work goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/ticking.h"

namespace {

// The work blocks until the calling thread has been told: after each of its nudges, and then with
// no nudge at all, as a sync of a big file blocks.
TEST(RunWhileTicking, TellsTheCallingThreadWhileTheWorkBlocks) {
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable ticked;
    int ticks = 0;
    bool ticks_on_the_caller = true;
    bool worked_elsewhere = false;
    bool each_wait_ended_told = true;
    platform::run_while_ticking(
        [&] {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                ticks_on_the_caller = ticks_on_the_caller && std::this_thread::get_id() == caller;
                ++ticks;
            }
            ticked.notify_one();
        },
        [&](const std::function<void()>& nudge) {
            worked_elsewhere = std::this_thread::get_id() != caller;
            const auto wait_for_tick = [&](bool nudging) {
                std::unique_lock<std::mutex> lock(mutex);
                const int before = ticks;
                lock.unlock();
                if (nudging) nudge();
                lock.lock();
                each_wait_ended_told = ticked.wait_for(lock, std::chrono::seconds(10), [&] {
                    return ticks > before;
                }) && each_wait_ended_told;
            };
            for (int step = 0; step < 3; ++step) wait_for_tick(true);
            wait_for_tick(false);
        });
    EXPECT_TRUE(worked_elsewhere);
    EXPECT_TRUE(ticks_on_the_caller);
    EXPECT_TRUE(each_wait_ended_told);
    EXPECT_GE(ticks, 4);
}

// Without a tick the work runs on the calling thread; what it throws reaches the caller.
TEST(RunWhileTicking, RunsHereWithoutATickAndHandsBackWhatTheWorkThrew) {
    std::thread::id worker;
    bool nudge_given = true;
    platform::run_while_ticking(nullptr, [&](const std::function<void()>& nudge) {
        worker = std::this_thread::get_id();
        nudge_given = static_cast<bool>(nudge);
    });
    EXPECT_EQ(worker, std::this_thread::get_id());
    EXPECT_FALSE(nudge_given);

    EXPECT_THROW(platform::run_while_ticking([] {}, [] { throw std::runtime_error("disk"); }),
                 std::runtime_error);
}

}  // namespace
