/*
 * Converts figures, truth values and dates between the program's values and their texts: display
 * text, SQL literals, stored dates and year/month/day texts. Number output goes through
 * number_chars, which uses round_to to drop the noise of binary arithmetic. format_number also
 * rounds with round_to before printing fixed decimals. Dates are handled twice: through QDate and
 * QDateTime, and through DateParts, which lets lists be filled without building a QDateTime.
 * parse_date_parts tries the fixed storage form first and the general parser second. now() returns
 * the test clock whenever one is set, and today() follows it.
 */
#include "platform/convert.h"

#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace platform {

namespace {

// std::to_chars / from_chars: the C library's printf and strtod follow the locale, which
// QApplication sets from the environment (a decimal comma would break SQL text).
QString chars_to_qstring(const char* first, const char* last) {
    // to_chars writes only ASCII, so the Latin-1 conversion is exact.
    return QString::fromLatin1(first, static_cast<qsizetype>(last - first));
}

// When set, now() returns this moment as it stands, milliseconds included.
std::optional<QDateTime> g_test_clock;

}  // namespace

// ---- numbers ------------------------------------------------------------------------------

namespace {

// Decimals a figure is shown with at most: two figures within 1e-7 are one to this program, and
// what lies beyond is the noise of binary arithmetic (215.1 - 215 is 0.0999999999999943).
constexpr int kShownDecimals = 7;

// The text of to_text(double) into buf, which holds 64 characters; returns its end.
char* number_chars(char* buf, double value) {
    char* const end = buf + 64;
    // Thirteen significant digits in general form: plain notation for ordinary magnitudes, an
    // exponent for extreme ones.
    auto res = std::to_chars(buf, end, value, std::chars_format::general, 13);
    // Most figures have few decimals: only a long fraction, or a small one written with an
    // exponent, is rounded and written again.
    const bool exponent = std::find(buf, res.ptr, 'e') != res.ptr;
    const char* const point = std::find(buf, res.ptr, '.');
    // Rewriting happens for exponent forms below 1, such as 1.5e-08, and for more than seven
    // characters after the point. For example, 215.1-215 first prints as 0.09999999999999, which
    // round_to turns into 0.1. Large exponent forms such as 1e+20 are kept as written.
    if (exponent ? std::fabs(value) < 1 : res.ptr - point > kShownDecimals + 1) {
        const double shown = round_to(value, kShownDecimals);
        // Magnitudes below half of 1e-7, such as 4e-8, round to zero and print as "0".
        if (shown == 0.0) {
            *buf = '0';
            return buf + 1;
        }
        res = std::to_chars(buf, end, shown, std::chars_format::general, 13);
    }
    return res.ptr;
}

}  // namespace

QString to_text(double value) {
    // Infinities, NaN and both zeros give "0".
    if (!std::isfinite(value) || value == 0.0) return QStringLiteral("0");
    char buf[64];
    return chars_to_qstring(buf, number_chars(buf, value));
}

// Gives the same text as to_text(double), appended to a UTF-8 byte string for list cells.
void append_number_text(std::string& out, double value) {
    if (!std::isfinite(value) || value == 0.0) {
        out += '0';
        return;
    }
    char buf[64];
    out.append(buf, number_chars(buf, value));
}

QString to_text(bool value) { return value ? QStringLiteral("真") : QStringLiteral("假"); }

QString sql_number(double value) {
    if (!std::isfinite(value) || value == 0.0) return QStringLiteral("0");
    char buf[64];
    // Unlike to_text, no rounding to seven decimals is done: the thirteen-digit text is used as it
    // comes.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 13);
    return chars_to_qstring(buf, res.ptr);
}

double to_number(const QString& text) {
    const QString trimmed = text_trim(text);
    std::string s;
    s.reserve(static_cast<size_t>(trimmed.size()));
    for (QChar ch : trimmed) {
        char16_t u = ch.unicode();
        // Full-width digits, point, plus and minus are mapped to ASCII. The first other non-ASCII
        // character ends the text, so "１２.５元" reads as 12.5.
        if (u >= 0xFF10 && u <= 0xFF19)
            u = static_cast<char16_t>(u - 0xFF10 + '0');
        else if (u == 0xFF0E)
            u = '.';
        else if (u == 0xFF0B)
            u = '+';
        else if (u == 0xFF0D)
            u = '-';
        if (u > 0x7F) break;
        s.push_back(static_cast<char>(u));
    }
    // The leading numeric part: [sign] digits [. digits] [e [sign] digits].
    size_t i = 0;
    bool negative = false;
    // The sign is taken off here and reapplied at the end, so from_chars only ever sees unsigned
    // digits.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const size_t mantissa_start = i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    // Texts with no digits before an exponent, such as "", "-", "." or "abc", give 0.
    if (digits == 0) return 0.0;
    size_t end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const size_t exp_digits_start = j;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        // An exponent counts only when it has digits: "2e3" gives 2000, while "3e" gives 3.
        if (j > exp_digits_start) end = j;
    }
    // from_chars accepts neither a leading '+' nor a bare trailing '.', so hand it the digits.
    std::string number = s.substr(mantissa_start, end - mantissa_start);
    if (!number.empty() && number.front() == '.') number.insert(number.begin(), '0');
    double value = 0.0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    // Out-of-range texts such as "1e400" give 0 rather than an infinity.
    if (res.ec != std::errc() || !std::isfinite(value)) return 0.0;
    // Returning here keeps "-0" from giving a negative zero.
    if (value == 0.0) return 0.0;
    return negative ? -value : value;
}

// Rounds half away from zero on the 15-significant-digit decimal form, not on the binary value.
double round_to(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    if (value == 0.0) return 0.0;
    // The decimal value as 15 significant digits: d.dddddddddddddde±XX. Worked in place, as
    // every reading and amount passes here.
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const char* const e = std::find(buf, res.ptr, 'e');
    char digits[sizeof buf];
    digits[0] = buf[0];
    const std::ptrdiff_t fraction = e - buf > 2 ? e - (buf + 2) : 0;
    std::copy(buf + 2, buf + 2 + fraction, digits + 1);
    const long long digit_count = 1 + fraction;
    const char* exponent_text = e + 1;
    if (exponent_text < res.ptr && *exponent_text == '+') ++exponent_text;
    int exponent = 0;
    std::from_chars(exponent_text, res.ptr, exponent);
    // Digits that stay: those before the rounding position.
    const long long keep = static_cast<long long>(exponent) + 1 + decimals;
    // All fifteen digits lie before the rounding position, so there is nothing to cut and the
    // value is returned unchanged.
    if (keep >= digit_count) return value;
    // Values more than one digit below the rounding position become 0. With keep == 0 only the
    // first digit decides: 6e-8 gives 1e-7, while 4e-8 gives 0.
    if (keep < 0) return 0.0;
    long long kept = 0;
    for (long long k = 0; k < keep; ++k) kept = kept * 10 + (digits[k] - '0');
    if (digits[keep] >= '5') ++kept;
    if (kept == 0) return 0.0;
    // kept has at most 15 digits and the exponent at most 11 characters: the text fits.
    char rounded[64] = {};
    const auto mantissa = std::to_chars(rounded, rounded + 32, kept);
    rounded[mantissa.ptr - rounded] = 'e';
    const char* const end = std::to_chars(mantissa.ptr + 1, rounded + sizeof rounded, -decimals).ptr;
    double result = 0.0;
    std::from_chars(rounded, end, result);
    // The digits were worked on the absolute value; the sign is restored here.
    return value < 0 ? -result : result;
}

QString format_number(double value, int decimals) {
    // Decimals are limited to 0–20. The 400-character buffer holds the fixed form of the largest
    // double plus twenty decimals.
    decimals = std::clamp(decimals, 0, 20);
    double rounded = round_to(value, decimals);
    // Infinities and NaN print as zero with the requested decimals, for example "0.00".
    if (!std::isfinite(rounded) || rounded == 0.0) rounded = 0.0;
    char buf[400];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
    return chars_to_qstring(buf, res.ptr);
}

bool text_is_clean(const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // A text is clean when it holds no NUL and every surrogate is part of a pair.
        if (c.isNull()) return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !text[i + 1].isLowSurrogate()) return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

QString clean_text(const QString& text) {
    if (text_is_clean(text)) return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // NULs and lone surrogates are dropped; complete pairs are kept together.
        if (c.isNull() || c.isLowSurrogate()) continue;
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        out += c;
    }
    return out;
}

QString text_trim(const QString& text) {
    // Only space, tab and the ideographic space count as blanks; newlines are kept.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == QChar(0x3000); };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.mid(first, last - first);
}

// ---- dates --------------------------------------------------------------------------------

QString to_text(const QDate& value) {
    if (!value.isValid()) return {};
    // Numbers are not zero-padded, so a date prints as 2024年3月5日.
    return QStringLiteral("%1年%2月%3日").arg(value.year()).arg(value.month()).arg(value.day());
}

QString to_text(const QDateTime& value) {
    if (!value.isValid()) return {};
    QString text = to_text(value.date());
    const QTime t = value.time();
    // Zero time parts are left off from the end. 08:00:00 adds only 8时, while 08:00:05 adds
    // 8时0分5秒.
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0) return text;
    text += QString::number(t.hour()) + QStringLiteral("时");
    if (t.minute() == 0 && t.second() == 0) return text;
    text += QString::number(t.minute()) + QStringLiteral("分");
    if (t.second() == 0) return text;
    return text + QString::number(t.second()) + QStringLiteral("秒");
}

QDateTime now() {
    if (g_test_clock) return *g_test_clock;
    QDateTime moment = QDateTime::currentDateTime();
    const QTime t = moment.time();
    // Milliseconds are dropped, so values of now() are whole seconds, as stored texts are.
    moment.setTime(QTime(t.hour(), t.minute(), t.second()));
    return moment;
}

QDate today() { return now().date(); }

void set_clock_for_tests(const QDateTime& moment) { g_test_clock = moment; }
void clear_clock_for_tests() { g_test_clock.reset(); }

int year_of(const QDate& date) { return date.year(); }
int month_of(const QDate& date) { return date.month(); }
int day_of(const QDate& date) { return date.day(); }
int year_of(const QDateTime& moment) { return moment.date().year(); }
int month_of(const QDateTime& moment) { return moment.date().month(); }
int day_of(const QDateTime& moment) { return moment.date().day(); }

QDate add_days(const QDate& date, int days) { return date.addDays(days); }
QDate add_months(const QDate& date, int months) { return date.addMonths(months); }

int days_in_month(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

QDate last_day_of_month(const QDate& date) {
    if (!date.isValid()) return {};
    return QDate(date.year(), date.month(), date.daysInMonth());
}

QString date_ymd_text(const QDate& date) {
    if (!date.isValid()) return {};
    // Numbers are not zero-padded: 2024-3-5. An invalid date gives an empty text.
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString date_to_sql_literal(const QDate& date) {
    return QLatin1Char('#') + date_ymd_text(date) + QLatin1Char('#');
}

QString date_to_quoted(const QDate& date) {
    return QLatin1Char('\'') + date_ymd_text(date) + QLatin1Char('\'');
}

QString date_storage_text(const QDate& date) {
    if (!date.isValid()) return {};
    // The zero-padded form is the one parse_storage_date reads back without Qt.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString date_storage_text(const QDateTime& moment) {
    if (!moment.isValid()) return {};
    const QTime t = moment.time();
    // Midnight is stored as the date alone, ten characters long.
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0)
        return date_storage_text(moment.date());
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime parse_date_text(const QString& text) {
    // Accepts texts such as 2024-3-5, 2024/03/05 14:30 and 2024-03-05T14:30:15.250 (the fraction
    // of a second is ignored). The second pattern takes texts such as 2024年3月5日 14时30分.
    static const QRegularExpression numeric(QStringLiteral(
        R"(^(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:(?:\s+|T)(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.\d+)?)?)?$)"));
    static const QRegularExpression chinese(QStringLiteral(
        R"(^(\d{4})年(\d{1,2})月(\d{1,2})日\s*(?:(\d{1,2})时(?:(\d{1,2})分)?(?:(\d{1,2})秒)?)?$)"));
    const QString trimmed = text_trim(text);
    QRegularExpressionMatch m = numeric.match(trimmed);
    if (!m.hasMatch()) m = chinese.match(trimmed);
    if (!m.hasMatch()) return {};
    // Absent time parts count as 0.
    const auto part = [&m](int n) { return m.captured(n).isEmpty() ? 0 : m.captured(n).toInt(); };
    const QDate date(part(1), part(2), part(3));
    const QTime time(part(4), part(5), part(6));
    // Impossible dates, such as a 30th of February, give an invalid QDateTime.
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

// ---- dates without a QDateTime ---------------------------------------------------------------

namespace {

// Requires exactly count digits; the caller has already checked the length, so every index is in
// range.
bool digits_at(const char* s, size_t from, size_t count, int* value) {
    int v = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
}

bool valid_parts(const DateParts& p) {
    // The day is checked against the real length of its month, so 29 February passes only in leap
    // years.
    return p.month >= 1 && p.month <= 12 && p.day >= 1 &&
           p.day <= QDate(p.year, p.month, 1).daysInMonth() && p.hour >= 0 && p.hour < 24 &&
           p.minute >= 0 && p.minute < 60 && p.second >= 0 && p.second < 60;
}

void append_number(std::string& out, int value) {
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

}  // namespace

bool parse_storage_date(const char* s, size_t size, DateParts* parts) {
    // Only the exact padded forms date_storage_text writes are read: 10 characters for a date, 19
    // for a date and time.
    if (size != 10 && size != 19) return false;
    DateParts p;
    if (!digits_at(s, 0, 4, &p.year) || s[4] != '-' || !digits_at(s, 5, 2, &p.month) ||
        s[7] != '-' || !digits_at(s, 8, 2, &p.day))
        return false;
    if (size == 19 && (s[10] != ' ' || !digits_at(s, 11, 2, &p.hour) || s[13] != ':' ||
                       !digits_at(s, 14, 2, &p.minute) || s[16] != ':' ||
                       !digits_at(s, 17, 2, &p.second)))
        return false;
    // Year 0 and negative years are rejected here, though valid_parts alone would accept them.
    if (p.year < 1 || !valid_parts(p)) return false;
    *parts = p;
    return true;
}

bool parse_date_parts(const char* utf8, size_t size, DateParts* parts) {
    // Stored dates take the fast path; only other forms build a QString and a QDateTime.
    if (parse_storage_date(utf8, size, parts)) return true;
    const QDateTime moment =
        parse_date_text(QString::fromUtf8(utf8, static_cast<qsizetype>(size)));
    if (!moment.isValid()) return false;
    const QDate d = moment.date();
    const QTime t = moment.time();
    *parts = DateParts{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
    return true;
}

bool serial_date_parts(double days, DateParts* parts) {
    if (!std::isfinite(days) || days < -657434 || days > 2958465) return false;
    const double whole = std::floor(days);
    // The fraction of a day is rounded to the nearest second; 1.5 gives 1899-12-31 12:00:00.
    int seconds = static_cast<int>(std::lround((days - whole) * 86400.0));
    QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    // A fraction that rounds up to a full day carries over into the next date.
    if (seconds >= 86400) {
        date = date.addDays(1);
        seconds -= 86400;
    }
    if (!date.isValid()) return false;
    *parts = DateParts{date.year(), date.month(), date.day(), seconds / 3600, seconds / 60 % 60,
                       seconds % 60};
    return true;
}

void append_date_text(std::string& out, const DateParts& p, bool with_time) {
    append_number(out, p.year);
    out += "年";
    append_number(out, p.month);
    out += "月";
    append_number(out, p.day);
    out += "日";
    // Time parts are trimmed by the same rule as to_text(QDateTime), and only when with_time is
    // set.
    if (!with_time || (p.hour == 0 && p.minute == 0 && p.second == 0)) return;
    append_number(out, p.hour);
    out += "时";
    if (p.minute == 0 && p.second == 0) return;
    append_number(out, p.minute);
    out += "分";
    if (p.second == 0) return;
    append_number(out, p.second);
    out += "秒";
}

}  // namespace platform
