/*
 * Builds the deduction list's three SQL statements and reads any of them into six UTF-8 cells per
 * bill. Each statement is the shared select-and-join, plus one condition, plus the valid-bill
 * filter with the receipt-number order. read_deduction_rows walks the record set through
 * ListReading, hands each row to a callback and sums 预存扣款. The cells are views into buffers that
 * every row reuses, so a callback must copy whatever it keeps. deduction_list_rows does that copy
 * before it appends the totals row or the closing row.
 */
#include "charging/deduction_query.h"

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

// Each bill with the household it belongs to: a bill keyed by a meter account's number is its
// household's.
const QString kSelect =
    QStringLiteral(
        "select 用户信息表.户号,用户信息表.用户名,用户信息表.居住街道,用户信息表.详细地址,"
        "总收费.预存扣款,总收费.收费日期 from 总收费,用户信息表 where ") +
    tariffs::household_bills_join(QStringLiteral("用户信息表.户号"), QStringLiteral("总收费.户号"));
// The receipt order is a sort of the rows found (the unary plus keeps SQLite from reading every
// bill of the history in receipt order to spare that sort): a period is read through its days, a
// household through its numbers.
const QString kValidInReceiptOrder = QStringLiteral(" and 总收费.标志=1 ORDER  BY +总收费.收据号");

}  // namespace

// The dates go in as literals between # signs, and both bounds are inclusive, so from 2024-03-01
// to 2024-03-31 covers every day of March.
QString deduction_period_statement(const QDate& from, const QDate& to) {
    return kSelect + QStringLiteral(" and 总收费.预存扣款>0") +
           QStringLiteral(" and 总收费.收费日期>=#") + platform::date_ymd_text(from) +
           QStringLiteral("# and 总收费.收费日期<=#") + platform::date_ymd_text(to) + u'#' +
           kValidInReceiptOrder;
}

// The household is matched twice: once by its 用户信息表 row, and once by household_bills_condition on
// 总收费.户号. The second condition admits the household's own number and its meter accounts' numbers.
QString deduction_household_statement(const QString& household) {
    return kSelect + QStringLiteral("  and 总收费.预存扣款>0 and 用户信息表.户号=") +
           platform::sql_quote(household) + QStringLiteral(" and ") +
           tariffs::household_bills_condition(household, QStringLiteral("总收费.户号")) +
           kValidInReceiptOrder;
}

// This statement has no bill-number condition, so the join brings in the bills of every household
// whose 磁卡号码 equals the card.
QString deduction_card_statement(const QString& card) {
    return kSelect + QStringLiteral(" and 总收费.预存扣款>0 and 用户信息表.磁卡号码=") +
           platform::sql_quote(card) + kValidInReceiptOrder;
}

DeductionListSummary read_deduction_rows(platform::Connection& connection, const QString& statement,
                                         const std::function<void(int count)>& start,
                                         const std::function<void(const DeductionCells&)>& row,
                                         const std::function<void()>& waiting) {
    DeductionListSummary summary;
    ListReading reading(connection, statement, start, waiting);
    platform::RecordSet& records = reading.records();
    summary.opened = reading.opened();
    // When the statement cannot be opened, the summary returns with zero rows and a zero total,
    // and row is never called.
    if (!summary.opened) return summary;
    // Each column is looked up by name once, before the loop, so the statement's column order does
    // not matter.
    const auto field = [&records](const char16_t* name) { return list_field(records, name); };
    const int number = field(u"户号"), name = field(u"用户名"), street = field(u"居住街道"),
              address = field(u"详细地址"), deducted = field(u"预存扣款"),
              date = field(u"收费日期");
    // Four texts may need scratch room at once (a number stored in a text column).
    std::string scratch[4];
    // The scratch, date and amount buffers live outside the loop because the row's cells point
    // into them. The next row overwrites them.
    std::string date_text;
    char amount[kAmountCellSize];
    DeductionCells cells;
    for (; !platform::recordset_eof(records); platform::recordset_move_next(records)) {
        cells[0] = platform::recordset_field_utf8(records, number, scratch[0]);
        cells[1] = platform::recordset_field_utf8(records, name, scratch[1]);
        cells[2] = platform::recordset_field_utf8(records, street, scratch[2]);
        cells[3] = platform::recordset_field_utf8(records, address, scratch[3]);
        const double value = platform::recordset_field_number(records, deducted);
        // The total sums the values as read, not as rounded for the cell. For example, two bills
        // of 0.004 each show 0.00, but the total 0.008 shows as 0.01.
        summary.total += value;
        cells[4] = amount_cell(value, amount);
        // The date text is cleared on every row, so a missing date gives an empty cell instead of
        // the previous row's date.
        date_text.clear();
        platform::DateParts parts;
        if (platform::recordset_field_date_parts(records, date, &parts))
            platform::append_date_text(date_text, parts, true);
        cells[5] = date_text;
        ++summary.rows;
        // row may be empty; the bills are still counted and summed.
        if (row) row(cells);
    }
    // The failure is read after the loop, so a reading that stopped early still returns the rows
    // and total it got, with the message beside them.
    summary.failure = reading.failure();
    return summary;
}

QStringList deduction_totals_row(double total) {
    // Only position 4, the 预存扣款 cell, carries a total; a total of 12.5 appears there as 12.50.
    return totals_row(kDeductionCellCount, kDeductionTotalsCaption, {{4, total}});
}

QList<QStringList> deduction_list_rows(platform::Connection& connection, const QString& statement) {
    QList<QStringList> rows;
    const DeductionListSummary summary = read_deduction_rows(
        connection, statement, [&rows](int count) { rows.reserve(count + 1); },
        [&rows](const DeductionCells& cells) { rows << cell_texts(cells); });
    rows << closing_row(summary.failure, deduction_totals_row(summary.total));
    return rows;
}

}  // namespace charging
