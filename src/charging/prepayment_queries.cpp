/*
 * Builds the SQL statements that list prepayments and reads their results into list cells. Every
 * statement except the day statement starts from prepayment_query_head, which joins 预存明细 to 用户信息表
 * on 户号 and ends in a where clause, so each appended condition begins with " and".
 * read_prepayment_rows is the single reader. It reports the row count, each row and waiting
 * through callbacks, and both the page's table fill and prepayment_list_rows are built on it.
 */
#include "charging/prepayment_queries.h"

#include <charconv>
#include <cmath>
#include <string>

#include "charging/list_cells.h"
#include "charging/list_queries.h"
#include "charging/prepayments.h"
#include "platform/convert.h"
#include "platform/db.h"
#include "platform/query.h"
#include "tariffs/bills.h"

namespace charging {

namespace {

QString ymd_literal(const QDate& date) { return platform::date_to_sql_literal(date); }

}  // namespace

// The trailing where with its join condition lets the builders below append " and" conditions and
// order clauses directly.
QString prepayment_query_head() {
    return QStringLiteral(
        "select 预存明细.收据号,预存明细.户号,预存明细.预存金额,预存明细.预存日期,"
        "预存明细.收费人员,用户信息表.用户名,用户信息表.居住街道,用户信息表.详细地址,"
        "用户信息表.固定电话,用户信息表.移动电话,预存明细.发票号,预存明细.标志,"
        "用户信息表.磁卡号码 from 预存明细,用户信息表 where 用户信息表.户号=预存明细.户号 ");
}

// Picks the order clause by index and adds a status filter only for 1 or 2; any other value lists
// both kinds. choose_conditions takes the one condition matching query.by, and its refusal, such
// as an empty street, returns ok false with no statement. For example, by Date gives the head,
// then " and 预存明细.预存日期 between " with both date literals, then the order.
PrepaymentQueryOutcome build_prepayment_query(const PrepaymentQuery& query) {
    PrepaymentQueryOutcome out;
    const QString order = order_clause(
        query.order, {u" ORDER  BY 用户信息表.编号   ", u" ORDER  BY 用户信息表.编号 DESC",
                      u" ORDER  BY 预存明细.收据号   ", u" ORDER  BY 预存明细.收据号 DESC",
                      u" ORDER  BY 用户信息表.居住街道  ", u" ORDER  BY 用户信息表.居住街道 DESC"});
    QString status;
    if (query.status == 1) status = QStringLiteral(" and 预存明细.标志=1");
    if (query.status == 2) status = QStringLiteral(" and 预存明细.标志=2");

    const PrepayQueryBy by = query.by;
    const ChosenConditions chosen = choose_conditions({
        prepay_household_condition(by == PrepayQueryBy::Household,
                                   platform::text_trim(query.household)),
        prepay_name_condition(by == PrepayQueryBy::Name, query.name),
        prepay_street_condition(by == PrepayQueryBy::Street, query.street,
                                QStringLiteral("待查询的居住街道不能为空！")),
        prepay_collector_condition(by == PrepayQueryBy::Collector, query.collector),
        fixed_condition(by == PrepayQueryBy::Date,
                        QStringLiteral(" and 预存明细.预存日期 between ") +
                            ymd_literal(query.from) + QStringLiteral(" and ") +
                            ymd_literal(query.to)),
    });
    if (!chosen.ok) {
        out.refusal = chosen.refusal;
        return out;
    }
    out.ok = true;
    out.statement = prepayment_query_head() + chosen.clause + status + order;
    return out;
}

// The card and invoice values go through sql_quote, and rows come back in receipt order.
QString prepayments_by_card_statement(const QString& card) {
    return prepayment_query_head() + QStringLiteral(" and 用户信息表.磁卡号码=") +
           platform::sql_quote(card) + QStringLiteral(" ORDER  BY 预存明细.收据号");
}

QString prepayments_by_invoice_statement(const QString& invoice) {
    return prepayment_query_head() + QStringLiteral(" and 预存明细.发票号=") +
           platform::sql_quote(invoice) + QStringLiteral(" ORDER  BY 预存明细.收据号");
}

// Reads from 用户表 rather than 用户信息表 and selects a different column set; the reader below looks
// fields up by name, so cells are filled by field name, not by column position.
QString prepayments_of_day_statement(const QDate& day) {
    return QStringLiteral(
               "select 预存明细.收据号,预存明细.户号,预存明细.预存金额,预存明细.预存日期,"
               "预存明细.收费人员,用户表.用户名,用户表.水价类别,用户表.居住街道,用户表.详细地址,"
               "用户表.联系电话,用户表.水表编号,预存明细.发票号,预存明细.标志 from 预存明细,用户表 "
               "where 用户表.户号=预存明细.户号  and 预存明细.预存日期=") +
           ymd_literal(day) + QStringLiteral(" ORDER  BY 预存明细.收据号 DESC");
}

PrepaymentListSummary read_prepayment_rows(platform::Connection& connection,
                                           const QString& statement,
                                           const std::function<void(int count)>& start,
                                           const std::function<void(const PrepaymentCells&)>& row,
                                           const std::function<void()>& waiting) {
    // Field indexes are looked up once, by name. A negative index leaves its cell empty instead of
    // failing the read: an empty date, amount 0 and flag 正常.
    PrepaymentListSummary summary;
    ListReading reading(connection, statement, start, waiting, platform::OnFailure::Quiet);
    platform::RecordSet& records = reading.records();
    summary.opened = reading.opened();
    if (!summary.opened) return summary;
    const auto field = [&records](const char16_t* name) { return list_field(records, name); };
    const int receipt = field(u"收据号"), number = field(u"户号"), name = field(u"用户名"),
              card = field(u"磁卡号码"), street = field(u"居住街道"), address = field(u"详细地址"),
              phone = field(u"固定电话"), mobile = field(u"移动电话"), amount = field(u"预存金额"),
              day = field(u"预存日期"), collector = field(u"收费人员"), invoice = field(u"发票号"),
              flag = field(u"标志");
    // Cells read as text, by position in the list, with the field each comes from.
    const std::array<std::pair<int, int>, 8> texts = {{{2, name},
                                                       {3, card},
                                                       {4, street},
                                                       {5, address},
                                                       {6, phone},
                                                       {7, mobile},
                                                       {10, collector},
                                                       {11, invoice}}};
    // The cells are views into these buffers and literals, so each row's cells stay valid only
    // during the row callback; a consumer that keeps them must copy them, as prepayment_list_rows
    // does through cell_texts. One scratch buffer per position keeps the views of one row from
    // overwriting each other.
    std::string scratch[kPrepayListCells];
    std::string receipt_text, number_text, date_text;
    char amount_text[kAmountCellSize];
    const std::string_view mark = "\xE2\x84\x96";  // №
    const std::string_view void_text = "作废", valid_text = "正常";
    PrepaymentCells cells;
    for (; !platform::recordset_eof(records); platform::recordset_move_next(records)) {
        receipt_text.clear();
        if (receipt >= 0) {
            receipt_text = platform::recordset_field_utf8(records, receipt, scratch[0]);
            const size_t one = receipt_text.find('1');
            if (one != std::string::npos) receipt_text.replace(one, 1, mark);
        }
        cells[0] = receipt_text;
        cells[1] = {};
        if (number >= 0) {
            cells[1] = half_width_cell(
                platform::recordset_field_utf8(records, number, scratch[1]), number_text);
        }
        for (const auto& [position, index] : texts)
            cells[static_cast<size_t>(position)] =
                index >= 0 ? platform::recordset_field_utf8(records, index,
                                                            scratch[static_cast<size_t>(position)])
                           : std::string_view();
        // Each row's amount is read as a number and added to the total that the totals row shows.
        const double value = amount >= 0 ? platform::recordset_field_number(records, amount) : 0;
        summary.total += value;
        cells[8] = amount_cell(value, amount_text);
        date_text.clear();
        platform::DateParts parts;
        // A date that cannot be split into parts leaves the cell empty rather than ending the
        // read.
        if (day >= 0 && platform::recordset_field_date_parts(records, day, &parts))
            platform::append_date_text(date_text, parts, false);
        cells[9] = date_text;
        // Only flag 2 shows as 作废; any other value, or no flag field, shows 正常.
        cells[12] = flag >= 0 && platform::recordset_field_number(records, flag) == 2 ? void_text
                                                                                      : valid_text;
        ++summary.rows;
        // Rows are counted even when no row callback is given.
        if (row) row(cells);
    }
    // The reading's failure is returned together with the rows and total already gathered.
    summary.failure = reading.failure();
    return summary;
}

// The summed amount goes in cell 8, the amount column, beside the kTotalsCell label.
QStringList prepayment_totals_row(double total) {
    return totals_row(kPrepayListCells, kTotalsCell, {{8, total}});
}

// Collects every row's texts, reserving one extra slot for the closing row that closing_row builds
// from the failure and the totals row.
PrepaymentListRows prepayment_list_rows(platform::Connection& connection,
                                        const QString& statement) {
    PrepaymentListRows out;
    const PrepaymentListSummary summary = read_prepayment_rows(
        connection, statement, [&out](int count) { out.rows.reserve(count + 1); },
        [&out](const PrepaymentCells& cells) { out.rows << cell_texts(cells); });
    out.opened = summary.opened;
    out.total = summary.total;
    out.failure = summary.failure;
    out.rows << closing_row(summary.failure, prepayment_totals_row(summary.total));
    return out;
}

}  // namespace charging
