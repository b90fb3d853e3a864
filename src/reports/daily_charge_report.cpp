#include "reports/daily_charge_report.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/money.h"
#include "platform/query.h"
#include "reports/period_bills.h"
#include "reports/typed_literals.h"

namespace reports {

namespace {

using platform::OnFailure;

QString amount(double value) { return report_amount_text(value); }

QStringList group_names(platform::Connection& main, const QString& sql) {
    return report_group_names(main, sql);
}

const QString kUnknownCollector = QStringLiteral("未知");

// One group on one day.
struct DayCells {
    qint64 window_count = 0, bill_count = 0, prepay_count = 0;
    // Summed in extended precision so that a month of bills added one by one stays exact to the
    // cent whatever order they come in.
    long double window_amount = 0, deduction = 0, prepay_amount = 0;
};

// A cell for each day of the period and each group the report shows, placed by the day as the
// dates are stored (YYYY-MM-DD) and the group's key (report_group_key, in UTF-8): groups whose
// names fold alike share their cells. A day or a group the report does not show has none.
class DayGrid {
public:
    DayGrid(const ReportPeriod& period, int days, const QStringList& groups) {
        for (int i = 0; i < days; ++i)
            day_texts_.push_back(period.start.addDays(i).toString(Qt::ISODate).toStdString());
        for (const QString& g : groups) {
            const std::string key = report_group_key(g).toStdString();
            const auto it = slots_.try_emplace(key, static_cast<int>(slots_.size())).first;
            group_slot_.push_back(it->second);
        }
        cells_.resize(day_texts_.size() * slots_.size());
        serials_.resize(cells_.size());
    }

    // The day of the period a stored date names, or -1. The days are in the order of their
    // texts, and the dates of a pass mostly come a day at a time.
    int day(std::string_view text) const {
        if (last_day_ >= 0 && day_texts_[static_cast<size_t>(last_day_)] == text) return last_day_;
        const auto it = std::lower_bound(day_texts_.begin(), day_texts_.end(), text);
        if (it == day_texts_.end() || *it != text) return -1;
        return last_day_ = static_cast<int>(it - day_texts_.begin());
    }
    // The group slot of a (folded) key, or -1.
    int slot(std::string_view key) const {
        const auto it = slots_.find(std::string(key));
        return it == slots_.end() ? -1 : it->second;
    }
    int days() const { return static_cast<int>(day_texts_.size()); }
    int group_slot(int group) const { return group_slot_[static_cast<size_t>(group)]; }

    // The cell of a day and a slot (-1 for either gives none), and the distinct serials of its
    // window takings.
    DayCells* cell(int day, int slot) {
        return day < 0 || slot < 0 ? nullptr : &cells_[index(day, slot)];
    }
    SerialSet& serials(int day, int slot) { return serials_[index(day, slot)]; }
    // Each cell's window takings counted from its distinct serials.
    void count_serials() {
        for (size_t i = 0; i < cells_.size(); ++i) cells_[i].window_count = serials_[i].count();
    }
    const DayCells& at(int day, int group) const { return cells_[index(day, group_slot(group))]; }

private:
    size_t index(int day, int slot) const {
        return static_cast<size_t>(day) * slots_.size() + static_cast<size_t>(slot);
    }
    std::vector<std::string> day_texts_;
    std::unordered_map<std::string, int> slots_;
    std::vector<int> group_slot_;
    std::vector<DayCells> cells_;
    std::vector<SerialSet> serials_;
    mutable int last_day_ = -1;
};

// The month's totals over every counted bill and prepayment whatever group it falls in; the
// groups' figures go into the grid.
struct MonthFigures {
    qint64 serials = 0, prepay_count = 0;
    long double window = 0, deduction = 0, prepay = 0;
    bool failed = false;  // a read failed part-way (and was told): no figure is whole
};

// Every figure of the month from one pass over the month's counted bills (paid, or carrying a
// deduction) and the grouped prepayments: reading the month's bills once is the report's cost,
// so the groups, the distinct serials and the month's totals are all summed from that one read.
// A bill belongs to its household (its own number or one of its meter accounts'); its amounts
// count in its group only where that household is registered, its serial for its collector in
// any case, and the month's totals count every bill once.
MonthFigures month_figures(platform::Connection& main, const ReportPeriod& period,
                           bool by_collector, DayGrid& grid) {
    MonthFigures month;
    // Whose bill it is comes from the register, read once, not from a look-up per bill.
    const RegisterStreets reg(main, !by_collector);
    if (reg.failed()) {
        month.failed = true;
        return month;
    }
    // The report's slot of each street of the register.
    std::vector<int> street_slot;
    for (const std::string& street : reg.streets()) street_slot.push_back(grid.slot(street));
    RowStream bills(main,
                    by_collector
                        ? "select 收费日期,收费人员,流水号,收据号 is not null,case when 收费标志=0 "
                          "then 实收金额 end,预存扣款,户号 from 总收费 where 收费日期>=?1 and "
                          "收费日期<=?2 and 标志=1 and (预存扣款>0 or 收费标志=0)"
                        : "select 收费日期,null,流水号,收据号 is not null,case when 收费标志=0 "
                          "then 实收金额 end,预存扣款,户号 from 总收费 where 收费日期>=?1 and "
                          "收费日期<=?2 and 标志=1 and (预存扣款>0 or 收费标志=0)");
    bills.bind_day(1, period.start);
    bills.bind_day(2, period.end);
    SerialSet month_serials;
    std::string collector, last_collector, number;
    int collector_slot = -1;
    bool placed = false;  // collector_slot is last_collector's
    while (bills.next()) {
        const int day = grid.day(bills.text(0));
        const double window = bills.number(4);
        const double deduction = bills.number(5);
        const bool receipted = bills.number(3) != 0;
        // The registrations of the bill's household: none when its number names no household.
        int household = -1;
        if (!bills.is_null(6)) {
            number.clear();
            fold_key_into(bills.text(6), number);
            household = reg.bill_household(number);
        }
        if (by_collector) {
            // Its serial counts for its collector in any case; its amounts once for each
            // registration of its household, its receipt as often (and once without any).
            collector.clear();
            fold_key_into(bills.text(1), collector);
            // The bills come a day's and a collector's at a time: the collector of the last one
            // is mostly the collector of this one.
            if (!placed || collector != last_collector) {
                collector_slot = grid.slot(collector);
                last_collector = collector;
                placed = true;
            }
            if (DayCells* c = grid.cell(day, collector_slot)) {
                const int registered = reg.count(household);
                grid.serials(day, collector_slot).add(bills, 2);
                if (receipted) c->bill_count += std::max(registered, 1);
                c->window_amount += static_cast<long double>(window) * registered;
                c->deduction += static_cast<long double>(deduction) * registered;
            }
        } else {
            for (int r = household; r >= 0; r = reg.next(r)) {
                const int slot = street_slot[static_cast<size_t>(reg.street(r))];
                DayCells* c = grid.cell(day, slot);
                if (!c) continue;
                grid.serials(day, slot).add(bills, 2);
                if (receipted) ++c->bill_count;
                c->window_amount += window;
                c->deduction += deduction;
            }
        }
        // The month's totals count every bill once.
        month_serials.add(bills, 2);
        month.window += window;
        month.deduction += deduction;
    }
    if (bills.failed()) {
        month.failed = true;
        return month;
    }
    month.serials = month_serials.count();
    grid.count_serials();

    const QString prepay_sql =
        by_collector
            ? QStringLiteral(
                  "select 预存日期,收费人员,count(户号),total(预存金额) from 预存明细 "
                  "where 预存日期>=") +
                  period.start_literal + QStringLiteral(" and 预存日期<=") + period.end_literal +
                  QStringLiteral(" and 标志=1 group by 预存日期,收费人员")
            : QStringLiteral(
                  "select 预存明细.预存日期,用户信息表.居住街道,count(预存明细.户号),"
                  "total(预存明细.预存金额) from 预存明细,用户信息表 where "
                  "预存明细.户号=用户信息表.户号 and 预存明细.预存日期>=") +
                  period.start_literal + QStringLiteral(" and 预存明细.预存日期<=") +
                  period.end_literal +
                  QStringLiteral(
                      " and 预存明细.标志=1 group by 预存明细.预存日期,"
                      "用户信息表.居住街道");
    // Told as the pass over the bills tells its failure: a month without its prepayments is
    // not shown as the whole.
    bool read = false;
    const QList<QStringList> prepayments =
        platform::query_rows(main, prepay_sql, OnFailure::Report, &read);
    if (!read) {
        month.failed = true;
        return month;
    }
    for (const QStringList& row : prepayments) {
        if (DayCells* c = grid.cell(grid.day(row.value(0).toStdString()),
                                    grid.slot(report_group_key(row.value(1)).toStdString()))) {
            c->prepay_count += row.value(2).toLongLong();
            c->prepay_amount += row.value(3).toDouble();
        }
        // By collector the groups hold every prepayment of the month: their sums are the
        // month's.
        if (by_collector) {
            month.prepay_count += row.value(2).toLongLong();
            month.prepay += row.value(3).toDouble();
        }
    }
    if (by_collector) return month;
    const auto rows = platform::query_rows(
        main,
        QStringLiteral("select count(户号),sum(预存金额) from 预存明细 where 预存日期>=") +
            period.start_literal + QStringLiteral(" and 预存日期<=") + period.end_literal +
            QStringLiteral(" and 标志=1"),
        OnFailure::Report, &read);
    if (!read) {
        month.failed = true;
        return month;
    }
    if (!rows.isEmpty() && rows.first().size() >= 2) {
        month.prepay_count = rows.first()[0].toLongLong();
        month.prepay = rows.first()[1].toDouble();
    }
    return month;
}

// The days of the month on which any bill was paid or any prepayment taken, void ones included:
// each day of the period looked up on its own, so a busy month costs two seeks a day rather than
// a read of every bill it took.
// By the days of the grid; false in `read` when the look-up failed (and was told).
std::vector<bool> business_days(platform::Connection& main, const ReportPeriod& period,
                                const DayGrid& grid, bool* read) {
    std::vector<bool> days(static_cast<size_t>(grid.days()), false);
    for (const QString& day : platform::query_column(
             main,
             QStringLiteral("with recursive 日历(日期) as (select ") + period.start_literal +
                 QStringLiteral(" union all select date(日期,'+1 day') from 日历 where 日期<") +
                 period.end_literal +
                 QStringLiteral(") select 日期 from 日历 where exists (select 1 from 总收费 where "
                                "收费日期=日历.日期) or exists (select 1 from 预存明细 where "
                                "预存日期=日历.日期)"),
             OnFailure::Report, read))
        if (const int i = grid.day(day.toStdString()); i >= 0) days[static_cast<size_t>(i)] = true;
    return days;
}

}  // namespace

StatisticsReport build_daily_charge_report(platform::Connection& main, const QString& year_text,
                                           const QString& month_text, const QString& grouping,
                                           const ReportPeriodRule& rule,
                                           const ReportProgress& progress) {
    StatisticsReport report;
    const bool by_collector = grouping == kByCollector;
    report.columns = {by_collector ? QStringLiteral("收费人员") : QStringLiteral("居住街道"),
                      QStringLiteral("窗口收费户数"),
                      QStringLiteral("窗口收费金额"),
                      QStringLiteral("预存缴费户数"),
                      QStringLiteral("预存收费金额"),
                      QStringLiteral("收费金额合计"),
                      QStringLiteral("预存扣款金额"),
                      QStringLiteral("收费日期")};
    report.divisors = {11, 11, 11, 11, 11, 11, 11, 9.625};
    const ReportPeriod period = rule.report_month_bounds(year_text, month_text);
    // The bounds carry the box texts as typed: one that names no day matches nothing and is
    // never run.
    const bool usable =
        report_literal_is_day(period.start_literal) && report_literal_is_day(period.end_literal);

    QStringList groups;
    if (by_collector) {
        groups = group_names(
            main, QStringLiteral("select 收费人员 from 收费员 where 收费人员<>'管理员'"));
        groups << QStringLiteral("预存扣款") << kUnknownCollector;
    } else if (grouping == kByStreet) {
        groups = group_names(main, QStringLiteral("select 街道 from 街道"));
    }

    const int days = usable && period.start.isValid() && period.end.isValid()
                         ? static_cast<int>(period.start.daysTo(period.end)) + 1
                         : 0;
    report.progress_steps = std::max(days, 0);
    GroupProgress day_done(progress, report.progress_steps);
    DayGrid grid(period, std::max(days, 0), groups);
    bool days_read = true;
    const std::vector<bool> open_days =
        days > 0 ? business_days(main, period, grid, &days_read) : std::vector<bool>();
    if (!days_read) return report;
    const MonthFigures month =
        days > 0 ? month_figures(main, period, by_collector, grid) : MonthFigures();
    // Part of the month's bills is no month: the report shows nothing rather than that.
    if (month.failed) return report;
    for (int i = 0; i < days; ++i) {
        day_done();
        if (!open_days[static_cast<size_t>(i)]) continue;
        qint64 sub_window_count = 0, sub_prepay_count = 0;
        double sub_window = 0, sub_prepay = 0, sub_total = 0, sub_deduction = 0;
        for (qsizetype k = 0; k < groups.size(); ++k) {
            const QString& g = groups[k];
            const DayCells& c = grid.at(i, static_cast<int>(k));
            qint64 window_count = c.window_count, prepay_count = c.prepay_count;
            double window_amount = static_cast<double>(c.window_amount),
                   prepay_amount = static_cast<double>(c.prepay_amount),
                   deduction = static_cast<double>(c.deduction);
            if (by_collector && g == kUnknownCollector) {
                // Unpaid bills with a deduction: counted as bills, not serials; nothing was
                // taken at the window or as a prepayment.
                window_count = c.bill_count;
                window_amount = 0;
                prepay_count = 0;
                prepay_amount = 0;
            }
            if (window_count <= 0 && prepay_count <= 0) continue;
            const double total = prepay_amount + window_amount;
            const QString label =
                by_collector && g == kUnknownCollector ? QStringLiteral("前期扣款") : g;
            report.rows.push_back({label, QString::number(window_count), amount(window_amount),
                                   QString::number(prepay_count), amount(prepay_amount),
                                   amount(total), amount(deduction), QString()});
            sub_window_count += window_count;
            sub_window += window_amount;
            sub_prepay_count += prepay_count;
            sub_prepay += prepay_amount;
            sub_total += total;
            sub_deduction += deduction;
        }
        if (sub_total > platform::kMoneyTolerance || sub_window_count > 0) {
            report.rows.push_back({QStringLiteral("小计"), QString::number(sub_window_count),
                                   amount(sub_window), QString::number(sub_prepay_count),
                                   amount(sub_prepay), amount(sub_total), amount(sub_deduction),
                                   report_date_text(period.start.addDays(i))});
            report.rows.push_back(QStringList(8, QString()));
        }
    }

    const qint64 serials = month.serials, prepay_count = month.prepay_count;
    const double window = static_cast<double>(month.window),
                 prepay = static_cast<double>(month.prepay),
                 deduction = static_cast<double>(month.deduction);
    const int total_row = static_cast<int>(report.rows.size());
    report.rows.push_back({QStringLiteral("合计"), QString::number(serials), amount(window),
                           QString::number(prepay_count), amount(prepay), amount(prepay + window),
                           amount(deduction),
                           year_text + QStringLiteral("年") + month_text + QStringLiteral("月")});
    for (int column = 0; column <= 6; ++column) report.red_cells.push_back({total_row, column});
    return report;
}

}  // namespace reports
