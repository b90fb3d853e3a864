#pragma once
// The month's property-fee readings: one pending reading of fee item 物业 per 正常 property-fee
// meter account of a household with a property area, the area as its usage, the household's
// 物业类别 as its price category and 系统 as its reader. An account already committed this
// month, or with any pending row, is skipped, so a second run in the same month adds nothing.
#include <QDate>
#include <functional>

#include "shell/run_context.h"

namespace platform {
struct Connection;
}

namespace reading {

struct GenerationProgress {
    std::function<void(int steps)> start;  // number of candidate accounts
    std::function<void()> step;            // one per candidate
};

struct PropertyFeeOutcome {
    // False, having written nothing, when its transaction could not begin (the connection's
    // error tells why).
    bool begun = true;
    int written = 0;          // pending rows inserted
    bool log_failed = false;  // the log row could not be written ("添加日志失败！")
};

// One run, its log row ("抄表管理", "手动抄表", how many rows were generated) in its
// transaction when it generated any. The rows are dated the context's day.
PropertyFeeOutcome generate_property_fee_readings(platform::Connection& connection,
                                                  const shell::RunContext& run,
                                                  const GenerationProgress& progress = {});

}  // namespace reading
