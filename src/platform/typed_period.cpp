#include "platform/typed_period.h"

#include "platform/money.h"

namespace platform {

namespace {

// Refuses any text outside the length bounds or holding a character other than ASCII 0 to 9, so
// "+5" or " 5" fail. Callers pass at most 4 digits, so the value cannot overflow.
std::optional<int> digits_value(const QString& text, qsizetype min_length, qsizetype max_length) {
    if (text.size() < min_length || text.size() > max_length) return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

}  // namespace

std::optional<int> typed_year(const QString& text) {
    const auto year = digits_value(fold_full_width_number(text), 4, 4);
    // For example "0999" parses as 999 and is refused here.
    if (!year || *year < 1000) return std::nullopt;
    return year;
}

std::optional<int> typed_month(const QString& text) {
    // For example "07" gives 7, which is taken.
    const auto month = digits_value(fold_full_width_number(text), 1, 2);
    if (!month || *month < 1 || *month > 12) return std::nullopt;
    return month;
}

}  // namespace platform
