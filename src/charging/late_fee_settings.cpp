/*
 * Moves the late-fee rule between the pz table, the loaded system parameters and the form the
 * settings window shows. The form is built from the parameters, with unknown texts mapped to fixed
 * choices. Saving first checks the typed value. It then writes the four pz rows and the log row
 * through write_with_log and reads the parameters back. The parameters and the messages are
 * returned to the caller, which decides whether to put them in force.
 */
#include "charging/late_fee_settings.h"

#include <cmath>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "shell/operation_log.h"

namespace charging {

namespace {

// Both the text and the key pass through sql_quote. The statement only updates an existing row
// with that 项目名称, so a key absent from pz is not created.
QString set_text(const QString& key, const QString& text) {
    return QStringLiteral("update pz set 文本=") + platform::sql_quote(text) +
           QStringLiteral(" where 项目名称=") + platform::sql_quote(key);
}

// Numbered days stop at 28, a day every month has. Later days are covered only by the last-day
// choice, which sits at position 28.
constexpr int kDayCount = 28;

}  // namespace

QStringList late_fee_day_items() {
    QStringList items;
    for (int day = 1; day <= kDayCount; ++day) items << QString::number(day);
    items << kLateFeeLastDay;
    return items;
}

int late_fee_day_index(const QString& stored_day) {
    if (stored_day == kLateFeeLastDay) return kDayCount;
    // The stored text is converted and stepped back by one: "5" gives 4, the fifth choice.
    const double position = platform::to_number(stored_day) - 1;
    // Fractions and positions outside 0 to 28 give -1. Position 28 is accepted, so a stored "29"
    // selects the last-day choice, and "0" gives -1.
    if (position != std::floor(position) || position < 0 || position > kDayCount) return -1;
    return static_cast<int>(position);
}

QString late_fee_value_caption(const QString& method) {
    return method == kLateFeeFixedAmount ? QStringLiteral("滞纳金固定金额：")
                                         : QStringLiteral("滞纳金税率设置：");
}

QString late_fee_unit_caption(const QString& method) {
    return method == kLateFeeFixedAmount ? QStringLiteral("元 (/月)") : QStringLiteral("‰ (/天)");
}

QString late_fee_value_text(const QString& typed) {
    // Saved only after the value was read whole (save_late_fee_settings).
    return platform::to_text(
        platform::read_typed_number(typed, platform::TypedKind::Number).value_or(0));
}

LateFeeForm late_fee_form_from(const shell::SystemParameters& parameters) {
    LateFeeForm form;
    form.state = parameters.late_fee_enabled == kLateFeeOn ? kLateFeeOn : kLateFeeOff;
    form.method =
        parameters.late_fee_mode == kLateFeeFixedAmount ? kLateFeeFixedAmount : kLateFeeByRate;
    form.value = parameters.late_fee_value;
    const int day = late_fee_day_index(parameters.late_fee_start_day);
    // A stored day that fits no choice leaves start_day empty instead of naming a choice that does
    // not exist.
    form.start_day = day < 0 ? QString() : late_fee_day_items().at(day);
    return form;
}

LateFeeSaveOutcome save_late_fee_settings(platform::Connection& connection, const LateFeeForm& form,
                                          const shell::RunContext& context) {
    // The method decides how strictly the value is read: "1.234" passes as a rate but is refused
    // as a fixed amount.
    const platform::TypedKind kind = form.method == kLateFeeFixedAmount
                                         ? platform::TypedKind::Amount
                                         : platform::TypedKind::Number;
    // The value is refused before any statement runs, so pz keeps the old rule.
    if (!platform::read_typed_number(form.value, kind)) {
        LateFeeSaveOutcome refused;
        refused.value_refused = true;
        QString field = late_fee_value_caption(form.method);
        // Both captions end in a full-width colon; removing it makes the message name the field as
        // "滞纳金固定金额" or "滞纳金税率设置".
        field.chop(1);  // the caption's colon
        refused.messages << platform::information(platform::not_a_number_text(field, kind));
        return refused;
    }
    // State and method are reduced to their known texts before writing. An unexpected state stores
    // as 关闭, and an unexpected method as 固定金额.
    const QStringList statements = {
        set_text(QStringLiteral("滞纳金计费"), form.state == kLateFeeOn ? kLateFeeOn : kLateFeeOff),
        set_text(QStringLiteral("滞纳金计费方式"),
                 form.method == kLateFeeByRate ? kLateFeeByRate : kLateFeeFixedAmount),
        set_text(QStringLiteral("滞纳金值"), late_fee_value_text(form.value)),
        set_text(QStringLiteral("滞纳金结算日期"), form.start_day),
    };
    LateFeeSaveOutcome outcome;
    // The four rows form one rule: a half-saved rule would charge by a mix of old and new. The
    // rule and its log row are one commit.
    const shell::LoggedWrite saved =
        shell::write_with_log(connection, context, QStringLiteral("基本设置"),
                              QStringLiteral("滞纳金设置"), QStringLiteral("修改滞纳金设置"), [&] {
                                  // The loop stops at the first failing statement; returning false
                                  // lets write_with_log drop the rows already written.
                                  for (const QString& sql : statements)
                                      if (!platform::db_execute(connection, sql)) return false;
                                  return true;
                              });
    if (!saved.done) {
        // The message is the connection's last error, taken right after the failed write.
        outcome.messages << platform::database_error(platform::db_last_error(connection));
        return outcome;
    }
    outcome.done = true;
    // The context's parameters are the base, and read_system_parameters then refreshes them from
    // pz as it now stands.
    outcome.parameters = context.parameters;
    shell::read_system_parameters(connection, outcome.parameters);
    // A failed log row does not undo the save; it only adds a box ahead of the success message.
    if (saved.log_failed)
        outcome.messages << platform::information(QStringLiteral("添加日志失败！"));
    outcome.messages << platform::information(kLateFeeSaved);
    return outcome;
}

}  // namespace charging
