#pragma once
// The carry-over chain (个人帐户 on). A household's valid bills follow each other in the order
// of their places; each carries in what the bill before it carried out, and its 本月接转 (plus
// the change through it, for a paid bill) is what it leaves to the next. No operation writes or
// passes a carry figure itself: once it changed a bill, derive_chain works every carry figure of
// the chain out again from the bills' own money (see "the walk" below), so the money of every
// later bill is the same whichever way a bill entered or left the chain.
//
// - A bill's place is its own 收据号, except a bill billed again after a reading correction: it
//   stands where the bill it replaced stood (接转位置.位置), since the bills billed after that
//   one, a paid one among them, still follow it. Readings a reduction covered whole when billed
//   again keep that place under the record's 收据号 (a number without a bill), so a later
//   correction of one of them bills it there too. Bills at one place follow each other by
//   their order there (接转位置.次序, else their own number), then by number: a bill billed
//   again takes the order of the bill it replaced, so it stands exactly where that one stood.
// - "The bill before" a place is the household's valid bill with the greatest place below it;
//   a new bill carries in what the last bill of the chain carries out.
// - A paid bill's money columns never change; the difference between what the chain carries
//   into it and its own 上月接转 is the change through it (接转位置.接转调整).
#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
struct Connection;
}

namespace tariffs {

// --- the chain in SQL, for statements over 总收费 --------------------------------------------
// "left join 接转位置 on 接转位置.收据号=<bills>.收据号", to join to a statement over 总收费.
QString carry_place_join(const QString& bills = QStringLiteral("总收费"));
// The place of a bill of such a statement, as an SQL expression.
QString carry_place(const QString& bills = QStringLiteral("总收费"));
// The place of a bill of any statement over 总收费, without the join (a subquery).
QString carry_place_unjoined(const QString& bills = QStringLiteral("总收费"));
// The order of a bill of a joined statement within its place, as an SQL expression.
QString carry_order(const QString& bills = QStringLiteral("总收费"));
// "place,order within it,收据号" of a joined statement: the chain order, for "order by" (each
// key followed by " desc" with `descending`).
QString chain_order(const QString& bills = QStringLiteral("总收费"), bool descending = false);
// The same for any statement over 总收费, without the join (subqueries).
QString chain_order_unjoined(const QString& bills = QStringLiteral("总收费"));
// What a bill of a joined statement carries out to the next bill: its 本月接转 plus the change
// passed through it.
QString carry_out(const QString& bills = QStringLiteral("总收费"));
// The same for a bill of any statement over 总收费, without the join (a subquery).
QString carry_out_unjoined(const QString& bills = QStringLiteral("总收费"));
// The change passed through a bill of a joined statement (0 for none).
QString carry_adjustment();

// --- reading the chain ------------------------------------------------------------------------
// The place of bill `number`: its own number unless it has a row; ok false when unread.
qint64 carry_place_of(platform::Connection& connection, qint64 number, bool* ok);
// The order of bill `number` within its place: its own number unless its row keeps another;
// ok false when unread.
qint64 carry_order_of(platform::Connection& connection, qint64 number, bool* ok);
// Gives the first bill now carrying `readings` (编号 values, comma-separated) at `place` the
// `order` of bill `replaced`, whose readings they were: billed again, it stands where that one
// stood among the bills of the place. False with the database's text.
bool keep_carry_order(platform::Connection& connection, qint64 replaced, qint64 place,
                      qint64 order, const QString& readings, QString* error);
// What the household's chain carries past `place` (what the bill before it carries out; 0 with
// none); with `place` 0, what the last bill of the chain carries out, which a new bill carries
// in. ok false when unread.
double carry_before(platform::Connection& connection, const QString& household, qint64 place,
                    bool* ok);

// The carry-over at a place of the chain: what its bill carried in and out and the change
// passed through it. With no bill there, what the chain carries past the place is both.
struct PlaceCarry {
    qint64 bill = 0;  // 0: no valid bill stands there
    double carry_in = 0, carry_out = 0, adjustment = 0;
};
// Reads the valid bill `number`, or with `number` 0 the household's valid bill at `place`;
// false when a look-up failed.
bool carry_at(platform::Connection& connection, const QString& household, qint64 number,
              qint64 place, PlaceCarry* carry);

// A valid bill of the chain.
struct ChainBill {
    qint64 number = 0;
    qint64 place = 0;
    QString fee_item;
    bool paid = false;
    double adjustment = 0;     // the change passed through it
    double carry_in = 0;       // its 上月接转
    double own_carry_out = 0;  // its 本月接转: it carries out this plus `adjustment`
    qint64 serial = 0;         // its 流水号 (0: none)
};
// The household's valid bills after `place`, in chain order; false when unread.
bool bills_after(platform::Connection& connection, const QString& household, qint64 place,
                 std::vector<ChainBill>* bills);


// What a payment of `bills` (bill numbers of one household) stands in the chain. Per household
// number among them: its chain carries `carry_in` into the first of them (that bill's
// 上月接转); the bills standing between and after them that are not theirs (paid ones: settled
// at birth, paid before an earlier payment was voided) and the changes passed through any of
// them add `between`; once they are paid the chain carries out `carry_out` after the last of
// them, through the later bills already paid (paid before serial `serial` when it is not 0,
// since a receipt prints what its payment left; a later bill nobody paid that stood by then is
// what the chain had settled from the credit the payment left short, and counts as settled, what
// it asks taken off `carry_out`). So with each bill's figures consistent,
// what the bills ask less what they bill and late fees, plus `carry_in` and `between`, is
// `carry_out`. With `chain` false (carry-over off) the bills are read alone: their own
// carry-overs and the changes passed through them. False when a look-up failed.
struct PaymentCarry {
    double carry_in = 0, between = 0, carry_out = 0;
};
bool payment_carry(platform::Connection& connection, const std::vector<qint64>& bills,
                   qint64 serial, bool chain, PaymentCarry* carry);

// --- changing the chain -----------------------------------------------------------------------

// Gives bill `number` of `household` (or the reduction record `number` that covered readings
// whole) the place `place`; false with the database's text.
bool record_carry_place(platform::Connection& connection, qint64 number, const QString& household,
                        qint64 place, QString* error);
// Forgets bill `number`'s place and the change passed through it, as its row leaves 总收费.
bool drop_carry_place(platform::Connection& connection, qint64 number, QString* error);

// A bill taken out of its place (see take_out_of_chain).
struct ChainExit {
    QString household;
    qint64 bill = 0;    // the bill taken out (its 收据号; it may have no 总收费 row)
    qint64 place = 0;   // where it stood
    PlaceCarry before;  // the place's carry-over before
    std::vector<ChainBill> again;      // later unpaid bills taken back, in chain order
    std::optional<ChainBill> through;  // the last later bill kept, if any
};
// Reads what taking bill `number` of `household` out of the chain takes with it. The later
// bills after the last paid one are taken back, unless one of them cannot be billed again as it
// was (`can_bill_again` false, or a change passed through it before): then all are kept, and the
// last of them carries the change. With `chain` false (carry-over off) only the place is read.
// False when a look-up failed.
bool take_out_of_chain(platform::Connection& connection, const QString& household, qint64 number,
                       bool chain, const std::function<bool(ChainBill&)>& can_bill_again,
                       ChainExit* exit);

}  // namespace tariffs

namespace platform {
enum class RoundingMode;
}
namespace shell {
struct SystemParameters;
}

namespace tariffs {

// --- the walk -----------------------------------------------------------------------------------
// A household number's chain is derived from its bills' own money, never passed by hand. Walking
// its valid bills in chain order with the running carry c (the first bill's 上月接转 plus the
// change through it is the opening carry):
// - a bill that nobody paid (unpaid, or settled at birth without cash or balance: carried-in
//   credit, a rest rounded to nothing) is billed again from c as the commit would bill it now:
//   it takes c as 上月接转 and, with x its 应收 − 减免 + 滞纳金 − 预存扣款, is settled by the
//   carry when c covers x, settled as nothing to ask when x − c rounds to nothing, and otherwise
//   asks x − c by the rounding rule, carrying out the rounding; whether it is settled is decided
//   on x without its late fee, and a bill the chain settles carries no fee (one that holds a
//   part of the balance stays unpaid and keeps it);
// - a paid bill keeps its money as printed and takes the difference between c and its own
//   上月接转 as the change through it (接转调整);
// so what a chain carries out is its opening carry plus what its bills took in (cash, balance)
// less what they billed, whatever the order of the operations that made it.
// With carry-over off there is no chain: each bill stands alone, nothing is carried in or passed
// through, and the walk asks each unpaid bill its own money (less its own 上月接转) by the rounding
// rule.
struct ChainRules {
    bool carry_over = false;
    platform::RoundingMode rounding{};
};

// What the chain carries into `place`: what the bill before it carries out, or with none before
// it the opening carry of the first bill at or after it; none when the chain has no bill from
// there on. ok false when unread.
std::optional<double> carry_into(platform::Connection& connection, const QString& household,
                                 qint64 place, bool* ok);

// The rules of the office's parameters: 个人帐户 and the rounding rule.
ChainRules chain_rules(const shell::SystemParameters& parameters);

// Derives the chain of household number `household` from `place` on (0: the whole chain). The
// carry into the first bill walked is `carry_in` when given (the operation took out what stood
// before), else carry_into at walk time. Writes only what changes; a bill that changes between
// unpaid and settled by the chain gets or gives up a payment serial (a serial given once is never
// given again). False with the database's text.
bool derive_chain(platform::Connection& connection, const QString& household,
                  const ChainRules& rules, qint64 place, std::optional<double> carry_in,
                  QString* error);

// Derives the chains of the household numbers of `bills` (收据号), each from the first of them.
bool derive_chains_of_bills(platform::Connection& connection, const std::vector<qint64>& bills,
                            const ChainRules& rules, QString* error);

// The chains of household `household`: its own number's and its meter accounts'.
bool derive_household_chains(platform::Connection& connection, const QString& household,
                             const ChainRules& rules, QString* error);

// The late fee a bill earns by today, from its 抄表日期 and what it bills less what the balance
// paid (0: none).
using LateFeeOf = std::function<double(const QDate& bill_date, double outstanding)>;

// The look-up of household `household`'s chains, over its bills read once: each of its numbers'
// chains derived whole (as derive_household_chains does, mending a chain an earlier version
// left), then, with `fee_of`, each unpaid bill given the fee it earns when that is positive and
// not the one it carries, and each chain derived again from the first bill whose fee moved,
// until no fee moves (a chain derived again may leave unpaid a bill its carry settled, which
// earns its fee in turn), so that a second look-up on the same day finds nothing to do.
// What moves is written in one transaction; when nothing moves nothing is written and no
// transaction begins. Called inside a transaction of its caller, it writes in that one, and a
// walk that failed leaves it to the caller to roll back (fail its row or its run). nullopt, with
// nothing done, when a bill of several rows (another program's) is unpaid: its rows take their
// fees one by one.
struct HouseholdWalk {
    bool ok = true;
    int fees_written = 0;  // the bills whose fee moved
    QString error;         // the database's text when not ok: then nothing was written
};
std::optional<HouseholdWalk> walk_household(platform::Connection& connection,
                                            const QString& household, const ChainRules& rules,
                                            const LateFeeOf& fee_of);

// A fingerprint of the money of the household's valid bills (its own number's and its meter
// accounts'): a payment shown on one fingerprint is refused once it changed. ok false when
// unread.
QString chain_stamp(platform::Connection& connection, const QString& household, bool* ok);

// A bill the chain settled itself (no cash, no balance): the condition over `bills`.
QString settled_by_chain(const QString& bills = QStringLiteral("总收费"));

}  // namespace tariffs
