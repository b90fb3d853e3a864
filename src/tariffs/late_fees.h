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

// Gives the unpaid valid bills of the household and of its meter accounts today's late fee (a
// bill that earns none keeps the one it has). With carry-over on, each number's chain is first
// derived whole (mending a chain an earlier version left) and again from the first bill whose
// fee moved (tariffs::walk_household): each bill asks by the rounding rule from its 应收 −
// 减免金额 + fee − 预存扣款 and what the chain carries into it; with it off each bill asks from
// its own money alone. A granted reduction stays granted. One transaction: a failure rewrites no
// bill; inside a caller's transaction, with carry-over on, that one, which the caller rolls back
// when the outcome failed. A look-up whose chains and fees stand already writes nothing and
// begins no transaction.
LateFeeOutcome apply_late_fees_to_unpaid_charges(platform::Connection& connection,
                                                 const QString& household,
                                                 const shell::SystemParameters& parameters,
                                                 const QDate& today);

}  // namespace tariffs
