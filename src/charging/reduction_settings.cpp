/*
 * Reads, validates, saves and deletes reduction settings (减免设置), keyed by household. The settings
 * list joins 减免设置 with 用户表 and shows kNotApplicable for fields the mode or period does not use.
 * load_reduction_setting turns a stored row back into the amount or quantity fields of the form.
 * save_reduction_setting checks the household again and validates only the boxes the chosen mode
 * and period use. It then inserts or updates the row and writes a log row in one transaction: an
 * empty edited household means insert, otherwise that household's row is updated.
 */
#include "charging/reduction_settings.h"

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/query.h"
#include "shell/operation_log.h"
#include "shell/permissions.h"
#include "tariffs/bills.h"

namespace charging {

QString edited_reduction_household;

namespace {

using platform::information;
using platform::sql_quote;

const QString kAdded = QStringLiteral("添加成功！");
const QString kModified = QStringLiteral("修改成功！");

// A box that does not apply ("--", empty) is stored as 0.
QString number_text(const QString& box) { return platform::sql_number(platform::to_number(box)); }

// With select set, the window is asked to select the box's text as well as focus it; this is used
// where the typed text itself is wrong.
ReductionOutcome refused(const QString& text, ReductionField focus, bool select = false) {
    ReductionOutcome outcome;
    outcome.messages << information(text);
    outcome.focus = focus;
    outcome.select_text = select;
    return outcome;
}

ReductionOutcome database_failure(platform::Connection& connection) {
    ReductionOutcome outcome;
    outcome.messages << information(platform::db_last_error(connection));
    return outcome;
}

}  // namespace

QString reduction_settings_statement() {
    return QStringLiteral(
        "select 减免设置.户号,用户表.用户名,用户表.居住街道,用户表.详细地址,减免设置.减免方式,"
        "减免设置.减免期限,减免设置.减免金额,减免设置.减免次数,减免设置.减免用量,减免设置.减免类型 "
        "from 减免设置,用户表 where 用户表.户号=减免设置.户号 ORDER  BY 减免设置.编号");
}

ReductionList read_reduction_settings_list(platform::Connection& connection) {
    ReductionList list;
    platform::RecordSet r;
    list.ok = platform::query_open(r, connection, reduction_settings_statement());
    if (list.ok) {
        for (; !platform::recordset_eof(r); platform::recordset_move_next(r)) {
            // Fields are read by position, so they must follow the column order of
            // reduction_settings_statement.
            const auto text = [&](int field) { return platform::recordset_field_text(r, field); };
            const QString mode = text(4);
            const QString period = text(5);
            // A full reduction shows kNotApplicable for the amount, and a forever period shows it
            // for the count. With mode kReductionFull and period kReductionCounted, the amount
            // shows kNotApplicable but the stored count is shown.
            list.rows.push_back(
                {tariffs::half_width(text(0)), text(1), text(2), text(3), mode, period,
                 mode == kReductionFull
                     ? kNotApplicable
                     : platform::format_number(platform::recordset_field_number(r, 6), 2),
                 period == kReductionForever ? kNotApplicable : text(7), text(8), text(9)});
        }
    }
    // The settings totals row holds only the label and the row count.
    list.totals = {kSettingsTotalsCell, QString::number(list.rows.size())};
    return list;
}

ReductionHouseholdLookup look_up_reduction_household(platform::Connection& connection,
                                                     const QString& household,
                                                     const QString& prefix) {
    ReductionHouseholdLookup lookup;
    // An empty household, like a failed query, returns the lookup untouched and runs no query.
    if (household.isEmpty()) return lookup;
    platform::RecordSet r;
    if (!platform::query_open(
            r, connection,
            QStringLiteral("select 居住街道,用户名,详细地址,性质 from 用户表 where 户号=") +
                sql_quote(household)))
        return lookup;
    if (platform::recordset_eof(r)) {
        // Text equal to the prefix alone is not reported as missing; any other unknown household
        // is.
        if (household != prefix) lookup.result = ReductionHouseholdLookup::Result::Missing;
        return lookup;
    }
    // A true 性质 is reported as MasterMeter, with no name or address filled in.
    if (platform::recordset_field_bool(r, QStringLiteral("性质"))) {
        lookup.result = ReductionHouseholdLookup::Result::MasterMeter;
        return lookup;
    }
    lookup.result = ReductionHouseholdLookup::Result::Found;
    lookup.name = platform::recordset_field_text(r, QStringLiteral("用户名"));
    lookup.street = platform::recordset_field_text(r, QStringLiteral("居住街道"));
    lookup.address = platform::recordset_field_text(r, QStringLiteral("详细地址"));
    return lookup;
}

LoadedReductionSetting load_reduction_setting(platform::Connection& connection,
                                              const QString& household) {
    LoadedReductionSetting loaded;
    loaded.form.household = household;
    platform::RecordSet r;
    // A failed query or a missing row returns found false, with only the household filled in.
    if (!platform::query_open(r, connection,
                              QStringLiteral("select 减免方式,减免期限,减免金额,减免次数,减免用量,"
                                             "减免类型 from 减免设置 where 户号=") +
                                  sql_quote(household)) ||
        platform::recordset_eof(r))
        return loaded;
    loaded.found = true;
    ReductionSettingForm& f = loaded.form;
    // Any mode other than kReductionPartial loads as full, and any period other than
    // kReductionCounted loads as forever.
    const bool partial = platform::recordset_field_text(r, 0) == kReductionPartial;
    const bool counted = platform::recordset_field_text(r, 1) == kReductionCounted;
    const QString times = counted ? platform::recordset_field_text(r, 3) : kNotApplicable;
    const QString type = platform::recordset_field_text(r, 5);
    // A 减免类型 that matches neither type leaves every mode field at its default, while found is
    // still true.
    if (type == kReductionTypeAmount) {
        f.by_quantity = false;
        f.amount_mode = partial ? kReductionPartial : kReductionFull;
        // Amounts load formatted to two places; quantities load as their stored text.
        f.amount = partial ? platform::format_number(platform::recordset_field_number(r, 2), 2)
                           : kNotApplicable;
        f.amount_period = counted ? kReductionCounted : kReductionForever;
        f.amount_times = times;
    } else if (type == kReductionTypeQuantity) {
        f.by_quantity = true;
        f.quantity_mode = partial ? kReductionPartial : kReductionFull;
        f.quantity = partial ? platform::recordset_field_text(r, 4) : kNotApplicable;
        f.quantity_period = counted ? kReductionCounted : kReductionForever;
        f.quantity_times = times;
    }
    return loaded;
}

ReductionOutcome save_reduction_setting(platform::Connection& connection,
                                        const ReductionSettingForm& form,
                                        const QString& edited_household,
                                        const shell::RunContext& context) {
    platform::RecordSet r;
    bool ok = platform::query_open(
        r, connection,
        QStringLiteral("select 用户名,性质 from 用户表 where 户号=") + sql_quote(form.household));
    if (!ok) return database_failure(connection);
    // An unknown household is refused with the box focused and its text selected.
    if (platform::recordset_eof(r))
        return refused(kNoReductionHousehold, ReductionField::Household, true);
    // The look-up refuses a master meter when the box is left; a save that skipped it must
    // not slip one through.
    if (platform::recordset_field_bool(r, QStringLiteral("性质")))
        return refused(kMasterMeterRefused, ReductionField::Household, true);

    // Only the four boxes of the chosen type are used; the other type's boxes are ignored.
    const QString mode = form.by_quantity ? form.quantity_mode : form.amount_mode;
    const QString period = form.by_quantity ? form.quantity_period : form.amount_period;
    const QString value = form.by_quantity ? form.quantity : form.amount;
    const QString times = form.by_quantity ? form.quantity_times : form.amount_times;
    using platform::TypedKind;
    // The boxes that apply are read whole ("1,000.50" is no 1.00, "12abc" no 12); a "--" box
    // that does not apply is stored as 0.
    QString times_text = number_text(times);
    if (period == kReductionCounted) {
        const ReductionField field =
            form.by_quantity ? ReductionField::QuantityTimes : ReductionField::AmountTimes;
        const std::optional<double> count = platform::read_typed_number(times, TypedKind::Count);
        if (!count)
            return refused(platform::not_a_number_text(QStringLiteral("减免次数"),
                                                       TypedKind::Count),
                           field, true);
        // Counts no larger than kMoneyTolerance, zero and negatives included, are refused without
        // selecting the text, since the text is a valid number.
        if (*count <= platform::kMoneyTolerance) return refused(kCountTooSmall, field);
        times_text = platform::sql_number(*count);
    }
    QString value_text = number_text(value);
    if (mode == kReductionPartial) {
        const ReductionField field =
            form.by_quantity ? ReductionField::Quantity : ReductionField::Amount;
        const TypedKind kind = form.by_quantity ? TypedKind::Number : TypedKind::Amount;
        const std::optional<double> typed = platform::read_typed_number(value, kind);
        if (!typed)
            return refused(
                platform::not_a_number_text(
                    form.by_quantity ? QStringLiteral("减免用量") : QStringLiteral("减免金额"),
                    kind),
                field, true);
        // money_positive decides whether the amount or quantity is large enough; a refusal here
        // focuses the box without selecting its text.
        if (!platform::money_positive(*typed)) return refused(kAmountTooSmall, field);
        value_text = platform::sql_number(*typed);
    }

    const QString value_column =
        form.by_quantity ? QStringLiteral("减免用量") : QStringLiteral("减免金额");
    const QString type = form.by_quantity ? kReductionTypeQuantity : kReductionTypeAmount;
    QString sql;
    if (edited_household.isEmpty()) {
        // Only an add checks for an existing setting. An update rewrites the edited household's
        // row and never looks at form.household.
        const bool exists = platform::query_exists(
            connection,
            QStringLiteral("select 户号 from 减免设置 where 户号=") + sql_quote(form.household),
            platform::OnFailure::Report, &ok);
        if (!ok) return database_failure(connection);
        if (exists) return refused(kSettingExists, ReductionField::None);
        // The insert names only value_column, so the other type's column is left out of the
        // insert.
        sql = QStringLiteral("insert into 减免设置 (户号,减免方式,减免期限,") + value_column +
              QStringLiteral(",减免次数,减免类型) values ( ") + sql_quote(form.household) + u',' +
              sql_quote(mode) + u',' + sql_quote(period) + u',' + value_text + u',' +
              times_text + u',' + sql_quote(type) + u')';
    } else {
        // The update also writes only value_column, so when the type changes, the other type's
        // stored value stays as it was.
        sql = QStringLiteral("update 减免设置 set 减免方式=") + sql_quote(mode) +
              QStringLiteral(",减免期限=") + sql_quote(period) + u',' + value_column + u'=' +
              value_text + QStringLiteral(",减免次数=") + times_text +
              QStringLiteral(",减免类型=") + sql_quote(type) + QStringLiteral(" where 户号=") +
              sql_quote(edited_household);
    }
    const bool adding = edited_household.isEmpty();
    // The setting and its log row go in together.
    platform::Transaction transaction(connection);
    // A failed start or a failed write returns before commit, with the database error as the only
    // message.
    if (!transaction.active() || !platform::db_execute(connection, sql))
        return database_failure(connection);
    // A failed log row still lets the setting commit; it only adds 添加日志失败！ ahead of the success
    // message.
    const bool logged = shell::write_operation_log(
        connection, context, QStringLiteral("减免管理"),
        adding ? QStringLiteral("减免添加") : QStringLiteral("减免修改"),
        (adding ? QStringLiteral("添加户号：") + form.household
                : QStringLiteral("修改户号：") + edited_household) +
            QStringLiteral("的减免设置（") + type + QStringLiteral("，") + mode +
            QStringLiteral("，") + period + QStringLiteral("），共1条。"));
    if (!transaction.commit()) return database_failure(connection);
    ReductionOutcome outcome;
    outcome.done = true;
    if (!logged) outcome.messages << information(QStringLiteral("添加日志失败！"));
    outcome.messages << information(adding ? kAdded : kModified);
    return outcome;
}

QString reduction_setting_delete_question(const QString& household) {
    return QStringLiteral("确定要删除减免设置【") + household + QStringLiteral("】的记录吗？");
}

ReductionOutcome delete_reduction_setting(platform::Connection& connection,
                                          const QString& household,
                                          const shell::RunContext& context) {
    ReductionOutcome outcome;
    // done and log_failed come from write_with_log. Only done false counts as failure; a failed
    // log row alone still reports success.
    const shell::LoggedWrite deleted = shell::write_with_log(
        connection, context, QStringLiteral("减免管理"), QStringLiteral("减免删除"),
        QStringLiteral("删除户号：") + household + QStringLiteral("的减免设置。"), [&] {
            return platform::db_execute(
                connection,
                QStringLiteral("delete from 减免设置 where 户号=") + sql_quote(household));
        });
    if (!deleted.done) {
        outcome.messages << information(QStringLiteral("删除失败!\r\n") +
                                        platform::db_last_error(connection));
        return outcome;
    }
    outcome.done = true;
    if (deleted.log_failed) outcome.messages << information(QStringLiteral("添加日志失败！"));
    outcome.messages << information(QStringLiteral("删除减免设置成功!"));
    return outcome;
}

bool may_use_reductions(platform::Connection& connection, const QString& operator_name) {
    // Returns true as soon as the operator holds any one of the six reduction permissions, and
    // false only when the operator holds none of them.
    for (const char* item :
         {"减免查询", "减免添加", "减免修改", "减免删除", "减免明细", "执行减免"})
        if (shell::check_operator_permission(connection, operator_name, QString::fromUtf8(item)))
            return true;
    return false;
}

}  // namespace charging
