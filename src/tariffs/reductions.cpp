#include "tariffs/reductions.h"

#include <algorithm>
#include <optional>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/query.h"
#include "shell/operation_log.h"
#include "tariffs/charge_engine.h"
#include "tariffs/charge_engine_steps.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace tariffs {

namespace {

const QString kFull = QStringLiteral("全部减免");
const QString kPartial = QStringLiteral("部分减免");

// A "次数" setting is in use while the household has fewer reduction records than it grants.
bool in_use(platform::Connection& connection, const QString& household, double times) {
    platform::PreparedStatement count(connection,
                                      QStringLiteral("select count(*) from 减免明细 where 户号=?"));
    count.bind_text(1, household);
    platform::RecordSet rows;
    const double used = count.open(rows, platform::OnFailure::Quiet)
                            ? platform::recordset_field_number(rows, 0)
                            : 0;
    return used < times;
}

// The full-width form of the half-width characters (the inverse of half_width).
QString full_width(const QString& text) {
    QString out = text;
    for (QChar& ch : out) {
        const char16_t u = ch.unicode();
        if (u >= 0x21 && u <= 0x7E)
            ch = QChar(static_cast<char16_t>(u + 0xFEE0));
        else if (u == u' ')
            ch = QChar(static_cast<char16_t>(0x3000));
    }
    return out;
}

QStringList reading_ids_of(const QStringList& fields) {
    QStringList ids = fields.value(12).split(u'%');
    ids.removeAll(QString());
    return ids;
}

// Every fee item in 编号 order with its switches (those of the first row of its name, as
// fee_item_switches reads them), read once for a whole run.
std::vector<FeeItemSwitches> fee_items_with_switches(platform::Connection& connection) {
    const QList<QStringList> rows = platform::query_rows(
        connection,
        QStringLiteral("select 项目名称,收零用量,计费模式,阶梯收费 from 收费项目 order by 编号"),
        platform::OnFailure::Quiet);
    std::vector<FeeItemSwitches> items;
    for (const QStringList& row : rows) {
        FeeItemSwitches item;
        for (const QStringList& first : rows)
            if (first.value(0).compare(row.value(0), Qt::CaseInsensitive) == 0) {
                item.fee_item = first.value(0);
                item.zero_usage = first.value(1);
                item.billing_mode = first.value(2);
                item.tiered = first.value(3);
                break;
            }
        items.push_back(item);
    }
    return items;
}

// Two fee item names as the readings' NOCASE column compares them: ASCII letters in either case.
bool same_fee_item(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The fee items of the household's unbilled readings, in one look through the index of the
// unbilled readings: the items it has none of price to nothing, so they are not priced.
QStringList unbilled_fee_items(platform::Connection& connection, const QString& household) {
    platform::PreparedStatement items(
        connection, QStringLiteral("select distinct 收费项目 from 抄表总表 where 是否收费=0 and "
                                   "父号=?"));
    items.bind_text(1, household);
    platform::RecordSet rows;
    QStringList out;
    if (!items.open(rows, platform::OnFailure::Quiet)) return out;
    for (int i = 0, n = platform::recordset_record_count(rows); i < n;
         ++i, platform::recordset_move_next(rows))
        out << platform::recordset_field_text(rows, 0);
    return out;
}

QString reduction_input_record(platform::Connection& connection, const QString& household,
                               const std::vector<FeeItemSwitches>& items, const QDate& today,
                               PriceBook* book = nullptr) {
    QStringList ids;
    double amount = 0;
    double quantity = 0;
    const QStringList unbilled = unbilled_fee_items(connection, household);
    for (const FeeItemSwitches& item : items) {
        if (std::none_of(unbilled.begin(), unbilled.end(), [&](const QString& name) {
                return same_fee_item(name, item.fee_item);
            }))
            continue;
        const PricedReadings priced =
            price_household_readings(connection, household, item, today, book);
        for (qint64 id : priced.reading_ids) ids << QString::number(id);
        amount += priced.amount;
        quantity += priced.quantity;
    }
    if (ids.isEmpty()) return QString();
    QStringList fields(15);
    fields[0] = household;
    fields[2] = platform::sql_number(quantity);
    fields[10] = platform::sql_number(platform::round_cents(amount));
    fields[12] = ids.join(u'%');
    fields[13] = household;
    fields[14] = platform::sql_number(quantity);
    return fields.join(u'|');
}

}  // namespace

int apply_reduction_record(platform::Connection& connection, const QString& record, double amount,
                           const QString& mode, const QString& type, qint64 quantity,
                           const QDate& today, Messages* messages, qint64* last_number) {
    const QStringList fields = record.split(u'|');
    const QStringList ids = reading_ids_of(fields);
    if (fields.size() < 15 || ids.isEmpty()) return 0;
    QString reduced_amount;
    QString reduced_quantity;
    if (mode == kFull) {
        reduced_amount = fields[10];
        reduced_quantity = fields[14];
    } else if (mode == kPartial && type == kReductionByAmount) {
        if (platform::money_positive(platform::to_number(fields[10]) - amount)) return 0;
        reduced_amount = fields[10];
        reduced_quantity = QStringLiteral("0");
    } else if (mode == kPartial && type == kReductionByQuantity) {
        // As with an amount: the reduction applies when it covers the whole quantity.
        if (platform::money_positive(platform::to_number(fields[14]) -
                                     static_cast<double>(quantity)))
            return 0;
        reduced_amount = QStringLiteral("0");
        reduced_quantity = fields[14];
    } else {
        return 0;
    }

    // The readings' marks and the record go together or not at all. On their own they are one
    // transaction. Inside a caller's (the month's commit, 执行减免, a correction) a savepoint per
    // record would make SQLite copy every page the record touches once more, and SQLCipher
    // encrypt each copy, which costs more than the record itself: there the marks are one
    // statement, taken back by hand when the record cannot be written (a failure SQLite cannot
    // undo within its statement takes the caller's whole transaction back). A number taken and
    // not used is only passed over.
    std::optional<platform::Transaction> own;
    if (sqlite3_get_autocommit(platform::db_handle(connection))) {
        own.emplace(connection);
        if (!own->active()) {
            if (messages) messages->push_back(plain_message(platform::db_last_error(connection)));
            return 0;
        }
    }
    NumberOutcome number;
    if (!own && last_number && *last_number > 0) {
        number.number = *last_number + 1;
        number.ok = true;
    } else {
        number = take_bill_number(connection);
    }
    if (number.ok && !own && last_number) *last_number = number.number;
    if (!number.ok) {
        if (messages) messages->push_back(plain_message(number.error));
        return 0;
    }
    QString reading_list;
    for (const QString& id : ids) reading_list += id + u'|';
    // Bound statements, prepared once per connection: a run over a big register writes
    // thousands of these.
    static const QString kMark =
        QStringLiteral("update 抄表总表 set 是否收费=1,收据号=? where 编号=?");
    static const QString kRecord = QStringLiteral(
        "insert into 减免明细 (户号,减免金额,抄表ID,减免日期,减免用量,减免类型,收据号) "
        "values (?,?,?,?,?,?,?)");
    bool marked = false;
    if (ids.size() == 1) {
        platform::PreparedStatement mark(connection, kMark);
        mark.bind_integer(1, number.number);
        mark.bind_number(2, platform::to_number(ids.front()));
        marked = mark.execute();
    } else {
        QString listed;
        for (const QString& id : ids)
            listed += (listed.isEmpty() ? QString() : QStringLiteral(",")) +
                      platform::sql_number(platform::to_number(id));
        marked = platform::db_execute(
            connection, QStringLiteral("update 抄表总表 set 是否收费=1,收据号=") +
                            QString::number(number.number) + QStringLiteral(" where 编号 in (") +
                            listed + u')');
    }
    if (!marked) {
        if (messages)
            messages->push_back(plain_message(QStringLiteral("修改抄表数据错误") +
                                              platform::db_last_error(connection)));
        return 0;
    }
    platform::PreparedStatement insert(connection, kRecord);
    insert.bind_text(1, fields[13]);
    insert.bind_number(2, platform::to_number(reduced_amount));
    insert.bind_text(3, reading_list);
    insert.bind_date(4, today);
    insert.bind_number(5, platform::to_number(reduced_quantity));
    insert.bind_text(6, type);
    insert.bind_integer(7, number.number);
    if (!insert.execute()) {
        if (messages)
            messages->push_back(plain_message(QStringLiteral("添加减免明细错误") + platform::db_last_error(connection)));
        // The readings stay for the engine, as a removed bill leaves its readings.
        if (!own)
            platform::db_execute(connection,
                                 QStringLiteral("update 抄表总表 set 是否收费=0 where 收据号=") +
                                     QString::number(number.number));
        return 0;
    }
    if (own && !own->commit()) {
        if (messages) messages->push_back(plain_message(platform::db_last_error(connection)));
        return 0;
    }
    return 1;
}

QString build_reduction_input_record(platform::Connection& connection, const QString& household,
                                     const QDate& today) {
    return reduction_input_record(connection, household, fee_items_with_switches(connection),
                                  today);
}

ReductionRunOutcome apply_all_reductions(platform::Connection& connection, const QDate& today,
                                         const QString& household) {
    ReductionRunOutcome out;
    // One household's settings are found through the index on 户号; a setting typed in full-width
    // characters is the same household's once read.
    const QString only = household.isNull()
                             ? QString()
                             : QStringLiteral(" and 户号 in (") + platform::sql_quote(household) +
                                   u',' + platform::sql_quote(full_width(household)) + u')';
    struct Setting {
        QString household;
        QString type;
        double amount = 0;
        qint64 quantity = 0;
        double times = 0;
    };
    const auto read = [&](const QString& sql, bool counted) {
        std::vector<Setting> settings;
        platform::RecordSet rows;
        if (!platform::query_open(rows, connection, sql + only, platform::OnFailure::Quiet))
            return settings;
        const int count = platform::recordset_record_count(rows);
        for (int i = 0; i < count; ++i, platform::recordset_move_next(rows)) {
            Setting s;
            s.household = half_width(platform::recordset_field_text(rows, QStringLiteral("户号")));
            if (!household.isNull() && s.household != household) continue;
            s.type = platform::recordset_field_text(rows, QStringLiteral("减免类型"));
            s.amount = platform::recordset_field_number(rows, QStringLiteral("减免金额"));
            s.quantity = static_cast<qint64>(
                platform::recordset_field_number(rows, QStringLiteral("减免用量")));
            s.times = platform::recordset_field_number(rows, QStringLiteral("减免次数"));
            if (!counted || in_use(connection, s.household, s.times)) settings.push_back(s);
        }
        return settings;
    };
    const std::vector<FeeItemSwitches> items = fee_items_with_switches(connection);
    qint64 last_number = 0;
    PriceBook book;  // the tiers and surcharges, read once for the whole pass
    const auto input_record = [&](const QString& household) {
        return reduction_input_record(connection, household, items, today, &book);
    };
    const auto written = [&](int applied, qint64 before) {
        out.applied += applied;
        if (applied > 0 && last_number != before) out.numbers.push_back(last_number);
    };
    const auto apply = [&](const Setting& s, double amount, const QString& mode, qint64 quantity) {
        const qint64 before = last_number;
        written(apply_reduction_record(connection, input_record(s.household), amount, mode, s.type,
                                       quantity, today, &out.messages, &last_number),
                before);
    };

    for (const Setting& s :
         read(QStringLiteral("select 户号,减免类型 from 减免设置 where 减免方式='全部减免' and "
                             "减免期限='永久'"),
              false))
        apply(s, 0, kFull, 0);
    for (const Setting& s :
         read(QStringLiteral("select 户号,减免金额,减免用量,减免类型 from 减免设置 where "
                             "减免方式='部分减免' and 减免期限='永久'"),
              false)) {
        const QString record = input_record(s.household);
        const qsizetype n = reading_ids_of(record.split(u'|')).size();
        if (record.isEmpty() || n < 1) continue;
        const qint64 before = last_number;
        written(apply_reduction_record(connection, record, s.amount * static_cast<double>(n),
                                       kPartial, s.type, s.quantity, today, &out.messages,
                                       &last_number),
                before);
    }
    for (const Setting& s :
         read(QStringLiteral("select 户号,减免次数,减免类型 from 减免设置 where "
                             "减免方式='全部减免' and 减免期限='次数'"),
              true))
        apply(s, 0, kFull, 0);
    for (const Setting& s :
         read(QStringLiteral("select 户号,减免金额,减免次数,减免类型,减免用量 from 减免设置 "
                             "where 减免方式='部分减免' and 减免期限='次数'"),
              true))
        apply(s, s.amount, kPartial, s.quantity);
    // The counter keeps the last number the pass gave, while the caller's transaction is still
    // there to take it.
    QString error;
    if (last_number > 0 && !sqlite3_get_autocommit(platform::db_handle(connection)) &&
        !record_bill_number(connection, last_number, &error))
        out.messages.push_back(plain_message(error));
    return out;
}

ReductionRunOutcome execute_reductions(platform::Connection& connection,
                                       const shell::RunContext& context) {
    platform::Transaction transaction(connection);
    if (!transaction.active()) {
        ReductionRunOutcome out;
        out.messages.push_back(plain_message(platform::db_last_error(connection)));
        return out;
    }
    ReductionRunOutcome out = apply_all_reductions(connection, context.today());
    // A run that wrote nothing leaves no row: running it again finds its work done.
    const bool logged =
        out.applied == 0 ||
        shell::write_operation_log(connection, context, QStringLiteral("减免管理"),
                                   QStringLiteral("执行减免"),
                                   QStringLiteral("执行减免：生成减免记录") +
                                       QString::number(out.applied) + QStringLiteral("条。"));
    if (!transaction.commit()) {
        out = ReductionRunOutcome{};
        out.messages.push_back(plain_message(platform::db_last_error(connection)));
        return out;
    }
    const bool failed = !out.messages.empty();
    if (!logged) out.messages.push_back(info_message(QStringLiteral("添加日志失败！")));
    // A run with failures is not reported as a success.
    if (!failed) out.messages.push_back(info_message(QStringLiteral("执行成功！")));
    return out;
}

}  // namespace tariffs
