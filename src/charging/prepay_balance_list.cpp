/*
 * Builds the SQL and reads the rows behind the prepayment balance list. An insert statement (one
 * household, one card, every household, or the query window's condition) fills 预存结余 from 预存明细. A
 * rebuild then runs that insert in a transaction with the amounts due, or the shortfall action
 * also sets 标记 on top of it. Only after that does one of the two select statements get read, row
 * by row, into twelve text cells, with running totals for the closing row.
 */
#include "charging/prepay_balance_list.h"

#include <charconv>
#include <cmath>
#include <string>

#include "charging/list_cells.h"
#include "charging/list_queries.h"
#include "platform/convert.h"
#include "platform/db.h"
#include "platform/query.h"
#include "tariffs/household_bills.h"

namespace charging {

namespace {

// Ends in "where " so each caller appends its own join condition, and balance_insert can append "
// and ..." after it.
const QString kJoined = QStringLiteral("from 预存明细,用户信息表 where ");

// The prepayments that `from_where` selects for the list: each valid one with its amount, and
// for a household whose every prepayment was voided its voided ones at 0, so that what those
// prepayments already paid shows as the household's debt instead of the household vanishing
// from the list (a void leaves the bills it paid as paid).
QString balance_insert(const QString& from_where) {
    // `from_where` is pasted into both union arms, so it must end in a condition that " and ..."
    // can extend. The not-exists test looks at every prepayment of the household, not only those
    // `from_where` selects: a household with a valid prepayment outside the selection gets none of
    // its voided rows.
    return QStringLiteral(
               "INSERT INTO 预存结余 (编号,户号,预存金额) select 预存明细.收据号,预存明细.户号,"
               "预存明细.预存金额 ") +
           from_where +
           QStringLiteral(" and 预存明细.标志=1 union all select 预存明细.收据号,预存明细.户号,0 ") +
           from_where +
           QStringLiteral(" and 预存明细.标志=2 and not exists (select 1 from 预存明细 as 有效 "
                          "where 有效.户号=预存明细.户号 and 有效.标志=1)");
}

}  // namespace

// No join to 用户信息表 here, but both list selects join it, so a household without a 用户信息表 row is
// inserted yet never listed.
QString balance_household_insert(const QString& household) {
    return balance_insert(QStringLiteral("from 预存明细 where 预存明细.户号=") +
                          platform::sql_quote(household));
}

QString balance_card_insert(const QString& card) {
    return balance_insert(kJoined +
                          QStringLiteral("预存明细.户号=用户信息表.户号 and 用户信息表.磁卡号码=") +
                          platform::sql_quote(card));
}

// No condition beyond the join, so every prepayment whose household has a 用户信息表 row is taken.
QString balance_shortfall_insert() {
    return balance_insert(kJoined + QStringLiteral("用户信息表.户号=预存明细.户号 "));
}

// `order_clause` is appended as is, so it must begin with a space, as kBalanceReceiptOrder and the
// query window's clauses do. 应扣金额 is selected twice, which is harmless since read_balance_rows
// finds columns by name.
QString balance_list_statement(const QString& order_clause) {
    return QStringLiteral(
               "select 预存结余.应扣金额,预存结余.户号,预存结余.预存金额,预存结余.已扣金额,"
               "预存结余.结余金额,用户信息表.用户名,用户信息表.居住街道,用户信息表.详细地址,"
               "用户信息表.移动电话,预存结余.应扣金额,用户信息表.固定电话,用户信息表.磁卡号码 "
               "from 预存结余,用户信息表 where 用户信息表.户号=预存结余.户号 ") +
           order_clause;
}

// Lists only the rows that mark_households_with_amounts_due set to 标记=1.
QString shortfall_list_statement() {
    return QStringLiteral(
        "select 预存结余.应扣金额,预存结余.户号,预存结余.预存金额,预存结余.已扣金额,"
        "预存结余.结余金额,用户信息表.用户名,用户信息表.居住街道,用户信息表.详细地址,"
        "用户信息表.固定电话,用户信息表.移动电话,用户信息表.磁卡号码 from 预存结余,用户信息表 "
        "where 用户信息表.户号=预存结余.户号 and 预存结余.标记=1 ORDER  BY 预存结余.编号");
}

// The two SQL expressions from amount_due_sums are joined with '+' into a single update, so no row
// is left half-computed by a failure.
tariffs::BalanceOutcome compute_prepay_amounts_due(platform::Connection& connection) {
    // One statement for every household: what its valid unpaid bills (its own number's and its
    // meter accounts') still ask, each household's found by its numbers in the index of unpaid
    // bills.
    tariffs::BalanceOutcome out;
    const tariffs::HouseholdBillSums& unpaid = tariffs::amount_due_sums();
    platform::PreparedStatement due(
        connection, QStringLiteral("update 预存结余 set 应扣金额=") + unpaid.own + u'+' +
                        unpaid.accounts);
    if (!due.execute()) {
        out.fail(platform::db_last_error(connection));
    }
    return out;
}

tariffs::Messages rebuild_balances_with_amounts_due(platform::Connection& connection,
                                                    const QString& insert_statement) {
    // The rebuild and the amounts due in one transaction and one pass over the rows.
    tariffs::RebuildTransaction transaction(connection);
    // A transaction that cannot begin returns only the database's error, with no rebuild
    // attempted.
    if (!transaction.active()) return {tariffs::plain_message(platform::db_last_error(connection))};
    tariffs::PerRowRebuild how;
    how.amounts_due = true;
    // Only the messages of the recompute are kept, and the delete and commit follow whatever it
    // reported. The delete keeps a zero-prepayment row only when its balance is at or below
    // −0.0000001: −0.01 stays listed, −0.00000005 is removed.
    tariffs::Messages messages =
        tariffs::recompute_prepay_balances(connection, insert_statement, how).messages;
    // A household of voided prepayments only is listed while it owes what they paid.
    if (!platform::db_execute(connection,
                              QStringLiteral("delete from 预存结余 where 预存金额=0 and "
                                             "结余金额>-0.0000001")) ||
        !transaction.commit())
        messages.push_back(tariffs::plain_message(platform::db_last_error(connection)));
    return messages;
}

tariffs::BalanceOutcome mark_households_with_amounts_due(platform::Connection& connection) {
    tariffs::BalanceOutcome out;
    tariffs::RebuildTransaction transaction(connection);
    if (!transaction.active()) {
        out.fail(platform::db_last_error(connection));
        return out;
    }
    // The rebuild's messages are passed on but do not set the outcome to failed; only the marking
    // update and the commit can.
    out.messages = rebuild_balances_with_amounts_due(connection, balance_shortfall_insert());
    // Short are the households whose balance does not cover what is due; one whose balance pays
    // all of it is not (the difference beyond the money tolerance).
    if (!platform::db_execute(connection,
                              QStringLiteral("update 预存结余 set 标记=1 where 应扣金额>0 and "
                                             "应扣金额-ifnull(结余金额,0)>0.0000001"))) {
        // The tolerance keeps rounding noise out: due 50 against a balance of 49.99 gives 0.01 and
        // is marked. A null balance counts as 0, so any positive due is marked.
        out.fail(platform::db_last_error(connection));
    }
    // A failing commit is reported only when nothing failed earlier, so the first error's text is
    // the one kept.
    if (!transaction.commit() && out.ok) {
        out.fail(platform::db_last_error(connection));
    }
    return out;
}

BalanceListSummary read_balance_rows(platform::Connection& connection, const QString& statement,
                                     const std::function<void(int count)>& start,
                                     const std::function<void(const BalanceCells&)>& row,
                                     const std::function<void()>& waiting) {
    BalanceListSummary summary;
    ListReading reading(connection, statement, start, waiting);
    platform::RecordSet& records = reading.records();
    summary.opened = reading.opened();
    if (!summary.opened) return summary;
    // Each column is looked up once; a negative index means it is absent, and it then yields an
    // empty cell or 0.
    const auto field = [&records](const char16_t* name) { return list_field(records, name); };
    const int number = field(u"户号");
    const std::array<std::pair<int, int>, 6> texts = {{{1, field(u"用户名")},
                                                       {2, field(u"磁卡号码")},
                                                       {3, field(u"居住街道")},
                                                       {4, field(u"详细地址")},
                                                       {5, field(u"固定电话")},
                                                       {6, field(u"移动电话")}}};
    const int prepaid = field(u"预存金额"), deducted = field(u"已扣金额"),
              balance = field(u"结余金额"), due = field(u"应扣金额");
    // Slot 0 holds 户号 and slots 1 to 6 hold the texts, matching their cell positions. The views in
    // `cells` point into these buffers and `amounts`, and the next row overwrites them, so `row`
    // must copy what it keeps.
    std::string scratch[7];
    std::string number_text;
    char amounts[5][kAmountCellSize];
    const auto number_of = [&records](int index) {
        return index >= 0 ? platform::recordset_field_number(records, index) : 0.0;
    };
    BalanceCells cells;
    for (; !platform::recordset_eof(records); platform::recordset_move_next(records)) {
        // Cleared on every row so a missing 户号 column shows empty rather than the previous
        // household's number.
        cells[0] = {};
        if (number >= 0) {
            cells[0] = half_width_cell(
                platform::recordset_field_utf8(records, number, scratch[0]), number_text);
        }
        for (const auto& [position, index] : texts)
            cells[static_cast<size_t>(position)] =
                index >= 0 ? platform::recordset_field_utf8(records, index,
                                                            scratch[static_cast<size_t>(position)])
                           : std::string_view();
        const double p = number_of(prepaid), d = number_of(deducted), b = number_of(balance),
                     a = number_of(due);
        summary.total.prepaid += p;
        summary.total.deducted += d;
        summary.total.balance += b;
        summary.total.due += a;
        cells[7] = amount_cell(p, amounts[0]);
        cells[8] = amount_cell(d, amounts[1]);
        cells[9] = amount_cell(b, amounts[2]);
        cells[10] = amount_cell(a, amounts[3]);
        // Balance 100 and due 30.5 give 69.5 here, as the running balance after what is due.
        cells[11] = amount_cell(b - a, amounts[4]);
        // Rows are counted even when no `row` callback is given.
        ++summary.rows;
        if (row) row(cells);
    }
    // Taken after the loop; the rows and totals gathered before an unfinished read are still
    // returned.
    summary.failure = reading.failure();
    return summary;
}

QStringList balance_totals_row(const BalanceTotals& total) {
    // Positions 7 to 11 match the cells of each row. Cell 11 is computed from the summed totals,
    // so it equals the column of per-row differences except for rounding.
    return totals_row(kBalanceListCells, kBalanceTotalsCell,
                      {{7, total.prepaid},
                       {8, total.deducted},
                       {9, total.balance},
                       {10, total.due},
                       {11, total.balance - total.due}});
}

QList<QStringList> balance_list_rows(platform::Connection& connection, const QString& statement) {
    QList<QStringList> rows;
    // One extra slot is reserved for the closing row appended after the households.
    const BalanceListSummary summary = read_balance_rows(
        connection, statement, [&rows](int count) { rows.reserve(count + 1); },
        [&rows](const BalanceCells& cells) { rows << cell_texts(cells); });
    rows << closing_row(summary.failure, balance_totals_row(summary.total));
    return rows;
}

HouseholdBalanceQueryOutcome build_household_balance_query(const HouseholdBalanceQuery& query) {
    HouseholdBalanceQueryOutcome out;
    // `query.order` indexes the four clauses; −1 gives no ordering, per the query's field.
    out.order_clause = order_clause(
        query.order, {u" ORDER  BY 用户信息表.户号", u" ORDER  BY 用户信息表.户号 DESC",
                      u" ORDER  BY 用户信息表.居住街道 ", u" ORDER  BY 用户信息表.居住街道 DESC"});
    const BalanceQueryBy by = query.by;
    // Each condition is enabled only when `by` names it; the date condition uses #-delimited
    // year-month-day texts and cannot refuse.
    const ChosenConditions chosen = choose_conditions({
        prepay_household_condition(by == BalanceQueryBy::Household, query.household),
        prepay_name_condition(by == BalanceQueryBy::Name, query.name),
        prepay_collector_condition(by == BalanceQueryBy::Collector, query.collector),
        prepay_street_condition(by == BalanceQueryBy::Street, query.street,
                                QStringLiteral("待查询的街道不能为空！")),
        fixed_condition(by == BalanceQueryBy::Date,
                        QStringLiteral(" and 预存明细.预存日期 between #") +
                            platform::date_ymd_text(query.from) + QStringLiteral("# and #") +
                            platform::date_ymd_text(query.to) + u'#'),
    });
    if (!chosen.ok) {
        out.refusal = chosen.refusal;
        return out;
    }
    // The chosen clause follows the join condition, as the date condition shows by starting with "
    // and".
    out.insert_statement =
        balance_insert(kJoined + QStringLiteral("用户信息表.户号=预存明细.户号 ") + chosen.clause);
    out.ok = true;
    return out;
}

QStringList balance_query_collectors(platform::Connection& connection) {
    // Errors are quiet, so a failed read presumably yields an empty choice instead of a message.
    return platform::query_column(
        connection, QStringLiteral("select 收费人员 from 收费员 where 收费人员<>'管理员'"),
        platform::OnFailure::Quiet);
}

}  // namespace charging
