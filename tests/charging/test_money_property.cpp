// Money as a property of every path: random sequences of whatever households meet, in any
// order: the month's commit, counter and card payments typed as shown, with more and with less,
// batch charging, settling from the balance, a deposit and its void, the void of any payment or
// of a bill's serial settled at birth, a reading's correction and deletion, the late-fee run,
// the administrator's 收费修改 of a paid bill's money, a payment at a seat whose figures went
// stale, and payments as an earlier version took them (the change written on the paid bill
// alone); over several households at once, with carry-over on and off, under each rounding
// rule, with late fees off, fixed and by rate, with and without a permanent reduction. After
// every step, for every household:
// - money is conserved (carry-over on): what its valid bills take in (cash, 预存扣款) less what
//   they bill (应收金额 less 减免金额, plus 滞纳金) is what its chain carries out;
// - no bill records a negative 实收金额;
// - every bill holds what the walk over its bills' own money gives (money_property_walk.h),
//   and the chain carries out what the walk ends on;
// - a fee item's bills stand in the chain in the order of their months;
// - no serial is given to new bills once it was given (a serial once, whatever was deleted);
// - the household equals its twin, driven in step beside it without the detours (a payment
//   and its void, a deposit that settles nothing and its void, a correction to the same values
//   or away and back, an empty commit, a late-fee run again, a 收费修改 and its undoing), every
//   stored carry column included.
// Each counter look-up checks that its figures add up, each payment that its receipt adds up.
// An operation refused is a fault, unless its refusal is one of the meant ones named below.
// Named rows replay fixed sequences: faults the walk over the chain mends, and faults found
// before. A failure prints the sequence (the seed and every step) so that it can be replayed:
// FEE_PROPERTY_SEED=<seed> FEE_PROPERTY_RUNS=1. FEE_PROPERTY_RUNS widens the random run
// (sequences per rounding rule), FEE_PROPERTY_STEPS lengthens each sequence, FEE_PROPERTY_TRACE
// prints every step with the bills it left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "charging/batch_charging.h"
#include "charging/charging_bill.h"
#include "charging/payment_changes.h"
#include "charging/payments.h"
#include "charging/prepay_settlement.h"
#include "charging/prepayments.h"
#include "charging_fixture.h"
#include "money_property_walk.h"
#include "platform/db.h"
#include "platform/money.h"
#include "reading/monthly_commit.h"
#include "reading/reading_edit.h"
#include "reports/print_database.h"
#include "tariffs/bills.h"
#include "tariffs/carry_chain.h"
#include "tariffs/household_bills.h"
#include "tariffs/late_fees.h"

namespace charging_test {
namespace {

using namespace money_property;

// --- the refusals the program means ---------------------------------------------------------
// Anything else refused is a fault.
// - The counter with carry-over off refuses 实收 below what is asked (no later bill would
//   take the debt) ...
const QString kShortWithoutCarryOver = s("个人帐户未开启");
// ... and above it (no later bill would give the credit back): refused, whatever the words.
// - A payment whose household's chain changed since its figures were shown.
const QString& kStaleSeat = charging::kPaymentChanged;
// - The void of a serial whose bills took no cash and no balance (carried-in credit, a rest
//   rounded to nothing): nothing to put back.
const QString& kNothingTaken = charging::kVoidSettledAtBirth;
// - The correction or deletion of a reading whose bill was paid with money.
const QString kPaidNoCorrection = s("该条抄表记录已经收费不能修改！");
const QString kPaidNoDeletion = s("该条抄表记录已经收费不能删除！");
// - Batch charging with nothing unpaid anywhere.
const QString& kBatchNothing = charging::kBatchNothingToCharge;

enum class Rounding { Cents, Halves, Units };
enum class Fees { Off, Fixed, Rate };

struct Config {
    Rounding rounding = Rounding::Cents;
    bool carry_over = true;
    Fees late_fees = Fees::Off;
    int households = 1;
    // Every household has a permanent partial reduction by amount of 5.00.
    bool reduction = false;
};

enum class Kind {
    Commit,    // a month's readings: a = 水费 m³, b = 电费 units of household `who` (0: none)
    LateFees,  // the late-fee run
    PayShown,  // the counter (the card window with `card`), 实收 typed as shown
    PayMore,   // ... a more than shown
    PayLess,   // ... a less than shown (never below 0), the arrears confirmed
    Batch,     // batch charging of every household
    Settle,    // settling from the prepaid balance
    Deposit,   // a deposit of a (settling what it covers)
    DepositVoid,  // the void of deposit number `target` (-1: the last)
    PayVoid,      // the void of payment number `target` (-1: the last)
    VoidBirth,    // the void of the serial of the last bill settled at birth
    Correct,      // reading number `target` corrected to a units
    Delete,       // reading number `target` deleted
    Edit,  // 收费修改 of the last bill of payment `target`: 实收 and 本期结余 moved by a
           // (b = 1: 应收 moved by a and 本期结余 by −a)
    LegacyPay,  // a payment typed a more, as an earlier version wrote it (the twin: PayMore)
    Stale,      // a seat shows the bills, payment `target` is voided elsewhere, the seat pays
};

// None: both households, then compared. Open: the household alone, not compared. Close: the
// household alone, then compared. Apart: both (the twin with its own figures), not compared.
// Unwalked: both, rows written as an earlier version wrote them, which the program meets at
// the next step: nothing of the pair is checked yet.
enum class Detour { None, Open, Close, Apart, Unwalked };

struct Step {
    Kind kind;
    double a = 0, b = 0;
    int target = -1;
    Detour detour = Detour::None;
    int who = 0;  // the household (the pair's index)
    // The twin's own figures where they differ (Apart): its commit's readings, its payment's a.
    std::optional<std::pair<double, double>> twin = std::nullopt;
    // A commit: the readings of the other households (index: the pair).
    std::vector<std::pair<double, double>> others = {};
    bool card = false;
};

std::string describe(const Step& s) {
    std::ostringstream o;
    if (s.kind != Kind::Commit && s.kind != Kind::Batch) o << "#" << s.who << " ";
    const char* payer = s.card ? "card" : "counter";
    switch (s.kind) {
        case Kind::Commit:
            o << "commit #" << s.who << " 水费 " << s.a << " 电费 " << s.b;
            for (std::size_t i = 0; i < s.others.size(); ++i)
                if (static_cast<int>(i) != s.who &&
                    (s.others[i].first > 0 || s.others[i].second > 0))
                    o << ", #" << i << " 水费 " << s.others[i].first << " 电费 "
                      << s.others[i].second;
            break;
        case Kind::LateFees:
            o << "late-fee run";
            break;
        case Kind::PayShown:
            o << payer << ", typed as shown";
            break;
        case Kind::PayMore:
            o << payer << ", typed " << s.a << " more";
            break;
        case Kind::PayLess:
            o << payer << ", typed " << s.a << " less";
            break;
        case Kind::Batch:
            o << "batch charging";
            break;
        case Kind::Settle:
            o << "settle from the balance";
            break;
        case Kind::Deposit:
            o << "deposit " << s.a;
            break;
        case Kind::DepositVoid:
            o << "void deposit #" << s.target;
            break;
        case Kind::PayVoid:
            o << "void payment #" << s.target;
            break;
        case Kind::VoidBirth:
            o << "void the serial of the last bill settled at birth";
            break;
        case Kind::Correct:
            o << "correct reading #" << s.target << " to " << s.a;
            break;
        case Kind::Delete:
            o << "delete reading #" << s.target;
            break;
        case Kind::Edit:
            o << "收费修改 of payment #" << s.target << ": " << (s.b == 1 ? "应收 " : "实收 ")
              << (s.a >= 0 ? "+" : "") << s.a;
            break;
        case Kind::LegacyPay:
            o << "payment typed " << s.a << " more, as an earlier version";
            break;
        case Kind::Stale:
            o << "a seat shows the bills, payment #" << s.target
              << " is voided elsewhere, the seat pays as shown";
            break;
    }
    if (s.twin) o << " (the twin: " << s.twin->first << ", " << s.twin->second << ")";
    if (s.detour == Detour::Open || s.detour == Detour::Close) o << " (detour)";
    if (s.detour == Detour::Apart) o << " (apart)";
    if (s.detour == Detour::Unwalked) o << " (rows written directly)";
    return o.str();
}

const double kWaterPrice = 3.3;  // 0.1 m³ is 0.33: nothing under halves and whole yuan
const double kElectricityPrice = 0.6;

struct Household {
    QString number, water, electricity;  // the household and its two meter accounts
    double water_end = 0, electricity_end = 0;
    struct Payment {
        qint64 serial = 0;  // a deposit's receipt
        bool voided = false;
    };
    std::vector<Payment> payments;  // counter, card, batch and legacy payments, settlements
    std::vector<Payment> deposits;
};

// A reading the steps committed: its account (water or electricity) and month.
struct Reading {
    bool water = true;
    QDate date;
    double usage = 0;
    bool gone = false;
};

struct Row {
    const char* name;
    Config config;
    std::vector<Step> steps;
    // The fault the row waits for, while it is not mended: the row is skipped naming it.
    const char* waits_for = nullptr;
};

QString two(double value) { return QString::fromStdString(fen(value)); }

platform::RoundingMode rounding_mode(Rounding r) {
    return r == Rounding::Cents    ? platform::RoundingMode::Cents
           : r == Rounding::Halves ? platform::RoundingMode::Halves
                                   : platform::RoundingMode::Units;
}

class MoneyProperty : public ChargingTest {
public:
    void SetUp() override {
        ChargingTest::SetUp();
        exec(s("insert into 水价类别 (编号,水价类别,收费项目,价格,基本方,电损率) values "
               "(9,'居民','水费',") +
             n(kWaterPrice) + s(",0,0)"));
        exec(s("insert into 水价类别 (编号,水价类别,收费项目,价格,基本方,电损率) values "
               "(10,'照明','电费',") +
             n(kElectricityPrice) + s(",0,0)"));
    }

    // --- the run ---------------------------------------------------------------------------

    void start(const Config& config) {
        config_ = config;
        params.personal_account = config.carry_over ? s("开启") : s("关闭");
        params.rounding_enabled = config.rounding == Rounding::Cents ? s("假") : s("真");
        params.rounding_position = config.rounding == Rounding::Halves ? s("十分位") : s("个位");
        params.late_fee_enabled = config.late_fees == Fees::Off ? s("关闭") : s("开启");
        params.late_fee_mode = config.late_fees == Fees::Rate ? s("按利率") : s("固定金额");
        params.late_fee_value = config.late_fees == Fees::Rate ? s("0.5") : s("0.3");
        params.late_fee_start_day = s("1");
        shell::system_parameters = params;
        households_.clear();
        priced_by_hand_.clear();
        readings_.assign(static_cast<std::size_t>(config.households), {});
        for (int i = 0; i < 2 * config.households; ++i) households_.push_back(make_household());
        month_ = QDate(2023, 12, 1);
        today_ = QDate(2023, 12, 5);
        log_.clear();
    }

    Household make_household() {
        Household h;
        h.number = QStringLiteral("%1").arg(++made_, 4, 10, QLatin1Char('0'));
        h.water = h.number + s("01");
        h.electricity = h.number + s("11");
        exec(s("insert into 用户信息表 (户号,父号,用户名,居住街道,详细地址,磁卡号码,助记词,性质) "
               "values (") +
             q(h.number) + s(",'0','户") + h.number + s("','东区','1号楼','','',0)"));
        for (const auto& [account, item, category] :
             {std::tuple{h.water, s("水费"), s("居民")},
              std::tuple{h.electricity, s("电费"), s("照明")}})
            exec(s("insert into 用户表管理 (户号,父号,收费项目,价格类别,抄表人员,倍率,状态,"
                   "计量编号) values (") +
                 q(account) + u',' + q(h.number) + u',' + q(item) + u',' + q(category) +
                 s(",'张三',1,'正常','M1')"));
        if (config_.reduction)
            exec(s("insert into 减免设置 (户号,减免方式,减免期限,减免金额,减免用量,减免次数,"
                   "减免类型) values (") +
                 q(h.number) + s(",'部分减免','永久',5,0,0,'按金额')"));
        return h;
    }

    bool carry_over() const { return config_.carry_over; }
    platform::RoundingMode rule() const { return rounding_mode(config_.rounding); }
    shell::RunContext run_context() const {
        return {QDateTime(today_, QTime(10, 0, 0)), params, operator_name};
    }
    static int twin_of(int pair) { return 2 * pair + 1; }
    static int driven(int pair) { return 2 * pair; }

    // Runs the steps, checking after each; stops at the first failure and prints the sequence.
    void run_steps(const std::vector<Step>& steps, const std::string& heading) {
        for (const Step& step : steps) {
            apply(step);
            if (HasFailure()) break;
        }
        if (HasFailure()) ADD_FAILURE() << heading << "\n" << sequence_text();
    }

    void apply(const Step& step) {
        if (step.kind != Kind::Commit) today_ = std::min(today_.addDays(1), last_day_of_month());
        log_.push_back(describe(step));
        const int at = static_cast<int>(log_.size());
        const bool both = step.detour == Detour::None || step.detour == Detour::Apart ||
                          step.detour == Detour::Unwalked;
        const int pair = step.who;
        if (step.detour == Detour::Open)
            payments_before_detour_ = house(driven(pair)).payments.size();
        if (step.kind == Kind::Commit) {
            commit(step, both);
        } else if (step.kind == Kind::Batch) {
            batch(at);
        } else {
            run_on(driven(pair), step, false, at);
            if (both) {
                run_on(twin_of(pair), step, true, at);
            } else {
                // The twin keeps the numbering of payments and deposits: what a detour took
                // stands void in its lists.
                Household& mine = households_[static_cast<std::size_t>(driven(pair))];
                Household& twin = households_[static_cast<std::size_t>(twin_of(pair))];
                while (twin.payments.size() < mine.payments.size())
                    twin.payments.push_back({0, true});
                while (twin.deposits.size() < mine.deposits.size())
                    twin.deposits.push_back({0, true});
            }
        }
        // The late fees a detour's payment, deposit or rebilling brought up to today, the twin
        // brings up too; the household's again, since a rebilled bill starts without its fee.
        if (!both) {
            late_fees(driven(pair));
            late_fees(twin_of(pair));
        }
        if (std::getenv("FEE_PROPERTY_TRACE")) {
            std::string text = std::to_string(at) + ". " + log_.back() + "\n";
            for (int h = 0; h < static_cast<int>(households_.size()); ++h)
                for (const QString& line : state(h))
                    text += "    " + households_[static_cast<std::size_t>(h)].number.toStdString() +
                            " " + line.toStdString() + "\n";
            std::fputs(text.c_str(), stderr);
        }
        for (int h = 0; h < static_cast<int>(households_.size()); ++h)
            if (step.detour != Detour::Unwalked || h / 2 != pair) check_household(h, at);
        check_serials_once(at);
        if (step.detour == Detour::None || step.detour == Detour::Close) {
            for (int p = 0; p < config_.households; ++p)
                EXPECT_EQ(state(driven(p)), state(twin_of(p)))
                    << "step " << at << ": household #" << p
                    << " differs from its twin driven without the detours";
        }
    }

    QDate last_day_of_month() const { return QDate(month_.year(), month_.month(), 28); }

    std::string sequence_text() {
        std::string text;
        for (std::size_t i = 0; i < log_.size(); ++i)
            text += "  " + std::to_string(i + 1) + ". " + log_[i] + "\n";
        text +=
            "bills left (item, month, paid, 应收, 减免, 滞纳金, 实收, 预存扣款, 上月接转, "
            "本月接转, 接转调整):\n";
        for (int h = 0; h < static_cast<int>(households_.size()); ++h) {
            text += "  household " + households_[static_cast<std::size_t>(h)].number.toStdString() +
                    (h % 2 ? " (twin)" : "") + "\n";
            for (const QString& line : state(h)) text += "    " + line.toStdString() + "\n";
        }
        return text;
    }

    Household& house(int h) { return households_[static_cast<std::size_t>(h)]; }

    // --- the steps ---------------------------------------------------------------------------

    void run_on(int h, const Step& step, bool twin, int at) {
        Household& me = house(h);
        const double twin_a = twin && step.twin ? step.twin->first : step.a;
        switch (step.kind) {
            case Kind::Commit:
            case Kind::Batch:
                return;
            case Kind::LateFees:
                return late_fees(h);
            case Kind::PayShown:
                return counter(h, twin && step.twin ? twin_a : 0, step.card, at);
            case Kind::PayMore:
                return counter(h, twin_a, step.card, at);
            case Kind::PayLess:
                return counter(h, -twin_a, step.card, at);
            case Kind::Settle: {
                const charging::SettlementOutcome out =
                    charging::pay_household_charges_from_prepayment(db(), me.number, run_context());
                EXPECT_TRUE(out.completed)
                    << "step " << at << ": settling was refused: " << first_message(out.messages);
                for (const charging::SettledBill& b : out.settled)
                    me.payments.push_back({b.serial});
                return;
            }
            case Kind::Deposit: {
                const charging::PrepaymentOutcome out = charging::take_prepayment(
                    db(),
                    {me.number, s("李四"), platform::format_number(step.a, 2), today_, s("甲")},
                    QString(), run_context());
                EXPECT_TRUE(out.done)
                    << "step " << at
                    << ": the deposit was refused: " << first_message(out.messages);
                me.deposits.push_back({out.receipt});
                for (const charging::SettledBill& b : out.settlement.settled)
                    me.payments.push_back({b.serial});
                return;
            }
            case Kind::DepositVoid: {
                const int k =
                    step.target < 0 ? static_cast<int>(me.deposits.size()) - 1 : step.target;
                ASSERT_GE(k, 0);
                ASSERT_LT(k, static_cast<int>(me.deposits.size()));
                Household::Payment& deposit = me.deposits[static_cast<std::size_t>(k)];
                if (deposit.voided) return;  // a detour's, in the twin's list
                deposit.voided = true;
                const charging::PrepaymentVoidOutcome out = charging::void_prepayment(
                    db(), deposit.serial, tariffs::serial_display_text(deposit.serial),
                    run_context());
                EXPECT_TRUE(out.done)
                    << "step " << at
                    << ": the deposit's void was refused: " << first_message(out.messages);
                return;
            }
            case Kind::PayVoid:
                // A detour's void undoes the detour's payment: none when it paid nothing.
                if (step.detour == Detour::Close && step.target < 0 &&
                    me.payments.size() == payments_before_detour_)
                    return;
                void_payment(h, step.target, at);
                return;
            case Kind::VoidBirth: {
                const qint64 serial = born_settled_serial(h);
                ASSERT_NE(serial, 0) << "step " << at << ": no bill settled at birth";
                void_serial(serial, at);
                return;
            }
            case Kind::Correct:
            case Kind::Delete:
                return edit_reading(h, step, twin, at);
            case Kind::Edit:
                if (step.b == 1) priced_by_hand_.insert(h / 2);
                return edit_payment(h, step, at);
            case Kind::LegacyPay:
                if (twin) return counter(h, step.a, false, at);
                return legacy_payment(h, step.a, at);
            case Kind::Stale:
                return stale_seat(h, step.target, twin, at);
        }
    }

    static std::string first_message(const platform::Messages& messages) {
        return messages.isEmpty() ? std::string() : messages.front().text.toStdString();
    }
    static std::string first_message(const std::vector<tariffs::Message>& messages) {
        return messages.empty() ? std::string() : messages.front().text.toStdString();
    }

    // The readings go in for every household the step names, and for their twins (the
    // detour's for the household alone); an empty commit keeps the month.
    void commit(const Step& step, bool both) {
        std::vector<std::pair<double, double>> usage = step.others;
        usage.resize(static_cast<std::size_t>(config_.households), {0, 0});
        usage[static_cast<std::size_t>(step.who)] = {step.a, step.b};
        bool any = false;
        for (const auto& [a, b] : usage) any = any || a > 0 || b > 0;
        if (any) {
            month_ = month_.addMonths(1);
            today_ = QDate(month_.year(), month_.month(), 5);
            for (int p = 0; p < config_.households; ++p) {
                const auto [a, b] = usage[static_cast<std::size_t>(p)];
                for (int h : {driven(p), twin_of(p)}) {
                    if (h == twin_of(p) && !both) continue;
                    double wa = a, wb = b;
                    if (h == twin_of(p) && p == step.who && step.twin)
                        std::tie(wa, wb) = *step.twin;
                    Household& me = house(h);
                    if (wa > 0)
                        pending(me.water, me.number, s("水费"), s("居民"), kWaterPrice,
                                &me.water_end, wa);
                    if (wb > 0)
                        pending(me.electricity, me.number, s("电费"), s("照明"), kElectricityPrice,
                                &me.electricity_end, wb);
                }
                auto& readings = readings_[static_cast<std::size_t>(p)];
                if (a > 0) readings.push_back({true, month_, a});
                if (b > 0) readings.push_back({false, month_, b});
            }
        }
        const reading::CommitOutcome out = reading::commit_month(db(), run_context());
        EXPECT_TRUE(out.failed_items.isEmpty());
        EXPECT_TRUE(out.billing_error.isEmpty()) << out.billing_error.toStdString();
    }

    void pending(const QString& account, const QString& household, const QString& item,
                 const QString& category, double price, double* end, double usage) {
        const double start = *end;
        *end = platform::round_to(start + usage, 4);
        exec(s("insert into 抄表管理 (户号,父号,起方,止方,用量,水损,抄表日期,收费项目,价格类别,"
               "抄表人员,价格) values (") +
             q(account) + u',' + q(household) + u',' + n(start) + u',' + n(*end) + u',' + n(usage) +
             s(",0,") + q(month_.toString(Qt::ISODate)) + u',' + q(item) + u',' + q(category) +
             s(",'张三',") + n(price) + u')');
    }

    void late_fees(int h) {
        const tariffs::LateFeeOutcome out =
            tariffs::apply_late_fees_to_unpaid_charges(db(), house(h).number, params, today_);
        EXPECT_EQ(out.failures, 0) << "the late-fee run failed: " << out.error.toStdString();
    }

    // With carry-over off a bill's rounding rest is dropped, not carried: 本期结余 then says
    // nothing of it, and 实收 differs from 应收 by it.
    bool rests_carried() const { return carry_over() || config_.rounding == Rounding::Cents; }

    // What the counter shows adds up: 实收 − 应收 + 减免金额 + 预存扣款 is 本期结余 (where
    // rests are carried), 实收 as shown leaves 本期结余 as shown, and 本月金额 − 上期结余 +
    // 滞纳金 is 应收.
    void check_counter_figures(const charging::ChargingBill& bill, int at) {
        const std::string shown = "应收 " + bill.due_text().toStdString() + ", 实收 " +
                                  bill.to_collect_text().toStdString() + ", 本期结余 " +
                                  bill.carry_out_text().toStdString() + ", 本月金额 " +
                                  bill.amount_billed_text().toStdString() + ", 上期结余 " +
                                  bill.carry_in_text().toStdString() + ", 滞纳金 " +
                                  bill.late_fee_text().toStdString();
        if (rests_carried()) {
            EXPECT_EQ(two(bill.to_collect - platform::to_number(bill.due_text()) + bill.reduction +
                          bill.prepaid),
                      bill.carry_out_text())
                << "step " << at << ": the counter shows " << shown
                << ": 实收 − 应收 + 减免 + 预存扣款 is not 本期结余";
        }
        EXPECT_EQ(bill.carry_out_after_received(bill.to_collect_text()), bill.carry_out_text())
            << "step " << at << ": the counter shows " << shown
            << ": 实收 as shown does not leave 本期结余 as shown";
        EXPECT_EQ(two(platform::to_number(bill.amount_billed_text()) -
                      platform::to_number(bill.carry_in_text()) +
                      platform::to_number(bill.late_fee_text())),
                  bill.due_text())
            << "step " << at << ": the counter shows " << shown
            << ": 本月金额 − 上期结余 + 滞纳金 is not 应收";
    }

    // The counter's look-up: the late fees brought up to today, the household's bills shown.
    std::optional<charging::ChargingBill> look_up(int h, int at) {
        late_fees(h);
        if (charging::count_unpaid_bills(db(), house(h).number) == 0) return std::nullopt;
        charging::ChargingBill bill =
            charging::load_charging_bill(db(), house(h).number, carry_over());
        EXPECT_TRUE(bill.error.isEmpty())
            << "step " << at << ": the counter's look-up failed: " << bill.error.toStdString();
        check_counter_figures(bill, at);
        return bill;
    }

    charging::PaymentRequest request_for(int h, const charging::ChargingBill& bill,
                                         const QString& typed, bool card) {
        charging::PaymentRequest request;
        request.household = house(h).number;
        request.bills = bill.bill_numbers;
        request.collector = s("甲");
        request.date = today_;
        request.rule = card ? charging::SerialRule::Coded : charging::SerialRule::Counter;
        request.carry_over = bill.carry_over_change(typed);
        request.chain = carry_over();
        request.rounding = rule();
        request.chain_stamp = bill.chain_stamp;
        request.received_text = typed;
        return request;
    }

    // The counter (or card window) as its window works it: look-up, 实收 typed (`delta` off
    // what is shown), 本期结余 worked out from it, the window's refusals, the arrears
    // confirmed, the payment taken, its receipt.
    void counter(int h, double delta, bool card, int at) {
        const std::optional<charging::ChargingBill> bill = look_up(h, at);
        if (!bill) return;
        const double shown = platform::to_number(bill->to_collect_text());
        const QString typed = two(std::max(0.0, shown + delta));
        const QString carry = bill->carry_out_after_received(typed);
        charging::PaymentRequest request = request_for(h, *bill, typed, card);
        if (const auto refused = charging::entry_refusal(request)) {
            ADD_FAILURE() << "step " << at << ": the window refused 实收 " << typed.toStdString()
                          << ": " << first_message(refused->messages);
            return;
        }
        const bool more_alone = !carry_over() && platform::to_number(typed) > shown + 0.005;
        const charging::UnderpaymentCheck under =
            charging::check_underpayment(request, carry_over());
        if (under.step == charging::UnderpaymentStep::Refuse) {
            const bool meant = !carry_over() && (platform::to_number(typed) < shown - 0.005
                                                     ? under.text.contains(kShortWithoutCarryOver)
                                                     : more_alone);
            EXPECT_TRUE(meant) << "step " << at << ": the window refused 实收 "
                               << typed.toStdString() << ": " << under.text.toStdString();
            return;
        }
        if (under.step == charging::UnderpaymentStep::Ask) request.arrears_confirmed = true;
        const charging::PaymentOutcome out = charging::take_payment(db(), request, 9);
        if (!out.done) {
            EXPECT_TRUE(more_alone)
                << "step " << at << ": the payment of 实收 " << typed.toStdString()
                << " was refused: " << first_message(out.messages);
            return;
        }
        EXPECT_FALSE(more_alone) << "step " << at << ": with carry-over off, 实收 "
                                 << typed.toStdString() << " typed where "
                                 << bill->to_collect_text().toStdString()
                                 << " is asked was taken: no later bill gives the credit back";
        house(h).payments.push_back({out.serial});
        EXPECT_EQ(two(value(s("select sum(实收金额) from 总收费 where 标志=1 and 流水号=") +
                            QString::number(out.serial))
                          .toDouble()),
                  typed)
            << "step " << at << ": the bills record other cash than the cashier typed";
        if (carry_over()) {
            // A payment short of what was asked leaves its debt to the next bills: a later bill
            // the chain had settled from the credit the payment now leaves short is billed
            // again and asks it. What the household is left with is what the chain carries out
            // less what its bills ask then.
            const double asks = unpaid_asked(h);
            EXPECT_EQ(two(chain_end(h) - asks), carry)
                << "step " << at << ": the counter showed 本期结余 " << carry.toStdString()
                << " but the chain carries out " << two(chain_end(h)).toStdString()
                << " with bills asking " << two(asks).toStdString();
        }
        check_receipt(out.serial, carry_over() ? std::optional<QString>(carry) : std::nullopt, at);
    }

    // The receipt of a payment adds up: 实收金额 − 应收金额 − 滞纳金 + 上期结余 + 减免金额 +
    // 预存扣款 is 本期结余 (where rests are carried), and is what the counter showed, when
    // given.
    void check_receipt(qint64 serial, const std::optional<QString>& shown_carry, int at) {
        reports::build_charge_receipt(db(), serial, carry_over());
        platform::Connection print;
        ASSERT_TRUE(platform::db_open_access_file(print, reports::print_database_path(), QString()))
            << "step " << at << ": the print database does not open";
        platform::RecordSet rs;
        platform::recordset_bind_connection(rs, print);
        ASSERT_TRUE(platform::recordset_open(
            rs, s("select 实收金额,应收金额,滞纳金,上期结余,减免金额,预存扣款,本期结余 from "
                  "用户信息")));
        ASSERT_FALSE(platform::recordset_eof(rs)) << "step " << at << ": no receipt was built";
        double f[7];
        for (int i = 0; i < 7; ++i) f[i] = platform::recordset_field_number(rs, i);
        platform::recordset_close(rs);
        platform::db_close(print);
        if (rests_carried()) {
            EXPECT_EQ(two(f[0] - f[1] - f[2] + f[3] + f[4] + f[5]), two(f[6]))
                << "step " << at << ": receipt "
                << tariffs::serial_display_text(serial).toStdString() << " prints 实收金额 "
                << fen(f[0]) << ", 应收金额 " << fen(f[1]) << ", 滞纳金 " << fen(f[2])
                << ", 上期结余 " << fen(f[3]) << ", 减免金额 " << fen(f[4]) << ", 预存扣款 "
                << fen(f[5]) << " and 本期结余 " << fen(f[6]) << ": they do not add up";
        }
        if (shown_carry) {
            EXPECT_EQ(two(f[6]), *shown_carry)
                << "step " << at << ": the counter showed 本期结余 " << shown_carry->toStdString()
                << " but the receipt prints " << fen(f[6]);
        }
    }

    // Batch charging of every household (their meter accounts share one reader); the serials
    // it gave are each household's payments, in order. The late fees it brings up first may
    // leave bills the chain settles itself under serials of their own: those are no payment.
    void batch(int at) {
        const qint64 before = value(s("select ifnull(max(流水号),0) from 总收费")).toLongLong();
        bool unpaid = false;
        for (int h = 0; h < static_cast<int>(households_.size()); ++h)
            unpaid = unpaid || charging::count_unpaid_bills(db(), house(h).number) > 0;
        const charging::BatchRunOutcome out =
            charging::run_batch_charging(db(), {s("张三"), QString(), s("甲")}, run_context());
        if (!out.charged) {
            EXPECT_TRUE(!unpaid && !out.messages.empty() &&
                        out.messages.front().text == kBatchNothing)
                << "step " << at << ": batch charging was refused: " << first_message(out.messages);
            return;
        }
        for (int h = 0; h < static_cast<int>(households_.size()); ++h) {
            for (const QString& serial :
                 column(s("select distinct 流水号 from 总收费 where 标志=1 and 收费标志=0 and "
                          "收费人员='甲' and 流水号>") +
                        QString::number(before) + s(" and ") +
                        tariffs::household_bills_condition(house(h).number, s("总收费.户号")) +
                        s(" order by 流水号"))) {
                house(h).payments.push_back({serial.toLongLong()});
                EXPECT_EQ(value(s("select count(*) from 总收费 where 标志=1 and 收费人员<>'甲' "
                                  "and 流水号=") +
                                serial),
                          s("0"))
                    << "step " << at << ": batch charging paid under "
                    << tariffs::serial_display_text(serial.toLongLong()).toStdString()
                    << ", a serial other bills carry too";
                check_receipt(serial.toLongLong(), std::nullopt, at);
            }
        }
    }

    QStringList column(const QString& sql) {
        QStringList out;
        for (const QStringList& r : rows(sql)) out << r.value(0);
        return out;
    }

    // Whether every valid bill of the serial took no cash and no balance (the program settled
    // it itself from carried-in credit, or nothing was left to pay).
    bool serial_took_nothing(qint64 serial) {
        return value(s("select count(*) from 总收费 where 标志=1 and 收费标志=0 and 流水号=") +
                     QString::number(serial) +
                     s(" and (收费人员<>'预存扣款' or abs(预存扣款)>0.005)")) == s("0");
    }

    // A serial still paying a valid bill: what the program holds, not what the steps did (a
    // correction may have replaced the bill of a settlement).
    bool serial_live(qint64 serial) {
        return serial != 0 &&
               value(s("select count(*) from 总收费 where 标志=1 and 收费标志=0 and 流水号=") +
                     QString::number(serial)) != s("0");
    }

    // True when the serial was voided.
    bool void_serial(qint64 serial, int at) {
        const bool nothing_taken = serial_took_nothing(serial);
        const charging::VoidOutcome out = charging::void_payment(db(), serial, run_context());
        if (!out.done) {
            EXPECT_TRUE(nothing_taken && !out.messages.isEmpty() &&
                        out.messages.front().text == kNothingTaken)
                << "step " << at << ": the void of "
                << tariffs::serial_display_text(serial).toStdString()
                << " was refused: " << first_message(out.messages);
        }
        return out.done;
    }

    // True when the payment was voided.
    bool void_payment(int h, int target, int at) {
        Household& me = house(h);
        const int k = target < 0 ? static_cast<int>(me.payments.size()) - 1 : target;
        if (k < 0 || k >= static_cast<int>(me.payments.size())) {
            ADD_FAILURE() << "step " << at << ": no payment #" << k;
            return false;
        }
        Household::Payment& payment = me.payments[static_cast<std::size_t>(k)];
        // A payment the program no longer holds (voided, or its bill replaced) is left alone.
        if (payment.voided || !serial_live(payment.serial)) return false;
        payment.voided = true;
        return void_serial(payment.serial, at);
    }

    // The readings' bill, for the refusal of a correction or deletion: paid with money.
    bool reading_paid_with_money(qint64 id) {
        return value(s("select count(*) from 总收费,抄表总表 where 抄表总表.编号=") +
                     QString::number(id) +
                     s(" and 总收费.收据号=抄表总表.收据号 and 总收费.标志=1 and 总收费.收费标志=0 "
                       "and (总收费.收费人员<>'预存扣款' or abs(总收费.预存扣款)>0.005)")) !=
               s("0");
    }

    // Reading `target` (or, for the twin, the same reading of its own) corrected or deleted.
    void edit_reading(int h, const Step& step, bool twin, int at) {
        Reading& r =
            readings_[static_cast<std::size_t>(h / 2)][static_cast<std::size_t>(step.target)];
        const qint64 id = reading_id(house(h), r);
        if (id == 0) {
            ADD_FAILURE() << "step " << at << ": the reading is gone";
            return;
        }
        const bool paid = reading_paid_with_money(id);
        const bool last_side = twin || step.detour == Detour::Open || step.detour == Detour::Close;
        if (step.kind == Kind::Delete) {
            const reading::DeleteTarget target = reading::reading_delete_target(db(), id);
            const reading::EditOutcome out =
                reading::delete_reading(db(), id, target.bill_number, run_context());
            if (!out.ok) {
                EXPECT_TRUE(paid && out.message == kPaidNoDeletion)
                    << "step " << at << ": the deletion was refused: " << out.message.toStdString();
                return;
            }
            EXPECT_FALSE(paid) << "step " << at << ": a reading whose bill was paid was deleted";
            if (last_side) r.gone = true;
            return;
        }
        const QString refusal = reading::reading_edit_refusal(db(), id);
        if (!refusal.isEmpty()) {
            EXPECT_TRUE(paid && refusal == kPaidNoCorrection)
                << "step " << at << ": the correction was refused: " << refusal.toStdString();
            return;
        }
        const reading::EditedReading loaded = reading::load_edited_reading(db(), id);
        ASSERT_TRUE(loaded.found);
        const reading::EditOutcome out = reading::correct_reading(
            db(), loaded, loaded.start, platform::round_to(loaded.start + step.a, 4), 0,
            loaded.date, run_context());
        if (!out.ok) {
            EXPECT_TRUE(paid && out.message == kPaidNoCorrection)
                << "step " << at << ": the correction was refused: " << out.message.toStdString();
            return;
        }
        if (last_side) r.usage = step.a;
    }

    qint64 reading_id(const Household& me, const Reading& r) {
        return value(s("select 编号 from 抄表总表 where 户号=") +
                     q(r.water ? me.water : me.electricity) + s(" and 抄表日期=") +
                     q(r.date.toString(Qt::ISODate)))
            .toLongLong();
    }

    // The serial of the household's last bill in chain order settled at birth, 0 for none.
    qint64 born_settled_serial(int h) {
        QString settled_later;
        for (const Household::Payment& p : house(h).payments)
            settled_later += u',' + QString::number(p.serial);
        return value(s("select 总收费.流水号 from 总收费") + tariffs::carry_place_join() +
                     s(" where 总收费.标志=1 and 总收费.收费标志=0 and 总收费.收费人员='预存扣款' "
                       "and ") +
                     tariffs::household_bills_condition(house(h).number, s("总收费.户号")) +
                     s(" and 总收费.流水号 not in (0") + settled_later + s(") order by ") +
                     tariffs::chain_order(s("总收费"), true))
            .toLongLong();
    }

    // 收费修改 as the administrator saves it: the serial's last bill, 实收 (预存扣款 for a bill
    // paid from the balance) and 本期结余 moved by the same amount (the sum taken was
    // miscounted), or 应收 moved one way and 本期结余 the other (the bill was priced wrong).
    void edit_payment(int h, const Step& step, int at) {
        Household& me = house(h);
        const int k = step.target < 0 ? static_cast<int>(me.payments.size()) - 1 : step.target;
        ASSERT_GE(k, 0);
        ASSERT_LT(k, static_cast<int>(me.payments.size()));
        const Household::Payment& payment = me.payments[static_cast<std::size_t>(k)];
        if (payment.voided || !serial_live(payment.serial)) return;
        const QString refusal = charging::edit_refusal(db(), payment.serial, operator_name);
        ASSERT_TRUE(refusal.isEmpty())
            << "step " << at << ": 收费修改 was refused: " << refusal.toStdString();
        // The serial's last bill in chain order: the twin's is the same bill, whatever numbers
        // a detour's rebilling gave the household's.
        const qint64 number =
            value(s("select 总收费.收据号 from 总收费") + tariffs::carry_place_join() +
                  s(" where 总收费.标志=1 and 总收费.收费标志=0 and 总收费.流水号=") +
                  QString::number(payment.serial) + s(" order by ") +
                  tariffs::chain_order(s("总收费"), true))
                .toLongLong();
        bool ok = false;
        const std::optional<charging::ChargeRecordFields> record =
            charging::paid_charge_record(db(), number, &ok);
        ASSERT_TRUE(ok && record) << "step " << at << ": the payment's bill is unread";
        const charging::ChargeRecordFields& bill = *record;
        // A bill paid from the balance took no cash: what was miscounted there is the sum it
        // took from the balance.
        const bool billed = step.b == 1;
        const bool from_balance = !billed && bill.collector == charging::kPrepaidCollector;
        const bool cash = !billed && !from_balance;
        charging::ChargeEditRequest request;
        request.bill_number = bill.bill_number;
        request.received = two(bill.received + (cash ? step.a : 0));
        request.carry_over = two(bill.carry_over + (billed ? -step.a : step.a));
        request.cost = two(bill.cost);
        request.billed = two(bill.billed + (billed ? step.a : 0));
        request.prepaid = two(bill.prepaid + (from_balance ? step.a : 0));
        request.collector = bill.collector;
        request.date = bill.date.date();
        request.original_received = bill.received;
        request.original_collector = bill.collector;
        const charging::ChargeEditOutcome out =
            charging::save_charge_record_edit(db(), request, run_context());
        EXPECT_TRUE(out.done) << "step " << at
                              << ": 收费修改 was refused: " << first_message(out.messages);
    }

    // A payment as an earlier version wrote it: the bills shown paid under a new serial, what
    // was typed beyond what they ask written on the last of them alone (its 实收金额 and
    // 本月接转), nothing kept of their money before, nothing passed along the chain.
    void legacy_payment(int h, double more, int at) {
        const std::optional<charging::ChargingBill> bill = look_up(h, at);
        if (!bill) return;
        const charging::SerialOutcome serial =
            charging::allocate_payment_serial(db(), charging::SerialRule::Counter, 9);
        ASSERT_TRUE(serial.ok);
        const QString number = QString::number(serial.serial);
        for (std::size_t i = 0; i < bill->bill_numbers.size(); ++i) {
            const QString receipt = QString::number(bill->bill_numbers[i]);
            exec(s("update 总收费 set 收费标志=0,收费人员='甲',收费日期=") +
                 q(today_.toString(Qt::ISODate)) + s(",发票号='',流水号=") + number +
                 s(" where 收据号=") + receipt);
            exec(s("update 抄表总表 set 流水号=") + number + s(" where 收据号=") + receipt);
            if (i + 1 == bill->bill_numbers.size() && more > 0)
                exec(s("update 总收费 set 实收金额=实收金额+") + n(more) +
                     s(",本月接转=本月接转+") + n(more) + s(" where 收据号=") + receipt);
        }
        house(h).payments.push_back({serial.serial});
    }

    // A seat shows the household's bills; payment `target` is voided elsewhere; the seat pays
    // as it showed. The chain changed meanwhile: the payment must be refused (kStaleSeat).
    // The twin only has the void.
    void stale_seat(int h, int target, bool twin, int at) {
        // The twin brings its late fees up to today as the seat's look-up does.
        std::optional<charging::ChargingBill> bill;
        if (twin)
            late_fees(h);
        else
            bill = look_up(h, at);
        // Nothing voided (a payment the program settled itself): nothing went stale.
        if (!void_payment(h, target, at) || !bill) return;
        charging::PaymentRequest request = request_for(h, *bill, bill->to_collect_text(), false);
        request.arrears_confirmed = true;
        const charging::PaymentOutcome out = charging::take_payment(db(), request, 9);
        if (out.done) house(h).payments.push_back({out.serial});
        EXPECT_TRUE(!out.done && !out.messages.empty() && out.messages.front().text == kStaleSeat)
            << "step " << at << ": a payment of figures shown before the chain changed was "
            << (out.done ? std::string("taken") : "refused: " + first_message(out.messages));
    }

    // --- the checks --------------------------------------------------------------------------

    double chain_end(int h) {
        bool ok = false;
        const double end = tariffs::carry_before(db(), house(h).number, 0, &ok);
        EXPECT_TRUE(ok);
        return end;
    }

    // What the household's unpaid valid bills ask.
    double unpaid_asked(int h) {
        return value(s("select ifnull(sum(实收金额),0) from 总收费 where 标志=1 and 收费标志=1 "
                       "and ") +
                     tariffs::household_bills_condition(house(h).number, s("总收费.户号")))
            .toDouble();
    }

    // The household's valid bills in chain order, as stored.
    std::vector<BillMoney> bills_of(int h) {
        std::vector<BillMoney> out;
        for (const QStringList& b :
             rows(s("select 总收费.收费项目,总收费.抄表日期,总收费.收费标志,总收费.应收金额,"
                    "总收费.减免金额,总收费.滞纳金,总收费.实收金额,总收费.预存扣款,总收费.上月接转,"
                    "总收费.本月接转,") +
                  tariffs::carry_adjustment() + s(",总收费.收费人员 from 总收费") +
                  tariffs::carry_place_join() + s(" where 总收费.标志=1 and ") +
                  tariffs::household_bills_condition(house(h).number, s("总收费.户号")) +
                  s(" order by ") + tariffs::chain_order())) {
            BillMoney m;
            m.label = (b.value(0) + u' ' + b.value(1).left(7)).toStdString();
            m.paid = b.value(2) == s("0");
            m.billed = b.value(3).toDouble();
            m.reduction = b.value(4).toDouble();
            m.late_fee = b.value(5).toDouble();
            m.received = b.value(6).toDouble();
            m.prepaid = b.value(7).toDouble();
            m.carry_in = b.value(8).toDouble();
            m.carry_out = b.value(9).toDouble();
            m.adjustment = b.value(10).toDouble();
            // A bill the program settled itself from carry-over records the credit it used as
            // 实收金额: no cash came in for it.
            m.cash = !(m.paid && b.value(11) == charging::kPrepaidCollector) ? m.received : 0;
            out.push_back(m);
        }
        return out;
    }

    void check_household(int h, int at) {
        const std::string who = "step " + std::to_string(at) + ", household " +
                                house(h).number.toStdString() + (h % 2 ? " (twin)" : "") + ": ";
        const std::vector<BillMoney> bills = bills_of(h);
        for (const BillMoney& b : bills)
            EXPECT_GT(b.received, -0.005)
                << who << b.label << " records 实收金额 " << fen(b.received);
        // A fee item's bills follow their months in the chain: a reading billed again (after a
        // correction, a deletion, a reduction record taken away) is billed where it stood.
        std::map<std::string, std::string> last_month;
        for (const BillMoney& b : bills) {
            const std::size_t cut = b.label.rfind(' ');
            std::string& month = last_month[b.label.substr(0, cut)];
            const std::string mine = b.label.substr(cut + 1);
            EXPECT_GE(mine, month)
                << who << b.label << " stands in the chain after the bill of " << month;
            month = std::max(month, mine);
        }
        const Walk walk = walk_chain(bills, carry_over(), rule());
        for (const std::string& fault : walk.faults) ADD_FAILURE() << who << fault;
        if (!carry_over()) return;
        double in = 0, billed = 0;
        for (const BillMoney& b : bills) {
            in += b.cash + b.prepaid;
            billed += b.due();
        }
        const double end = chain_end(h);
        EXPECT_EQ(two(in - billed), two(end))
            << who << "the bills take in " << fen(in) << " and bill " << fen(billed)
            << ", but the chain carries out " << fen(end);
        EXPECT_EQ(two(walk.end), two(end))
            << who << "the walk over the bills ends on " << fen(walk.end)
            << ", but the chain carries out " << fen(end);
    }

    // A serial, once given, is never given to other bills: the bills carrying a serial are
    // only ever those it was first seen on, or fewer.
    void check_serials_once(int at) {
        std::map<qint64, std::set<qint64>> now;
        for (const QStringList& r :
             rows(s("select 流水号,收据号 from 总收费 where 标志=1 and 流水号>0")))
            now[r.value(0).toLongLong()].insert(r.value(1).toLongLong());
        for (const auto& [serial, bills] : now) {
            const auto known = serial_bills_.find(serial);
            if (known == serial_bills_.end()) {
                serial_bills_[serial] = bills;
                continue;
            }
            for (qint64 bill : bills)
                EXPECT_TRUE(known->second.count(bill))
                    << "step " << at << ": serial "
                    << tariffs::serial_display_text(serial).toStdString()
                    << " was given again, to bill " << bill;
        }
        for (const QString& serial : column(s("select 流水号 from 总收费 where 标志=2")))
            serial_bills_.try_emplace(serial.toLongLong());
    }

    // The household's money: its valid bills in chain order (item, month, paid or not, 应收,
    // 减免, 滞纳金, 实收, 预存扣款, 上月接转, 本月接转, 接转调整), what the chain carries out,
    // the prepaid balance.
    QStringList state(int h) {
        QStringList out;
        for (const BillMoney& b : bills_of(h)) {
            QString line = QString::fromStdString(b.label) + (b.paid ? s(" paid") : s(" unpaid"));
            for (double v : {b.billed, b.reduction, b.late_fee, b.received, b.prepaid, b.carry_in,
                             b.carry_out, b.adjustment})
                line += u' ' + two(v);
            out << line;
        }
        if (carry_over()) out << s("chain ") + two(chain_end(h));
        out << s("balance ") +
                   two(charging::household_prepaid_balance(db(), house(h).number).balance);
        return out;
    }

    // --- random sequences --------------------------------------------------------------------

    // The step to take next, drawn against what the households hold now; a detour comes with
    // the step that undoes it.
    std::vector<Step> draw(std::mt19937& random) {
        const auto pick = [&random](auto... choices) {
            const double values[] = {static_cast<double>(choices)...};
            return values[std::uniform_int_distribution<std::size_t>(
                0, sizeof...(choices) - 1)(random)];
        };
        const auto chance = [&random](int percent) {
            return std::uniform_int_distribution<int>(1, 100)(random) <= percent;
        };
        const auto any_of = [&random](const std::vector<int>& v) {
            return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(random)];
        };
        const int who = std::uniform_int_distribution<int>(0, config_.households - 1)(random);
        const int h = driven(who);
        const Household& me = house(h);
        const auto& readings = readings_[static_cast<std::size_t>(who)];
        std::vector<int> present, editable;
        for (std::size_t i = 0; i < readings.size(); ++i) {
            if (readings[i].gone) continue;
            const qint64 id = reading_id(me, readings[i]);
            if (id == 0) continue;
            present.push_back(static_cast<int>(i));
            if (reading::reading_edit_refusal(db(), id).isEmpty())
                editable.push_back(static_cast<int>(i));
        }
        std::vector<int> live_payments;
        for (std::size_t i = 0; i < me.payments.size(); ++i)
            if (!me.payments[i].voided && serial_live(me.payments[i].serial))
                live_payments.push_back(static_cast<int>(i));
        const bool unpaid = charging::count_unpaid_bills(db(), me.number) > 0;
        const auto water = [&] { return pick(0.1, 0.3, 1, 2.5, 4.9, 5, 7, 12.3); };
        const auto electricity = [&] { return pick(0.5, 1, 3, 9, 11, 25, 100); };
        const auto usage = [&]() -> std::pair<double, double> {
            if (chance(20)) return {water(), 0};
            if (chance(25)) return {0, electricity()};
            return {water(), electricity()};
        };
        const auto commit = [&]() -> Step {
            const auto [a, b] = usage();
            Step step{Kind::Commit, a, b};
            step.who = who;
            for (int p = 0; p < config_.households; ++p)
                step.others.push_back(p != who && chance(50) ? usage() : std::pair{0.0, 0.0});
            return step;
        };
        const auto mine = [who](Step step) {
            step.who = who;
            return step;
        };
        if (readings.empty()) return {commit()};
        const auto pay = [&](Detour detour) -> Step {
            Step step{Kind::PayShown, 0, 0, -1, detour, who};
            step.card = chance(25);
            // Typing other than shown is refused with carry-over off: rarely tried there.
            if (!carry_over() && !chance(15)) return step;
            switch (std::uniform_int_distribution<int>(0, 2)(random)) {
                case 0:
                    break;
                case 1:
                    step.kind = Kind::PayMore;
                    step.a = pick(0.5, 2, 10.3, 30, 50);
                    break;
                default:
                    step.kind = Kind::PayLess;
                    step.a = pick(0.5, 2, 10);
                    break;
            }
            return step;
        };
        for (;;) {
            const int roll = std::uniform_int_distribution<int>(1, 100)(random);
            if (roll <= 18) return {commit()};
            if (roll <= 36) {
                if (unpaid) return {pay(Detour::None)};
                continue;
            }
            if (roll <= 38) return {mine({Kind::LateFees})};
            if (roll <= 40) return {{Kind::Batch}};
            if (roll <= 43) return {mine({Kind::Settle})};
            if (roll <= 48) return {mine({Kind::Deposit, pick(5, 20, 50, 0.5, 13.3)})};
            if (roll <= 50) {
                std::vector<int> live;
                for (std::size_t i = 0; i < me.deposits.size(); ++i)
                    if (!me.deposits[i].voided) live.push_back(static_cast<int>(i));
                if (live.empty()) continue;
                return {mine({Kind::DepositVoid, 0, 0, any_of(live)})};
            }
            if (roll <= 57) {
                if (live_payments.empty()) continue;
                return {mine({Kind::PayVoid, 0, 0, any_of(live_payments)})};
            }
            if (roll <= 59) {
                if (born_settled_serial(h) == 0) continue;
                return {mine({Kind::VoidBirth})};
            }
            if (roll <= 67) {
                // Any reading: a refusal is checked against the meant ones.
                if (present.empty()) continue;
                const int r = chance(80) && !editable.empty() ? any_of(editable) : any_of(present);
                return {mine({Kind::Correct,
                              readings[static_cast<std::size_t>(r)].water ? water() : electricity(),
                              0, r})};
            }
            if (roll <= 71) {
                if (present.empty()) continue;
                const int r = chance(80) && !editable.empty() ? any_of(editable) : any_of(present);
                return {mine({Kind::Delete, 0, 0, r})};
            }
            if (roll <= 75) {
                if (live_payments.empty()) continue;
                const int k = any_of(live_payments);
                const bool billed = chance(30);
                const double d = billed ? pick(-1, 0.5, 3) : pick(0.5, 2, 5);
                // The sum taken, or the sum billed, moved down only as far as the bill recorded
                // it: an administrator does not bill a negative sum.
                Step step =
                    mine({Kind::Edit, chance(40) && !billed ? -d : d, billed ? 1.0 : 0.0, k});
                if (step.a < 0 &&
                    value(s(billed ? "select min(应收金额)"
                                   : "select min(case when 收费人员='预存扣款' then 预存扣款 "
                                     "else 实收金额 end)") +
                          s(" from 总收费 where 标志=1 and 流水号=") +
                          QString::number(me.payments[static_cast<std::size_t>(k)].serial))
                            .toDouble() < -step.a)
                    step.a = -step.a;
                return {step};
            }
            if (roll <= 77) {
                if (!unpaid || !carry_over()) continue;
                // The program meets the rows at the household's next bills: the month's commit
                // derives the chain whole before it bills after it (readings above what a
                // reduction covers, so that a bill follows).
                return {mine({Kind::LegacyPay, pick(0, 0.5, 2, 30), 0, -1, Detour::Unwalked}),
                        mine({Kind::Commit, pick(4.9, 7, 12.3), pick(11, 25, 100)})};
            }
            if (roll <= 79) {
                if (!unpaid || live_payments.empty()) continue;
                return {mine({Kind::Stale, 0, 0, any_of(live_payments)})};
            }
            // Detours.
            switch (std::uniform_int_distribution<int>(0, 6)(random)) {
                case 0:
                    if (!unpaid) continue;
                    return {pay(Detour::Open), mine({Kind::PayVoid, 0, 0, -1, Detour::Close})};
                // A bill billed again takes the prepaid balance as it stands by then, which the
                // twin's bills shared otherwise at birth: corrections are detours only where no
                // balance is in play. Away and back, a reading the reduction pass covered with
                // others comes back alone, billed or covered by itself: not with a reduction.
                case 1: {
                    if (editable.empty() || balance_in_play(h) || priced_by_hand_.count(who))
                        continue;
                    const int r = any_of(editable);
                    return {mine({Kind::Correct, readings[static_cast<std::size_t>(r)].usage, 0, r,
                                  Detour::Close})};
                }
                case 2: {
                    if (editable.empty() || balance_in_play(h) || config_.reduction ||
                        priced_by_hand_.count(who))
                        continue;
                    const int r = any_of(editable);
                    const Reading& reading = readings[static_cast<std::size_t>(r)];
                    return {mine({Kind::Correct,
                                  reading.usage + (reading.water ? water() : electricity()), 0, r,
                                  Detour::Open}),
                            mine({Kind::Correct, reading.usage, 0, r, Detour::Close})};
                }
                case 3:
                    // A deposit too small to settle anything, and its void.
                    if (!settles_nothing(h, 0.01)) continue;
                    return {mine({Kind::Deposit, 0.01, 0, -1, Detour::Open}),
                            mine({Kind::DepositVoid, 0, 0, -1, Detour::Close})};
                case 4:
                    return {mine({Kind::LateFees, 0, 0, -1, Detour::Close})};
                case 5: {
                    // 收费修改 and its undoing.
                    if (live_payments.empty()) continue;
                    const int k = any_of(live_payments);
                    const double d = pick(0.5, 3, 20);
                    return {mine({Kind::Edit, d, 0, k, Detour::Open}),
                            mine({Kind::Edit, -d, 0, k, Detour::Close})};
                }
                default:
                    return {{Kind::Commit, 0, 0, -1, Detour::Close}};
            }
        }
    }

    // The household has a prepaid balance left for a bill billed again to take, or an unpaid
    // bill holding a part of it that a bill billed again before it would take instead.
    bool balance_in_play(int h) {
        return charging::household_prepaid_balance(db(), house(h).number).balance > 0.005 ||
               value(s("select count(*) from 总收费 where 标志=1 and 收费标志=1 and "
                       "abs(预存扣款)>0.005 and ") +
                     tariffs::household_bills_condition(house(h).number, s("总收费.户号"))) !=
                   s("0");
    }

    bool settles_nothing(int h, double deposit) {
        const double balance =
            charging::household_prepaid_balance(db(), house(h).number).balance + deposit;
        const QString least =
            value(s("select min(实收金额) from 总收费 where 标志=1 and 收费标志=1 and ") +
                  tariffs::household_bills_condition(house(h).number, s("总收费.户号")));
        return least.isEmpty() || least.toDouble() > balance + 0.005;
    }

    // The run's make-up, from its seed, so that any six seeds in a row under each rule meet
    // carry-over off, every kind of late fee, one to three households and a reduction.
    static Config config_of(Rounding rounding, unsigned seed) {
        Config c;
        c.rounding = rounding;
        c.carry_over = seed % 4 != 0;
        c.late_fees = static_cast<Fees>((seed + static_cast<unsigned>(rounding)) % 3);
        c.households = 1 + static_cast<int>(seed / 2 % 3);
        c.reduction = seed % 6 == 5;
        return c;
    }

    static std::string config_text(const Config& c) {
        std::ostringstream o;
        o << "rounding "
          << (c.rounding == Rounding::Cents    ? "to fen"
              : c.rounding == Rounding::Halves ? "to halves"
                                               : "to whole yuan")
          << ", carry-over " << (c.carry_over ? "on" : "off") << ", late fees "
          << (c.late_fees == Fees::Off     ? "off"
              : c.late_fees == Fees::Fixed ? "fixed"
                                           : "by rate")
          << ", " << c.households << " household(s)" << (c.reduction ? ", a reduction" : "");
        return o.str();
    }

    void run_random(Rounding rounding, unsigned seed, int steps) {
        const Config config = config_of(rounding, seed);
        start(config);
        std::mt19937 random(seed);
        std::ostringstream heading;
        heading << "seed " << seed << ", " << config_text(config) << ", steps:";
        for (int i = 0; i < steps && !HasFailure();) {
            for (const Step& step : draw(random)) {
                apply(step);
                ++i;
                if (HasFailure()) break;
            }
        }
        if (HasFailure()) ADD_FAILURE() << heading.str() << "\n" << sequence_text();
    }

    Config config_;
    int made_ = 0;
    std::vector<Household> households_;           // pair p: the household 2p and its twin 2p + 1
    std::vector<std::vector<Reading>> readings_;  // per pair
    std::map<qint64, std::set<qint64>> serial_bills_;
    std::size_t payments_before_detour_ = 0;
    // Pairs with a bill whose 应收 the administrator changed: a correction prices the bill
    // from its readings again, so it is no detour there.
    std::set<int> priced_by_hand_;
    QDate month_, today_;
    std::vector<std::string> log_;
};

int environment_number(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// --- named rows: fixed sequences ---------------------------------------------------------------

using enum Kind;
Step detour(Step step, Detour d) {
    step.detour = d;
    return step;
}
Step apart(Step step, std::optional<std::pair<double, double>> twin = std::nullopt) {
    step.detour = Detour::Apart;
    step.twin = twin;
    return step;
}

const Config kFen{Rounding::Cents};
const Config kHalves{Rounding::Halves};
const Config kUnits{Rounding::Units};
Config with_late_fees(Config c, Fees fees = Fees::Fixed) {
    c.late_fees = fees;
    return c;
}
Config alone(Config c) {
    c.carry_over = false;
    return c;
}
Config reduced(Config c) {
    c.reduction = true;
    return c;
}

// A payment short of what was asked, after a void (see the rows that use it).
const std::vector<Step> kShortPayment = {{Commit, 5},  {PayShown},     {Commit, 0, 9},
                                         {PayMore, 2}, {Commit, 0, 1}, {PayVoid, 0, 0, 0},
                                         {PayLess, 2}, {Commit, 0, 3}, {PayShown}};

const Row kRows[] = {
    // --- the faults the walk mends ---
    // A deletion keeps what was passed through the deleted bill: February paid 20.00 more,
    // March settled at birth by that credit, April carries in the rest and is paid; February's
    // payment voided (its change passes through April), April's voided, April's reading
    // deleted, or corrected to nothing. May is billed and paid at the counter.
    {"deletion_keeps_what_passed_through_the_deleted_bill",
     kFen,
     {{Commit, 0, 9},
      {PayMore, 20},
      {Commit, 0, 1},
      {Commit, 0, 100},
      {PayShown},
      {PayVoid, 0, 0, 0},
      {PayVoid, 0, 0, 1},
      {Delete, 0, 0, 2},
      {Commit, 0, 3},
      {PayShown}}},
    {"correction_to_nothing_keeps_what_passed_through_the_bill",
     kFen,
     {{Commit, 0, 9},
      {PayMore, 20},
      {Commit, 0, 1},
      {Commit, 0, 100},
      {PayShown},
      {PayVoid, 0, 0, 0},
      {PayVoid, 0, 0, 1},
      {Correct, 0, 0, 2},
      {Commit, 0, 3},
      {PayShown}}},
    // A void puts back what its payment did, whatever else the chain holds: February (asks
    // 1.00, carries 0.40) and March paid, February's payment voided and its reading deleted
    // (March, now first, carried in 0.40); a later payment typed 0.40 more and voided.
    {"void_puts_back_only_its_own_payment",
     kUnits,
     {{Commit, 0, 1},
      {PayShown},
      {Commit, 0, 10},
      {PayShown},
      {PayVoid, 0, 0, 0},
      {Delete, 0, 0, 0},
      {Commit, 0, 3},
      {PayMore, 0.4},
      {Commit, 0, 1},
      {PayVoid},
      {PayShown}}},
    // ... and after a 收费修改 of the chain's money, and on a chain an earlier version left.
    {"void_after_an_edit_of_a_paid_bill",
     kFen,
     {{Commit, 5, 9},
      {PayShown},
      {Commit, 0, 3},
      {PayMore, 2},
      {Edit, 3, 0, 0},
      {Commit, 5},
      detour({PayMore, 2}, Detour::Open),
      detour({PayVoid}, Detour::Close),
      {PayVoid, 0, 0, 1},
      {PayShown}}},
    // Carry-over off: a 收费修改 of a paid bill's 实收 and the void of its payment; the bill
    // stands unpaid asking what it asked before it was paid, not what the edit wrote.
    {"void_after_an_edit_with_carry_over_off",
     alone(kFen),
     {{Commit, 0.1, 100}, {PayShown}, {Edit, 2, 0, 0}, {Commit, 4.9, 3}, {PayVoid, 0, 0, 0}}},
    // Carry-over off: a bill partly settled from the balance, paid, billed 1.00 less by 收费修改
    // and its payment voided bills less than the balance it took; the rest goes back to the
    // balance, and the counter and the receipt add up when it is paid again.
    {"void_of_a_bill_billed_below_its_balance_with_carry_over_off",
     alone(kFen),
     {{Deposit, 3}, {Commit, 1}, {PayShown}, {Edit, -1, 1, 0}, {PayVoid, 0, 0, 0}, {PayShown}}},
    // Carry-over off, whole yuan: a 0.33 bill asks nothing. Settled at birth from the balance,
    // then its settlement voided, it stands as the commit bills it without a balance (settled,
    // owing the 0.33 on), so a correction away and back gives the same bill.
    {"void_of_a_bill_that_asks_nothing_with_carry_over_off",
     alone(kUnits),
     {{Deposit, 5},
      {Commit, 0.1},
      {VoidBirth},
      {DepositVoid, 0, 0, 0},
      detour({Correct, 1.1, 0, 0}, Detour::Open),
      detour({Correct, 0.1, 0, 0}, Detour::Close),
      {Commit, 4.9},
      {PayShown}}},
    // A chain an earlier version left (a payment's change written on its own bill, before a
    // paid one) is derived whole before the month's commit bills after it.
    {"commit_on_a_chain_an_earlier_version_left",
     kFen,
     {{Commit, 5},
      {PayShown},
      {Commit, 0, 9},
      {PayShown},
      {PayVoid, 0, 0, 0},
      {LegacyPay, 10, 0, -1, Detour::Unwalked},
      {Commit, 7},
      {PayShown}}},
    // Carry-over off: a bill settled from the balance whose balance an administrator takes
    // back (预存扣款 down to nothing) took nothing: it stands unpaid again asking its own money,
    // as a correction away and back finds it once the deposit is voided.
    {"balance_taken_back_by_an_edit_without_carry_over",
     alone(kHalves),
     {{Commit, 0, 1},
      {Deposit, 50},
      {Edit, -0.5, 0, 0},
      {DepositVoid, 0, 0, 0},
      detour({Correct, 1, 0, 0}, Detour::Close)}},
    {"void_on_a_chain_an_earlier_version_left",
     kFen,
     {{Commit, 5},
      {PayShown},
      {Commit, 0, 9},
      {PayShown},
      {PayVoid, 0, 0, 0},
      {LegacyPay, 10, 0, -1, Detour::Unwalked},
      {Commit, 7},
      detour({PayMore, 2}, Detour::Open),
      detour({PayVoid}, Detour::Close),
      {PayShown}}},
    // A reading the reduction pass covered with another (one record, no bill) stays correctable
    // without moving money: the other is billed where the record stood. (The twin, that never
    // had the electricity reading, billed and paid its water at once: no comparison.)
    {"deleting_a_reading_a_reduction_covered_with_another",
     reduced(kHalves),
     {apart({Commit, 2.4, 0.5}, std::pair{2.4, 0.0}), apart({Commit, 5}), apart({PayShown}),
      apart({Commit, 2}), detour({Delete, 0, 0, 1}, Detour::Open), apart({PayShown})}},
    {"correcting_a_reading_a_reduction_covered_with_another",
     reduced(kHalves),
     {apart({Commit, 2.4, 0.5}, std::pair{2.4, 30.0}), apart({Commit, 5}), apart({PayShown}),
      apart({Commit, 2}), detour({Correct, 30, 0, 1}, Detour::Open), apart({PayShown})}},
    // Two readings one reduction record covered, billed apart at its place, keep their order
    // there: the first corrected to what it was is billed again before the other, as it stood.
    {"bills_billed_again_at_one_place_keep_their_order",
     reduced(kHalves),
     {{Commit, 0.3, 1},
      {Commit, 5},
      {PayShown},
      {Correct, 4.9, 0, 0},
      {Correct, 9, 0, 1},
      detour({Correct, 9, 0, 1}, Detour::Close),
      detour({Correct, 4.9, 0, 0}, Detour::Close),
      {PayShown},
      {Commit, 2.5, 3},
      {PayShown}}},
    // Readings a reduction covered whole keep their place when billed again: covered again (by
    // the reduction pass, with another reading, or by the engine, alone), a later correction or
    // deletion bills them where they stood, before the later months' bills.
    {"reading_covered_again_by_the_reduction_pass_keeps_its_place",
     reduced(kFen),
     {{Commit, 1, 0.5},
      {Commit, 2.5, 25},
      {PayShown},
      {Correct, 9, 0, 1},
      {Delete, 0, 0, 0},
      {PayShown}}},
    {"reading_covered_again_by_the_engine_keeps_its_place",
     reduced(kFen),
     {{Commit, 0.1, 0.5},
      {Commit, 5, 9},
      {PayShown},
      {Correct, 25, 0, 1},
      {Correct, 5, 0, 0},
      {PayShown}}},
    // A late-fee run takes the credit that settled a later bill, which then earns its fee too:
    // a second run on the same day finds nothing left to do.
    {"late_fee_run_again_finds_nothing_to_do",
     with_late_fees(kHalves, Fees::Rate),
     {{Commit, 5, 9},
      {PayLess, 0.5},
      {Commit, 12.3, 0.5},
      {Commit, 0.3, 0.5},
      {PayVoid, 0, 0, 0},
      detour({LateFees}, Detour::Close)}},
    // Whether the chain settles a bill is decided without its late fee, and a bill it settles
    // carries none: a bill a correction leaves unpaid for a while (earning its fee) and then
    // settled again stands as its twin's, which was never unpaid.
    {"bill_the_chain_settles_again_carries_no_fee",
     with_late_fees(kHalves, Fees::Rate),
     {{Commit, 7, 9},
      {Commit, 0.1},
      {Commit, 4.9},
      {PayMore, 30},
      {Batch},
      {PayVoid, 0, 0, 0},
      detour({Correct, 7.1, 0, 0}, Detour::Open),
      detour({Correct, 7, 0, 0}, Detour::Close)}},
    // A correction bills again both readings one reduction record covered, where the record
    // stood: the two bills share its place and follow each other by number there, for the walk,
    // the chain's end and the counter alike.
    {"bills_billed_again_at_one_place_follow_by_number",
     reduced(kUnits),
     {{Commit, 0.3, 9}, {Correct, 12.3, 0, 0}, {PayShown}, {Commit, 1, 1}, {PayShown}}},
    // Batch charging's late fees leave a bill settled by the chain under a serial of its own:
    // the run's serials count on after it.
    {"batch_counts_its_serials_after_one_the_chain_gave",
     with_late_fees(kHalves),
     {{Commit, 7, 9}, {Commit, 0.1, 1}, {Commit, 0, 1}, {Batch}, {PayVoid, 0, 0, 0}}},
    // A correction takes a later month's unpaid bill back with the corrected one: the reduction
    // pass meets each month's readings apart, as the commits met them, so a correction to the
    // same value leaves everything as it was.
    {"correction_meets_a_later_months_reading_apart",
     reduced(kFen),
     {{Commit, 0, 1}, {Commit, 2.5}, detour({Correct, 1, 0, 0}, Detour::Close), {PayShown}}},
    // A bill settled at birth by carried-in credit took no cash and no balance: its reading is
    // corrected and deleted as an unpaid one's, and once the payment that made the credit is
    // voided it stands unpaid asking the rest, as the twin's that never had the credit.
    {"bill_settled_by_carried_in_credit_is_the_chains",
     kFen,
     {{Commit, 0, 9},
      apart({PayMore, 50}, std::pair{0.0, 0.0}),
      apart({Commit, 0, 10}),
      apart({Correct, 12, 0, 1}),
      apart({Commit, 0, 3}),
      apart({Delete, 0, 0, 2}),
      {PayVoid, 0, 0, 0},
      {PayShown}}},
    // With carry-over off no later bill gives a credit back: typing more than asked is refused
    // as typing less is, at the counter and at the card window.
    {"carry_over_off_refuses_more_than_asked",
     alone(kFen),
     {{Commit, 5, 9},
      {PayMore, 5},
      {PayMore, 0.5, 0, -1, Detour::None, 0, std::nullopt, {}, true},
      {PayLess, 2},
      {PayShown}}},
    // A seat shows a household; an earlier payment of it is voided elsewhere; the seat pays
    // what it showed: refused, the chain changed, whether the bill shown was billed again
    // or stayed behind a paid one.
    {"stale_seat_whose_bill_was_billed_again",
     kFen,
     {{Commit, 0, 9}, {PayMore, 2}, {Commit, 0, 10}, {Stale, 0, 0, 0}, {PayShown}}},
    {"stale_seat_whose_bill_stayed_behind_a_paid_one",
     with_late_fees(kUnits),
     {{Commit, 0, 1}, {PayShown}, {Commit, 0, 3}, {PayMore, 1}, {Commit, 2}, {Stale, 0, 0, 0}}},
    // A serial once: bills settled at birth under their serials, removed by a correction and a
    // deletion, never lend those serials to later payments.
    {"a_serial_is_never_given_twice",
     kFen,
     {{Commit, 0, 9},
      {PayMore, 30},
      {Commit, 0, 1},
      {Commit, 0, 2},
      {Correct, 1.5, 0, 2},
      {Delete, 0, 0, 2},
      {Delete, 0, 0, 1},
      {Commit, 0, 50},
      {PayShown},
      {Deposit, 50},
      {Commit, 0, 60},
      {Settle}}},
    // Counter payments typed as shown under whole yuan with late fees by rate, a void between,
    // where a payment once recorded a negative 实收金额.
    {"typed_as_shown_under_whole_yuan_with_fees_by_rate",
     with_late_fees(kUnits, Fees::Rate),
     {{Commit, 4.9, 11},
      {LateFees},
      {PayLess, 2},
      {Commit, 0.1, 1},
      {LateFees},
      {PayVoid, 0, 0, 0},
      {PayShown},
      {Commit, 0.3},
      {PayShown}}},
    // Several households in one run: batch charging pays each its own bills.
    {"batch_charging_of_several_households",
     [] {
         Config c = with_late_fees(kHalves);
         c.households = 2;
         return c;
     }(),
     {{Commit, 5, 9, -1, Detour::None, 0, std::nullopt, {{0, 0}, {2.5, 3}}},
      {PayMore, 2},
      {Commit, 0.1, 1, -1, Detour::None, 0, std::nullopt, {{0, 0}, {0, 25}}},
      {Batch},
      {PayVoid, 0, 0, -1, Detour::None, 1},
      {PayVoid, 0, 0, 0},
      {Batch}}},

    // A payment short of what was asked leaves its debt to the bills after it: March, settled
    // at birth by the credit February's payment left, is billed again once January (unpaid
    // again after its payment's void) is paid 2.00 short; the counter, the chain and the
    // receipt agree on what the household is left with.
    {"short_payment_bills_again_what_the_credit_settled", kFen, kShortPayment},
    {"short_payment_bills_again_what_the_credit_settled_under_whole_yuan", kUnits, kShortPayment},

    // ... and its void settles that bill again under a serial never given, not the void's.
    {"void_of_a_short_payment_settles_again_under_a_new_serial",
     kFen,
     {{Commit, 5},
      {PayShown},
      {Commit, 0, 9},
      {PayMore, 2},
      {Commit, 0, 1},
      {PayVoid, 0, 0, 0},
      detour({PayLess, 2}, Detour::Open),
      detour({PayVoid}, Detour::Close),
      {PayShown}}},
    // A bill whose 应收 the administrator lowered below nothing, its payment voided: the chain
    // settles it and takes what it bills less than nothing as credit, recording no negative
    // 实收金额.
    {"void_of_a_bill_priced_below_nothing",
     kFen,
     {{Commit, 0, 1}, {PayShown}, {Edit, -1, 1, 0}, {PayVoid, 0, 0, 0}, {Commit, 0, 3}, {PayShown}}},

    // The late fees batch charging brings up first settle a bill by the chain under the next
    // serial not given yet: the batch pays under a serial of its own, not that one, so its
    // payment is edited and voided as any.
    {"batch_serial_after_one_its_late_fees_gave",
     with_late_fees(kHalves, Fees::Rate),
     {{Commit, 12.3},
      {Correct, 0.3, 0, 0},
      {Commit, 12.3, 0.5},
      {Commit, 0.1, 0.5},
      {Batch},
      {Correct, 0.5, 0, 2},
      {Edit, 2, 0, 0},
      {PayVoid, 0, 0, 0}}},

    // --- faults found before, kept as rows ---
    // A bill rounded to nothing, settled at birth, stands between two unpaid ones; the cashier
    // types what the counter shows.
    {"typed_as_shown_over_a_bill_settled_at_birth",
     kHalves,
     {{Commit, 5}, {Commit, 0.1}, {Commit, 4.9}, {PayShown}}},
    {"typed_more_over_a_bill_settled_at_birth",
     kHalves,
     {{Commit, 5}, {Commit, 0.1}, {Commit, 4.9}, {PayMore, 2}}},
    // A debt stands between the unpaid bills: the later bill was paid short before the void
    // of the earlier one's payment.
    {"typed_as_shown_over_a_debt_between",
     kFen,
     {{Commit, 5},
      {PayShown},
      {Commit, 0, 9},
      {PayLess, 2},
      {PayVoid, 0, 0, 0},
      {Commit, 4.9},
      {PayShown}}},
    // A correction's change passed through a paid bill after the last unpaid one.
    {"shown_carry_out_after_a_change_passed_behind",
     kHalves,
     {{Commit, 5}, {Commit, 0.1}, {Correct, 5.1, 0, 0}, {PayShown}}},
    {"late_fees_over_a_bill_settled_at_birth",
     with_late_fees(kHalves),
     {{Commit, 5}, {Commit, 0.1}, {Commit, 4.9}, {LateFees}}},
    {"late_fees_over_a_debt_between",
     with_late_fees(kFen),
     {{Commit, 5},
      {PayShown},
      {Commit, 0, 9},
      {PayLess, 2},
      {PayVoid, 0, 0, 0},
      {Commit, 4.9},
      {LateFees}}},
    // The void of a payment made after a correction's change passed through a paid bill.
    {"void_after_a_change_passed_through_a_paid_bill",
     kHalves,
     {{Commit, 5},
      {Commit, 0.1},
      {Correct, 5.1, 0, 0},
      detour({PayMore, 2}, Detour::Open),
      detour({PayVoid}, Detour::Close)}},
    // Voids of serials the program settled at birth: from carry-over, from the balance, and a
    // rest rounded to nothing.
    {"void_of_a_bill_covered_by_carry_over_at_birth",
     kFen,
     {{Commit, 5}, {PayMore, 30}, {Commit, 0, 9}, {VoidBirth}}},
    {"void_of_a_bill_settled_from_the_balance_at_birth",
     kFen,
     {{Commit, 5}, {PayShown}, {Deposit, 20}, {Commit, 0, 9}, {VoidBirth}}},
    {"void_of_a_bill_rounded_to_nothing_at_birth",
     kHalves,
     {{Commit, 5}, {PayShown}, {Commit, 0.1}, {VoidBirth}}},
    // An unpaid bill kept behind a paid one while a correction's change passed through it.
    {"counter_over_an_unpaid_bill_kept_behind_a_paid_one",
     kHalves,
     {{Commit, 5}, {Commit, 0, 9}, {Commit, 0.1}, {Correct, 5.1, 0, 0}, {PayShown}}},
    {"deletion_of_an_unpaid_bill_kept_behind_a_paid_one",
     kHalves,
     {{Commit, 5},
      {Commit, 0, 9},
      {Commit, 0.1},
      {Correct, 5.1, 0, 0},
      {Delete, 0, 0, 1},
      {PayMore, 2}}},
    // A debt to the prepaid balance while a valid deposit is left: a bill must not ask it.
    {"debt_to_the_balance_is_not_asked_by_bills",
     kFen,
     {{Commit, 1, 3},
      {PayMore, 0.5},
      {LateFees},
      {Deposit, 0.5},
      {Deposit, 0.5},
      {PayVoid, 0, 0, 0},
      {Commit, 0.1, 1},
      {PayLess, 2},
      detour({Deposit, 0.01}, Detour::Open),
      detour({DepositVoid}, Detour::Close),
      {Commit, 0, 9},
      {DepositVoid, 0, 0, 1},
      {VoidBirth},
      {Commit, 0.3},
      {PayShown},
      {PayVoid, 0, 0, 1},
      {Delete, 0, 0, 1},
      detour({Correct, 1, 0, 0}, Detour::Close)}},
    {"payment_and_void_leave_no_trace",
     with_late_fees(kUnits),
     {{Commit, 2.5, 11},
      detour({PayMore, 10.3}, Detour::Open),
      detour({PayVoid}, Detour::Close),
      {Commit, 4.9, 3},
      {PayLess, 2},
      {Commit, 7}}},
    {"correction_away_and_back_leaves_no_trace",
     kFen,
     {{Commit, 5, 9},
      {PayMore, 2},
      {Commit, 0, 11},
      detour({Correct, 12.3, 0, 2}, Detour::Open),
      detour({Correct, 11, 0, 2}, Detour::Close),
      {Commit, 1},
      {Delete, 0, 0, 2},
      {PayShown}}},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class MoneyPropertyRows : public MoneyProperty, public ::testing::WithParamInterface<Row> {};

TEST_P(MoneyPropertyRows, MoneyIsConservedAndPathIndependent) {
    const Row& row = GetParam();
    if (row.waits_for) GTEST_SKIP() << "waits for the mending of: " << row.waits_for;
    start(row.config);
    run_steps(row.steps, std::string("row ") + row.name + " (" + config_text(row.config) + "):");
}

INSTANTIATE_TEST_SUITE_P(Rows, MoneyPropertyRows, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Random sequences under each rounding rule from fixed seeds; each seed draws the run's
// make-up (carry-over, late fees, households, reduction).
class MoneyPropertyRandom : public MoneyProperty, public ::testing::WithParamInterface<Rounding> {};

TEST_P(MoneyPropertyRandom, MoneyIsConservedAndPathIndependent) {
    const int runs = environment_number("FEE_PROPERTY_RUNS", 6);
    const int first = environment_number("FEE_PROPERTY_SEED", 1);
    const int steps = environment_number("FEE_PROPERTY_STEPS", 24);
    for (int seed = first; seed < first + runs && !HasFailure(); ++seed)
        run_random(GetParam(), static_cast<unsigned>(seed), steps);
}

INSTANTIATE_TEST_SUITE_P(Rounding, MoneyPropertyRandom,
                         ::testing::Values(Rounding::Cents, Rounding::Halves, Rounding::Units),
                         [](const auto& info) {
                             return info.param == Rounding::Cents    ? std::string("to_fen")
                                    : info.param == Rounding::Halves ? std::string("to_halves")
                                                                     : std::string("to_yuan");
                         });

}  // namespace
}  // namespace charging_test
