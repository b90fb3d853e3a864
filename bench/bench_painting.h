#pragma once
// How long a window's work on the user-interface thread leaves the screen unpainted: a timer of
// the event loop beats every 10 ms and fires only when the work lets the event loop in (as the
// progress window's keep_screen_painted does a few times a second), so the longest time between
// two beats (from the start to the first, from the last to the end) is the longest stretch in
// which nothing could be drawn.
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "platform/listview.h"

namespace bench {

struct PaintWatch {
    // The longest stretch unpainted of `work`, in ms. `beat`, if given, is told at each beat the
    // time since the start (in ms), to look at the screen as it stands then.
    static double longest_unpainted_ms(const std::function<void()>& work,
                                       const std::function<void(double now_ms)>& beat = {}) {
        QElapsedTimer clock;
        double last = 0, longest = 0;
        const auto now_ms = [&] { return static_cast<double>(clock.nsecsElapsed()) / 1e6; };
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const double now = now_ms();
            longest = std::max(longest, now - last);
            last = now;
            if (beat) beat(now);
        });
        timer.start();
        clock.start();
        work();
        return std::max(longest, now_ms() - last);
    }
};

// A page's list inside the main window, as a clerk sees it, shown.
struct PageList {
    QWidget owner;
    QTableView* list = new QTableView(&owner);
    PageList() {
        owner.resize(1200, 700);
        list->resize(1200, 700);
        platform::setup_report_view(list);
        owner.show();
    }
};

}  // namespace bench
