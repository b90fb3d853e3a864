#pragma once
// One long blocking call (the check of a whole database, a big file written through to the disk
// or removed) while the window that shows it stays painted: the call runs on a thread of its own
// and the calling thread, the window's, tells meanwhile that the work goes on.
#include <functional>

namespace platform {

// At the latest this often the calling thread tells that the work goes on.
inline constexpr int kTickMs = 100;

// Runs `work` on a thread of its own and returns once it has returned (rethrowing what it threw);
// meanwhile this thread calls `tick` every kTickMs, and soon after each call of the `nudge` handed
// to `work`, so that work which knows its own steps is told step by step. Without `tick`, `work`
// runs on this thread, its `nudge` empty. `tick` and `work` must not touch the same things.
void run_while_ticking(const std::function<void()>& tick,
                       const std::function<void(const std::function<void()>& nudge)>& work);
// The same for work without steps of its own to tell.
void run_while_ticking(const std::function<void()>& tick, const std::function<void()>& work);

// A tick that tells `progress` `done` of `total` again (none without `progress`): long work that
// reports how far it is stands still at that point while one call blocks.
std::function<void()> progress_tick(const std::function<void(int done, int total)>& progress,
                                    int done = 0, int total = 0);

}  // namespace platform
