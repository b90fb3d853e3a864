/*
 * Runs the work on a worker thread while the calling thread wakes every kTickMs, or sooner on a
 * nudge, and calls tick outside the lock. One mutex guards the nudged and done flags; set raises
 * one and then notifies. An exception from the work is carried across as an exception_ptr and
 * rethrown only after the join.
 */
#include "platform/ticking.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace platform {

void run_while_ticking(const std::function<void()>& tick,
                       const std::function<void(const std::function<void()>& nudge)>& work) {
    if (!tick) {
        work({});
        return;
    }
    std::mutex mutex;
    std::condition_variable signal;
    bool nudged = false;
    bool done = false;
    const auto set = [&](bool& flag) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            flag = true;
        }
        signal.notify_one();
    };
    const std::function<void()> nudge = [&] { set(nudged); };
    std::exception_ptr thrown;
    std::thread worker([&] {
        try {
            work(nudge);
        } catch (...) {
            thrown = std::current_exception();
        }
        set(done);
    });
    // The worker is joined on every way out, a throwing tick's included: it uses this frame.
    struct Join {
        std::thread& thread;
        ~Join() {
            if (thread.joinable()) thread.join();
        }
    } join{worker};
    std::unique_lock<std::mutex> lock(mutex);
    while (!done) {
        // The wait ends at the timeout or once a flag is set; unless done, one tick follows, so
        // several nudges before a wake give a single tick.
        signal.wait_for(lock, std::chrono::milliseconds(kTickMs), [&] { return nudged || done; });
        if (done) break;
        nudged = false;
        // Tick runs unlocked, so a nudge from the worker never waits for it.
        lock.unlock();
        tick();
        lock.lock();
    }
    lock.unlock();
    // Joined here before rethrowing; Join's destructor matters only when tick throws.
    worker.join();
    if (thrown) std::rethrow_exception(thrown);
}

void run_while_ticking(const std::function<void()>& tick, const std::function<void()>& work) {
    run_while_ticking(tick, [&work](const std::function<void()>&) { work(); });
}

std::function<void()> progress_tick(const std::function<void(int done, int total)>& progress,
                                    int done, int total) {
    if (!progress) return nullptr;
    return [progress, done, total] { progress(done, total); };
}

}  // namespace platform
