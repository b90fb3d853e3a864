// Carry-over and late fees after a year of history: the chain flavour of the register of
// bench_history.h (个人帐户 and 滞纳金计费 on, amounts asked to the whole yuan, every household's
// bills one chain), at 1,000 and at 200,000 households. The jobs, each from the core function
// its window calls:
// - the month's commit (抄表入库) of January, every new bill taking in what its chain carries;
// - the late-fee run over every household, in one transaction (the step batch charging and the
//   settlement from balances run per household);
// - batch charging of reader 张三 as the window's 执行 runs it (settlement from balances first);
// - the counter's look-up of one household on a new day (its late fees move: the bills are
//   written) and again the same day (nothing to write), and its payment with the receipt;
// - a reading correction of a December reading;
// - a correction, and a look-up with its payment, of a household whose chain holds 300 bills,
//   against a household of the same kind whose chain holds the year's twelve.
// Each is set against raw statements doing the same reads and writes (prepared, through the
// indexes, one transaction where the job has one); the raw side reads a household's chain from
// the carry its first unpaid bill takes in, as a walk from the first changed place needs, and
// writes a bill only when a figure of it moves. Prints each job's ratio to its raw side, of
// 200,000 to 1,000 households, and of the 300-bill household to the 12-bill one.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

#include "bench_history.h"
#include "bench_raw_receipt.h"
#include "bench_register.h"
#include "charging/batch_charging.h"
#include "charging/charging_bill.h"
#include "charging/payments.h"
#include "charging/prepayments_install.h"
#include "platform/convert.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/money.h"
#include "platform/query.h"
#include "reading/monthly_commit.h"
#include "reading/reading_edit.h"
#include "reports/print_database.h"
#include "shell/program_state.h"
#include "shell/run_context.h"
#include "shell/session.h"
#include "tariffs/late_fees.h"

namespace {

using namespace bench::history;
using Rows = bench::RawRows;

Registers* g_registers = nullptr;

int size_of(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

#define ON_REGISTER(state, copy)                         \
    if (!g_registers->use(size_of(state), copy)) {       \
        state.SkipWithError("cannot open the register"); \
        return;                                          \
    }

// The copy laid afresh from the cache before the run, so that the job and its raw side start
// from the same rows.
#define ON_FRESH_REGISTER(state, copy)                      \
    if (!g_registers->restore(size_of(state), copy)) {      \
        state.SkipWithError("cannot lay out the register"); \
        return;                                             \
    }

sqlite3* raw() { return platform::db_handle(store::main_connection()); }
bool exec(const std::string& sql) { return bench::raw_exec(sql.c_str()); }

sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "%s\n  in %s\n", sqlite3_errmsg(raw()), sql.c_str());
    return stmt;
}

// The clock on day `day` of January 2024, 09:00. Late fees by rate grow by the day, so a job
// that must find them not yet today's runs on a day of its own.
void set_day(int day) {
    platform::set_clock_for_tests(QDateTime(QDate(2024, 1, day), QTime(9, 0)));
}

// A job over a second says how far it is on stderr, once a second.
class Progress {
public:
    Progress(const char* what, int total) : what_(what), total_(total) { timer_.start(); }
    void at(int done) {
        if (timer_.elapsed() < next_) return;
        next_ = timer_.elapsed() + 1000;
        if (next_ > 1000) std::fprintf(stderr, "  %s: %d of %d\n", what_, done, total_);
    }

private:
    const char* what_;
    int total_;
    qint64 next_ = 1000;
    QElapsedTimer timer_;
};

// The households each job takes (bench_history.h numbers them from 1); none of them is a long
// or short chain's.
constexpr int kPayments = 30, kCorrections = 20, kLookups = 50, kChains = 5;
int payment_household(int k) { return 500 + k; }     // the job's; the raw side's + 100
int correction_household(int k) { return 300 + k; }  // the job's; the raw side's + 100
// The k-th long and short chain (k from 1): the job takes the first five, the raw side the rest.
int long_household(int k) { return 20 * k - 6; }
int short_household(int k) { return 20 * k - 4; }
// The k-th household looked up (k from 1): fifty apart from each other, spread over the register.
int lookup_household(int n, int k) { return static_cast<int>(k * 7919LL % n) + 1; }

// ---- the raw side ----------------------------------------------------------------------------

double column(sqlite3_stmt* s, int c) { return sqlite3_column_double(s, c); }

// Steps a statement to its end reading every column typed; the first column of its last row.
qint64 drain(sqlite3_stmt* stmt) {
    qint64 first = 0;
    double sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        first = sqlite3_column_int64(stmt, 0);
        for (int c = 1; c < sqlite3_column_count(stmt); ++c)
            sum += sqlite3_column_type(stmt, c) == SQLITE_TEXT ? sqlite3_column_bytes(stmt, c)
                                                               : sqlite3_column_double(stmt, c);
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_reset(stmt);
    return first;
}

qint64 run(sqlite3_stmt* stmt, const std::string& key) {
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    return drain(stmt);
}
qint64 run(sqlite3_stmt* stmt, qint64 key) {
    sqlite3_bind_int64(stmt, 1, key);
    return drain(stmt);
}

bool step_done(sqlite3_stmt* stmt) {
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_reset(stmt);
    return ok;
}

// A household's chain done raw: for each of its numbers (meter accounts, then its own) the bills
// from its first unpaid one on and the carry the bill before them carries out; each unpaid bill
// takes the running carry, its late fee of `today` (0.5 per mille a day after its month's last
// day, on what it bills less what the balance paid), and asks to the whole yuan; a bill is
// written only when a figure of it moves. The unpaid bills read, in chain order.
struct RawBill {
    qint64 number = 0;
    double asked = 0;
};
class RawChain {
public:
    RawChain() {
        accounts_ = prepare("select 户号 from 用户表管理 where 父号=?");
        unpaid_from_ = prepare(
            "select 收据号,收费标志,应收金额,减免金额,预存扣款,滞纳金,上月接转,本月接转,实收金额,"
            "抄表日期,ifnull((select 接转调整 from 接转位置 where "
            "接转位置.收据号=总收费.收据号),0) "
            "from 总收费 where 户号=?1 and 标志=1 and 收据号>=(select min(收据号) from 总收费 "
            "where "
            "户号=?1 and 标志=1 and 收费标志=1) order by 收据号");
        carry_before_ = prepare(
            "select 本月接转+ifnull((select 接转调整 from 接转位置 where "
            "接转位置.收据号=总收费.收据号),0) from 总收费 where 户号=? and 标志=1 and 收据号<? "
            "order by 收据号 desc limit 1");
        write_ = prepare(
            "update 总收费 set 实收金额=?,上月接转=?,滞纳金=?,本月接转=? where 收据号=? and "
            "收费标志=1 and 标志=1");
    }
    ~RawChain() {
        for (sqlite3_stmt* s : {accounts_, unpaid_from_, carry_before_, write_})
            sqlite3_finalize(s);
    }
    // False when a write failed.
    bool walk(const std::string& household, const QDate& today, std::vector<RawBill>* unpaid) {
        unpaid->clear();
        std::vector<std::string> numbers;
        sqlite3_bind_text(accounts_, 1, household.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(accounts_) == SQLITE_ROW)
            numbers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(accounts_, 0)));
        sqlite3_reset(accounts_);
        numbers.push_back(household);
        bool ok = true;
        for (const std::string& number : numbers) ok = walk_number(number, today, unpaid) && ok;
        return ok;
    }
    int written = 0;   // the bills written, or found to be written when `dry`
    bool dry = false;  // reads and works out only: the caller writes the figures itself

private:
    bool walk_number(const std::string& number, const QDate& today, std::vector<RawBill>* unpaid) {
        struct Row {
            qint64 number;
            bool unpaid;
            double billed, reduction, prepaid, fee, carry_in, carry_out, asked, adjustment;
            QDate date;
        };
        std::vector<Row> rows;
        sqlite3_bind_text(unpaid_from_, 1, number.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(unpaid_from_) == SQLITE_ROW) {
            const auto* date = reinterpret_cast<const char*>(sqlite3_column_text(unpaid_from_, 9));
            rows.push_back(
                {sqlite3_column_int64(unpaid_from_, 0), sqlite3_column_int(unpaid_from_, 1) == 1,
                 column(unpaid_from_, 2), column(unpaid_from_, 3), column(unpaid_from_, 4),
                 column(unpaid_from_, 5), column(unpaid_from_, 6), column(unpaid_from_, 7),
                 column(unpaid_from_, 8), column(unpaid_from_, 10),
                 QDate::fromString(QString::fromLatin1(date).left(10), Qt::ISODate)});
        }
        sqlite3_reset(unpaid_from_);
        if (rows.empty()) return true;
        double carry = rows.front().carry_in;
        sqlite3_bind_text(carry_before_, 1, number.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(carry_before_, 2, rows.front().number);
        if (sqlite3_step(carry_before_) == SQLITE_ROW) carry = column(carry_before_, 0);
        sqlite3_reset(carry_before_);
        bool ok = true;
        for (const Row& row : rows) {
            if (!row.unpaid) {
                carry = row.carry_out + row.adjustment;  // as carry_before_ reads it
                continue;
            }
            const QDate due(row.date.year(), row.date.month(), row.date.daysInMonth());
            const qint64 days = due.daysTo(today);
            const double today_fee =
                days > 0 ? platform::round_cents((row.billed - row.prepaid) * days * 0.5 / 1000)
                         : 0;
            const double fee = today_fee > 0 ? today_fee : row.fee;
            const double exact = row.billed - row.reduction + fee - carry - row.prepaid;
            const double asked = platform::round_amount(exact, platform::RoundingMode::Units);
            const double out = asked - exact;
            if (!platform::money_equal(asked, row.asked) ||
                !platform::money_equal(carry, row.carry_in) ||
                !platform::money_equal(fee, row.fee) ||
                !platform::money_equal(out, row.carry_out)) {
                ++written;
                if (!dry) {
                    sqlite3_bind_double(write_, 1, asked);
                    sqlite3_bind_double(write_, 2, carry);
                    sqlite3_bind_double(write_, 3, fee);
                    sqlite3_bind_double(write_, 4, out);
                    sqlite3_bind_int64(write_, 5, row.number);
                    ok = step_done(write_) && sqlite3_changes(raw()) == 1 && ok;
                }
            }
            unpaid->push_back({row.number, asked});
            carry = out;
        }
        return ok;
    }
    sqlite3_stmt *accounts_ = nullptr, *unpaid_from_ = nullptr, *carry_before_ = nullptr,
                 *write_ = nullptr;
};

// The counter's look-up done raw: the household, its active meters, its chain brought to today
// (one transaction, committed with what it wrote), the unpaid bills' readings and surcharge
// lines, and its prepaid balance.
class RawCounter {
public:
    RawCounter() {
        const char* sql[] = {
            "select 户号,用户名,详细地址,居住街道 from 用户信息表 where 户号=?",
            "select count(*) from 用户表管理 where 父号=? and 状态='正常'",
            "select 收费项目,起方,止方,用量,价格,抄表日期 from 抄表总表 where 收据号=?",
            "select 收费项目,附加费名称,用量,价格,金额 from 月附加费 where 收据号=?",
            "select count(*),total(预存金额) from 预存明细 where 户号=?",
            "select total(预存扣款) from 总收费 where 户号 in (select 户号 from 用户表管理 where "
            "父号=?1 union select ?1) and 预存扣款<>0 and 标志=1"};
        for (int k = 0; k < 6; ++k) stmt_[k] = prepare(sql[k]);
    }
    ~RawCounter() {
        for (sqlite3_stmt* s : stmt_) sqlite3_finalize(s);
    }
    // False when the household has no unpaid bill or a write failed.
    bool look_up(const std::string& h, const QDate& today) {
        run(stmt_[0], h);
        run(stmt_[1], h);
        exec("BEGIN");
        bool ok = chain.walk(h, today, &bills);
        ok = exec("COMMIT") && ok;
        for (const RawBill& bill : bills) {
            run(stmt_[2], bill.number);
            run(stmt_[3], bill.number);
        }
        if (run(stmt_[4], h) > 0) run(stmt_[5], h);
        return ok && !bills.empty();
    }
    sqlite3_stmt* readings() { return stmt_[2]; }
    sqlite3_stmt* surcharges() { return stmt_[3]; }
    RawChain chain;
    std::vector<RawBill> bills;  // of the last look-up

private:
    sqlite3_stmt* stmt_[6] = {};
};

// The counter's payment done raw: the bills and their readings marked paid under a new serial
// and the log row, one synced commit; the receipt's rows read by the serial with the carry the
// chain brings to the first bill, and written into a fresh print database.
class RawPayment {
public:
    RawPayment() {
        top_ = prepare("select max(流水号) from 总收费");
        bill_ = prepare(
            "update 总收费 set 收费标志=0,收费人员='收费员甲',收费日期=?,发票号='',流水号=? where "
            "收据号=? and 收费标志=1 and 标志=1 and 户号=?");
        readings_ = prepare("update 抄表总表 set 流水号=? where 收据号=?");
        log_ = prepare(
            "insert into 日志管理 (操作人员,发生时间,上级项目,当前项目,备注) values "
            "('管理员',?,'收费管理','窗口收费',?)");
        by_serial_ = prepare(
            "select 户号,收据号,应收金额,实收金额,实收量,价格,滞纳金,上月接转,本月接转 from 总收费 "
            "where 流水号=? order by 收据号");
        carry_before_ = prepare(
            "select 本月接转+ifnull((select 接转调整 from 接转位置 where "
            "接转位置.收据号=总收费.收据号),0) from 总收费 where 户号=? and 标志=1 and 收据号<? "
            "order by 收据号 desc limit 1");
    }
    ~RawPayment() {
        for (sqlite3_stmt* s : {top_, bill_, readings_, log_, by_serial_, carry_before_})
            sqlite3_finalize(s);
    }
    bool pay(const std::string& h, const std::vector<RawBill>& bills, RawCounter& lines) {
        const QByteArray day = platform::now().date().toString(Qt::ISODate).toUtf8();
        exec("BEGIN IMMEDIATE");
        sqlite3_step(top_);
        const qint64 s = sqlite3_column_int64(top_, 0) + 1;
        sqlite3_reset(top_);
        bool ok = !bills.empty();
        for (const RawBill& b : bills) {
            sqlite3_bind_text(bill_, 1, day.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(bill_, 2, s);
            sqlite3_bind_int64(bill_, 3, b.number);
            sqlite3_bind_text(bill_, 4, h.c_str(), -1, SQLITE_TRANSIENT);
            ok = step_done(bill_) && sqlite3_changes(raw()) == 1 && ok;
            sqlite3_bind_int64(readings_, 1, s);
            sqlite3_bind_int64(readings_, 2, b.number);
            ok = step_done(readings_) && ok;
        }
        const std::string remark = "添加收费记录" + h;
        sqlite3_bind_text(log_, 1, (day + " 09:00:00").constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(log_, 2, remark.c_str(), -1, SQLITE_TRANSIENT);
        ok = step_done(log_) && ok;
        ok = exec("COMMIT") && ok;
        bench::RawPrintDatabase print;
        ok = print.open() && ok;
        double due = 0, paid = 0;
        qint64 first = 0;
        sqlite3_bind_int64(by_serial_, 1, s);
        while (sqlite3_step(by_serial_) == SQLITE_ROW) {
            if (!first) first = sqlite3_column_int64(by_serial_, 1);
            due += column(by_serial_, 2) + column(by_serial_, 6);
            paid += column(by_serial_, 3);
        }
        sqlite3_reset(by_serial_);
        sqlite3_bind_text(carry_before_, 1, h.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(carry_before_, 2, first);
        if (sqlite3_step(carry_before_) == SQLITE_ROW) due -= column(carry_before_, 0);
        sqlite3_reset(carry_before_);
        for (const RawBill& b : bills) {
            sqlite3_bind_int64(lines.readings(), 1, b.number);
            print.readings(lines.readings());
            sqlite3_bind_int64(lines.surcharges(), 1, b.number);
            print.surcharges(lines.surcharges());
        }
        print.household(h, s, due, paid);
        print.close();
        return ok && print.failures == 0;
    }

private:
    sqlite3_stmt *top_ = nullptr, *bill_ = nullptr, *readings_ = nullptr, *log_ = nullptr,
                 *by_serial_ = nullptr, *carry_before_ = nullptr;
};

// A reading correction done raw, in one synced transaction: the reading, the test that its bill
// is unpaid, the meter account, price and surcharge rates, the household's reduction settings,
// the carry the bill before takes out and a new bill number read; the reading rewritten, its
// bill and the bill's surcharge and reduction rows removed, the bill written anew (asking to the
// whole yuan from that carry) at the old bill's place with its surcharge line, the reading
// billed under it, the log row.
class RawCorrection {
public:
    RawCorrection() {
        reading_ = prepare(
            "select 户号,父号,起方,止方,收据号,收费项目,价格类别,抄表人员,抄表日期 from 抄表总表 "
            "where 编号=?");
        unpaid_ = prepare(
            "select 收费标志,ifnull((select 位置 from 接转位置 where "
            "接转位置.收据号=总收费.收据号),"
            "收据号) from 总收费 where 收据号=? and 标志=1");
        meter_ = prepare("select 倍率 from 用户表管理 where 户号=? and 收费项目=?");
        price_ = prepare("select 价格 from 水价类别 where 水价类别=? and 收费项目=?");
        surcharge_ = prepare("select 附加费名称,价格 from 附加费 where 水价类别=? and 收费项目=?");
        reductions_ = prepare("select count(*) from 减免设置 where 户号=?");
        carry_before_ = prepare(
            "select 本月接转+ifnull((select 接转调整 from 接转位置 where "
            "接转位置.收据号=总收费.收据号),0) from 总收费 where 户号=? and 标志=1 and "
            "ifnull((select 位置 from 接转位置 where 接转位置.收据号=总收费.收据号),收据号)<? "
            "order by 收据号 desc limit 1");
        top_ = prepare("select max(收据号) from 总收费");
        rewrite_ = prepare("update 抄表总表 set 起方=?,止方=?,用量=?,水损=0 where 编号=?");
        drop_bill_ = prepare("delete from 总收费 where 收据号=? and 收费标志=1");
        drop_lines_ = prepare("delete from 月附加费 where 收据号=?");
        drop_reductions_ = prepare("delete from 减免明细 where 收据号=?");
        bill_ = prepare(
            "insert into 总收费 (户号,收据号,标志,收费标志,收费项目,价格类别,抄表人员,抄表日期,"
            "收费日期,收费人员,实收量,价格,水费金额,附加费金额,成本金额,差额,应收金额,减免金额,"
            "减免用量,上月接转,本月接转,实收金额,预存扣款,滞纳金,水损) values "
            "(?,?,1,1,?,?,?,?,?,'',?,?,?,?,0,0,?,0,0,?,?,?,0,0,0)");
        line_ = prepare(
            "insert into 月附加费 (户号,附加费名称,用量,价格,金额,收费日期,收据号,收费标志,"
            "收费项目,价格类别) values (?,?,?,?,?,?,?,1,?,?)");
        place_ = prepare("insert or replace into 接转位置 (收据号,户号,位置) values (?,?,?)");
        billed_ = prepare("update 抄表总表 set 是否收费=1,收据号=?,价格=?,实收量=? where 编号=?");
        log_ = prepare(
            "insert into 日志管理 (操作人员,发生时间,上级项目,当前项目,备注) values "
            "('管理员',?,'抄表管理','抄表修改',?)");
    }
    ~RawCorrection() {
        for (sqlite3_stmt* s : {reading_, unpaid_, meter_, price_, surcharge_, reductions_,
                                carry_before_, top_, rewrite_, drop_bill_, drop_lines_,
                                drop_reductions_, bill_, line_, place_, billed_, log_})
            sqlite3_finalize(s);
    }
    // Reading `id` to end `end`; false when the reading was not corrected.
    bool correct(qint64 id, double end) {
        const auto text = [](sqlite3_stmt* s, int c) {
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
        };
        const auto bind = [](sqlite3_stmt* s, int slot, const std::string& v) {
            sqlite3_bind_text(s, slot, v.c_str(), -1, SQLITE_TRANSIENT);
        };
        exec("BEGIN IMMEDIATE");
        sqlite3_bind_int64(reading_, 1, id);
        bool ok = sqlite3_step(reading_) == SQLITE_ROW;
        const std::string account = ok ? text(reading_, 0) : "",
                          household = ok ? text(reading_, 1) : "";
        const double start = ok ? column(reading_, 2) : 0;
        const qint64 old_bill = ok ? sqlite3_column_int64(reading_, 4) : 0;
        const std::string item = ok ? text(reading_, 5) : "",
                          category = ok ? text(reading_, 6) : "",
                          reader = ok ? text(reading_, 7) : "", date = ok ? text(reading_, 8) : "";
        sqlite3_reset(reading_);
        sqlite3_bind_int64(unpaid_, 1, old_bill);
        ok = ok && sqlite3_step(unpaid_) == SQLITE_ROW && sqlite3_column_int(unpaid_, 0) == 1;
        const qint64 place = ok ? sqlite3_column_int64(unpaid_, 1) : 0;
        sqlite3_reset(unpaid_);
        bind(meter_, 1, account);
        bind(meter_, 2, item);
        const double factor = sqlite3_step(meter_) == SQLITE_ROW ? column(meter_, 0) : 0;
        sqlite3_reset(meter_);
        bind(price_, 1, category);
        bind(price_, 2, item);
        const double price = sqlite3_step(price_) == SQLITE_ROW ? column(price_, 0) : 0;
        sqlite3_reset(price_);
        bind(surcharge_, 1, category);
        bind(surcharge_, 2, item);
        std::string surcharge_name;
        double surcharge_price = 0;
        if (sqlite3_step(surcharge_) == SQLITE_ROW) {
            surcharge_name = text(surcharge_, 0);
            surcharge_price = column(surcharge_, 1);
        }
        sqlite3_reset(surcharge_);
        run(reductions_, household);
        bind(carry_before_, 1, household);
        sqlite3_bind_int64(carry_before_, 2, place);
        const double carry_in =
            sqlite3_step(carry_before_) == SQLITE_ROW ? column(carry_before_, 0) : 0;
        sqlite3_reset(carry_before_);
        sqlite3_step(top_);
        const qint64 bill = sqlite3_column_int64(top_, 0) + 1;
        sqlite3_reset(top_);

        const double usage = (end - start) * factor;
        const double water = platform::round_cents(usage * price),
                     sewage = platform::round_cents(usage * surcharge_price);
        const double exact = water + sewage - carry_in;
        const double asked = platform::round_amount(exact, platform::RoundingMode::Units);
        const std::string today = platform::now().date().toString(Qt::ISODate).toStdString();
        sqlite3_bind_double(rewrite_, 1, start);
        sqlite3_bind_double(rewrite_, 2, end);
        sqlite3_bind_double(rewrite_, 3, usage);
        sqlite3_bind_int64(rewrite_, 4, id);
        ok = ok && step_done(rewrite_) && sqlite3_changes(raw()) == 1;
        sqlite3_bind_int64(drop_bill_, 1, old_bill);
        ok = ok && step_done(drop_bill_) && sqlite3_changes(raw()) == 1;
        for (sqlite3_stmt* s : {drop_lines_, drop_reductions_}) {
            sqlite3_bind_int64(s, 1, old_bill);
            ok = ok && step_done(s);
        }
        int slot = 0;
        bind(bill_, ++slot, household);
        sqlite3_bind_int64(bill_, ++slot, bill);
        for (const std::string* v : {&item, &category, &reader, &date, &today})
            bind(bill_, ++slot, *v);
        for (const double v :
             {usage, price, water, sewage, water + sewage, carry_in, asked - exact, asked})
            sqlite3_bind_double(bill_, ++slot, v);
        ok = ok && step_done(bill_);
        bind(line_, 1, household);
        bind(line_, 2, surcharge_name);
        sqlite3_bind_double(line_, 3, usage);
        sqlite3_bind_double(line_, 4, surcharge_price);
        sqlite3_bind_double(line_, 5, sewage);
        bind(line_, 6, today);
        sqlite3_bind_int64(line_, 7, bill);
        bind(line_, 8, item);
        bind(line_, 9, category);
        ok = ok && step_done(line_);
        sqlite3_bind_int64(place_, 1, bill);
        bind(place_, 2, household);
        sqlite3_bind_int64(place_, 3, place);
        ok = ok && step_done(place_);
        sqlite3_bind_int64(billed_, 1, bill);
        sqlite3_bind_double(billed_, 2, price);
        sqlite3_bind_double(billed_, 3, usage);
        sqlite3_bind_int64(billed_, 4, id);
        ok = ok && step_done(billed_);
        bind(log_, 1, today + " 09:00:00");
        bind(log_, 2, "修改抄表库户号：" + account);
        ok = ok && step_done(log_);
        return exec(ok ? "COMMIT" : "ROLLBACK") && ok;
    }

private:
    sqlite3_stmt *reading_ = nullptr, *unpaid_ = nullptr, *meter_ = nullptr, *price_ = nullptr,
                 *surcharge_ = nullptr, *reductions_ = nullptr, *carry_before_ = nullptr,
                 *top_ = nullptr, *rewrite_ = nullptr, *drop_bill_ = nullptr,
                 *drop_lines_ = nullptr, *drop_reductions_ = nullptr, *bill_ = nullptr,
                 *line_ = nullptr, *place_ = nullptr, *billed_ = nullptr, *log_ = nullptr;
};

// ---- the program's side ----------------------------------------------------------------------

bool carry_over_on() { return shell::system_parameters.personal_account == QStringLiteral("开启"); }

// The counter's 查询 of one household, as the window runs it; the bill shown.
charging::ChargingBill counter_lookup(const std::string& h) {
    platform::Connection& db = store::main_connection();
    const charging::HouseholdFound found =
        charging::find_household(db, charging::LookupBy::Number, QString::fromStdString(h));
    if (!found.found || charging::count_unpaid_bills(db, found.number) == 0) return {};
    const shell::RunContext context = shell::program_context();
    tariffs::apply_late_fees_to_unpaid_charges(db, found.number, context.parameters,
                                               context.today());
    return charging::load_charging_bill(db, found.number, carry_over_on());
}

// Its 收费 of the bill shown, 实收 as shown, with the log row; then the receipt. False when not
// paid.
bool counter_payment(const std::string& h, const charging::ChargingBill& bill) {
    platform::Connection& db = store::main_connection();
    charging::PaymentRequest request;
    request.household = QString::fromStdString(h);
    request.bills = bill.bill_numbers;
    request.collector = QStringLiteral("收费员甲");
    request.date = shell::program_context().today();
    request.invoice_number = shell::current_invoice_number;
    request.rule = charging::SerialRule::Counter;
    request.carry_over = bill.carry_over_change(bill.to_collect_text());
    request.chain = carry_over_on();
    request.rounding = shell::rounding_mode(shell::system_parameters);
    request.chain_stamp = bill.chain_stamp;
    request.chain_stamp_read_at = bill.chain_stamp_read_at;
    request.received_text = bill.to_collect_text();
    request.log = charging::PaymentLog{shell::program_context(), QStringLiteral("收费管理"),
                                       QStringLiteral("窗口收费"),
                                       QStringLiteral("添加收费记录") + request.household};
    const charging::PaymentOutcome out = charging::take_payment(db, request, 9);
    if (!out.done || request.bills.empty()) return false;
    reports::build_charge_receipt(db, out.serial, carry_over_on());
    return true;
}

// The id of household i's December reading.
qint64 december_reading(int i) {
    return platform::query_integer(
        store::main_connection(),
        QString::fromStdString("select 编号 from 抄表总表 where 户号='" + account(i) +
                               "' and 抄表日期 like '2023-12-05%'"));
}

// The correction of household i's December reading to one unit more than it has, as the
// window's 保存 runs it (the reading loaded when the window opened, untimed).
struct Correction {
    reading::EditedReading loaded;
    double end = 0;
};
Correction open_correction(int i) {
    Correction c;
    c.loaded = reading::load_edited_reading(store::main_connection(), december_reading(i));
    c.end = c.loaded.end + 1;
    return c;
}
bool correct(const Correction& c) {
    const reading::EditOutcome out =
        reading::correct_reading(store::main_connection(), c.loaded, c.loaded.start, c.end,
                                 c.loaded.loss, c.loaded.date, shell::program_context());
    return out.ok;
}

// ---- the month's commit ----------------------------------------------------------------------

const char kHistoryColumns[] =
    "编号,户号,父号,起方,止方,用量,水损,抄表日期,收费项目,价格类别,抄表人员,是否收费,收据号,流水号,"
    "价格,实收量";
const char kBillColumns[] =
    "户号,收据号,流水号,标志,收费标志,收费项目,价格类别,抄表人员,抄表日期,收费日期,收费人员,实收量,"
    "价格,水费金额,附加费金额,成本金额,差额,应收金额,减免金额,减免用量,上月接转,本月接转,实收金额,"
    "预存扣款,滞纳金,水损";
const char kLineColumns[] =
    "户号,附加费名称,用量,价格,金额,收费日期,收据号,收费标志,收费项目,价格类别";

struct Written {
    Rows history, bills, lines;
};
std::map<int, Written> g_commit;  // by register size

qint64 year_rows(int n) {
    return static_cast<qint64>(kMonths) * n +
           kOldBills * static_cast<qint64>(std::min(n, 200) / 20);
}
qint64 last_year_receipt(int n) { return receipt(n, n, kMonths); }

// The even households' January readings added to the pending batch: every household's pending.
bool complete_the_batch(int n) {
    exec("BEGIN");
    sqlite3_stmt* pending = prepare(
        "insert into 抄表管理 (户号,父号,起方,止方,用量,水损,抄表日期,收费项目,价格类别,抄表人员,"
        "价格) values (?,?,?,?,?,0,'2024-01-05','水费','居民',?,2.5)");
    for (int i = 2; i <= n; i += 2) {
        const std::string a = account(i), h = household(i);
        sqlite3_bind_text(pending, 1, a.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(pending, 2, h.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(pending, 3, start_reading(i, 13));
        sqlite3_bind_double(pending, 4, start_reading(i, 13) + usage(i, 13));
        sqlite3_bind_double(pending, 5, usage(i, 13));
        sqlite3_bind_text(pending, 6, reader_of(i), -1, SQLITE_STATIC);
        sqlite3_step(pending);
        sqlite3_reset(pending);
    }
    sqlite3_finalize(pending);
    return exec("COMMIT");
}

void BM_MonthCommit(benchmark::State& state) {
    ON_FRESH_REGISTER(state, 'a');
    const int n = size_of(state);
    complete_the_batch(n);
    set_day(20);
    for (auto _ : state) {
        Progress progress("抄表入库", n);
        int done = 0;
        reading::CommitHooks hooks;
        hooks.progress_step = [&] { progress.at(++done); };
        const reading::CommitOutcome out =
            reading::commit_month(store::main_connection(), shell::program_context(), hooks);
        if (!out.moved || out.bills_written != n) state.SkipWithError("the commit failed");
    }
    const std::string year = std::to_string(year_rows(n));
    Written& w = g_commit[n];
    const auto take = [](const std::string& sql) {
        return bench::take_rows(store::main_connection(), QString::fromStdString(sql));
    };
    w.history =
        take(std::string("select ") + kHistoryColumns + " from 抄表总表 where 编号>" + year);
    w.bills = take(std::string("select ") + kBillColumns + " from 总收费 where 收据号>" +
                   std::to_string(last_year_receipt(n)));
    w.lines = take(std::string("select ") + kLineColumns + " from 月附加费 where rowid>" + year);
    if (static_cast<int>(w.bills.size()) != n) state.SkipWithError("not every household billed");
}

// The same rows written raw, each new bill after reading its household's chain, whose end it
// carries in.
void BM_MonthCommitRaw(benchmark::State& state) {
    ON_FRESH_REGISTER(state, 'b');
    const int n = size_of(state);
    const Written& w = g_commit[n];
    if (w.bills.empty()) {
        state.SkipWithError("the commit did not run");
        return;
    }
    complete_the_batch(n);
    // The commit derives each household's chain whole before its new bill carries in what the
    // chain's end carries out: the raw side reads the same chain, in chain order.
    sqlite3_stmt* carry = prepare(
        "select 总收费.收据号,ifnull(接转位置.位置,总收费.收据号),总收费.收费标志,总收费.收费人员,"
        "总收费.应收金额,总收费.减免金额,总收费.滞纳金,总收费.实收金额,总收费.预存扣款,"
        "总收费.上月接转,总收费.本月接转,ifnull(接转位置.接转调整,0),总收费.流水号 from 总收费 "
        "left join 接转位置 on 接转位置.收据号=总收费.收据号 where 总收费.标志=1 and 总收费.户号=? "
        "order by 2,1");
    for (auto _ : state) {
        exec("BEGIN");
        bool ok = bench::write_rows(bench::prepare_insert(raw(), "抄表总表", kHistoryColumns),
                                    w.history) &&
                  exec("delete from 抄表管理");
        for (const auto& bill : w.bills) {
            sqlite3_bind_text(carry, 1, bill[0].constData(), static_cast<int>(bill[0].size()),
                              SQLITE_TRANSIENT);
            drain(carry);
        }
        ok = ok &&
             bench::write_rows(bench::prepare_insert(raw(), "总收费", kBillColumns), w.bills) &&
             bench::write_rows(bench::prepare_insert(raw(), "月附加费", kLineColumns), w.lines);
        if (!exec("COMMIT") || !ok) state.SkipWithError("raw commit failed");
    }
    sqlite3_finalize(carry);
}

// ---- the late-fee run --------------------------------------------------------------------------

charging::BatchRequest batch_request() {
    charging::BatchRequest request;
    request.reader = QStringLiteral("张三");
    request.collector = QStringLiteral("收费员甲");
    return request;
}

bool add_collector() {
    return exec(
        "insert into 收费员 (收费人员,密码,许可) select '收费员甲','',1 where not exists "
        "(select 1 from 收费员 where 收费人员='收费员甲')");
}

// A clerk's program has run its statements and shown its progress before; the bench's process
// has not, and its first run of a job (the late-fee run, batch charging: the same walk over
// every household) would pay for the first run of the code, which the raw side (run later in
// the process) does not. So one click of batch charging goes first, untimed, on the small
// register's second copy (laid afresh by the raw side before it runs).
void warm_up_the_process() {
    static bool warm = false;
    if (warm || !g_registers->restore(kSmall, 'b')) return;
    warm = true;
    add_collector();
    charging::run_batch_charging(store::main_connection(), batch_request(),
                                 shell::program_context());
}

std::map<int, int> g_fee_bills;  // by size: the bills the raw run wrote

void BM_LateFeeRun(benchmark::State& state) {
    set_day(20);
    warm_up_the_process();
    ON_FRESH_REGISTER(state, 'a');
    const int n = size_of(state);
    set_day(20);
    platform::Connection& db = store::main_connection();
    for (auto _ : state) {
        const shell::RunContext context = shell::program_context();
        Progress progress("late-fee run", n);
        platform::Transaction run(db);
        int failures = 0;
        for (int i = 1; i <= n; ++i) {
            failures +=
                tariffs::apply_late_fees_to_unpaid_charges(db, QString::fromStdString(household(i)),
                                                           context.parameters, context.today())
                    .failures;
            progress.at(i);
        }
        if (!run.commit() || failures) state.SkipWithError("the run failed");
    }
}

void BM_LateFeeRunRaw(benchmark::State& state) {
    ON_FRESH_REGISTER(state, 'b');
    const int n = size_of(state);
    set_day(20);
    for (auto _ : state) {
        RawChain chain;
        std::vector<RawBill> unpaid;
        const QDate today = platform::now().date();
        Progress progress("raw late-fee run", n);
        exec("BEGIN");
        bool ok = true;
        for (int i = 1; i <= n; ++i) {
            ok = chain.walk(household(i), today, &unpaid) && ok;
            progress.at(i);
        }
        if (!exec("COMMIT") || !ok) state.SkipWithError("raw run failed");
        g_fee_bills[n] = chain.written;
    }
    // Every December bill took its fee.
    if (g_fee_bills[n] != n) state.SkipWithError("the raw run wrote another number of bills");
}

// ---- the counter -----------------------------------------------------------------------------

// Look-ups on the register the late-fee run left (fees of the 20th): each side first looks up
// its households once untimed (the pages warm, the fees of that day written), then on the next
// day, when every fee moves, timed; then again that day, when none does.
void BM_LookupNewDay(benchmark::State& state) {
    ON_REGISTER(state, 'a');
    const int n = size_of(state);
    set_day(21);
    for (int k = 1; k <= kLookups; ++k) counter_lookup(household(lookup_household(n, k)));
    set_day(22);
    int k = 0;
    for (auto _ : state)
        if (counter_lookup(household(lookup_household(n, ++k))).bill_numbers.empty())
            state.SkipWithError("no bill shown");
}

void BM_LookupSameDay(benchmark::State& state) {
    ON_REGISTER(state, 'a');
    const int n = size_of(state);
    int k = 0;
    set_day(22);
    for (auto _ : state)
        if (counter_lookup(household(lookup_household(n, ++k))).bill_numbers.empty())
            state.SkipWithError("no bill shown");
}

void BM_LookupNewDayRaw(benchmark::State& state) {
    ON_REGISTER(state, 'a');
    const int n = size_of(state);
    RawCounter q;
    set_day(23);
    const QDate warm = platform::now().date();
    for (int k = 1; k <= kLookups; ++k) q.look_up(household(lookup_household(n, k)), warm);
    const int written = q.chain.written;
    set_day(24);
    const QDate today = platform::now().date();
    int k = 0;
    for (auto _ : state)
        if (!q.look_up(household(lookup_household(n, ++k)), today)) state.SkipWithError("no bill");
    if (q.chain.written - written < kLookups) state.SkipWithError("a fee did not move");
}

void BM_LookupSameDayRaw(benchmark::State& state) {
    ON_REGISTER(state, 'a');
    const int n = size_of(state);
    RawCounter q;
    int k = 0;
    set_day(24);
    const QDate today = platform::now().date();
    for (auto _ : state)
        if (!q.look_up(household(lookup_household(n, ++k)), today)) state.SkipWithError("no bill");
    if (q.chain.written != 0) state.SkipWithError("the raw look-up wrote");
}

// The payment of a household looked up just before (untimed), with its receipt.
void BM_CounterPayment(benchmark::State& state) {
    ON_REGISTER(state, 'a');
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string h = household(payment_household(++k));
        const charging::ChargingBill bill = counter_lookup(h);
        state.ResumeTiming();
        if (!counter_payment(h, bill)) {
            state.SkipWithError("not paid");
            break;
        }
    }
}

void BM_CounterPaymentRaw(benchmark::State& state) {
    ON_REGISTER(state, 'a');
    RawCounter q;
    RawPayment payment;
    const QDate today = platform::now().date();
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string h = household(payment_household(++k) + 100);
        q.look_up(h, today);
        state.ResumeTiming();
        if (!payment.pay(h, q.bills, q)) state.SkipWithError("raw payment failed");
    }
}

// ---- corrections -----------------------------------------------------------------------------

void BM_Correction(benchmark::State& state) {
    ON_REGISTER(state, 'a');
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Correction c = open_correction(correction_household(++k));
        state.ResumeTiming();
        if (!correct(c)) state.SkipWithError("not corrected");
    }
}

void BM_CorrectionRaw(benchmark::State& state) {
    ON_REGISTER(state, 'a');
    RawCorrection raw_correction;
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Correction c = open_correction(correction_household(++k) + 100);
        state.ResumeTiming();
        if (!raw_correction.correct(c.loaded.id, c.end)) state.SkipWithError("not corrected");
    }
}

// ---- a chain of 300 bills against one of 12
// ------------------------------------------------------

// On a day of their own (their fees are the 20th's), each of the five households: its December
// reading corrected, then looked up and paid as shown, with the receipt. The raw side takes the
// five households after them.
void chain_correction(benchmark::State& state, int (*household_of)(int)) {
    ON_REGISTER(state, 'a');
    set_day(25);
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Correction c = open_correction(household_of(++k));
        state.ResumeTiming();
        if (!correct(c)) state.SkipWithError("not corrected");
    }
}
void chain_payment(benchmark::State& state, int (*household_of)(int)) {
    ON_REGISTER(state, 'a');
    set_day(25);
    int k = 0;
    for (auto _ : state) {
        const std::string h = household(household_of(++k));
        if (!counter_payment(h, counter_lookup(h))) state.SkipWithError("not paid");
    }
}
void BM_LongCorrection(benchmark::State& state) { chain_correction(state, long_household); }
void BM_ShortCorrection(benchmark::State& state) { chain_correction(state, short_household); }
void BM_LongPayment(benchmark::State& state) { chain_payment(state, long_household); }
void BM_ShortPayment(benchmark::State& state) { chain_payment(state, short_household); }

void BM_LongCorrectionRaw(benchmark::State& state) {
    ON_REGISTER(state, 'a');
    RawCorrection raw_correction;
    int k = kChains;
    for (auto _ : state) {
        state.PauseTiming();
        const Correction c = open_correction(long_household(++k));
        state.ResumeTiming();
        if (!raw_correction.correct(c.loaded.id, c.end)) state.SkipWithError("not corrected");
    }
}
void BM_LongPaymentRaw(benchmark::State& state) {
    ON_REGISTER(state, 'a');
    set_day(25);
    RawCounter q;
    RawPayment payment;
    const QDate today = platform::now().date();
    int k = kChains;
    for (auto _ : state) {
        const std::string h = household(long_household(++k));
        if (!q.look_up(h, today) || !payment.pay(h, q.bills, q))
            state.SkipWithError("raw payment failed");
    }
}

// ---- batch charging
// ------------------------------------------------------------------------------

// What the click paid, by bill: its money columns as the click left them.
struct PaidBill {
    qint64 bill, serial;
    double to_collect, prepaid, fee, carry_in, carry_out;
    QByteArray collector, household;
};
std::map<int, std::vector<PaidBill>> g_paid;  // by register size

// The click on 执行 confirmed, on the register as built (fees not charged yet): every household
// whose balance covers its December bill settled (thirteen in twenty), then reader 张三's charged.
void BM_BatchCharging(benchmark::State& state) {
    set_day(20);
    warm_up_the_process();
    ON_FRESH_REGISTER(state, 'a');
    const int n = size_of(state);
    add_collector();
    for (auto _ : state) {
        Progress progress("batch charging", n / 2);
        int done = 0;
        charging::BatchProgress bar;
        bar.step = [&] { progress.at(++done); };
        const charging::BatchRunOutcome out = charging::run_batch_charging(
            store::main_connection(), batch_request(), shell::program_context(), bar);
        if (out.messages.empty() || out.messages.back().text != charging::kBatchDone)
            state.SkipWithError("the run failed");
    }
    std::vector<PaidBill>& paid = g_paid[n];
    paid.clear();
    platform::RecordSet rows;
    platform::query_open(
        rows, store::main_connection(),
        QString::fromStdString("select 收据号,流水号,实收金额,预存扣款,滞纳金,上月接转,本月接转,"
                               "收费人员,户号 from 总收费 where 收费标志=0 and 收据号>" +
                               std::to_string(receipt(n, n, kMonths - 1))));
    for (; !platform::recordset_eof(rows); platform::recordset_move_next(rows)) {
        const auto number = [&](int c) { return platform::recordset_field_number(rows, c); };
        paid.push_back({static_cast<qint64>(number(0)), static_cast<qint64>(number(1)), number(2),
                        number(3), number(4), number(5), number(6),
                        platform::recordset_field_text(rows, 7).toUtf8(),
                        platform::recordset_field_text(rows, 8).toUtf8()});
    }
    int expected = 0;
    for (int i = 1; i <= n; ++i) expected += i % 20 < 13 || i % 2;
    if (static_cast<int>(paid.size()) != expected)
        state.SkipWithError("not every bill settled or charged");
}

// The click's rows by hand from the register as built: each household that holds a prepayment
// has its balance and its chain read, then every other household of 张三 its chain; the settled
// bills written in one transaction, the charged ones and the log row in another, each bill with
// the money columns the click gave it under its serial, its reading under the same serial.
void BM_BatchChargingRaw(benchmark::State& state) {
    ON_FRESH_REGISTER(state, 'b');
    const int n = size_of(state);
    set_day(20);
    const std::vector<PaidBill>& paid = g_paid[n];
    if (paid.empty()) {
        state.SkipWithError("the click did not run");
        return;
    }
    sqlite3_stmt* deposits =
        prepare("select total(预存金额) from 预存明细 where 户号=? and 标志=1");
    sqlite3_stmt* spent =
        prepare("select total(预存扣款) from 总收费 where 户号=? and 预存扣款<>0 and 标志=1");
    sqlite3_stmt* bill = prepare(
        "update 总收费 set "
        "收费标志=0,实收金额=?,预存扣款=?,滞纳金=?,上月接转=?,本月接转=?,收费人员=?,"
        "收费日期='2024-01-20',流水号=? where 收据号=? and 收费标志=1");
    sqlite3_stmt* reading = prepare("update 抄表总表 set 流水号=? where 收据号=?");
    for (auto _ : state) {
        RawChain chain;
        chain.dry = true;
        std::vector<RawBill> unpaid;
        const QDate today = platform::now().date();
        bool ok = true;
        for (const bool settled : {true, false}) {
            ok = exec("BEGIN IMMEDIATE") && ok;
            // The reads of the households this transaction writes: a chain walk reads and
            // checks what the bills ask (its own writes are the click's rows below).
            for (int i = 1; i <= n; ++i) {
                const bool prepaid = i % 20 < 13;
                if (settled != prepaid || (!settled && i % 2 == 0)) continue;
                const std::string h = household(i);
                if (settled) {
                    run(deposits, h);
                    run(spent, h);
                }
                ok = chain.walk(h, today, &unpaid) && ok;
            }
            for (const PaidBill& b : paid) {
                if ((b.collector == "预存扣款") != settled) continue;
                sqlite3_bind_double(bill, 1, b.to_collect);
                sqlite3_bind_double(bill, 2, b.prepaid);
                sqlite3_bind_double(bill, 3, b.fee);
                sqlite3_bind_double(bill, 4, b.carry_in);
                sqlite3_bind_double(bill, 5, b.carry_out);
                sqlite3_bind_text(bill, 6, b.collector.constData(), -1, SQLITE_STATIC);
                sqlite3_bind_int64(bill, 7, b.serial);
                sqlite3_bind_int64(bill, 8, b.bill);
                ok = step_done(bill) && sqlite3_changes(raw()) == 1 && ok;
                sqlite3_bind_int64(reading, 1, b.serial);
                sqlite3_bind_int64(reading, 2, b.bill);
                ok = step_done(reading) && ok;
            }
            if (!settled)
                ok = exec(
                         "insert into 日志管理 (操作人员,发生时间,上级项目,当前项目,备注) values "
                         "('管理员','2024-01-20 09:00:00','收费管理','批量收费','执行批量收费')") &&
                     ok;
            ok = exec("COMMIT") && ok;
        }
        if (!ok) state.SkipWithError("raw writes failed");
    }
    for (sqlite3_stmt* s : {deposits, spent, bill, reading}) sqlite3_finalize(s);
}

#define ONCE(name) BENCHMARK(name)->Apply(once_on_each_register)
#define TIMES(name, times)              \
    BENCHMARK(name)                     \
        ->Arg(kSmall)                   \
        ->Arg(large_size())             \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(times)             \
        ->UseRealTime()
ONCE(BM_MonthCommit);
ONCE(BM_MonthCommitRaw);
ONCE(BM_LateFeeRun);
ONCE(BM_LateFeeRunRaw);
TIMES(BM_LookupNewDay, kLookups);
TIMES(BM_LookupSameDay, kLookups);
TIMES(BM_LookupNewDayRaw, kLookups);
TIMES(BM_LookupSameDayRaw, kLookups);
TIMES(BM_CounterPayment, kPayments);
TIMES(BM_CounterPaymentRaw, kPayments);
TIMES(BM_Correction, kCorrections);
TIMES(BM_CorrectionRaw, kCorrections);
TIMES(BM_LongCorrection, kChains);
TIMES(BM_ShortCorrection, kChains);
TIMES(BM_LongCorrectionRaw, kChains);
TIMES(BM_LongPayment, kChains);
TIMES(BM_ShortPayment, kChains);
TIMES(BM_LongPaymentRaw, kChains);
ONCE(BM_BatchCharging);
ONCE(BM_BatchChargingRaw);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Registers registers(Flavour::Chain);
    g_registers = &registers;
    if (!start_history_bench(&argc, argv, registers, {'a', 'b'})) return 1;
    bench::BenchUser user;
    platform::set_ui_backend(&user);
    // What the program installs at start: batch charging settles from balances first.
    charging::install_batch_settlement();

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string large = std::to_string(large_size()), small = std::to_string(kSmall);
    // The whole-register jobs: against raw at each size, and per household 200,000/1,000.
    const struct {
        const char *what, *name, *raw;
    } jobs[] = {
        {"抄表入库", "BM_MonthCommit", "BM_MonthCommitRaw"},
        {"late-fee run", "BM_LateFeeRun", "BM_LateFeeRunRaw"},
        {"batch charging", "BM_BatchCharging", "BM_BatchChargingRaw"},
    };
    const std::string once = "/iterations:1/real_time";
    for (const auto& j : jobs) {
        for (const int size : {kSmall, large_size()}) {
            const std::string at = "/" + std::to_string(size) + once;
            const std::string what = std::string(j.what) + " vs raw at " + std::to_string(size);
            reporter.print_ratio(what.c_str(), j.name + at, "job", j.raw + at, "raw", "3");
        }
        const double big = reporter.times[j.name + ("/" + large) + once];
        const double little = reporter.times[j.name + ("/" + small) + once];
        if (big > 0 && little > 0)
            bench::print_target_line(
                bench::format("ratio %s per household %d/%d", j.what, large_size(), kSmall),
                big / large_size() / (little / kSmall), "%.2f", "", "2");
    }
    // The actions on one household: against raw at each size, and 200,000/1,000.
    const struct {
        const char *what, *name, *raw;
        int times;
    } actions[] = {
        {"counter 查询 on a new day", "BM_LookupNewDay", "BM_LookupNewDayRaw", kLookups},
        {"counter 查询 again the same day", "BM_LookupSameDay", "BM_LookupSameDayRaw", kLookups},
        {"counter 收费", "BM_CounterPayment", "BM_CounterPaymentRaw", kPayments},
        {"reading correction", "BM_Correction", "BM_CorrectionRaw", kCorrections},
        {"correction, 300-bill chain", "BM_LongCorrection", "BM_LongCorrectionRaw", kChains},
        {"查询 and 收费, 300-bill chain", "BM_LongPayment", "BM_LongPaymentRaw", kChains},
    };
    for (const auto& a : actions) {
        const std::string suffix = "/iterations:" + std::to_string(a.times) + "/real_time";
        print_size_ratio(reporter, a.what, a.name, suffix, "2");
        for (const int size : {kSmall, large_size()}) {
            const std::string at = "/" + std::to_string(size) + suffix;
            const std::string what = std::string(a.what) + " vs raw at " + std::to_string(size);
            reporter.print_ratio(what.c_str(), a.name + at, "action", a.raw + at, "raw", "3");
        }
    }
    // A chain of 300 bills against one of 12, at each size.
    const std::string chains = "/iterations:" + std::to_string(kChains) + "/real_time";
    for (const int size : {kSmall, large_size()}) {
        const std::string at = "/" + std::to_string(size) + chains;
        for (const auto& [what, long_name, short_name] :
             {std::tuple{"correction", "BM_LongCorrection", "BM_ShortCorrection"},
              std::tuple{"查询 and 收费", "BM_LongPayment", "BM_ShortPayment"}}) {
            const std::string line =
                std::string(what) + " 300-bill/12-bill chain at " + std::to_string(size);
            reporter.print_ratio(line.c_str(), long_name + at, "300 bills",
                                 std::string(short_name) + at, "12 bills", "3");
        }
    }
    platform::set_ui_backend(nullptr);
    platform::clear_clock_for_tests();
    shell::free_program_variables();
    charging::batch_pay_from_prepayments_hook() = nullptr;
    benchmark::Shutdown();
    return 0;
}
