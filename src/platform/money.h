#pragma once
// Money: amounts are doubles as the tables store them. Every rounding goes through
// round_amount with a named mode, every comparison through the helpers below with the one
// tolerance, and amounts in Chinese capitals are written here too.
#include <QString>
#include <cmath>
#include <optional>
#include <vector>

namespace platform {

// How an amount a household is asked to pay is rounded: to the fen (no rounding asked for), to
// halves (十分位) or to whole yuan (个位). Shell's system parameters say which one applies.
enum class RoundingMode { Cents, Halves, Units };

// Two amounts closer than this are equal; an amount within it of 0 is 0.
inline constexpr double kMoneyTolerance = 1e-7;

inline bool money_is_zero(double amount) { return std::fabs(amount) <= kMoneyTolerance; }
inline bool money_equal(double a, double b) { return std::fabs(a - b) <= kMoneyTolerance; }
// a is larger than b by more than the tolerance.
inline bool money_greater(double a, double b) { return a - b > kMoneyTolerance; }
inline bool money_less(double a, double b) { return b - a > kMoneyTolerance; }
inline bool money_positive(double amount) { return amount > kMoneyTolerance; }
inline bool money_negative(double amount) { return amount < -kMoneyTolerance; }

// Rounds on the decimal value (1.005 is 1.01 at the fen), halves of the last place away from
// zero. Halves: the amount written with two decimals has a first decimal digit D; 0-3 drop the
// decimals, 4-7 make them .50, 8-9 go up to the next whole unit (10.03 -> 10.00,
// 10.40 -> 10.50, 52.396 -> 52.50, 10.80 -> 11.00); a negative amount is rounded like its
// absolute value. Never returns -0, NaN or infinity (a non-finite amount gives 0).
double round_amount(double amount, RoundingMode mode);
double round_amount_to_halves(double amount);
// round_amount(amount, RoundingMode::Cents).
double round_cents(double amount);

// Amounts typed into a box are at most this large (in absolute value).
inline constexpr double kLargestTypedAmount = 1e9;

// An amount box's whole text as an amount: a plain decimal ("12", "-3.5", "0.05", ".5"), blanks
// around it allowed and full-width digits folded, at most 2 decimals and below
// kLargestTypedAmount. Anything else (grouping commas, exponents, trailing text, "nan", an empty
// box) is no amount.
std::optional<double> parse_typed_amount(const QString& text);

// What a typed box holds: an amount (at most two decimals), another number such as a reading,
// a price or a rate (any decimals), or a count (a whole number: persons, times, a multiplier).
enum class TypedKind { Amount, Number, Count };

// The text with full-width digits, point and signs (what an input method in full-width mode
// types) turned into their plain forms; every other character is left as it is.
QString fold_full_width_number(const QString& text);

// Every form, workbook and device file reads its numbers through this, so "1,000", "70元" or
// "abc" is refused as what it is rather than read as the number it starts with, or 0. The whole
// text, blanks around it allowed and full-width digits, point and signs folded first, is a plain
// decimal below kLargestTypedAmount; an empty box is 0, as the forms read it, so an empty box
// meets the form's own check of the value.
std::optional<double> read_typed_number(const QString& text, TypedKind kind);

// Whether the text, folded and trimmed as read_typed_number reads it, is a number refused only
// for its size: a plain decimal, or one with an exponent as a workbook's number cell may give it
// ("1e+13"), of kLargestTypedAmount or more.
bool typed_number_too_large(const QString& text);
// How a file's figure of that size is named: "过大（须小于1000000000）".
QString too_large_words();

// The refusal of a box whose text is no number, naming its field:
// "预存金额不是有效的金额（只能是数字，最多两位小数），请重新输入！",
// "本月止数不是有效的数字，请重新输入！", "家庭人口不是有效的整数，请重新输入！".
QString not_a_number_text(const QString& field, TypedKind kind);
// The same words for a cell of a file, which is named by its row and column instead:
// "不是有效的金额", "不是有效的数字", "不是有效的整数".
QString not_a_number_words(TypedKind kind);

// One box of a form: its field's name as the refusal names it, its text and what it holds.
struct TypedBox {
    QString field;
    QString text;
    TypedKind kind = TypedKind::Amount;
};
// The boxes of a form read in their order: every value, or the first box that holds no number
// (its index, and the refusal naming it) and no values.
struct TypedBoxes {
    std::vector<double> values;
    int refused = -1;
    QString message;
    bool ok() const { return refused < 0; }
};
TypedBoxes read_typed_boxes(const std::vector<TypedBox>& boxes);

// An amount in whole fen, rounded on its decimal value (0.29 is 29 fen, not 28): cash handed
// and amounts due are compared in fen, so no binary fraction decides a payment.
qint64 amount_to_fen(double amount);
// The yuan text of a fen count, with two decimals (2900 -> "29.00").
QString fen_to_yuan_text(qint64 fen);

// The capital text of an amount given in decimal figures ("1234.5", "-3", "100"), which is how
// receipts hand it over. Money mode (every caller): yuan, jiao and fen, 整 when there is no fen.
// Numeral mode: the number read out digit group by digit group, decimals after 点.
// formal_digits picks 零壹贰叁 / 拾佰仟 over 零一二三 / 十百千.
// Two or more points give "你输入的数值有问题,小数点过多"; more than 16 integer digits give
// "溢出"; text that is no number reads as the number it starts with, or 0 (零).
QString amount_in_words(const QString& amount_text, bool money_mode = true,
                        bool formal_digits = true);

// The money text of a number, rounded half up to the fen: 1.05 -> 壹元零伍分,
// 1000010 -> 壹佰万零壹拾元整, -3 -> 负叁元整, anything below half a fen -> 零.
// Beyond 999,999,999,999,999 fen (and infinity) gives "溢出".
QString amount_to_chinese_money_text(double amount, bool formal_digits = true);

}  // namespace platform
