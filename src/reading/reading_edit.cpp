#include "reading/reading_edit.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/query.h"
#include "reading/monthly_commit.h"
#include "reading/reading_rules.h"
#include "shell/operation_log.h"
#include "tariffs/bills.h"
#include "tariffs/carry_chain.h"
#include "tariffs/reductions.h"
#include "tariffs/tariff_tables.h"

namespace reading {

namespace {

using platform::OnFailure;
using platform::sql_quote;

QString n(double value) { return platform::sql_number(value); }

// More than 0 when the reading's bill is valid (标志 1) and paid (收费标志 0) with money: a bill
// settled at birth that took nothing from anyone counts as unpaid.
QString paid_test(qint64 id) {
    return QStringLiteral(
               "select count(*) from 抄表总表,总收费 where 抄表总表.收据号=总收费.收据号 and "
               "总收费.标志=1 and 总收费.收费标志=0 and not ") +
           tariffs::took_nothing() + QStringLiteral(" and 抄表总表.编号=") + QString::number(id);
}

// A reading and the bill that covers it, as a save or a deletion finds them inside its own
// transaction.
struct Covered {
    bool read = false;   // the look-ups ran
    bool found = false;  // the reading is there
    QString meter;
    QString household;  // 父号
    QString fee_item;
    qint64 bill_number = 0;
    bool billed = false;  // 是否收费 1
    bool paid = false;    // its bill is valid and paid
};

Covered covered_reading(platform::Connection& connection, qint64 id) {
    Covered c;
    bool read = false;
    const QList<QStringList> row = platform::query_rows(
        connection,
        QStringLiteral("select 户号,收据号,是否收费,父号,收费项目 from 抄表总表 where 编号=") +
            QString::number(id),
        OnFailure::Quiet, &read);
    if (!read) return c;
    if (!row.isEmpty()) {
        c.found = true;
        c.meter = row[0].value(0);
        c.bill_number = static_cast<qint64>(platform::to_number(row[0].value(1)));
        c.billed = platform::to_number(row[0].value(2)) != 0;
        c.household = row[0].value(3);
        c.fee_item = row[0].value(4);
        c.paid = platform::query_integer(connection, paid_test(id), OnFailure::Quiet, &read) > 0;
        if (!read) return c;
    }
    c.read = true;
    return c;
}

bool execute_expecting(platform::Connection& connection, const QString& sql, qint64 expected) {
    qint64 changed = -1;
    return platform::db_execute(connection, sql, &changed) && changed == expected;
}

// A bill a correction or deletion takes back, as counted inside its transaction before any
// write: the rows of 总收费 and the billed readings carrying its number, and the 编号 range of
// the fee items of those readings.
struct TakenBill {
    qint64 number = 0;
    qint64 rows = 0;
    qint64 readings = 0;
    qint64 first_item = 0, last_item = 0;
    QString month;     // of its latest reading, "YYYY-MM"
    qint64 place = 0;  // in the household's carry-over chain (tariffs::carry_place)
    qint64 order = 0;  // within that place (tariffs::carry_order_of)
    QString fee_item;  // of a later bill
    QString reading_ids;  // of its billed readings, comma-separated
};

// Counts bill `number`; false when the look-up failed or no billed reading carries the number.
// `household`, when given, must own every one of those readings and each must belong to a
// known fee item; otherwise false as well.
bool count_bill(platform::Connection& connection, qint64 number, const QString& household,
                TakenBill* bill) {
    const QString N = QString::number(number);
    bool read = false;
    bill->number = number;
    bill->rows = platform::query_integer(
        connection, QStringLiteral("select count(*) from 总收费 where 收据号=") + N,
        OnFailure::Quiet, &read);
    if (!read) return false;
    const QList<QStringList> readings = platform::query_rows(
        connection,
        QStringLiteral("select count(*),count(收费项目.编号),min(收费项目.编号),max(收费项目.编号),"
                       "sum(case when 抄表总表.父号=") +
            sql_quote(household) +
            QStringLiteral(" then 1 else 0 end),substr(max(抄表总表.抄表日期),1,7),"
                           "group_concat(抄表总表.编号) from 抄表总表 "
                           "left join 收费项目 on "
                           "收费项目.项目名称=抄表总表.收费项目 where 抄表总表.是否收费=1 and "
                           "抄表总表.收据号=") +
            N,
        OnFailure::Quiet, &read);
    if (!read || readings.isEmpty()) return false;
    const auto at = [&](int i) {
        return static_cast<qint64>(platform::to_number(readings[0].value(i)));
    };
    bill->readings = at(0);
    bill->first_item = at(2);
    bill->last_item = at(3);
    bill->month = readings[0].value(5);
    bill->reading_ids = readings[0].value(6);
    if (bill->readings == 0) return false;
    return household.isNull() || (at(1) == bill->readings && at(4) == bill->readings);
}

// Removes a counted bill's rows: the bill, only while every row of it is valid and unpaid (or
// settled at birth taking nothing), its surcharge lines, its reduction record and what a
// settlement recorded of it. Its readings keep their marks (see unbill_readings). Each write
// must change what was counted; false otherwise (the caller rolls back).
bool remove_bill_rows(platform::Connection& connection, const TakenBill& bill,
                      const QString& lines_condition) {
    const QString N = QString::number(bill.number);
    // A bill settled at birth carries a serial: it is never given again once the bill is gone.
    bool read = false;
    const qint64 serial = platform::query_integer(
        connection,
        QStringLiteral("select ifnull(max(流水号),0) from 总收费 where 标志=1 and 收据号=") + N,
        OnFailure::Quiet, &read);
    if (!read || (serial > 0 && !tariffs::keep_serial_given(connection, serial, nullptr)))
        return false;
    return execute_expecting(connection,
                             QStringLiteral("delete from 总收费 where 标志=1 and (收费标志=1 or ") +
                                 tariffs::took_nothing() + QStringLiteral(") and 收据号=") + N,
                             bill.rows) &&
           platform::db_execute(connection,
                                QStringLiteral("delete from 付款前金额 where 收据号=") + N) &&
           platform::db_execute(connection, QStringLiteral("delete from 月附加费 where ") +
                                                lines_condition + QStringLiteral("收据号=") + N) &&
           platform::db_execute(connection,
                                QStringLiteral("delete from 减免明细 where 收据号=") + N) &&
           tariffs::drop_carry_place(connection, bill.number, nullptr);
}

// Returns a counted bill's readings to unbilled, without the serial of a bill settled at birth.
bool unbill_readings(platform::Connection& connection, const TakenBill& bill) {
    return execute_expecting(
        connection,
        QStringLiteral("update 抄表总表 set 是否收费=0,流水号=null where 是否收费=1 and 收据号=") +
            QString::number(bill.number),
        bill.readings);
}

// Removes the bill a billed reading carries, with its surcharge lines and reduction record, and
// returns its readings to unbilled. Only a bill whose every row is valid and unpaid goes, and
// each write must change what was counted before it; false otherwise (the caller rolls back).
// A reading a reduction covered in full has a receipt number without a bill: then only its
// reduction record goes and its readings return to unbilled.
bool remove_covering_bill(platform::Connection& connection, qint64 bill_number,
                          const QString& lines_condition) {
    TakenBill bill;
    return count_bill(connection, bill_number, QString(), &bill) &&
           remove_bill_rows(connection, bill, lines_condition) && unbill_readings(connection, bill);
}

// Removes the bills taken back (`taken`, each with its entry in `again`) and bills the
// household's unbilled readings again as the month's commit bills them, each taken bill at its
// place; the households and fee items priced at nothing go into `priced_at_nothing`. False with
// the database's text (the caller rolls back).
bool bill_taken_again(platform::Connection& connection, const shell::RunContext& run,
                      const CommitHooks& progress, const QString& household,
                      const std::vector<TakenBill>& taken, const std::vector<BilledAgain>& again,
                      QString* error, QList<std::pair<QString, QString>>* priced_at_nothing,
                      const std::vector<BilledAgain>& also_first = {}) {
    const auto unread = [&] {
        *error = platform::db_last_error(connection);
        return false;
    };
    // All of their rows go first, so no bill billed again finds a later one as the household's
    // latest, nor its reduction record among the household's.
    for (const TakenBill& bill : taken)
        if (!remove_bill_rows(connection, bill, QString())) return unread();
    // Billed as the month's commit bills: the reduction pass, then the households owning
    // unbilled readings, fee item by fee item, through the engine's bill run. The bills one
    // commit wrote (fee items in 编号 order, readings of one month) are billed again together;
    // a bill of another month, or of a fee item not after the one before it, was written by a
    // later commit, and is billed again by a pass of its own after the ones before it. So the
    // reduction pass meets the readings one commit met, never a month's with a later one's.
    // Nothing is shown while the change may still roll back: a failure is the outcome's message.
    CommitHooks bar;
    bar.progress_maximum = progress.progress_maximum;
    bar.progress_step = progress.progress_step;
    std::size_t next = 0;
    do {
        const std::size_t begin = next;
        while (next < taken.size() &&
               (next == begin || (taken[next].first_item > taken[next - 1].last_item &&
                                  taken[next].month == taken[next - 1].month))) {
            if (!unbill_readings(connection, taken[next])) return unread();
            ++next;
        }
        // The household's own work only: readings of other households that some run left
        // unbilled are not billed or reduced here, under this day's carry-over and reductions,
        // but by the commit that takes them.
        const tariffs::ReductionRunOutcome reductions =
            tariffs::apply_all_reductions(connection, run.today(), household);
        if (!reductions.messages.empty()) {
            *error = reductions.messages.front().text;
            return false;
        }
        // Readings the pass covered whole stand where the first bill of the pass stood: a later
        // correction of one of them bills it there, not after the bills billed since.
        const qint64 place = begin < again.size() ? again[begin].place : 0;
        for (const qint64 number : reductions.numbers)
            if (place != 0 &&
                !tariffs::record_carry_place(connection, number, household, place, error))
                return false;
        // The bill of the changed reading is in the first pass; a later pass bills bills of
        // later commits.
        std::vector<BilledAgain> pass(again.begin() + static_cast<std::ptrdiff_t>(begin),
                                      again.begin() + static_cast<std::ptrdiff_t>(next));
        if (begin == 0) pass.insert(pass.end(), also_first.begin(), also_first.end());
        const BillingOutcome billing =
            bill_unbilled_readings(connection, run, bar, pass, household);
        if (!billing.ok()) {
            *error = billing.error;
            return false;
        }
        if (priced_at_nothing) *priced_at_nothing += billing.priced_at_nothing;
    } while (next < taken.size());
    return true;
}

// The chain unit's test of a later bill: one that can be billed again as it was is counted in
// `counted` for that.
std::function<bool(tariffs::ChainBill&)> counting(platform::Connection& connection,
                                                  const QString& household,
                                                  std::map<qint64, TakenBill>& counted) {
    return [&connection, household, &counted](tariffs::ChainBill& later) {
        TakenBill bill;
        if (!count_bill(connection, later.number, household, &bill)) return false;
        bool read = false;
        bill.order = tariffs::carry_order_of(connection, later.number, &read);
        if (!read) return false;
        bill.place = later.place;
        bill.fee_item = later.fee_item;
        counted[later.number] = bill;
        return true;
    };
}

// Appends the later bills the chain unit took back, each to be billed again at its place.
void take_later_bills(const QString& household, const tariffs::ChainExit& exit,
                      std::map<qint64, TakenBill>& counted, std::vector<TakenBill>& taken,
                      std::vector<BilledAgain>& again) {
    for (const tariffs::ChainBill& later : exit.again) {
        taken.push_back(counted[later.number]);
        again.push_back({household, later.fee_item, later.place, std::nullopt, {}});
    }
}

// Takes back `own`, the bill of a reading just corrected or deleted (none when the reading was
// unbilled), and bills the household's unbilled readings again as the month's commit bills
// them; the households and fee items priced at nothing go into `priced_at_nothing`. With
// carry-over on, the bill leaves its place in the household's chain through the chain unit:
// the later unpaid bills after the last paid one are taken back with it and billed again after
// it, in chain order and each at its place, so each takes the carry-over of the one before as
// when first billed; the bill billed again at the place (if any) carries in what the one it
// replaces carried in, and the change of what the place carries out passes through the last
// later bill kept. A later bill that cannot be billed again as it was (a reading of it under
// another household or an unknown fee item) keeps every later bill as it is.
// False with the database's text (the caller rolls back).
bool bill_again(platform::Connection& connection, const shell::RunContext& run,
                const CommitHooks& progress, const QString& household, const QString& fee_item,
                const std::optional<TakenBill>& own, QString* error,
                QList<std::pair<QString, QString>>* priced_at_nothing) {
    // The bills taken back, each billed again at its place in the household's chain.
    std::vector<TakenBill> taken;
    std::vector<BilledAgain> again;  // one for each bill taken back
    std::vector<BilledAgain> also;   // the other fee items of the bill's readings
    const bool chain = run.parameters.personal_account == tariffs::kOn;
    qint64 place = 0;
    std::optional<double> carry_in;  // what the chain carried into the place before
    if (own) {
        bool order_read = false;
        const qint64 order = tariffs::carry_order_of(connection, own->number, &order_read);
        if (!order_read) {
            *error = platform::db_last_error(connection);
            return false;
        }
        std::map<qint64, TakenBill> counted;
        tariffs::ChainExit exit;
        if (!tariffs::take_out_of_chain(connection, household, own->number, chain,
                                        counting(connection, household, counted), &exit)) {
            *error = platform::db_last_error(connection);
            return false;
        }
        place = exit.place;
        if (chain) {
            bool read = false;
            carry_in = tariffs::carry_into(connection, household, place, &read);
            if (!read) {
                *error = platform::db_last_error(connection);
                return false;
            }
        }
        taken.push_back(*own);
        taken.back().place = place;
        taken.back().order = order;
        again.push_back({household, fee_item, place, carry_in, {}});
        // A reduction record may have covered readings of several fee items: each is billed
        // again where the record stood.
        bool read = false;
        const QStringList items = platform::query_column(
            connection,
            QStringLiteral("select distinct 收费项目 from 抄表总表 where 是否收费=1 and 收据号=") +
                QString::number(own->number),
            OnFailure::Quiet, &read);
        if (!read) {
            *error = platform::db_last_error(connection);
            return false;
        }
        for (const QString& item : items)
            if (item != fee_item) also.push_back({household, item, place, carry_in, {}});
        // The later unpaid bills are billed again at their places, as the commit would bill
        // them after it (the balance and reductions they meet then).
        if (chain) take_later_bills(household, exit, counted, taken, again);
    }
    if (!bill_taken_again(connection, run, progress, household, taken, again, error,
                          priced_at_nothing, also))
        return false;
    // Each bill billed again stands where the one it replaced stood among the bills of its place.
    for (const TakenBill& bill : taken)
        if (!tariffs::keep_carry_order(connection, bill.number, bill.place, bill.order,
                                       bill.reading_ids, error))
            return false;
    // Every carry figure from the place on follows from the bills as they now stand.
    return !own || !chain ||
           tariffs::derive_chain(connection, household, tariffs::chain_rules(run.parameters),
                                 place, carry_in, error);
}

}  // namespace

bool reading_is_paid(platform::Connection& connection, qint64 id) {
    return platform::query_integer(connection, paid_test(id)) > 0;
}

QString reading_edit_refusal(platform::Connection& connection, qint64 id) {
    if (platform::query_text(connection,
                             QStringLiteral("select 收费项目 from 抄表总表 where 编号=") +
                                 QString::number(id)) == kPropertyFeeItem)
        return QStringLiteral(
            "当收费项目为【物业】时系统禁止修改，如果你要修改物业类型的用量，"
            "请到用户管理中修改用户物业面积！");
    if (reading_is_paid(connection, id)) return QStringLiteral("该条抄表记录已经收费不能修改！");
    return {};
}

EditedReading load_edited_reading(platform::Connection& connection, qint64 id) {
    EditedReading r;
    r.id = id;
    platform::RecordSet rows;
    if (!platform::query_open(
            rows, connection,
            QStringLiteral(
                "select 抄表总表.户号,用户信息表.用户名,抄表总表.起方,抄表总表.止方,抄表总表.水损,"
                "抄表总表.收据号,抄表总表.抄表日期,用户信息表.居住街道,用户信息表.详细地址,"
                "抄表总表.价格类别,抄表总表.收费项目,抄表总表.父号 from 抄表总表,用户信息表 where "
                "用户信息表.户号=抄表总表.父号 and 抄表总表.编号=") +
                QString::number(id)) ||
        platform::recordset_eof(rows))
        return r;
    const auto t = [&](const char16_t* name) {
        return platform::recordset_field_text(rows, QString::fromUtf16(name));
    };
    const auto num = [&](const char16_t* name) {
        return platform::recordset_field_number(rows, QString::fromUtf16(name));
    };
    r.found = true;
    r.meter = t(u"户号");
    r.name = t(u"用户名");
    r.start = num(u"起方");
    r.end = num(u"止方");
    r.loss = num(u"水损");
    r.bill_number = static_cast<qint64>(num(u"收据号"));
    r.date = platform::recordset_field_date(rows, QStringLiteral("抄表日期")).date();
    r.street = t(u"居住街道");
    r.address = t(u"详细地址");
    r.category = t(u"价格类别");
    r.fee_item = t(u"收费项目");
    r.household = t(u"父号");
    return r;
}

UsageAndLoss edit_usage_and_loss(platform::Connection& connection, const EditedReading& reading,
                                 double start, double end, double typed_loss) {
    UsageAndLoss out;
    out.loss = typed_loss;
    // 倍率 is the meter account's, found by its number and fee item alone: the account may have
    // moved to another price category since the reading, or the reading be priced as mixed use
    // while the account is not. 电损率 is that of the category the reading is priced in.
    const QList<QStringList> meter = platform::query_rows(
        connection,
        QStringLiteral("select 倍率,(select 电损率 from 水价类别 where 水价类别=") +
            sql_quote(reading.category) + QStringLiteral(" and 收费项目=") +
            sql_quote(reading.fee_item) + QStringLiteral(") from 用户表管理 where 户号=") +
            sql_quote(reading.meter) + QStringLiteral(" and 收费项目=") +
            sql_quote(reading.fee_item),
        OnFailure::Quiet, &out.read);
    if (!out.read) return out;
    const QList<QStringList> item = platform::query_rows(
        connection,
        QStringLiteral("select 自动损耗,损耗位数 from 收费项目 where 项目名称=") +
            sql_quote(reading.fee_item),
        OnFailure::Quiet, &out.read);
    if (!out.read || meter.isEmpty()) return out;
    out.account_found = true;
    const int multiplier = static_cast<int>(platform::to_number(meter[0].value(0)));
    const int rate = static_cast<int>(platform::to_number(meter[0].value(1)));
    out.usage = (end - start) * multiplier;
    if (!item.isEmpty() && item[0].value(0) == kAutomaticLossOn) {
        out.loss = loss_for_usage(out.usage, rate, item[0].value(1));
        out.loss_computed = true;
    }
    return out;
}

QString meter_account_gone(const QString& meter) {
    return QStringLiteral("抄表户号【") + meter +
           QStringLiteral("】在用户表中已不存在，无法计算用量，不能修改！");
}

EditOutcome correct_reading(platform::Connection& connection, const EditedReading& reading,
                            double start, double end, double typed_loss, const QDate& date,
                            const shell::RunContext& run, const CommitHooks& progress) {
    EditOutcome out;
    // A negative usage would be billed as a credit; the entry window refuses it, so does this.
    if (start - end > kReadingTolerance) {
        out.message = QStringLiteral("止数减起度不能小于0！");
        return out;
    }
    const QString failure = QStringLiteral("修改失败！");
    platform::Transaction transaction(connection);
    const auto failed = [&](const QString& detail) {
        transaction.rollback();
        out = EditOutcome{};
        out.message = failure + (detail.isEmpty() ? QString() : QStringLiteral("\r\n") + detail);
        return out;
    };
    const auto refused = [&](const QString& why) {
        transaction.rollback();
        out = EditOutcome{};
        out.refused = true;
        out.message = why;
        return out;
    };
    if (!transaction.active()) return failed(platform::db_last_error(connection));
    // What the window loaded may be stale: another seat may have taken the payment or billed the
    // reading again since. The test runs here, under the write lock the save holds to its end.
    const Covered now = covered_reading(connection, reading.id);
    if (!now.read) return failed(platform::db_last_error(connection));
    if (now.paid) return refused(QStringLiteral("该条抄表记录已经收费不能修改！"));
    if (!now.found || now.bill_number != reading.bill_number) return refused(kReadingChanged);
    // Read under the same lock: without its meter account the usage cannot be known, and a
    // usage of 0 would drop the bill.
    const UsageAndLoss computed = edit_usage_and_loss(connection, reading, start, end, typed_loss);
    if (!computed.read) return failed(platform::db_last_error(connection));
    if (!computed.account_found) return refused(meter_account_gone(reading.meter));

    if (!execute_expecting(connection,
                           QStringLiteral("update 抄表总表 set 起方=") + n(start) +
                               QStringLiteral(",止方=") + n(end) + QStringLiteral(",用量=") +
                               n(computed.usage) + QStringLiteral(",水损=") + n(computed.loss) +
                               QStringLiteral(",抄表日期=") + platform::date_to_sql_literal(date) +
                               QStringLiteral(" where 编号=") + QString::number(reading.id),
                           1))
        return failed(platform::db_last_error(connection));
    // The corrected reading's bill is taken back (none when it is unbilled; its 收据号 may be 0,
    // or that of a bill removed before) and everything unbilled is billed again.
    std::optional<TakenBill> own;
    if (now.billed) {
        own.emplace();
        if (!count_bill(connection, now.bill_number, QString(), &*own))
            return failed(platform::db_last_error(connection));
    }
    QString error;
    QList<std::pair<QString, QString>> priced_at_nothing;
    if (!bill_again(connection, run, progress, now.household, reading.fee_item, own, &error,
                    &priced_at_nothing))
        return failed(error);
    // The log row is the correction's last write, just before the commit. A failing log row may
    // end the transaction with it: the commit then fails and nothing of the correction stays,
    // where writes after it would have gone on outside any transaction.
    const bool logged = shell::write_operation_log(
        connection, run, QStringLiteral("抄表管理"), QStringLiteral("抄表修改"),
        QStringLiteral("修改抄表库户号：") + reading.meter + QStringLiteral("的抄表内容； 起数：") +
            platform::to_text(start) + QStringLiteral(" 止数：") + platform::to_text(end) +
            QStringLiteral(" 以前起数：") + platform::to_text(reading.start) +
            QStringLiteral("止数：") + platform::to_text(reading.end));
    if (!transaction.commit()) return failed(platform::db_last_error(connection));
    out.ok = true;
    out.log_failed = !logged;
    out.message = QStringLiteral("修改成功！");
    if (!priced_at_nothing.isEmpty())
        out.message += QStringLiteral("\r\n") + unpriced_readings_text(priced_at_nothing);
    return out;
}

EditOutcome correct_reading_form(platform::Connection& connection, const EditedReading& reading,
                                 const QString& start_text, const QString& end_text,
                                 const QString& loss_text, const QDate& date,
                                 const shell::RunContext& run, const CommitHooks& progress) {
    using platform::TypedKind;
    const platform::TypedBoxes typed =
        platform::read_typed_boxes({{QStringLiteral("起数"), start_text, TypedKind::Number},
                                    {QStringLiteral("止数"), end_text, TypedKind::Number},
                                    {QStringLiteral("损耗"), loss_text, TypedKind::Number}});
    if (!typed.ok()) {
        static constexpr EditOutcome::Box boxes[] = {EditOutcome::Box::Start, EditOutcome::Box::End,
                                                     EditOutcome::Box::Loss};
        EditOutcome out;
        out.message = typed.message;
        out.box = boxes[typed.refused];
        return out;
    }
    return correct_reading(connection, reading, typed.values[0], typed.values[1], typed.values[2],
                           date, run, progress);
}

DeleteTarget reading_delete_target(platform::Connection& connection, qint64 id) {
    DeleteTarget t;
    const QList<QStringList> own = platform::query_rows(
        connection,
        QStringLiteral("select 户号,收据号 from 抄表总表 where 编号=") + QString::number(id));
    if (own.isEmpty()) return t;
    t.found = true;
    t.meter = own[0].value(0);
    // The bill number of the row itself, so that a reading whose household is gone still takes
    // its bill with it.
    t.bill_number = static_cast<qint64>(platform::to_number(own[0].value(1)));
    t.name = platform::query_text(
        connection,
        QStringLiteral(
            "select 用户信息表.用户名 from 用户信息表,抄表总表,用户表管理  "
            "where 用户信息表.户号=抄表总表.父号  and 用户表管理.父号=用户信息表.户号 and "
            "用户表管理.户号=抄表总表.户号 and 抄表总表.编号=") +
            QString::number(id));
    return t;
}

EditOutcome delete_reading(platform::Connection& connection, qint64 id, qint64 bill_number,
                           const shell::RunContext& run) {
    EditOutcome out;
    platform::Transaction transaction(connection);
    const auto failed = [&] {
        transaction.rollback();
        out = EditOutcome{};
        out.message = QStringLiteral("删除失败！");
        return out;
    };
    const auto refused = [&](const QString& why) {
        transaction.rollback();
        out = EditOutcome{};
        out.refused = true;
        out.message = why;
        return out;
    };
    if (!transaction.active()) return failed();
    // The question was asked on what the list showed; the test runs here, under the write lock.
    const Covered now = covered_reading(connection, id);
    if (!now.read) return failed();
    if (now.paid) return refused(QStringLiteral("该条抄表记录已经收费不能删除！"));
    QList<std::pair<QString, QString>> priced_at_nothing;  // left unbilled by the billing again
    // A reading already gone (a stale list) deletes nothing, which is no failure.
    if (now.found) {
        if (now.bill_number != bill_number) return refused(kReadingChanged);
        if (now.billed && run.parameters.personal_account == tariffs::kOn) {
            // With carry-over on, its bill leaves the household's chain as a correction to
            // nothing takes it out: the bill's other readings are billed again at its place
            // and the later bills carry on what the place now carries out.
            TakenBill own;
            if (!count_bill(connection, now.bill_number, QString(), &own)) return failed();
            if (!execute_expecting(
                    connection,
                    QStringLiteral("delete from 抄表总表 where 编号=") + QString::number(id), 1))
                return failed();
            --own.readings;
            QString error;
            if (!bill_again(connection, run, {}, now.household, now.fee_item, own, &error,
                            &priced_at_nothing))
                return failed();
        } else {
            // Its bill goes too; the bill's other readings return to unbilled, for the next
            // commit.
            if (now.billed && !remove_covering_bill(connection, now.bill_number,
                                                    QStringLiteral("收费标志=1 and ")))
                return failed();
            if (!execute_expecting(
                    connection,
                    QStringLiteral("delete from 抄表总表 where 编号=") + QString::number(id), 1))
                return failed();
        }
    }
    // In the delete's transaction, so the delete and its log row are kept together.
    const bool logged = shell::write_operation_log(connection, run, QStringLiteral("抄表管理"),
                                                   QStringLiteral("抄表删除"),
                                                   QStringLiteral("户号：") + now.meter);
    if (!transaction.commit()) return failed();
    out.log_failed = !logged;
    out.ok = true;
    out.message = QStringLiteral("删除成功！");
    if (!priced_at_nothing.isEmpty())
        out.message += QStringLiteral("\r\n") + unpriced_readings_text(priced_at_nothing);
    return out;
}

}  // namespace reading
