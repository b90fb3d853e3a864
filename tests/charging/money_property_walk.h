#pragma once
// The money property's oracle: what a household's bills must hold, worked out from the bills'
// own money alone, without the program's chain code.
//
// With carry-over on, a household's valid bills in chain order form one walk from the opening
// carry c (0: every household of the test starts with nothing):
// - an unpaid bill carries c in (上月接转 = c) and asks x = 应收 − 减免 + 滞纳金 − 预存扣款 − c by
//   the rounding rule: 实收金额 = the rule's x (nothing when x is nothing or less), 本月接转 =
//   实收金额 − x, and nothing is passed through it; c becomes its 本月接转;
// - a paid bill keeps its money as printed; what the walk brings it beyond its own 上月接转 is
//   passed through it (接转调整 = c − 上月接转), and c moves on by its own 本月接转 − 上月接转.
// The chain then carries out c. With carry-over off every bill stands alone: nothing is carried
// in or passed through, and an unpaid bill asks the rule's 应收 − 减免 + 滞纳金 − 预存扣款.
#include <cmath>
#include <string>
#include <vector>

#include "platform/money.h"

namespace charging_test::money_property {

// A valid bill as stored: its money and carry columns.
struct BillMoney {
    std::string label;  // item and month, for messages
    bool paid = false;
    double billed = 0, reduction = 0, late_fee = 0, received = 0, prepaid = 0;
    double carry_in = 0, carry_out = 0, adjustment = 0;
    double cash = 0;  // what came in as cash: 实收金额, unless the program settled the bill itself
    double due() const { return billed - reduction + late_fee; }
};

struct Walk {
    double end = 0;                   // what the chain carries out
    std::vector<std::string> faults;  // each bill that holds other money than the walk gives
};

inline std::string fen(double value) {
    const double r = platform::round_cents(value);
    return platform::format_number(r == 0 ? 0.0 : r, 2).toStdString();
}

inline bool same_fen(double a, double b) { return fen(a) == fen(b); }

// What an unpaid bill asks of `rest` (what is left to pay): the rule's amount, nothing when
// nothing is left.
inline double asked(double rest, platform::RoundingMode rule) {
    const double exact = platform::round_cents(rest);
    return exact > 0.005 ? platform::round_amount(exact, rule) : 0.0;
}

inline Walk walk_chain(const std::vector<BillMoney>& bills, bool carry_over,
                       platform::RoundingMode rule, double opening = 0) {
    Walk walk;
    double c = carry_over ? opening : 0;
    const auto fault = [&walk](const BillMoney& b, const char* what, double held, double owed) {
        if (!same_fen(held, owed))
            walk.faults.push_back(b.label + (b.paid ? " (paid)" : " (unpaid)") + ": " + what + " " +
                                  fen(held) + ", the walk gives " + fen(owed));
    };
    for (const BillMoney& b : bills) {
        if (!carry_over) {
            fault(b, "上月接转", b.carry_in, 0);
            fault(b, "接转调整", b.adjustment, 0);
            if (!b.paid) fault(b, "实收金额", b.received, asked(b.due() - b.prepaid, rule));
            continue;
        }
        if (b.paid) {
            fault(b, "接转调整", b.adjustment, c - b.carry_in);
            c += b.carry_out - b.carry_in;
            continue;
        }
        const double rest = b.due() - b.prepaid - c;
        const double ask = asked(rest, rule);
        fault(b, "上月接转", b.carry_in, c);
        fault(b, "实收金额", b.received, ask);
        fault(b, "本月接转", b.carry_out, ask - rest);
        fault(b, "接转调整", b.adjustment, 0);
        c = ask - rest;
    }
    walk.end = c;
    return walk;
}

}  // namespace charging_test::money_property
