/*
 * Monthly commit of meter readings. commit_month opens one transaction in which
 * move_batch_to_history copies the pending batch from 抄表管理 into 抄表总表 and empties it, reductions
 * are applied for today, and bill_unbilled_readings bills each fee item's unbilled households
 * through tariffs::BillRun. A log row is added only when something changed. CommitHooks lets the
 * caller show messages, drive a progress bar and learn the move's result; nothing is reported as
 * kept until the outer commit succeeds, and on its failure every count is reset.
 */
#include "reading/monthly_commit.h"

#include "platform/db.h"
#include "platform/query.h"
#include "shell/operation_log.h"
#include "tariffs/charge_engine.h"
#include "tariffs/reductions.h"

namespace reading {

namespace {

// Hooks are optional; an empty one is skipped.
void call(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

bool move_batch_to_history(platform::Connection& connection, qint64* rows, QString* error) {
    qint64 copied = 0;
    // The copy and the delete share this transaction; copied receives the insert's row count.
    platform::Transaction move(connection);
    // The chain stops at the first false, so a failed insert never runs the delete.
    const bool done =
        move.active() &&
        platform::db_execute(
            connection,
            QStringLiteral(
                "INSERT INTO 抄表总表 (户号,起方,止方,用量,抄表日期,水损,抄表人员,收费项目,"
                "价格类别,父号,价格,实收量) SELECT 户号,起方,止方,用量,抄表日期,水损,抄表人员,"
                "收费项目,价格类别,父号,价格,实收量 from 抄表管理 ORDER  BY 编号"),
            &copied) &&
        platform::db_execute(connection, QStringLiteral("delete from 抄表管理")) && move.commit();
    if (!done) {
        // Read before the rollback, which may set an error of its own.
        if (error) *error = platform::db_last_error(connection);
        move.rollback();
        if (rows) *rows = 0;
        return false;
    }
    if (rows) *rows = copied;
    return true;
}

QStringList households_to_bill(platform::Connection& connection, const QString& fee_item,
                               const QString& zero_usage, const QString& billing_mode, bool* ok,
                               const QString& household) {
    // Zero-usage readings are billed only when the item's switch is 开启 and its mode is 基本用量模式;
    // otherwise only readings with usage above zero qualify.
    const bool bills_zero_usage =
        zero_usage == QStringLiteral("开启") && billing_mode == QStringLiteral("基本用量模式");
    // A null household bills every household; any non-null value, even an empty string, restricts
    // the list to that 父号. Rows with 父号 '0' are never billed.
    return platform::query_column(
        connection,
        QStringLiteral("select distinct 抄表总表.父号 from 抄表总表 where 是否收费=0 ") +
            (bills_zero_usage ? QString() : QStringLiteral("and 用量>0 ")) +
            QStringLiteral("and 父号<>'0' and 收费项目=") + platform::sql_quote(fee_item) +
            (household.isNull() ? QString()
                                : QStringLiteral(" and 父号=") + platform::sql_quote(household)),
        platform::OnFailure::Quiet, ok);
}

QString unpriced_readings_text(const QList<std::pair<QString, QString>>& households_and_items) {
    if (households_and_items.isEmpty()) return QString();
    // A long list is cut short: the clerk needs the price to set, not every household.
    constexpr qsizetype kNamed = 20;
    QString text = QStringLiteral("以下用户的抄表计费金额为零，未生成收费记录，请检查价格设置：");
    // Example: 25 entries give 20 named lines followed by the total line with 25.
    for (qsizetype i = 0; i < households_and_items.size() && i < kNamed; ++i)
        text += QStringLiteral("\r\n户号【") + households_and_items[i].first +
                QStringLiteral("】收费项目【") + households_and_items[i].second +
                QStringLiteral("】");
    if (households_and_items.size() > kNamed)
        text += QStringLiteral("\r\n……共") + QString::number(households_and_items.size()) +
                QStringLiteral("项");
    return text;
}

BillingOutcome bill_unbilled_readings(platform::Connection& connection,
                                      const shell::RunContext& run, const CommitHooks& hooks,
                                      const std::vector<BilledAgain>& billed_again,
                                      const QString& household) {
    BillingOutcome out;
    // Each message text goes to hooks.show, flagged when the message is not plain.
    const auto show = [&](const tariffs::Messages& messages) {
        if (!hooks.show) return;
        for (const tariffs::Message& m : messages) hooks.show(m.text, !m.plain);
    };
    // Only the first error is kept.
    const auto note = [&](const QString& error) {
        if (out.error.isEmpty()) out.error = error;
    };
    // A list that cannot be read is told as the provider's text, and nothing of it is billed.
    const auto unread = [&] {
        const QString error = platform::db_last_error(connection);
        note(error);
        if (hooks.show) hooks.show(error, false);
    };
    bool read = true;
    const QList<QStringList> items = platform::query_rows(
        connection,
        QStringLiteral("select 项目名称,计费模式,收零用量,阶梯收费 from 收费项目 order by 编号"),
        platform::OnFailure::Quiet, &read);
    if (!read) unread();
    for (const QStringList& row : items) {
        tariffs::FeeItemSwitches item;
        item.fee_item = row.value(0);
        item.billing_mode = row.value(1);
        item.zero_usage = row.value(2);
        item.tiered = row.value(3);
        const QStringList households = households_to_bill(
            connection, item.fee_item, item.zero_usage, item.billing_mode, &read, household);
        // An item whose household list cannot be read is marked failed and skipped; the other
        // items still run.
        if (!read) {
            unread();
            out.failed_items << item.fee_item;
            continue;
        }
        // The progress maximum is set again for each item, to its household count.
        if (hooks.progress_maximum) hooks.progress_maximum(static_cast<int>(households.size()));
        tariffs::BillRun bills(
            connection, item,
            [&](const tariffs::ChargeOutcome& charge) {
                show(charge.messages);
                if (charge.bill_written) ++out.bills_written;
                if (charge.covered_by_reduction) ++out.reductions_applied;
                if (charge.priced_at_nothing)
                    out.priced_at_nothing.push_back({charge.household, item.fee_item});
                if (!charge.ok()) note(charge.error);
            },
            run);
        // Billed-again entries for this item set a place, 0 meaning none, and an opening carry for
        // their household before any household is added.
        for (const BilledAgain& given : billed_again) {
            if (given.fee_item != item.fee_item) continue;
            if (given.place != 0) bills.place_for(given.household, given.place);
            if (given.carry_in) bills.carry_in_for(given.household, *given.carry_in);
        }
        for (const QString& household : households) {
            call(hooks.progress_step);
            // A false from add stops this item's households; finish still runs and decides whether
            // the item failed.
            if (!bills.add(household)) break;
        }
        if (!bills.finish()) {
            out.failed_items << item.fee_item;
            if (hooks.show) hooks.show(QStringLiteral("生成数据有错误!"), true);
            continue;
        }
        // after_billed runs only for items whose bills finished; each failure marks the item
        // failed without stopping the rest.
        for (const BilledAgain& given : billed_again) {
            if (given.fee_item != item.fee_item || !given.after_billed) continue;
            QString error;
            if (!given.after_billed(&error)) {
                note(error);
                out.failed_items << item.fee_item;
                if (hooks.show) hooks.show(error, false);
            }
        }
    }
    return out;
}

CommitOutcome commit_month(platform::Connection& connection, const shell::RunContext& run_context,
                           const CommitHooks& hooks) {
    CommitOutcome out;
    // The move, the reductions and the billing are one transaction: a crash or a full disk
    // anywhere keeps none of it (the batch stays pending, nothing billed) and the next commit
    // does it all; success is told only once all of it is on disk.
    platform::Transaction run(connection);
    if (!run.active()) {
        out.billing_error = platform::db_last_error(connection);
        if (hooks.show) hooks.show(out.billing_error, false);
        return out;
    }
    out.moved = move_batch_to_history(connection, &out.rows_moved, &out.move_error);
    // A failed move is reported at once, but the reductions and billing still run inside the same
    // transaction.
    if (!out.moved && hooks.after_move) hooks.after_move(false, out.move_error);

    auto show = [&](const tariffs::Messages& messages) {
        if (!hooks.show) return;
        for (const tariffs::Message& m : messages) hooks.show(m.text, !m.plain);
    };

    const tariffs::ReductionRunOutcome reductions =
        tariffs::apply_all_reductions(connection, run_context.today());
    out.reductions_applied = reductions.applied;
    show(reductions.messages);

    call(hooks.progress_open);
    // Called with only the hooks, so the billed-again list and the household take their declared
    // defaults.
    const BillingOutcome billing = bill_unbilled_readings(connection, run_context, hooks);
    out.bills_written = billing.bills_written;
    out.reductions_applied += billing.reductions_applied;
    out.failed_items = billing.failed_items;
    out.priced_at_nothing = billing.priced_at_nothing;
    call(hooks.progress_close);
    // The log row goes in with what it counts, or not at all; a commit that found its work
    // done leaves none.
    const bool changed = out.rows_moved > 0 || out.bills_written > 0 || out.reductions_applied > 0;
    // A failed log write only sets log_failed; the commit still goes ahead.
    out.log_failed = changed && !shell::write_operation_log(
        connection, run_context, QStringLiteral("抄表管理"), QStringLiteral("抄表入库"),
        QStringLiteral("抄表入库：转入抄表总表") + QString::number(out.rows_moved) +
            QStringLiteral("条，生成收费记录") + QString::number(out.bills_written) +
            QStringLiteral("条，减免") + QString::number(out.reductions_applied) +
            QStringLiteral("条。"));
    // What went in before a failing household stays (each bill whole); a commit that fails
    // keeps nothing, and the batch is still pending for the next try.
    if (!run.commit()) {
        // Every count is zeroed so the caller never reports work that was rolled back.
        out.billing_error = platform::db_last_error(connection);
        out.bills_written = 0;
        out.reductions_applied = 0;
        out.priced_at_nothing.clear();
        out.moved = false;
        out.rows_moved = 0;
        out.log_failed = false;
        if (hooks.show) hooks.show(out.billing_error, false);
        return out;
    }
    // Told once they are kept: the readings the next commit will bill once they have a price.
    if (hooks.show && !out.priced_at_nothing.isEmpty())
        hooks.show(unpriced_readings_text(out.priced_at_nothing), true);
    // after_move(true) comes only after the commit, so callers act only on a move that was kept.
    if (out.moved && hooks.after_move) hooks.after_move(true, QString());
    return out;
}

}  // namespace reading
