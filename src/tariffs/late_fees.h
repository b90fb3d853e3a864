#pragma once
// Late fees of unpaid bills, recomputed from today's date whenever a household's unpaid bills
// are about to be shown or paid.
#include <QDate>
#include <QString>

#include "shell/system_parameters.h"

namespace platform {
struct Connection;
}

namespace tariffs {

// Whether late fees are charged at all: when not, recomputing them changes no bill.
bool late_fees_charged(const shell::SystemParameters& parameters);

// The late fee of a bill dated `bill_date` with `outstanding` still owed, as of `today`,
// rounded to the fen: 0 when late fees are off or the bill is not overdue; per mille per
// overdue day of the outstanding amount ("按利率"), or a fixed amount per overdue month
// ("固定金额"). The due day is 滞纳金结算日期 of the bill's own month, or its last day.
double compute_late_fee(const QDate& bill_date, double outstanding,
                        const shell::SystemParameters& parameters, const QDate& today);

struct LateFeeOutcome {
    int bills_updated = 0;
    int failures = 0;  // 1 when the run failed: then no bill was rewritten
    QString error;     // the database's text of the failure
};

// Recomputes the unpaid valid bills of the household's meter accounts (in the order 用户表管理
// returns them), then of the household itself. A bill with a fee gets 滞纳金, 实收金额 = the
// amount due rounded by the rounding rule (应收 − 减免金额 + fee − 上月接转 − 预存扣款), and
// 本月接转 = rounded − exact. Each number's bills are taken in the order of its carry-over chain
// (tariffs::move_carry_along): a bill's 上月接转 moves with what the bill before it carries out,
// paid bills between included, and a bill whose carry-in moved asks again even without a fee;
// a change reaching a paid bill passes through it. A granted reduction stays granted. One
// transaction: a failure rewrites no bill. A rerun on the same day finds its work done.
LateFeeOutcome apply_late_fees_to_unpaid_charges(platform::Connection& connection,
                                                 const QString& household,
                                                 const shell::SystemParameters& parameters,
                                                 const QDate& today);

}  // namespace tariffs
