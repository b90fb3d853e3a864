#pragma once
// The carry-over chain (个人帐户 on). A household's valid bills follow each other in the order
// of their places; each carries in what the bill before it carried out, and its 本月接转 is what
// it leaves to the next. Every path that writes, removes, pays or prints a bill reads and
// changes the chain here, so the money of every later bill is the same whichever way a bill
// left it.
//
// - A bill's place is its own 收据号, except a bill billed again after a reading correction: it
//   stands where the bill it replaced stood (接转位置.位置), since the bills billed after that
//   one, a paid one among them, still follow it.
// - "The bill before" a place is the household's valid bill with the greatest place below it;
//   a new bill carries in what the last bill of the chain carries out.
// - A paid bill's money columns never change. A change of what a place carries out, made behind
//   a paid later bill, passes through the last such bill instead (接转位置.接转调整): what a bill
//   carries out is its 本月接转 plus the change passed through it.
// - A void puts a paid bill back as it stood unpaid; what its place carries out changes as a
//   correction's would, with the bill staying where it stands.
// - Taking a bill out of the chain (a correction, a deletion: the same step) takes back the
//   later unpaid bills after the last paid one, to be billed again at their places in chain
//   order; once the place is billed again, or left empty, the change of what it carries out
//   passes through the last later bill kept. An empty place carries on what the bill before it
//   left, so a deletion and a correction to nothing leave the same money in every later bill.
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

// What the household's chain carries out at its end beyond what its first bill carried in and
// what each bill added (its 本月接转 less its 上月接转): 0 for a chain that keeps its money, with
// each change of a bill's carry-out taken in by the bill after it or passed through a later paid
// bill. A change written on a bill and passed on to nothing shows here, less. ok false when
// unread.
double chain_imbalance(platform::Connection& connection, const QString& household, bool* ok);

// What a payment of `bills` (bill numbers of one household) stands in the chain. Per household
// number among them: its chain carries `carry_in` into the first of them (that bill's
// 上月接转); the bills standing between and after them that are not theirs (paid ones: settled
// at birth, paid before an earlier payment was voided) and the changes passed through any of
// them add `between`; once they are paid the chain carries out `carry_out` after the last of
// them, through the later bills already paid (paid before serial `serial` when it is not 0,
// since a receipt prints what its payment left). So with each bill's figures consistent,
// what the bills ask less what they bill and late fees, plus `carry_in` and `between`, is
// `carry_out`. With `chain` false (carry-over off) the bills are read alone: their own
// carry-overs and the changes passed through them. False when a look-up failed.
struct PaymentCarry {
    double carry_in = 0, between = 0, carry_out = 0;
};
bool payment_carry(platform::Connection& connection, const std::vector<qint64>& bills,
                   qint64 serial, bool chain, PaymentCarry* carry);

// --- changing the chain -----------------------------------------------------------------------
// Moves what the unpaid bills of the household carry along its chain, once something changes
// what they carry out (the late-fee run). Walking the household's valid bills in chain order,
// each unpaid bill is offered the carry-in it takes now: its own 上月接转, moved by as much as
// the walk moved what the bill before it carries out. `rewrite` sets `carry_out` to the bill's
// 本月接转 once it is rewritten, or leaves it as the bill stands; it must rewrite a bill whose
// carry-in moved. A paid bill's money never changes: a move that reaches paid bills passes
// through the last of them before the next unpaid bill (or the chain's end), as a correction
// passes its change, so the bill after it, or a new bill, takes it in. A bill's carry-in that
// differs from what the bill before it carries out (a change passed through a later paid bill)
// keeps that difference. A walk that moves nothing changes nothing. False with the database's
// or `rewrite`'s text.
using UnpaidBillRewrite =
    std::function<bool(const ChainBill& bill, double carry_in, double* carry_out, QString* error)>;
bool move_carry_along(platform::Connection& connection, const QString& household,
                      const UnpaidBillRewrite& rewrite, QString* error);

// Gives bill `number` of `household` the place `place`; false with the database's text.
bool record_carry_place(platform::Connection& connection, qint64 number, const QString& household,
                        qint64 place, QString* error);
// Passes `amount` more through bill `number` of `household`, standing at `place`.
bool add_carry_adjustment(platform::Connection& connection, qint64 number, const QString& household,
                          qint64 place, double amount, QString* error);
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
// Once the place is billed again, or left empty: the change passed through the bill taken out
// goes on with the bill now there, and the change of what the place carries out passes through
// the last later bill kept. A bill billed again to the same values changes nothing here. The
// same once a bill that stayed at its place carries out another amount (a void putting back
// what it was billed with): it keeps the change passed through it.
bool pass_change_on(platform::Connection& connection, const ChainExit& exit, QString* error);

}  // namespace tariffs
