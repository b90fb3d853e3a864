// Money as a property of every path: random sequences of what a household meets (the month's
// commit, counter payments typed as shown, with more and with less, settling from the balance, a
// deposit and its void, a payment's void, a reading's correction and deletion, the late-fee run)
// over households with carry-over on, under each rounding rule, with late fees on or off. After
// every step:
// - money is conserved: what the household's valid bills take in (实收金额 paid or asked, and
//   预存扣款) less what they bill (应收金额 less 减免金额, plus 滞纳金) is what its chain carries
//   out at its end, to the fen;
// - a counter payment shows figures that add up, records the cash typed, and the 本期结余 it
//   showed is what the chain carries out after it;
// - the household equals its twin, driven in step beside it through the same steps without the
//   detours (a payment and its void, a deposit that settles nothing and its void, a correction
//   to the same values or away and back, an empty commit, a late-fee run again).
// Named rows replay fixed sequences of faults found before. A failure prints the sequence (the
// seed and every step) so that it can be replayed: FEE_PROPERTY_SEED=<seed> FEE_PROPERTY_RUNS=1.
// FEE_PROPERTY_RUNS widens the random run (sequences per rounding rule), FEE_PROPERTY_STEPS
// lengthens each sequence, FEE_PROPERTY_TRACE prints every step with the bills it left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "charging/charging_bill.h"
#include "charging/payment_changes.h"
#include "charging/payments.h"
#include "charging/prepay_settlement.h"
#include "charging/prepayments.h"
#include "charging_fixture.h"
#include "platform/money.h"
#include "reading/monthly_commit.h"
#include "reading/reading_edit.h"
#include "tariffs/carry_chain.h"
#include "tariffs/household_bills.h"
#include "tariffs/late_fees.h"

namespace charging_test {
namespace {

enum class Rounding { Cents, Halves, Units };

enum class Kind {
    Commit,       // a month's readings: a = 水费 m³, b = 电费 units (0: none)
    LateFees,     // the late-fee run
    PayShown,     // the counter, 实收 typed as shown
    PayMore,      // ... a more than shown
    PayLess,      // ... a less than shown (never below 0), the arrears confirmed
    Settle,       // settling from the prepaid balance
    Deposit,      // a deposit of a (settling what it covers)
    DepositVoid,  // the void of deposit number `target` (-1: the last)
    PayVoid,      // the void of payment number `target` (-1: the last)
    VoidBirth,    // the void of the serial of the last bill settled at birth
    Correct,      // reading number `target` corrected to a units
    Delete,       // reading number `target` deleted
};

// Within a detour the twin does nothing; a detour closes on the step that undoes it.
enum class Detour { None, Open, Close };

struct Step {
    Kind kind;
    double a = 0, b = 0;
    int target = -1;
    Detour detour = Detour::None;
};

std::string describe(const Step& s) {
    std::ostringstream o;
    switch (s.kind) {
        case Kind::Commit:
            o << "commit 水费 " << s.a << " 电费 " << s.b;
            break;
        case Kind::LateFees:
            o << "late-fee run";
            break;
        case Kind::PayShown:
            o << "counter, typed as shown";
            break;
        case Kind::PayMore:
            o << "counter, typed " << s.a << " more";
            break;
        case Kind::PayLess:
            o << "counter, typed " << s.a << " less";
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
    }
    if (s.detour != Detour::None) o << " (detour)";
    return o.str();
}

const double kWaterPrice = 3.3;  // 0.1 m³ is 0.33: nothing under halves and whole yuan
const double kElectricityPrice = 0.6;

// One household of the pair, and what the steps left it to refer to.
struct Household {
    QString number, water, electricity;  // the household and its two meter accounts
    double water_end = 0, electricity_end = 0;
    struct Payment {
        qint64 serial = 0;  // a deposit's receipt
        bool voided = false;
    };
    std::vector<Payment> payments;  // counter payments and settlements, in order
    std::vector<Payment> deposits;  // in order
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
    Rounding rounding;
    bool late_fees;
    std::vector<Step> steps;
    // The fault the row waits for, while it is not mended: the row is skipped naming it.
    const char* waits_for = nullptr;
};

QString two(double value) {
    const QString text = platform::format_number(platform::round_cents(value), 2);
    return text == QStringLiteral("-0.00") ? QStringLiteral("0.00") : text;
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

    void configure(Rounding rounding, bool late_fees) {
        params.personal_account = s("开启");
        params.rounding_enabled = rounding == Rounding::Cents ? s("假") : s("真");
        params.rounding_position = rounding == Rounding::Halves ? s("十分位") : s("个位");
        params.late_fee_enabled = late_fees ? s("开启") : s("关闭");
        params.late_fee_mode = s("固定金额");
        params.late_fee_value = s("0.3");
        params.late_fee_start_day = s("1");
        shell::system_parameters = params;
    }

    // A fresh pair of households: the one the steps drive and its twin.
    void start_pair() {
        ++pair_;
        households_[0] = make_household(0);
        households_[1] = make_household(1);
        readings_.clear();
        month_ = QDate(2023, 12, 1);
        today_ = QDate(2023, 12, 5);
        log_.clear();
    }

    Household make_household(int twin) {
        Household h;
        h.number = QStringLiteral("%1").arg(pair_ * 2 + twin, 4, 10, QLatin1Char('0'));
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
        return h;
    }

    shell::RunContext run_context() const {
        return {QDateTime(today_, QTime(10, 0, 0)), params, operator_name};
    }

    // Runs the steps on the pair, checking after each; stops at the first failure and prints
    // the sequence.
    void run_steps(const std::vector<Step>& steps, const std::string& heading) {
        for (const Step& step : steps) {
            apply(step);
            if (HasFailure()) break;
        }
        if (HasFailure()) ADD_FAILURE() << heading << "\n" << sequence_text();
    }

    // Applies a step to the household, and to its twin unless it is a detour; then checks.
    void apply(const Step& step) {
        if (step.kind != Kind::Commit) today_ = std::min(today_.addDays(1), last_day_of_month());
        log_.push_back(describe(step));
        const int at = static_cast<int>(log_.size());
        run_on(0, step, at);
        if (step.detour == Detour::None) {
            run_on(1, step, at);
        } else {
            // The twin keeps the numbering of payments and deposits: what a detour took stands
            // void in its lists.
            for (auto [mine, twins] :
                 {std::pair{&households_[0].payments, &households_[1].payments},
                  std::pair{&households_[0].deposits, &households_[1].deposits}})
                while (twins->size() < mine->size()) twins->push_back({0, true});
        }
        // The late fees a detour's payment, deposit or rebilling brought up to today, the twin
        // brings up too; the household's again, since a rebilled bill starts without its fee.
        if (step.detour != Detour::None) {
            late_fees(0);
            late_fees(1);
        }
        // FEE_PROPERTY_TRACE: every step with the bills it left, to follow a replayed sequence.
        if (std::getenv("FEE_PROPERTY_TRACE")) {
            std::string text = std::to_string(at) + ". " + log_.back() + "\n";
            for (int h = 0; h < 2; ++h)
                for (const QString& line : state(h, true))
                    text += (h == 0 ? "    " : "    twin ") + line.toStdString() + "\n";
            std::fputs(text.c_str(), stderr);
        }
        for (int h = 0; h < 2; ++h) check_conservation(h, at);
        if (step.detour != Detour::Open) {
            EXPECT_EQ(state(0), state(1)) << "step " << at << ": the household differs from its "
                                          << "twin driven without the detours";
        }
    }

    QDate last_day_of_month() const { return QDate(month_.year(), month_.month(), 28); }

    // The steps, then the bills the household was left with (item, month, paid or not, 应收,
    // 减免, 滞纳金, 实收, 预存扣款, 上月接转, 本月接转, the change passed through).
    std::string sequence_text() {
        std::string text;
        for (std::size_t i = 0; i < log_.size(); ++i)
            text += "  " + std::to_string(i + 1) + ". " + log_[i] + "\n";
        text += "bills left:\n";
        for (const QString& line : state(0, true)) text += "  " + line.toStdString() + "\n";
        return text;
    }

    // --- the steps ---------------------------------------------------------------------------

    void run_on(int h, const Step& step, int at) {
        Household& house = households_[h];
        switch (step.kind) {
            case Kind::Commit:
                if (h == 0) commit(step);
                return;
            case Kind::LateFees:
                return late_fees(h);
            case Kind::PayShown:
                return counter(h, 0, at);
            case Kind::PayMore:
                return counter(h, step.a, at);
            case Kind::PayLess:
                return counter(h, -step.a, at);
            case Kind::Settle: {
                const charging::SettlementOutcome out =
                    charging::pay_household_charges_from_prepayment(db(), house.number,
                                                                    run_context());
                EXPECT_TRUE(out.completed) << "step " << at << ": settling failed";
                for (const charging::SettledBill& b : out.settled)
                    house.payments.push_back({b.serial});
                return;
            }
            case Kind::Deposit: {
                const charging::PrepaymentOutcome out = charging::take_prepayment(
                    db(),
                    {house.number, s("李四"), platform::format_number(step.a, 2), today_, s("甲")},
                    QString(), run_context());
                EXPECT_TRUE(out.done) << "step " << at << ": the deposit was refused";
                house.deposits.push_back({out.receipt});
                for (const charging::SettledBill& b : out.settlement.settled)
                    house.payments.push_back({b.serial});
                return;
            }
            case Kind::DepositVoid: {
                const int k =
                    step.target < 0 ? static_cast<int>(house.deposits.size()) - 1 : step.target;
                ASSERT_GE(k, 0);
                ASSERT_LT(k, static_cast<int>(house.deposits.size()));
                Household::Payment& deposit = house.deposits[static_cast<std::size_t>(k)];
                const qint64 receipt = deposit.serial;
                deposit.voided = true;
                EXPECT_TRUE(charging::void_prepayment(
                                db(), receipt, tariffs::serial_display_text(receipt), run_context())
                                .done)
                    << "step " << at << ": the deposit's void failed";
                return;
            }
            case Kind::PayVoid: {
                const int k =
                    step.target < 0 ? static_cast<int>(house.payments.size()) - 1 : step.target;
                ASSERT_GE(k, 0);
                ASSERT_LT(k, static_cast<int>(house.payments.size()));
                Household::Payment& payment = house.payments[static_cast<std::size_t>(k)];
                const charging::VoidOutcome out =
                    charging::void_payment(db(), payment.serial, run_context());
                EXPECT_TRUE(out.done)
                    << "step " << at << ": the void failed: "
                    << (out.messages.isEmpty() ? std::string()
                                               : out.messages.front().text.toStdString());
                payment.voided = true;
                return;
            }
            case Kind::VoidBirth: {
                const qint64 serial = born_settled_serial(h);
                ASSERT_NE(serial, 0) << "step " << at << ": no bill settled at birth";
                // Refusing the void of a serial the program settled itself is sound; a void
                // done must leave money as conserved as ever (checked after the step).
                charging::void_payment(db(), serial, run_context());
                return;
            }
            case Kind::Correct:
            case Kind::Delete:
                return edit_reading(h, step, at);
        }
    }

    // The readings go in for both households at once (the detour's for the household alone);
    // an empty commit keeps the month.
    void commit(const Step& step) {
        if (step.a > 0 || step.b > 0) {
            month_ = month_.addMonths(1);
            today_ = QDate(month_.year(), month_.month(), 5);
            for (int h = 0; h < (step.detour == Detour::None ? 2 : 1); ++h) {
                Household& house = households_[h];
                if (step.a > 0)
                    pending(house.water, house.number, s("水费"), s("居民"), kWaterPrice,
                            &house.water_end, step.a);
                if (step.b > 0)
                    pending(house.electricity, house.number, s("电费"), s("照明"),
                            kElectricityPrice, &house.electricity_end, step.b);
            }
            if (step.a > 0) readings_.push_back({true, month_, step.a});
            if (step.b > 0) readings_.push_back({false, month_, step.b});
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
        tariffs::apply_late_fees_to_unpaid_charges(db(), households_[h].number, params, today_);
    }

    // The counter as its window works it: the late fees brought up to today, the household's
    // bills and figures shown, 实收 typed (`delta` off what is shown), 本期结余 worked out from
    // it, the arrears confirmed, the payment taken.
    void counter(int h, double delta, int at) {
        Household& house = households_[h];
        late_fees(h);
        if (charging::count_unpaid_bills(db(), house.number) == 0) return;
        const charging::ChargingBill bill =
            charging::load_charging_bill(db(), house.number, params.personal_account == s("开启"));
        // What is shown adds up: 实收 − 应收 + 减免金额 + 预存扣款 is 本期结余, and 实收 as
        // shown leaves 本期结余 as shown.
        EXPECT_EQ(two(bill.to_collect - platform::to_number(bill.due_text()) + bill.reduction +
                      bill.prepaid),
                  bill.carry_out_text())
            << "step " << at << ": 应收 " << bill.due_text().toStdString() << ", 实收 "
            << bill.to_collect_text().toStdString() << " and 本期结余 "
            << bill.carry_out_text().toStdString() << " do not add up";
        EXPECT_EQ(bill.carry_out_after_received(bill.to_collect_text()), bill.carry_out_text())
            << "step " << at << ": 应收 " << bill.due_text().toStdString() << ", 实收 "
            << bill.to_collect_text().toStdString() << " and 本期结余 "
            << bill.carry_out_text().toStdString() << " do not add up";
        const double shown = platform::to_number(bill.to_collect_text());
        const QString typed = two(std::max(0.0, shown + delta));
        const QString carry = bill.carry_out_after_received(typed);
        charging::PaymentRequest request;
        request.household = house.number;
        request.bills = bill.bill_numbers;
        request.collector = s("甲");
        request.date = today_;
        request.carry_over = bill.carry_over_change(typed);
        request.chain = params.personal_account == s("开启");
        request.received_text = typed;
        request.arrears_confirmed = true;
        const charging::PaymentOutcome out = charging::take_payment(db(), request, 9);
        ASSERT_TRUE(out.done) << "step " << at << ": the payment was refused: "
                              << (out.messages.empty() ? std::string()
                                                       : out.messages.front().text.toStdString());
        house.payments.push_back({out.serial});
        EXPECT_EQ(two(value(s("select sum(实收金额) from 总收费 where 标志=1 and 流水号=") +
                            QString::number(out.serial))
                          .toDouble()),
                  typed)
            << "step " << at << ": the bills record other cash than the cashier typed";
        EXPECT_EQ(two(chain_end(h)), carry)
            << "step " << at << ": the counter showed 本期结余 " << carry.toStdString()
            << " but the chain carries out " << two(chain_end(h)).toStdString();
    }

    // Reading `target` (or, for the twin, the same reading of its own) corrected or deleted.
    void edit_reading(int h, const Step& step, int at) {
        Household& house = households_[h];
        Reading& r = readings_[static_cast<std::size_t>(step.target)];
        const qint64 id = reading_id(house, r);
        ASSERT_NE(id, 0) << "step " << at << ": the reading is gone";
        if (step.kind == Kind::Delete) {
            const reading::DeleteTarget target = reading::reading_delete_target(db(), id);
            const reading::EditOutcome out =
                reading::delete_reading(db(), id, target.bill_number, run_context());
            ASSERT_TRUE(out.ok) << "step " << at << ": " << out.message.toStdString();
            if (h == 1 || step.detour != Detour::None) r.gone = true;
            return;
        }
        const reading::EditedReading loaded = reading::load_edited_reading(db(), id);
        ASSERT_TRUE(loaded.found);
        const reading::EditOutcome out = reading::correct_reading(
            db(), loaded, loaded.start, platform::round_to(loaded.start + step.a, 4), 0,
            loaded.date, run_context());
        ASSERT_TRUE(out.ok) << "step " << at << ": " << out.message.toStdString();
        if (h == 1 || step.detour != Detour::None) r.usage = step.a;
    }

    qint64 reading_id(const Household& house, const Reading& r) {
        return value(s("select 编号 from 抄表总表 where 户号=") +
                     q(r.water ? house.water : house.electricity) + s(" and 抄表日期=") +
                     q(r.date.toString(Qt::ISODate)))
            .toLongLong();
    }

    // The serial of the household's last bill in chain order settled at birth, 0 for none.
    qint64 born_settled_serial(int h) {
        QString settled_later;
        for (const Household::Payment& p : households_[h].payments)
            settled_later += u',' + QString::number(p.serial);
        return value(s("select 总收费.流水号 from 总收费") + tariffs::carry_place_join() +
                     s(" where 总收费.标志=1 and 总收费.收费标志=0 and 总收费.收费人员='预存扣款' "
                       "and ") +
                     tariffs::household_bills_condition(households_[h].number, s("总收费.户号")) +
                     s(" and 总收费.流水号 not in (0") + settled_later + s(") order by ") +
                     tariffs::carry_place() + s(" desc"))
            .toLongLong();
    }

    // --- the checks --------------------------------------------------------------------------

    double chain_end(int h) {
        bool ok = false;
        const double end = tariffs::carry_before(db(), households_[h].number, 0, &ok);
        EXPECT_TRUE(ok);
        return end;
    }

    // Σ taken in − Σ billed = what the chain carries out at its end. A bill settled at birth
    // from carry-over (collector 预存扣款) records the carry-over it used as 实收金额: no money
    // came in for it beyond what the balance gave.
    void check_conservation(int h, int at) {
        const QList<QStringList> bills = rows(
            s("select 收费标志,收费人员,应收金额,减免金额,滞纳金,实收金额,预存扣款 from 总收费 "
              "where 标志=1 and ") +
            tariffs::household_bills_condition(households_[h].number, s("总收费.户号")));
        double in = 0, billed = 0;
        for (const QStringList& b : bills) {
            const bool by_balance =
                b.value(0) == s("0") && b.value(1) == charging::kPrepaidCollector;
            in += (by_balance ? 0 : b.value(5).toDouble()) + b.value(6).toDouble();
            billed += b.value(2).toDouble() - b.value(3).toDouble() + b.value(4).toDouble();
        }
        const double end = chain_end(h);
        EXPECT_EQ(two(in - billed), two(end))
            << "step " << at << (h == 0 ? "" : " (twin)") << ": the bills take in "
            << two(in).toStdString() << " and bill " << two(billed).toStdString()
            << ", but the chain carries out " << two(end).toStdString();
    }

    // The household's money: its valid bills in chain order (item, month, paid, what each bills,
    // asks or recorded and took from the balance), what the chain carries out, the prepaid
    // balance. With `carries`, each bill's 上月接转, 本月接转 and the change passed through it
    // too. Those are left out of the twin's comparison: an unpaid bill kept behind a paid one
    // through which a change passed may keep a carry-in apart from what the bill before it
    // carries out, the difference held by the paid one, where the twin has none; what every
    // bill asks and the chain carries out are the same.
    QStringList state(int h, bool carries = false) {
        const QString& number = households_[h].number;
        QStringList out;
        for (const QStringList& b :
             rows(s("select 总收费.收费项目,总收费.抄表日期,总收费.收费标志,总收费.应收金额,"
                    "总收费.减免金额,总收费.滞纳金,总收费.实收金额,总收费.预存扣款,总收费.上月接转,"
                    "总收费.本月接转,") +
                  tariffs::carry_adjustment() + s(" from 总收费") + tariffs::carry_place_join() +
                  s(" where 总收费.标志=1 and ") +
                  tariffs::household_bills_condition(number, s("总收费.户号")) + s(" order by ") +
                  tariffs::carry_place())) {
            QString line = b.value(0) + u' ' + b.value(1).left(7) +
                           (b.value(2) == s("0") ? s(" paid") : s(" unpaid"));
            for (int c = 3; c < (carries ? b.size() : 8); ++c)
                line += u' ' + two(b.value(c).toDouble());
            out << line;
        }
        out << s("chain ") + two(chain_end(h));
        out << s("balance ") + two(charging::household_prepaid_balance(db(), number).balance);
        return out;
    }

    // --- random sequences --------------------------------------------------------------------

    // The step to take next, drawn against what the household holds now; a detour comes with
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
        const Household& house = households_[0];
        std::vector<int> editable;
        for (std::size_t i = 0; i < readings_.size(); ++i) {
            if (readings_[i].gone) continue;
            const qint64 id = reading_id(house, readings_[i]);
            if (id != 0 && reading::reading_edit_refusal(db(), id).isEmpty())
                editable.push_back(static_cast<int>(i));
        }
        std::vector<int> live_payments;
        for (std::size_t i = 0; i < house.payments.size(); ++i)
            if (!house.payments[i].voided) live_payments.push_back(static_cast<int>(i));
        const bool unpaid = charging::count_unpaid_bills(db(), house.number) > 0;
        const auto any_of = [&random](const std::vector<int>& v) {
            return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(random)];
        };
        const auto water = [&] { return pick(0.1, 0.3, 1, 2.5, 4.9, 5, 7, 12.3); };
        const auto electricity = [&] { return pick(0.5, 1, 3, 9, 11, 25); };
        const auto commit = [&]() -> Step {
            if (chance(20)) return {Kind::Commit, water(), 0};
            if (chance(25)) return {Kind::Commit, 0, electricity()};
            return {Kind::Commit, water(), electricity()};
        };
        if (readings_.empty()) return {commit()};
        const auto pay = [&](Detour detour) -> Step {
            switch (std::uniform_int_distribution<int>(0, 2)(random)) {
                case 0:
                    return {Kind::PayShown, 0, 0, -1, detour};
                case 1:
                    return {Kind::PayMore, pick(0.5, 2, 10.3, 30), 0, -1, detour};
                default:
                    return {Kind::PayLess, pick(0.5, 2, 10), 0, -1, detour};
            }
        };
        for (;;) {
            const int roll = std::uniform_int_distribution<int>(1, 100)(random);
            if (roll <= 22) return {commit()};
            if (roll <= 44) {
                if (unpaid) return {pay(Detour::None)};
                continue;
            }
            if (roll <= 47) return {{Kind::LateFees}};
            if (roll <= 50) return {{Kind::Settle}};
            if (roll <= 56) return {{Kind::Deposit, pick(5, 20, 50, 0.5, 13.3)}};
            if (roll <= 59) {
                std::vector<int> live;
                for (std::size_t i = 0; i < house.deposits.size(); ++i)
                    if (!house.deposits[i].voided) live.push_back(static_cast<int>(i));
                if (live.empty()) continue;
                return {{Kind::DepositVoid, 0, 0, any_of(live)}};
            }
            if (roll <= 66) {
                if (live_payments.empty()) continue;
                return {{Kind::PayVoid, 0, 0, any_of(live_payments)}};
            }
            if (roll <= 68) {
                if (born_settled_serial(0) == 0) continue;
                return {{Kind::VoidBirth}};
            }
            if (roll <= 76) {
                if (editable.empty()) continue;
                const int r = any_of(editable);
                return {{Kind::Correct,
                         readings_[static_cast<std::size_t>(r)].water ? water() : electricity(), 0,
                         r}};
            }
            if (roll <= 80) {
                if (editable.empty()) continue;
                return {{Kind::Delete, 0, 0, any_of(editable)}};
            }
            // Detours.
            switch (std::uniform_int_distribution<int>(0, 5)(random)) {
                case 0:
                    if (!unpaid) continue;
                    return {pay(Detour::Open), {Kind::PayVoid, 0, 0, -1, Detour::Close}};
                // A correction billed again takes the balance as it stands by then (a debt
                // to it too) and gives a later bill billed again what is left of it; with late
                // fees it drops its fee until the next run, and an unpaid bill kept behind a
                // paid one keeps the carry-in it took meanwhile; and a bill billed again may
                // come out settled at birth under a rounding rule, where no later correction
                // takes it back. Each shares the money out otherwise than the twin, the same in
                // total: corrections as detours only without late fees and where no balance
                // plays a part, away and back only to the fen and away to more.
                case 1: {
                    if (editable.empty() || balance_plays_a_part()) continue;
                    const int r = any_of(editable);
                    return {{Kind::Correct, readings_[static_cast<std::size_t>(r)].usage, 0, r,
                             Detour::Close}};
                }
                case 2: {
                    if (editable.empty() || balance_plays_a_part() ||
                        params.rounding_enabled == s("真"))
                        continue;
                    const int r = any_of(editable);
                    const Reading& reading = readings_[static_cast<std::size_t>(r)];
                    return {
                        {Kind::Correct, reading.usage + (reading.water ? water() : electricity()),
                         0, r, Detour::Open},
                        {Kind::Correct, reading.usage, 0, r, Detour::Close}};
                }
                case 3:
                    // A deposit too small to settle anything, and its void.
                    if (!settles_nothing(0.01)) continue;
                    return {{Kind::Deposit, 0.01, 0, -1, Detour::Open},
                            {Kind::DepositVoid, 0, 0, -1, Detour::Close}};
                case 4:
                    return {{Kind::LateFees, 0, 0, -1, Detour::Close}};
                default:
                    return {{Kind::Commit, 0, 0, -1, Detour::Close}};
            }
        }
    }

    // The household has a prepaid balance (or a debt to it), a bill took from it, or late fees
    // run.
    bool balance_plays_a_part() {
        const QString& number = households_[0].number;
        return tariffs::late_fees_charged(params) ||
               std::fabs(charging::household_prepaid_balance(db(), number).balance) > 0.005 ||
               value(s("select count(*) from 总收费 where 标志=1 and abs(预存扣款)>0.005 and ") +
                     tariffs::household_bills_condition(number, s("总收费.户号"))) != s("0");
    }

    bool settles_nothing(double deposit) {
        const Household& house = households_[0];
        const double balance =
            charging::household_prepaid_balance(db(), house.number).balance + deposit;
        const QString least =
            value(s("select min(实收金额) from 总收费 where 标志=1 and 收费标志=1 and ") +
                  tariffs::household_bills_condition(house.number, s("总收费.户号")));
        return least.isEmpty() || least.toDouble() > balance + 0.005;
    }

    void run_random(Rounding rounding, bool late_fees, unsigned seed, int steps) {
        configure(rounding, late_fees);
        start_pair();
        std::mt19937 random(seed);
        std::ostringstream heading;
        heading << "seed " << seed << ", rounding "
                << (rounding == Rounding::Cents    ? "to fen"
                    : rounding == Rounding::Halves ? "to halves"
                                                   : "to whole yuan")
                << ", late fees " << (late_fees ? "on" : "off") << ", steps:";
        for (int i = 0; i < steps && !HasFailure();) {
            for (const Step& step : draw(random)) {
                apply(step);
                ++i;
                if (HasFailure()) break;
            }
        }
        if (HasFailure()) ADD_FAILURE() << heading.str() << "\n" << sequence_text();
    }

    int pair_ = 0;
    Household households_[2];
    std::vector<Reading> readings_;
    QDate month_, today_;
    std::vector<std::string> log_;
};

int environment_number(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// --- named rows: fixed sequences of faults found before --------------------------------------

using enum Kind;
Step detour(Step step, Detour d) {
    step.detour = d;
    return step;
}

const Row kRows[] = {
    // A bill rounded to nothing, settled at birth, stands between two unpaid ones; the cashier
    // types what the counter shows.
    {"typed_as_shown_over_a_bill_settled_at_birth",
     Rounding::Halves,
     false,
     {{Commit, 5}, {Commit, 0.1}, {Commit, 4.9}, {PayShown}}},
    {"typed_more_over_a_bill_settled_at_birth",
     Rounding::Halves,
     false,
     {{Commit, 5}, {Commit, 0.1}, {Commit, 4.9}, {PayMore, 2}}},
    // A debt stands between the unpaid bills: the later bill was paid short before the void
    // of the earlier one's payment.
    {"typed_as_shown_over_a_debt_between",
     Rounding::Cents,
     false,
     {{Commit, 5},
      {PayShown},
      {Commit, 0, 9},
      {PayLess, 2},
      {PayVoid, 0, 0, 0},
      {Commit, 4.9},
      {PayShown}}},
    // A correction's change passed through a paid bill after the last unpaid one.
    {"shown_carry_out_after_a_change_passed_behind",
     Rounding::Halves,
     false,
     {{Commit, 5}, {Commit, 0.1}, {Correct, 5.1, 0, 0}, {PayShown}}},
    {"late_fees_over_a_bill_settled_at_birth",
     Rounding::Halves,
     true,
     {{Commit, 5}, {Commit, 0.1}, {Commit, 4.9}, {LateFees}}},
    {"late_fees_over_a_debt_between",
     Rounding::Cents,
     true,
     {{Commit, 5},
      {PayShown},
      {Commit, 0, 9},
      {PayLess, 2},
      {PayVoid, 0, 0, 0},
      {Commit, 4.9},
      {LateFees}}},
    // The void of a payment made after a correction's change passed through a paid bill.
    {"void_after_a_change_passed_through_a_paid_bill",
     Rounding::Halves,
     false,
     {{Commit, 5},
      {Commit, 0.1},
      {Correct, 5.1, 0, 0},
      detour({PayMore, 2}, Detour::Open),
      detour({PayVoid}, Detour::Close)}},
    // Voids of serials the program settled at birth: from carry-over, from the balance, and a
    // rest rounded to nothing.
    {"void_of_a_bill_covered_by_carry_over_at_birth",
     Rounding::Cents,
     false,
     {{Commit, 5}, {PayMore, 30}, {Commit, 0, 9}, {VoidBirth}}},
    {"void_of_a_bill_settled_from_the_balance_at_birth",
     Rounding::Cents,
     false,
     {{Commit, 5}, {PayShown}, {Deposit, 20}, {Commit, 0, 9}, {VoidBirth}}},
    {"void_of_a_bill_rounded_to_nothing_at_birth",
     Rounding::Halves,
     false,
     {{Commit, 5}, {PayShown}, {Commit, 0.1}, {VoidBirth}}},
    // An unpaid bill kept behind a paid one while a correction's change passed through the paid
    // one takes in another amount than the bill before it carries out: the counter counts the
    // difference, and deleting the bill takes away what it added, not what it would have added
    // had it taken in what the bill before carries out.
    {"counter_over_an_unpaid_bill_kept_behind_a_paid_one",
     Rounding::Halves,
     false,
     {{Commit, 5}, {Commit, 0, 9}, {Commit, 0.1}, {Correct, 5.1, 0, 0}, {PayShown}}},
    {"deletion_of_an_unpaid_bill_kept_behind_a_paid_one",
     Rounding::Halves,
     false,
     {{Commit, 5},
      {Commit, 0, 9},
      {Commit, 0.1},
      {Correct, 5.1, 0, 0},
      {Delete, 0, 0, 1},
      {PayMore, 2}}},
    // A debt to the prepaid balance while a valid deposit is left (a voided deposit a bill had
    // taken from): a bill must not ask it, or the next bill billed (here a correction to the
    // same value) asks it again while the balance page counts it as paid in.
    {"debt_to_the_balance_is_not_asked_by_bills",
     Rounding::Cents,
     false,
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
    // Ways that held before, kept as rows.
    {"payment_and_void_leave_no_trace",
     Rounding::Units,
     true,
     {{Commit, 2.5, 11},
      detour({PayMore, 10.3}, Detour::Open),
      detour({PayVoid}, Detour::Close),
      {Commit, 4.9, 3},
      {PayLess, 2},
      {Commit, 7}}},
    {"correction_away_and_back_leaves_no_trace",
     Rounding::Cents,
     false,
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
    configure(row.rounding, row.late_fees);
    start_pair();
    run_steps(row.steps, std::string("row ") + row.name + ":");
}

INSTANTIATE_TEST_SUITE_P(Rows, MoneyPropertyRows, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Random sequences under each rounding rule, late fees on and off, from fixed seeds.
class MoneyPropertyRandom : public MoneyProperty, public ::testing::WithParamInterface<Rounding> {};

TEST_P(MoneyPropertyRandom, MoneyIsConservedAndPathIndependent) {
    const int runs = environment_number("FEE_PROPERTY_RUNS", 6);
    const int first = environment_number("FEE_PROPERTY_SEED", 1);
    const int steps = environment_number("FEE_PROPERTY_STEPS", 24);
    for (int seed = first; seed < first + runs && !HasFailure(); ++seed)
        run_random(GetParam(), seed % 2 == 0, static_cast<unsigned>(seed), steps);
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
