#pragma once
// What the counter and card windows show of a household before it pays: the household found by
// number, name or card, its unpaid bills with their readings and surcharge lines, and the money
// figures; and the household search of the counter window.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "charging/payments.h"
#include "tariffs/tariff_outcome.h"

namespace platform {
struct Connection;
}

namespace charging {

inline const QString kNoSuchHousehold = QStringLiteral("无此用户!");
inline const QString kNothingToPay = QStringLiteral("该用户本月未抄表或已缴费！");
inline const QString kNothingToPayCaption = QStringLiteral("提示");

enum class LookupBy { Number, Name, Card };

struct HouseholdFound {
    bool found = false;
    QString name, address, street, number;
    int active_meters = 0;  // meter accounts in state 正常
    QString meter_label() const {
        return QStringLiteral("计量表正常:") + QString::number(active_meters);
    }
};

// The first household whose 户号, 用户名 or 磁卡号码 equals the trimmed key.
HouseholdFound find_household(platform::Connection& connection, LookupBy by, const QString& key);

// The unpaid test before the bills are shown: the household's valid unpaid bills, those keyed by
// its own number and by its meter accounts' numbers.
qint64 count_unpaid_bills(platform::Connection& connection, const QString& household);

struct ChargingBill {
    std::vector<qint64> bill_numbers;  // in the order of the carry-over chain
    QList<QStringList> readings;  // 项目 起数 止数 用量 价格 金额 抄表日期, then 合计
    QList<QStringList> surcharges;  // 项目 名称 用量 价格 金额, then 合计
    double amount_billed = 0;       // sum 应收金额
    double to_collect = 0;          // sum 实收金额
    double late_fee = 0;            // sum 滞纳金
    double reduction = 0;           // sum 减免金额
    double prepaid = 0;             // sum 预存扣款
    // The bills in their chain (tariffs::payment_carry): what it carries into the first of them
    // (上期结余), what the bills standing between and after them and the changes passed through
    // them add, and what it carries out at its end once they are paid as shown (本期结余).
    double carry_in = 0;
    double carry_between = 0;
    double carry_out = 0;
    // The household's chain as read (tariffs::chain_stamp): the payment is refused once it
    // changed. With the file's version read just before it: a payment that finds the file at
    // that version still has this chain, and need not read it again.
    QString chain_stamp;
    std::optional<platform::DataVersion> chain_stamp_read_at;
    // Set when the bills or their chain could not be read: the database's text. Nothing of such
    // a bill may be shown or paid.
    QString error;
    // The household's 预存结余 when it is below zero: what it owes for bills a voided deposit
    // paid. Shown beside the figures for the cashier to ask for; it changes no figure of the
    // bills. 0 otherwise.
    double prepaid_debt = 0;
    // Two-decimal texts of the labels.
    QString amount_billed_text() const;
    QString to_collect_text() const;
    QString late_fee_text() const;
    QString carry_in_text() const;
    QString carry_out_text() const;
    // 应收: billed + late fee − carry-in − carry_between. With each bill's figures as the engine
    // writes them, 实收 − 应收 + 减免金额 + 预存扣款 is then 本期结余.
    QString due_text() const;
    QString reduction_text() const;
    QString prepaid_text() const;
    QString prepaid_debt_text() const;  // "预存结余 -115.60", or empty without a debt
    // 本期结余 once the cashier typed `received` into 实收: what the chain carries out at its end
    // once the bills are paid, moved by what was typed beyond what the bills ask.
    QString carry_out_after_received(const QString& received) const;
    // The payment's change of carry for that 实收: from carry_out to carry_out moved by it.
    CarryOverChange carry_over_change(const QString& received) const;
};

// The household's unpaid valid bills (its own number's and its meter accounts'), as the windows
// list them, in the order of the carry-over chain (tariffs/carry_chain.h), with the
// household's prepaid debt. With `carry_over_on` (个人帐户 开启) the carry figures are read
// along the whole chain, the bills standing between and after the unpaid ones included.
ChargingBill load_charging_bill(platform::Connection& connection, const QString& household,
                                bool carry_over_on);

// What the cashier typed into 实收 beyond what the bills ask (`to_collect`, to the fen): the
// only change of carry the payment makes, so the bills take exactly what was typed. 实收 is
// read as the payment reads it: what it refuses counts as nothing received yet.
double received_beyond_asked(const QString& received, double to_collect);
// The refusal of a 实收 the cashier typed that is no amount, naming 实收金额; empty when it is
// one. A payment is never taken on a 实收 read as 0 or as the number it starts with.
QString received_refusal(const QString& received);
// Receipt copies: the integer part of the box's number, none below 1.
int receipt_copies(const QString& copies_text);

// The counter window's search modes.
inline const QString kSearchByName = QStringLiteral("按用户姓名");
inline const QString kSearchByMeter = QStringLiteral("按电表编号");
inline const QString kSearchByStreet = QStringLiteral("按居住街道");

// Rows 户号, 用户名, 电表编号, 居住街道, 详细地址 of households joined with their meter accounts,
// by the mode; an unknown mode finds nothing.
QList<QStringList> search_households(platform::Connection& connection, const QString& mode,
                                     const QString& content);

}  // namespace charging
