/*
 * Builds and reads the parts of meter accounts that other code assembles into statements: the
 * numbered suffix, the next free account number, the reader's next place in the walk, the insert
 * text and the household's default property-fee account. The number and order look-ups both signal
 * a failed read by a value a successful call never returns (empty text, 0), and save_meter_account
 * tests exactly those values after calling them. The three globals are plain shared state between
 * the meter page and its form, with no locking.
 */
#include "households/meter_account.h"

#include <algorithm>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/query.h"

namespace households {

QString meter_form_mode;
int edited_meter_id = 0;
QString edited_meter_household;

// Pads only below 10: n=5 gives "05", n=10 gives "10", n=100 gives "100".
QString meter_suffix_text(int n) {
    return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

QString next_meter_account_number(platform::Connection& connection, const QString& household) {
    // Probes suffixes in order: household "A12" with A1201 and A1203 taken tries A1201, then
    // A1202, which is free and returned.
    for (int n = 1;; ++n) {
        const QString number = household + meter_suffix_text(n);
        bool ok = false;
        const bool taken = platform::query_exists(
            connection,
            QStringLiteral("select 户号 from 用户表管理 where 户号=") + platform::sql_quote(number),
            platform::OnFailure::Report, &ok);
        // OnFailure::Report has already shown the database error, so the caller only sees empty
        // text.
        if (!ok) return QString();
        if (!taken) return number;
    }
}

qint64 reader_account_count(platform::Connection& connection, const QString& reader,
                            bool* ok) {
    return platform::query_integer(
        connection,
        QStringLiteral("select 户数 from 抄表员户数 where 抄表人员=") + platform::sql_quote(reader),
        platform::OnFailure::Report, ok);
}

qint64 next_reading_order(platform::Connection& connection, const QString& reader) {
    bool ok = false;
    const qint64 count = reader_account_count(connection, reader, &ok);
    if (!ok) return 0;
    // The highest place straight from the index on (抄表人员, 抄表序号).
    const qint64 highest = platform::query_integer(
        connection,
        QStringLiteral("select max(抄表序号) from 用户表管理 where 抄表人员=") +
            platform::sql_quote(reader),
        platform::OnFailure::Report, &ok);
    if (!ok) return 0;
    // Example: count 5 with a highest 抄表序号 of 7 gives 8; count 7 with highest 3 gives 8 as well.
    return std::max(count, highest) + 1;
}

QString meter_insert_statement(const HouseholdMeter& meter) {
    using platform::sql_number;
    using platform::sql_quote;
    // Text fields go through sql_quote and the two doubles through sql_number, while the integer
    // reading order is written with QString::number; 编号 is left for the database to assign.
    return QStringLiteral(
               "insert into 用户表管理 "
               "(户号,收费项目,价格类别,开始起数,抄表人员,倍率,计量编号,抄表序号,"
               "建表时间,父号,状态) values ( ") +
           sql_quote(meter.number) + u',' + sql_quote(meter.fee_item) + u',' +
           sql_quote(meter.price_category) + u',' + sql_number(meter.start_reading) + u',' +
           sql_quote(meter.reader) + u',' + sql_number(meter.multiplier) + u',' +
           sql_quote(meter.meter_number) + u',' + QString::number(meter.reading_order) + u',' +
           platform::date_to_quoted(meter.set_up) + u',' + sql_quote(meter.household) + u',' +
           sql_quote(meter.state) + u')';
}

HouseholdMeter property_fee_meter_account(const QString& household, const QString& category,
                                          const QDate& set_up) {
    HouseholdMeter meter;
    meter.number = household + meter_suffix_text(1);
    meter.fee_item = kPropertyFeeItem;
    meter.price_category = category;
    meter.start_reading = 0;
    meter.reader = kSystemReader;
    meter.multiplier = 1;
    meter.meter_number = kPropertyFeeMeterNumber;
    meter.set_up = set_up;
    meter.household = household;
    meter.state = kMeterStateNormal;
    return meter;
}

// The text ends with a space after the join condition, so a caller's "and ..." can be appended
// directly.
QString meter_list_base_query() {
    return QStringLiteral(
        "select "
        "用户表管理.户号,用户表管理.编号,用户信息表.用户名,用户信息表.居住街道,用户信息表.详细地址,"
        "用户信息表.磁卡号码,用户表管理.收费项目,用户表管理.价格类别,用户表管理.开始起数,"
        "用户表管理.抄表人员,"
        "用户表管理.抄表序号,用户表管理.计量编号,用户表管理.倍率,用户表管理.建表时间,用户表管理."
        "父号,"
        "用户表管理.状态 from 用户信息表,用户表管理 where 用户信息表.户号=用户表管理.父号 ");
}

}  // namespace households
