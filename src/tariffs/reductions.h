#pragma once
// Reductions that cover a household's readings completely: the four passes over the reduction
// settings (减免设置) that write a reduction record (减免明细) and mark the covered readings
// billed under a receipt number of their own, so that the engine leaves them alone.
#include <QDate>
#include <QString>
#include <vector>

#include "shell/run_context.h"
#include "tariffs/bills.h"

namespace platform {
struct Connection;
}

namespace tariffs {

struct ReductionRunOutcome {
    int applied = 0;    // reduction records written
    Messages messages;  // failures, in order
    // The receipt numbers of the records written inside the caller's transaction, in order.
    std::vector<qint64> numbers;
};

// Full permanent, partial permanent, full count-limited, partial count-limited, in this order.
// The in-use count of a "次数" setting is taken when its pass reads the settings, so one run
// adds at most one record per such setting. Records are dated `today`. With `household`
// given, only that household's settings are applied.
ReductionRunOutcome apply_all_reductions(platform::Connection& connection, const QDate& today,
                                         const QString& household = QString());

// 执行减免: every setting applied, dated the context's day, in one transaction with its log row
// ("减免管理", "执行减免", how many reduction records were written) when it wrote any. What
// went in before a failure stays. The messages: the failures, "添加日志失败！" when the row could
// not be written, and "执行成功！" when nothing failed.
ReductionRunOutcome execute_reductions(platform::Connection& connection,
                                       const shell::RunContext& context);

// Applies one reduction to the readings described by `record` (the input record below):
// "全部减免" always; "部分减免" "按金额" when `amount` covers field 10, "按用量" when `quantity`
// covers field 14. Marks the readings (是否收费 1, the new 收据号) and writes the reduction
// record dated `today`, all or nothing. 1 when written, 0 when it does not apply or a write failed
// (the message goes to `messages`). A pass of many records inside the caller's transaction
// passes `last_number`, the bill number it gave last (0 before the first): once one is given,
// the next is one more, as nothing else writes numbers while the transaction holds the database,
// and the pass raises the counter to the last one once at its end.
int apply_reduction_record(platform::Connection& connection, const QString& record, double amount,
                           const QString& mode, const QString& type, qint64 quantity,
                           const QDate& today, Messages* messages = nullptr,
                           qint64* last_number = nullptr);

// A household's reduction input record: "|"-separated fields, at least 15; field 2 and 14 the
// billable quantity, 10 the amount the engine would charge (应收 over every fee item), 12 the
// reading 编号 joined by "%", 13 the household number. Empty when the household has no reading
// the engine would bill.
QString build_reduction_input_record(platform::Connection& connection, const QString& household,
                                     const QDate& today);

}  // namespace tariffs
