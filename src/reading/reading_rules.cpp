/*
 * Computes meter usage and loss, builds month conditions, and looks up start readings, prices and
 * earlier readings in the committed history. Every usage figure goes through one difference
 * helper, so a rollover adds the same constant everywhere. Month bounds are built from the
 * first-day and last-day literals and used by both read-in-month tests. The pending insert exists
 * both as a literal statement and as a prepared one with numbered bindings, and the two share one
 * column list.
 */
#include "reading/reading_rules.h"

#include <cmath>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/query.h"

namespace reading {

using platform::sql_quote;

// Only the exact rollover text gives Rollover; any other text, including an empty one, counts as
// Normal.
MeterState meter_state_from_text(const QString& text) {
    return text == kStateRolloverText ? MeterState::Rollover : MeterState::Normal;
}

namespace {

// Example: start 9990, end 15, Rollover gives 15 + 10000 - 9990 = 25; the same readings as Normal
// would give -9975.
double difference(double start, double end, MeterState state) {
    return state == MeterState::Rollover ? end + kRolloverAddition - start : end - start;
}

}  // namespace

double reading_usage(double start, double end, double multiplier, MeterState state) {
    return difference(start, end, state) * multiplier;
}

// Example: start 10.2, end 15.9, multiplier 3: the difference 5.7 truncates to 5, times 3 is 15. A
// negative difference such as -2.7 truncates toward zero, to -2.
double entry_integer_usage(double start, double end, int multiplier, MeterState state) {
    return std::trunc(std::trunc(difference(start, end, state)) * multiplier);
}

// Rollover readings are never refused here. Example: start 100, end 99.5 under Normal gives -0.5,
// which is below -1e-7, so the result is true.
bool end_below_start(double start, double end, MeterState state) {
    return state == MeterState::Normal && end - start < -kReadingTolerance;
}

int loss_decimals(const QString& loss_digits) {
    if (loss_digits == QStringLiteral("十分位")) return 1;
    if (loss_digits == QStringLiteral("百分位")) return 2;
    return 0;
}

// The rate is a percentage. Example: usage 123 at rate 5 is about 6.15, which stays 6.15 for 百分位
// and becomes 6 for 个位 or any unknown text.
double loss_for_usage(double usage, int loss_rate, const QString& loss_digits) {
    return platform::round_to(usage * loss_rate * 0.01, loss_decimals(loss_digits));
}

// There is no zero padding, so September 2012 gives 2012-9, the form meter_change_start compares
// 执行日期 against.
QString month_text(const QDate& date) {
    return QString::number(date.year()) + u'-' + QString::number(date.month());
}

QString month_first_literal(const QDate& date) {
    return platform::date_to_sql_literal(QDate(date.year(), date.month(), 1));
}

QString month_last_literal(const QDate& date) {
    return platform::date_to_sql_literal(platform::last_day_of_month(date));
}

// Both bounds are inclusive, so a reading dated on the month's first or last day is inside the
// condition.
QString month_condition(const QString& column, const QDate& date) {
    return column + QStringLiteral(">=") + month_first_literal(date) + QStringLiteral(" and ") +
           column + QStringLiteral("<=") + month_last_literal(date);
}

bool read_in_month(platform::Connection& connection, const QString& account,
                   const QString& fee_item, const QString& category, const QDate& date) {
    // The rows are counted, and any count above zero means the meter was read.
    return platform::query_number(connection,
                                  QStringLiteral("select count(*) from 抄表总表 where 户号=") +
                                      sql_quote(account) + QStringLiteral(" and 收费项目=") +
                                      sql_quote(fee_item) + QStringLiteral(" and 价格类别=") +
                                      sql_quote(category) + QStringLiteral(" and ") +
                                      month_condition(QStringLiteral("抄表日期"), date)) > 0;
}

bool account_read_in_month(platform::Connection& connection, const QString& account,
                           const QDate& date) {
    return platform::query_number(connection,
                                  QStringLiteral("select count(*) from 抄表总表 where 户号=") +
                                      sql_quote(account) + QStringLiteral(" and ") +
                                      month_condition(QStringLiteral("抄表日期"), date)) > 0;
}

// Only the first row returned is used. When the query fails or finds no row, *start is left
// untouched and false is returned.
bool meter_change_start(platform::Connection& connection, const QString& account, const QDate& date,
                        double* start) {
    platform::RecordSet records;
    if (!platform::query_open(records, connection,
                              QStringLiteral("select 换表起方 from 换表管理 where 户号=") +
                                  sql_quote(account) + QStringLiteral(" and 执行日期=") +
                                  sql_quote(month_text(date))) ||
        platform::recordset_eof(records))
        return false;
    *start = platform::recordset_field_number(records, 0);
    return true;
}

double start_reading(platform::Connection& connection, const QString& account,
                     const QString& fee_item, const QString& category, const QDate& date) {
    const QString same_meter = sql_quote(account) + QStringLiteral(" and 收费项目=") +
                               sql_quote(fee_item) + QStringLiteral(" and 价格类别=") +
                               sql_quote(category);
    double start = 0;
    platform::RecordSet last;
    // The latest history row by 抄表日期 supplies the start. With no such row, or a failed read, the
    // account's 开始起数 for the same fee item and category is used instead.
    if (platform::query_open(last, connection,
                             QStringLiteral("select 止方 from 抄表总表 where 户号=") + same_meter +
                                 QStringLiteral(" ORDER  BY 抄表日期 DESC")) &&
        !platform::recordset_eof(last))
        start = platform::recordset_field_number(last, 0);
    else
        start = platform::query_number(
            connection, QStringLiteral("select 开始起数 from 用户表管理 where 户号=") + same_meter);
    // This call comes last so a meter change in the month overrides both sources; its result can
    // be ignored because start stays unchanged when nothing is found.
    meter_change_start(connection, account, date, &start);
    return start;
}

double category_price(platform::Connection& connection, const QString& fee_item,
                      const QString& category) {
    return platform::query_number(connection,
                                  QStringLiteral("select 价格 from 水价类别 where  收费项目=") +
                                      sql_quote(fee_item) + QStringLiteral(" and 水价类别=") +
                                      sql_quote(category));
}

namespace {
// The literal and the prepared insert share this head, so both name the same eleven columns in the
// same order.
const QString kPendingInsertHead = QStringLiteral(
    "insert into 抄表管理 (户号,起方,止方,用量,抄表日期,水损,收费项目,价格类别,"
    "抄表人员,父号,价格) values (");
}  // namespace

QString pending_insert_statement(const PendingReading& r) {
    using platform::sql_number;
    return kPendingInsertHead + u' ' + sql_quote(r.account) + u',' + sql_number(r.start) + u',' +
           sql_number(r.end) + u',' + sql_number(r.usage) + u',' +
           platform::date_to_quoted(r.date) + u',' + sql_number(r.loss) + u',' +
           sql_quote(r.fee_item) + u',' + sql_quote(r.category) + u',' + sql_quote(r.reader) +
           u',' + sql_quote(r.household) + u',' + sql_number(r.price) + u')';
}

const QString& pending_insert_prepared() {
    // Built once on first use; the eleven placeholders follow the head's column order.
    static const QString text = kPendingInsertHead + QStringLiteral("?,?,?,?,?,?,?,?,?,?,?)");
    return text;
}

// Indexes start at 1 and must follow kPendingInsertHead's column order. The date is bound as a
// date, whereas the literal statement quotes it.
void bind_pending_reading(platform::PreparedStatement& insert, const PendingReading& r) {
    insert.bind_text(1, r.account);
    insert.bind_number(2, r.start);
    insert.bind_number(3, r.end);
    insert.bind_number(4, r.usage);
    insert.bind_date(5, r.date);
    insert.bind_number(6, r.loss);
    insert.bind_text(7, r.fee_item);
    insert.bind_text(8, r.category);
    insert.bind_text(9, r.reader);
    insert.bind_text(10, r.household);
    insert.bind_number(11, r.price);
}

}  // namespace reading
