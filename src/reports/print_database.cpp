/*
 * Builds printed receipts by writing rows into a scratch print database, which the report engine
 * opens through the ODBC connection text made here. A build reads the payment's rows from the main
 * database and calls rebuild_print_database, which closes the shared print_connection, replaces
 * the file with a copy of the shipped empty one and opens it. Every insert goes through
 * print_execute: the first failure marks the build unprintable, records one message and closes the
 * connection, and later inserts do nothing. The charge receipt writes reading, tier and surcharge
 * lines plus one summary row; the prepay receipt writes one row.
 */
#include "reports/print_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <cmath>

#include "platform/convert.h"
#include "platform/files.h"
#include "platform/money.h"
#include "platform/query.h"
#include "reports/print_folder.h"
#include "shell/system_parameters.h"
#include "tariffs/base_quantity.h"
#include "tariffs/bills.h"
#include "tariffs/carry_chain.h"
#include "tariffs/prepay_balances.h"
#include "tariffs/tiers.h"

namespace reports {

using platform::Connection;
using platform::OnFailure;
using platform::RecordSet;
using platform::sql_number;
using platform::sql_quote;

namespace {

void say(std::vector<ReceiptMessage>* messages, const QString& text,
         platform::MsgIcon icon = platform::MsgIcon::None) {
    // When messages is null, the text is dropped.
    if (messages) messages->push_back({text, icon});
}

// The receipt cannot be built: this one message, and nothing printed.
void stop_receipt(ReceiptBuild& build, const QString& message) {
    build.printable = false;
    say(&build.messages, message);
    // Closes the shared print connection, so the partly written file is no longer held open.
    platform::db_close(print_connection());
}

// Runs one statement on the print database. The first that fails stops the receipt: one
// message names the folder and the cause, and nothing more is written or printed (a receipt
// missing a line would tell the household a wrong sum).
bool print_execute(const QString& sql, ReceiptBuild& build) {
    // Once a statement has failed, every later call returns false without touching the database,
    // so callers can keep calling and only the first failure is reported.
    if (!build.printable) return false;
    Connection& print = print_connection();
    if (platform::db_execute(print, sql)) return true;
    stop_receipt(build,
                 print_database_failure(own_print_folder().path, platform::db_last_error(print)));
    return false;
}

QString num(double value) { return sql_number(value); }
// Prices and amounts go through num4, rounded to four decimal places; quantities go through num
// unrounded.
QString num4(double value) { return sql_number(platform::round_to(value, 4)); }

}  // namespace

Connection& print_connection() {
    // There is one connection for the whole program, so each rebuild closes whatever was open on
    // it.
    static Connection connection;
    return connection;
}

QString print_database_path() {
    const PrintFolder folder = own_print_folder();
    // Empty when the program's print folder cannot be found.
    return folder.path.isEmpty() ? QString() : folder.path + u'/' + platform::kPrintDatabaseFile;
}

QString print_connection_text() {
    // The engine's own spelling; the report engine finds the file whatever its letter case.
    const PrintFolder folder = own_print_folder();
    return odbc_connection_text(folder.path.isEmpty() ? QString()
                                                      : folder.path + QStringLiteral("/Print.mdb"));
}

QString odbc_connection_text(const QString& file) {
    // The file in braces, a brace closing inside it doubled: a folder whose name holds ";" (or
    // any other character) is read back whole.
    QString quoted = file;
    // Example: the file C:/a}b gives DBQ={C:/a}}b}, which odbc_connection_value reads back as
    // C:/a}b.
    quoted.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QStringLiteral("ODBC;DBQ={") + quoted +
           QStringLiteral("};Driver={Microsoft Access Driver (*.mdb)};");
}

QString odbc_connection_value(const QString& connection_text, const QString& key) {
    const QString& t = connection_text;
    qsizetype at = 0;
    // Walks the text one element at a time. The first element whose name matches key, ignoring
    // case, wins; an absent key yields an empty string.
    while (at < t.size()) {
        // One "key=value" element up to its ";"; an element without "=" ("ODBC") has no value.
        qsizetype end = at;
        while (end < t.size() && t[end] != u';' && t[end] != u'=') ++end;
        const QString name = t.mid(at, end - at).trimmed();
        // An element that reaches ";" or the end of the text without an "=" is skipped whole.
        if (end >= t.size() || t[end] == u';') {
            at = end + 1;
            continue;
        }
        qsizetype v = end + 1;
        while (v < t.size() && t[v] == u' ') ++v;
        QString value;
        // Spaces after "=" are skipped first, so "DBQ= {x}" still reads as braced. A braced value
        // is kept exactly as written, inner spaces included.
        if (v < t.size() && t[v] == u'{') {
            // A braced value runs to the first "}" that is not doubled.
            for (++v; v < t.size(); ++v) {
                if (t[v] == u'}') {
                    if (v + 1 < t.size() && t[v + 1] == u'}') {
                        value += u'}';
                        ++v;
                        continue;
                    }
                    ++v;
                    break;
                }
                value += t[v];
            }
            while (v < t.size() && t[v] != u';') ++v;
        } else {
            // An unbraced value runs to the next ";" and is trimmed: "Key = a b ;" gives "a b".
            const qsizetype stop = t.indexOf(u';', v);
            value = t.mid(v, (stop < 0 ? t.size() : stop) - v).trimmed();
            v = stop < 0 ? t.size() : stop;
        }
        if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
        // v stands on the ";" or past the end, so the next element starts after it.
        at = v + 1;
    }
    return {};
}

QString office_name(Connection& main, const shell::SystemParameters& parameters) {
    // A configured organisation name is used first; otherwise the 单位信息 row of pz is read, with
    // failure kept quiet.
    if (!parameters.organisation_name.isEmpty()) return parameters.organisation_name;
    return platform::query_text(
        main, QStringLiteral("select 文本 from pz where 项目名称='单位信息'"), OnFailure::Quiet);
}

namespace {

// Copies the shipped empty print database into this program's folder, replacing what is there.
// Fails with the message for the user: a shipped file that cannot be read is named, a copy that
// cannot be written names the folder it was to go to.
bool lay_print_database(const QString& shipped, const QString& folder, const QString& target,
                        QString* failure) {
    // The last receipt's file goes first, whatever follows: no receipt prints another's rows.
    // Journal files of a print database left open by a crash would be replayed into the fresh
    // copy.
    const QByteArray name = QFile::encodeName(target);
    // Removing the old file before creating the new one lets the O_EXCL open below make a fresh
    // file. If the shipped copy then cannot be opened, the previous receipt's file is already
    // gone.
    for (const char* tail : {"", "-journal", "-wal", "-shm"}) ::unlink((name + tail).constData());
    const int from = ::open(QFile::encodeName(shipped).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        *failure = QStringLiteral("无法读取打印数据库的原样文件 %1：%2。发票没有打印。")
                       .arg(QDir::toNativeSeparators(shipped), folder_failure_text(errno));
        return false;
    }
    const int to =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int failed = to < 0 ? errno : 0;
    bool unreadable = false;
    char buffer[65536];
    // Copies in 64 KiB blocks until read returns 0. Both read and write are retried on EINTR, and
    // a short write continues from where it stopped.
    while (!failed) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // unreadable marks a failure of the shipped file, so the message names that file
            // rather than the folder.
            unreadable = got < 0;
            failed = got < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < got && !failed;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno != EINTR) failed = errno;
            if (put > 0) done += put;
        }
    }
    // A failure reported by close counts too, but it does not replace an earlier error.
    if (to >= 0 && ::close(to) != 0 && !failed) failed = errno;
    ::close(from);
    // On any failure, the partial copy is removed, so no half-written print database is left
    // behind to open.
    if (!failed) return true;
    ::unlink(name.constData());
    *failure = unreadable ? QStringLiteral("无法读取打印数据库的原样文件 %1：%2。发票没有打印。")
                                .arg(QDir::toNativeSeparators(shipped), folder_failure_text(failed))
                          : print_database_failure(folder, folder_failure_text(failed));
    return false;
}

}  // namespace

bool rebuild_print_database() {
    Connection& print = print_connection();
    // The connection is closed before the file it may hold open is removed and replaced.
    platform::db_close(print);
    const PrintFolder folder = own_print_folder();
    if (folder.path.isEmpty()) {
        // Failures are left in print.last_error, where callers read them through db_last_error.
        print.last_error = folder.error;
        return false;
    }
    const QString target = folder.path + u'/' + platform::kPrintDatabaseFile;
    const QString shipped = platform::app_path(platform::kShippedPrintDatabaseFile);
    if (!lay_print_database(shipped, folder.path, target, &print.last_error)) return false;
    if (platform::db_open_scratch_file(print, target)) return true;
    // The open's own message is wrapped so that it names the folder.
    print.last_error = print_database_failure(folder.path, print.last_error);
    return false;
}

QString to_half_width(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // The full-width forms U+FF01 to U+FF5E shift down by 0xFEE0 to U+0021 to U+007E, and the
        // ideographic space becomes a plain space: "Ａ１２" becomes "A12". Every other character is
        // kept.
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = QChar(u' ');
    }
    return out;
}

QString plain_chinese_numeral(int number) {
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    // Negative numbers and numbers of 100 or more stay in Arabic digits; 0 to 9 become single
    // numerals.
    if (number < 0) return QString::number(number);
    if (number < 10) return digits.mid(number, 1);
    if (number < 100) {
        const int tens = number / 10, units = number % 10;
        // A leading one is dropped before 十, and a zero unit is not written: 10 gives 十, 12 gives
        // 十二, 20 gives 二十 and 35 gives 三十五.
        QString out = tens == 1 ? QString() : digits.mid(tens, 1);
        out += QStringLiteral("十");
        if (units) out += digits.mid(units, 1);
        return out;
    }
    return QString::number(number);
}

ReceiptBuild build_charge_receipt(Connection& main, qint64 serial, bool carry_over_on) {
    ReceiptBuild build;
    const QString serial_text = QString::number(serial);

    // 1. The payment's readings and the household they belong to.
    RecordSet readings;
    platform::query_open(
        readings, main,
        "select 抄表总表.户号,用户信息表.用户名,抄表总表.父号,抄表总表.起方,抄表总表.止方,"
        "抄表总表.用量,抄表总表.抄表日期,用户信息表.居住街道,用户信息表.性质,抄表总表.水损,"
        "用户信息表.磁卡号码,用户信息表.详细地址,抄表总表.收据号,抄表总表.抄表人员 from "
        "抄表总表,用户信息表 where 抄表总表.父号=用户信息表.户号  and 抄表总表.流水号=" +
            serial_text + " order by 抄表总表.户号");
    QString household, street, card, address, name, first_parent;
    const int reading_count = platform::recordset_record_count(readings);
    // Household, street, card, address and name come from the first reading row alone. With no
    // readings they stay empty, and no reading lines are written.
    if (reading_count > 0) {
        household = to_half_width(platform::recordset_field_text(readings, "户号"));
        first_parent = platform::recordset_field_text(readings, "父号");
        // A 父号 other than "0" replaces the half-width 户号 as the receipt's household. first_parent
        // is also kept to choose the balances query in step 6.
        if (first_parent != QLatin1String("0")) household = first_parent;
        street = platform::recordset_field_text(readings, "居住街道");
        card = platform::recordset_field_text(readings, "磁卡号码");
        address = platform::recordset_field_text(readings, "详细地址");
        name = platform::recordset_field_text(readings, "用户名");
    }

    // 2. A fresh print database.
    if (!rebuild_print_database()) {
        stop_receipt(build, platform::db_last_error(print_connection()));
        return build;
    }

    // 3. One reading line per reading, further tier lines after it.
    std::vector<qint64> bills;  // in the order first met
    // seen_bills is used only to remove duplicates; bills keeps the first-met order that the
    // surcharge lines follow.
    QSet<qint64> seen_bills;
    // r and the record set advance together, so each pass reads the next reading.
    for (int r = 0; r < reading_count; ++r, platform::recordset_move_next(readings)) {
        const double start = platform::recordset_field_number(readings, "起方");
        const double end = platform::recordset_field_number(readings, "止方");
        const double usage = platform::recordset_field_number(readings, "用量");
        const double loss = platform::recordset_field_number(readings, "水损");
        const QDate date = platform::recordset_field_date(readings, "抄表日期").date();
        // A household whose flag cannot be read counts as one with a master meter.
        const bool master = platform::recordset_field_is_null(readings, "性质") ||
                            platform::recordset_field_bool(readings, "性质");
        // The bill number is parsed from text; text that is not a number gives 0.
        const qint64 bill = platform::recordset_field_text(readings, "收据号").toLongLong();
        const double u = usage + loss;
        if (!seen_bills.contains(bill)) {
            seen_bills.insert(bill);
            bills.push_back(bill);
        }

        const QStringList bill_row =
            platform::query_rows(
                main, "select 收费项目,价格类别 from 总收费 where 收据号=" + QString::number(bill))
                .value(0);
        // With no matching row, value(0) is an empty list, so item and category are empty strings.
        const QString item = bill_row.value(0), category = bill_row.value(1);
        const double multiplier = platform::query_number(
            main, "select 倍率,计量编号 from 用户表管理 where 父号=" + sql_quote(household) +
                      " and 价格类别=" + sql_quote(category) + " and 收费项目=" + sql_quote(item));
        const QStringList mode_row =
            platform::query_rows(
                main, "select 计费模式,阶梯收费 from 收费项目 where 项目名称=" + sql_quote(item))
                .value(0);
        const QString billing_mode = mode_row.value(0), tiered = mode_row.value(1);

        double difference = end - start;
        // When end is below start by more than the tolerance, 10000 is added to end: a start of
        // 9990 and an end of 15 give a difference of 25.
        if (difference < -platform::kMoneyTolerance) difference = end + 10000 - start;

        // q is the quantity charged, starting from usage plus loss.
        double q = u;
        if (billing_mode == QStringLiteral("基本用量模式")) {
            // The bill's own base: the engine's look-up, matched with the fee item.
            double base = tariffs::category_base_quantity(main, category, item, date).value_or(0);
            // For a master household, the base is multiplied by the number of its 用户表 rows in
            // state 正常: a base of 5 with three such rows gives 15.
            if (master)
                base *= platform::query_rows(
                            main, "select * from 用户表  where 父号=" + sql_quote(household) +
                                      " and 目前状态='正常'")
                            .size();
            // Usage below the base is charged as the base: u of 12 against a base of 15 gives q of
            // 15.
            if (u - base < -platform::kMoneyTolerance) q = base;
        }

        // A reduction granted on the bill is shared out over the readings it covered.
        const QStringList reduction =
            platform::query_rows(main,
                                 "select 抄表ID,减免类型,减免用量 from 减免明细 where 收据号=" +
                                     QString::number(bill))
                .value(0);
        if (!reduction.isEmpty()) {
            // Only the bill's first 减免明细 row is used. Its 减免用量 is divided by the number of
            // nonblank reading ids and truncated: ids "7|8|" with 减免用量 5 take 2 off this reading's
            // q.
            int ids = 0;
            for (const QString& id : reduction.value(0).split(QLatin1Char('|')))
                if (!platform::text_trim(id).isEmpty()) ++ids;
            if (ids > 0) q -= std::trunc(platform::to_number(reduction.value(2)) / ids);
        }

        const QString reading_day = "'" + platform::date_ymd_text(date) + "'";
        // base_extra is q - u after both the base and the reduction, so it is positive for a
        // raised base and may be negative under a reduction: u of 10, no base and 2 taken off give
        // -2.
        const QString base_extra = num(q - u);
        if (tiered == QStringLiteral("开启")) {
            std::vector<double> quantities, prices;
            tariffs::split_usage_into_tiers(main, category, q, quantities, prices, item);
            // Lines are written only up to the shorter of the two vectors. The first tier line
            // carries the reading's details; the others carry only quantity, price, amount and a
            // label counting from 第二阶梯.
            for (size_t k = 0; k < quantities.size() && k < prices.size(); ++k) {
                const struct { double quantity, price; } tier{quantities[k], prices[k]};
                QString sql;
                if (k == 0) {
                    sql =
                        "insert into 电表信息 "
                        "(起数,止数,用量,倍率,损耗,基本度数,实收,价格,金额,抄表日期,收费项目,"
                        "价格类别) values (" +
                        sql_quote(platform::to_text(start)) + "," +
                        sql_quote(platform::to_text(end)) + "," +
                        sql_quote(platform::to_text(difference)) + "," +
                        sql_quote(platform::to_text(multiplier)) + "," +
                        sql_quote(platform::to_text(loss)) + "," + base_extra + "," +
                        num(tier.quantity) + "," + num4(tier.price) + "," +
                        num4(tier.quantity * tier.price) + "," + reading_day + "," +
                        sql_quote(item) + "," + sql_quote(category) + ")";
                } else {
                    sql =
                        "insert into 电表信息 (实收,价格,金额,收费项目) values (" +
                        num(tier.quantity) + "," + num4(tier.price) + "," +
                        num4(tier.quantity * tier.price) + "," +
                        sql_quote("第" + plain_chinese_numeral(static_cast<int>(k) + 1) + "阶梯") +
                        ")";
                }
                // The loop keeps calling after a failure, but print_execute then returns at once.
                print_execute(sql, build);
            }
        } else {
            // Without tiers, the price for the category and item comes from 水价类别, and the whole q
            // goes on one line.
            const double price = platform::query_number(
                main, "select 价格 from 水价类别 where 水价类别=" + sql_quote(category) +
                          " and 收费项目=" + sql_quote(item));
            print_execute(
                "insert into 电表信息 "
                "(起数,止数,用量,倍率,损耗,基本度数,实收,价格,金额,抄表日期,收费项目,价格类别) "
                "values (" +
                    num(start) + "," + num(end) + "," + num(difference) + "," + num(multiplier) +
                    "," + num(loss) + "," + base_extra + "," + num(q) + "," + num4(price) + "," +
                    num4(q * price) + "," + reading_day + "," + sql_quote(item) + "," +
                    sql_quote(category) + ")",
                build);
        }
    }

    // 4. Each bill's surcharges, once per bill.
    for (qint64 bill : bills) {
        RecordSet surcharges;
        platform::query_open(
            surcharges, main,
            "select 附加费名称,价格,收费项目,价格类别,用量,金额 from 月附加费 where 收据号=" +
                QString::number(bill));
        for (; !platform::recordset_eof(surcharges); platform::recordset_move_next(surcharges)) {
            // The surcharge's name is written into the 起数 column, along with its quantity, price,
            // amount, item and category.
            print_execute(
                "insert into 电表信息 (起数,实收,价格,金额,收费项目,价格类别) values (" +
                    sql_quote(platform::recordset_field_text(surcharges, "附加费名称")) + "," +
                    num(platform::recordset_field_number(surcharges, "用量")) + "," +
                    num4(platform::recordset_field_number(surcharges, "价格")) + "," +
                    num4(platform::recordset_field_number(surcharges, "金额")) + "," +
                    sql_quote(platform::recordset_field_text(surcharges, "收费项目")) + "," +
                    sql_quote(platform::recordset_field_text(surcharges, "价格类别")) + ")",
                build);
        }
    }

    // 5. Sums over the payment's bills.
    RecordSet totals;
    platform::query_open(
        totals, main,
        "select sum(实收金额) as 实收金额,sum(预存扣款) as 预存扣款,sum(应收金额) as 应收金额,"
        "sum(滞纳金) as 滞纳金,sum(减免金额) as 减免金额,sum(水损) as 水损,"
        "sum(减免用量) as 减免用量 from 总收费 where 流水号= " +
            serial_text);
    // paid also feeds the amount in words on the summary row.
    const double paid = platform::recordset_field_number(totals, "实收金额");

    // 6. Balances, collector and date: the last bill of the payment in the household's
    // carry-over chain, the order the counter showed and paid them in, gives collector and date.
    // 上期结余 is what the chain carried into the first bill of the payment, 本期结余 what it
    // carried out once the payment was made, the bills already paid after the last one included,
    // as the counter showed it (tariffs::payment_carry).
    double before = 0, after = 0;
    QString collector, paid_on, invoice;
    {
        RecordSet balances;
        const QString chain_order = tariffs::chain_order_unjoined(QStringLiteral("总收费"));
        // Both queries run only when there were readings. With 父号 "0" the serial's bills are read
        // alone; otherwise they are read joined to the serial's readings. Both are ordered along
        // the carry-over chain.
        if (reading_count > 0 && first_parent == QLatin1String("0"))
            platform::query_open(
                balances, main,
                "select 总收费.收费日期,总收费.收费人员 from 总收费 where 流水号= " + serial_text +
                    " order by " + chain_order);
        else if (reading_count > 0)
            platform::query_open(
                balances, main,
                "select 总收费.收费日期,总收费.收费人员,抄表总表.抄表日期 from 总收费,抄表总表 "
                "where 抄表总表.收据号= 总收费.收据号 and  抄表总表.流水号= " +
                    serial_text + " order by " + chain_order);
        const int n = platform::recordset_record_count(balances);
        if (n > 0) {
            // Moving n-1 times lands on the last row, which is the payment's last bill in chain
            // order.
            for (int i = 1; i < n; ++i) platform::recordset_move_next(balances);
            collector = platform::recordset_field_text(balances, "收费人员");
            paid_on = platform::to_text(platform::recordset_field_date(balances, "收费日期"));
            std::vector<qint64> paid_bills;
            // Only the serial's bills with 标志=1 are handed to payment_carry.
            for (const QString& number : platform::query_column(
                     main, "select 收据号 from 总收费 where 标志=1 and 流水号=" + serial_text))
                paid_bills.push_back(number.toLongLong());
            tariffs::PaymentCarry carry;
            // If payment_carry fails, both balances stay 0.
            if (tariffs::payment_carry(main, paid_bills, serial, carry_over_on, &carry)) {
                // Everything the chain brought to the bills paid: what it carried into the
                // first and what the bills between them moved.
                before = platform::round_cents(carry.carry_in + carry.between);
                after = carry.carry_out;
            }
        }
    }
    // The invoice number the payment wrote into its bills (the last one's, as the date).
    invoice = platform::query_text(
        main, "select 发票号 from 总收费 where 流水号= " + serial_text + " order by 收据号 desc");

    // 7. The receipt's one 用户信息 row.
    print_execute(
        "insert into 用户信息 "
        "(户号,用户名,居住街道,详细地址,磁卡号码,系统流水,缴费性质,收费日期,上期结余,本期结余,"
        "应收金额,实收金额,预存扣款,减免金额,滞纳金,减免用量,收费人员,实收大写,发票号) values (" +
            sql_quote(household) + "," + sql_quote(name) + "," + sql_quote(street) + "," +
            sql_quote(address) + "," + sql_quote(card) + "," +
            sql_quote(tariffs::serial_display_text(serial)) + ",'现金缴费'," + sql_quote(paid_on) +
            "," + num(before) + "," + num(after) + "," +
            num(platform::recordset_field_number(totals, "应收金额")) + "," + num(paid) + "," +
            num(platform::recordset_field_number(totals, "预存扣款")) + "," +
            num(platform::recordset_field_number(totals, "减免金额")) + "," +
            num(platform::recordset_field_number(totals, "滞纳金")) + "," +
            num(std::trunc(platform::recordset_field_number(totals, "减免用量"))) + "," +
            sql_quote(collector) + "," +
            sql_quote(platform::amount_in_words(platform::to_text(paid))) + "," +
            sql_quote(invoice) + ")",
        build);
    // Closed whether or not every insert succeeded; after a failure, stop_receipt has already
    // closed it.
    platform::db_close(print_connection());
    return build;
}

double household_prepay_balance(Connection& main, const QString& household,
                                std::vector<ReceiptMessage>* messages) {
    const QString h = sql_quote(household);
    // With no valid (标志=1) prepayment, the balance is 0 and nothing is recomputed.
    if (!platform::query_exists(
            main, "select 收据号,户号,预存金额 from 预存明细 where 户号=" + h + " and 标志=1"))
        return 0;
    // The household's valid prepayments, merged into one row, less what its bills and those of
    // its meter accounts took from them.
    const tariffs::BalanceOutcome rebuilt = tariffs::recompute_prepay_balances(
        main,
        "INSERT INTO 预存结余 (编号,户号,预存金额) select 收据号,户号,预存金额 from 预存明细 "
        "where 户号=" +
            h + " and 标志=1");
    // Messages from the recompute are passed on: plain ones without an icon, the rest as
    // information.
    for (const auto& message : rebuilt.messages)
        say(messages, message.text,
            message.plain ? platform::MsgIcon::None : platform::MsgIcon::Information);
    const QStringList balance =
        platform::query_column(main, "select 结余金额 from 预存结余 where 户号=" + h);
    // A balance is returned only when exactly one 预存结余 row exists for the household; none or
    // several give 0.
    return balance.size() == 1 ? platform::to_number(balance.first()) : 0;
}

ReceiptBuild build_prepay_receipt(Connection& main, qint64 receipt_number, double settled_with_it) {
    ReceiptBuild build;
    RecordSet row;
    platform::query_open(
        row, main,
        "select "
        "用户信息表.户号,用户信息表.用户名,用户信息表.居住街道,预存明细.预存金额,预存明细.预存日期,"
        "预存明细.收费人员,用户信息表.详细地址,用户信息表.磁卡号码 from 用户信息表,预存明细  where "
        "用户信息表.户号=预存明细.户号 and 收据号=" +
            QString::number(receipt_number));
    // Only the first row of the join is read. The household number is converted to half-width
    // before both the balance look-up and the insert.
    const QString household = to_half_width(platform::recordset_field_text(row, "户号"));
    const double amount = platform::recordset_field_number(row, "预存金额");
    const QDate paid_on = platform::recordset_field_date(row, "预存日期").date();

    // The balance is recomputed on the main database before the print file is replaced, and its
    // messages go into the build.
    const double balance = household_prepay_balance(main, household, &build.messages);

    if (!rebuild_print_database()) {
        stop_receipt(build, platform::db_last_error(print_connection()));
        return build;
    }
    // 上期结余 is balance minus amount. When settled_with_it is not zero, that amount is added back
    // and the sum rounded to cents: a balance of 150, an amount of 100 and 30 settled give 80.
    const QString sql =
        "insert into 预存信息 "
        "(户号,用户名,居住街道,详细地址,系统流水,缴费性质,预存日期,上期结余,本期结余,"
        "预存金额,收费人员,磁卡号码,预存大写) values (" +
        sql_quote(household) + "," + sql_quote(platform::recordset_field_text(row, "用户名")) +
        "," + sql_quote(platform::recordset_field_text(row, "居住街道")) + "," +
        sql_quote(platform::recordset_field_text(row, "详细地址")) + "," +
        sql_quote(tariffs::serial_display_text(receipt_number)) + ",'预存缴费'," +
        sql_quote(paid_on.isValid() ? platform::date_ymd_text(paid_on) : QString()) + "," +
        num(settled_with_it == 0 ? balance - amount
                                 : platform::round_cents(balance - amount + settled_with_it)) +
        "," + num(balance) + "," + num(amount) + "," +
        sql_quote(platform::recordset_field_text(row, "收费人员")) + "," +
        sql_quote(platform::recordset_field_text(row, "磁卡号码")) + "," +
        sql_quote(platform::amount_in_words(platform::to_text(amount))) + ")";
    // Closed here only on success, since a failed insert has already closed the connection through
    // stop_receipt.
    if (print_execute(sql, build)) platform::db_close(print_connection());
    return build;
}

}  // namespace reports
