/*
 * Reads the key/value table pz into a ParameterForm for the window, and writes the form back. Each
 * key is one pz row that keeps its text in 文本 and its number in 值; the 四舍五入 row uses both. Saving
 * first checks the typed digit count. It then runs one update per key inside
 * shell::write_with_log, so the settings and their log row commit together. Only after that does
 * it rebuild the caller's in-force parameters from the context and pz.
 */
#include "tariffs/parameter_save.h"

#include <cmath>
#include <optional>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/query.h"
#include "shell/operation_log.h"
#include "shell/system_parameters.h"

namespace tariffs {

namespace {

using platform::sql_quote;

QString set_text(const QString& key, const QString& text) {
    // Writes into the 文本 column only; the row's 值 is left as it is.
    return QStringLiteral("update pz set 文本=") + sql_quote(text) + QStringLiteral(" where 项目名称=") + sql_quote(key);
}

QString set_number(const QString& key, const QString& number) {
    // The number goes into 值 unquoted, so callers pass text already shaped as a number:
    // whole_number_text, sql_number or a literal.
    return QStringLiteral("update pz set 值=") + number + QStringLiteral(" where 项目名称=") + sql_quote(key);
}

// A whole number typed or picked as text, or "" when it is none.
QString whole_number_text(const QString& text) {
    bool ok = false;
    // Trims first, so " 7 " reads as 7. QString::number then gives the plain form, so "07" is
    // saved as "7". Anything toInt refuses, such as "7.5" or empty text, gives an empty string.
    const int value = platform::text_trim(text).toInt(&ok);
    return ok ? QString::number(value) : QString();
}

}  // namespace

ParameterForm read_parameter_form(platform::Connection& connection, ParameterForm form) {
    platform::RecordSet r;
    // A query that cannot be opened returns the form as passed, so the caller's starting values
    // stand.
    if (!platform::query_open(r, connection, QStringLiteral("select * from pz"))) return form;
    for (; !platform::recordset_eof(r); platform::recordset_move_next(r)) {
        const QString key = platform::recordset_field_text(r, QStringLiteral("项目名称"));
        // Columns 1 and 2 are read by position and the key by name; lround turns a stored 2.6 into
        // 3.
        const int number = static_cast<int>(std::lround(platform::recordset_field_number(r, 1)));
        const QString text = platform::recordset_field_text(r, 2);
        if (key == QStringLiteral("结算日期"))
            form.settlement_day = QString::number(number == 0 ? 1 : number);
        else if (key == QStringLiteral("结算月份"))
            form.settlement_month = QString::number(number == 0 ? 11 : number);
        else if (key == QStringLiteral("日结算方式"))
            form.monthly_fixed_day = text == QStringLiteral("固定日期");
        else if (key == QStringLiteral("月结算方式"))
            form.yearly_by_december = text == QStringLiteral("每年12月");
        else if (key == QStringLiteral("个人帐户"))
            form.personal_account = text == QStringLiteral("开启");
        else if (key == QStringLiteral("发票管理"))
            form.invoice_management = text == QStringLiteral("开启");
        else if (key == QStringLiteral("四舍五入")) {
            // One row holds both switches: 值 0 means rounding to tenths and any other number means
            // units, while 文本 真 turns rounding on.
            form.rounding_to_tenths = number == 0;
            form.rounding = text == QStringLiteral("真");
        } else if (key == QStringLiteral("单位信息"))
            form.organisation_name = text;
        else if (key == QStringLiteral("编码前缀"))
            form.household_prefix = text;
        else if (key == QStringLiteral("用户编码位数"))
            form.household_digits = QString::number(number);
    }
    return form;
}

Outcome save_system_parameters(platform::Connection& connection, const ParameterForm& form,
                               const shell::RunContext& context,
                               shell::SystemParameters& in_force) {
    // "1,0" or "4位" is refused as what it is, not saved as the digits it starts with.
    const std::optional<double> typed_digits =
        platform::read_typed_number(form.household_digits, platform::TypedKind::Count);
    // Nothing is written when the count cannot be read; the refusal is tied to Field::Digits.
    if (!typed_digits)
        return Outcome::refused(
            platform::not_a_number_text(QStringLiteral("用户编码位数"), platform::TypedKind::Count),
            Field::Digits, true);
    const double digits = *typed_digits;
    // A count within kMoneyTolerance of zero, such as 0 or 0.0 as typed, gets this refusal.
    if (std::fabs(digits) <= platform::kMoneyTolerance)
        return Outcome::refused(QStringLiteral("编码位数不能为0！"), Field::Digits, true);
    // Day and month go into 值 as whole-number text.
    const QString day = whole_number_text(form.settlement_day);
    const QString month = whole_number_text(form.settlement_month);

    // Eleven updates. Every key gets one, except 四舍五入, which gets two: its text switch and its 0/1
    // number, matching how read_parameter_form reads them back.
    const QStringList statements = {
        set_text(QStringLiteral("单位信息"), form.organisation_name),
        set_number(QStringLiteral("结算日期"), day),
        set_number(QStringLiteral("结算月份"), month),
        set_text(QStringLiteral("月结算方式"),
                 form.yearly_by_december ? QStringLiteral("每年12月") : QStringLiteral("实际月份")),
        set_text(QStringLiteral("日结算方式"),
                 form.monthly_fixed_day ? QStringLiteral("固定日期") : QStringLiteral("每月月底")),
        set_text(QStringLiteral("个人帐户"), form.personal_account ? QStringLiteral("开启") : QStringLiteral("关闭")),
        set_text(QStringLiteral("编码前缀"), form.household_prefix),
        set_number(QStringLiteral("用户编码位数"), platform::sql_number(digits)),
        set_text(QStringLiteral("四舍五入"), form.rounding ? QStringLiteral("真") : QStringLiteral("假")),
        set_number(QStringLiteral("四舍五入"), form.rounding_to_tenths ? QStringLiteral("0") : QStringLiteral("1")),
        set_text(QStringLiteral("发票管理"), form.invoice_management ? QStringLiteral("开启") : QStringLiteral("关闭")),
    };

    Outcome outcome;
    QString failed_statement;
    // The settings and their log row are one commit.
    const shell::LoggedWrite saved = shell::write_with_log(
        connection, context, QStringLiteral("基本设置"), QStringLiteral("系统参数设置"),
        QStringLiteral("修改系统参数设置"), [&] {
            for (const QString& sql : statements) {
                // Stops at the first failing update, so the later ones are not run, and keeps its
                // SQL for the message.
                if (!platform::db_execute(connection, sql)) {
                    failed_statement = sql;
                    return false;
                }
            }
            return true;
        });
    if (!saved.done) {
        // Nothing of this save is kept: the window still shows what was typed.
        outcome.say_plain(platform::db_last_error(connection));
        // An empty failed_statement means every update ran and the failure lay elsewhere in the
        // logged write, so only the database error is shown.
        if (!failed_statement.isEmpty()) outcome.say_plain(failed_statement);
        return outcome;
    }
    outcome.done = true;
    // The copy comes first, so whatever read_system_parameters reads from pz replaces the
    // context's old values.
    in_force = context.parameters;
    in_force.organisation_name = form.organisation_name;
    shell::read_system_parameters(connection, in_force);
    // A failed log row does not undo the save; its warning is placed before the success message.
    if (saved.log_failed) outcome.say(QStringLiteral("添加日志失败！"));
    outcome.say(QStringLiteral("修改成功！"));
    return outcome;
}

}  // namespace tariffs
