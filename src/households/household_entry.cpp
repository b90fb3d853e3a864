/*
 * Applies the rules and does the writes of adding and modifying a household. check_household_entry
 * and card_refusal refuse before any write; columns_of then turns the entry into ready SQL
 * literals. add_household checks the number is neither in use nor held by a deleted household's
 * data, and inside one transaction inserts the household, its property-fee meter account and a log
 * row. modify_household updates the row and copies the category onto the account ending in "01" in
 * one transaction. A log row that could not be written does not stop the commit: it adds "添加日志失败！"
 * before the success message.
 */
#include "households/household_entry.h"

#include "households/household_record.h"
#include "households/meter_account.h"
#include "households/pinyin.h"
#include "platform/convert.h"
#include "platform/money.h"
#include "shell/operation_log.h"
#include "shell/run_context.h"

namespace households {

namespace {

using platform::information;
using platform::sql_quote;
using platform::text_trim;

// The values as they go into the statements.
struct Columns {
    // Each field is an SQL literal: texts quoted, numbers in sql_number form, and kind as a bare 1
    // or 0.
    QString number, name, street, address, identity, persons, registered, card, bank, account,
        kind, remark, mnemonic, fixed_phone, mobile_phone, category, area, parking_fee;
};

Columns columns_of(const HouseholdEntry& e) {
    // The boxes were read whole before (check_household_entry); an empty one is 0.
    const auto number_text = [](const QString& text) {
        return platform::sql_number(
            platform::read_typed_number(text, platform::TypedKind::Number).value_or(0));
    };
    Columns c;
    // Number, address, card, bank, account, remark and phones are trimmed. Name, street, identity
    // and category go in as typed; the mnemonic is built from the untrimmed name and trimmed
    // afterwards.
    c.number = sql_quote(text_trim(e.number));
    c.name = sql_quote(e.name);
    c.street = sql_quote(e.street);
    c.address = sql_quote(text_trim(e.address));
    c.identity = sql_quote(e.identity);
    c.persons = number_text(e.persons);
    c.registered = platform::date_to_quoted(e.registered);
    c.card = sql_quote(text_trim(e.card));
    c.bank = sql_quote(text_trim(e.bank));
    c.account = sql_quote(text_trim(e.account));
    // 性质 is stored as 1 for a household with several meters and 0 otherwise.
    c.kind = e.several_meters ? QStringLiteral("1") : QStringLiteral("0");
    c.remark = sql_quote(text_trim(e.remark));
    c.mnemonic = sql_quote(text_trim(make_pinyin_initials(e.name)));
    c.fixed_phone = sql_quote(text_trim(e.fixed_phone));
    c.mobile_phone = sql_quote(text_trim(e.mobile_phone));
    c.category = sql_quote(e.category);
    c.area = number_text(e.area);
    c.parking_fee = number_text(e.parking_fee);
    return c;
}

// refused set true tells the caller nothing was written and the form should stay as it is.
HouseholdSaveOutcome refusal(const QString& text, const QString& caption, HouseholdField focus) {
    HouseholdSaveOutcome outcome;
    outcome.refused = true;
    outcome.focus = focus;
    outcome.messages << information(text, caption);
    return outcome;
}

void add_failure(HouseholdSaveOutcome& outcome, platform::Connection& connection,
                 const QString& statement) {
    // The database's text comes first, then the failing statement if one is given. An empty
    // statement is passed when the transaction would not start or would not commit.
    outcome.messages << platform::database_error(platform::db_last_error(connection));
    if (!statement.isEmpty()) outcome.messages << platform::database_error(statement);
}

}  // namespace

// Any of the four missing values gives one message with the focus on the name box, even when only
// the number is missing.
HouseholdSaveOutcome check_household_entry(const HouseholdEntry& entry) {
    // A number of blanks only would be stored as an empty number, which nothing can address.
    if (text_trim(entry.number).isEmpty() || entry.name.isEmpty() || entry.street.isEmpty() ||
        entry.category.isEmpty())
        return refusal(QStringLiteral("户号、用户姓名、居住街道、物业类别不能为空！"),
                       platform::kDefaultCaption, HouseholdField::Name);
    // The property fee is billed from the area and the parking fee: a box that holds no number
    // is named, not stored as 0.
    using platform::TypedKind;
    // typed.refused is the index of the refused box in this list, so boxes[] below must keep the
    // same order. For example, an area of "abc" gives index 1 and the focus goes to
    // HouseholdField::Area.
    const platform::TypedBoxes typed =
        platform::read_typed_boxes({{QStringLiteral("家庭人口"), entry.persons, TypedKind::Count},
                                    {QStringLiteral("物业面积"), entry.area, TypedKind::Number},
                                    {QStringLiteral("停车费"), entry.parking_fee, TypedKind::Amount}});
    if (!typed.ok()) {
        static constexpr HouseholdField boxes[] = {HouseholdField::Persons, HouseholdField::Area,
                                                   HouseholdField::ParkingFee};
        return refusal(typed.message, platform::kDefaultCaption, boxes[typed.refused]);
    }
    return {};
}

HouseholdSaveOutcome card_refusal(platform::Connection& connection, const HouseholdEntry& entry) {
    // The card holder is searched excluding the trimmed own number. No holder gives an empty
    // outcome, whose refused is false.
    const auto holder = card_holder_other_than(connection, entry.card, text_trim(entry.number));
    if (!holder) return {};
    return refusal(card_taken_text(entry.card, *holder) + QStringLiteral("，请重新输入。"),
                   QStringLiteral("输入提示"), HouseholdField::Card);
}

HouseholdSaveOutcome add_household(platform::Connection& connection, const HouseholdEntry& entry) {
    HouseholdSaveOutcome outcome = check_household_entry(entry);
    if (outcome.refused) return outcome;
    // The trimmed number is used for the checks and the meter account, while the log text uses the
    // number as typed.
    const QString number = text_trim(entry.number);
    if (household_number_exists(connection, number))
        return refusal(QStringLiteral("户号【") + number + QStringLiteral("】已经存在，请重新输入。"),
                       QStringLiteral("输入提示"), HouseholdField::Number);
    // The meter accounts, readings, bills or prepayments of a deleted household still carry its
    // number; a new household under it would inherit them.
    if (household_number_owned(connection, number))
        return refusal(QStringLiteral("户号【") + number +
                           QStringLiteral("】已被删除用户的计量、收费或预存记录占用，请重新输入。"),
                       QStringLiteral("输入提示"), HouseholdField::Number);
    outcome = card_refusal(connection, entry);
    if (outcome.refused) return outcome;

    const Columns c = columns_of(entry);
    // logged stays false unless the log row was written inside the transaction.
    bool logged = false;
    {
        // The household and its property-fee meter account are written together or not at all.
        platform::Transaction transaction(connection);
        // If the transaction could not start, nothing has been written and only the database's
        // text is reported.
        if (!transaction.active()) {
            add_failure(outcome, connection, QString());
            return outcome;
        }
        const QString household_insert =
            QStringLiteral("insert into 用户信息表(户号,用户名,居住街道,详细地址,身份证号,家庭人口,建档时间,"
                           "磁卡号码,开户银行,银行帐号,性质,备注,助记词,固定电话,移动电话,父号,物业类别,物业面积,"
                           "停车费) values (") +
            c.number + u',' + c.name + u',' + c.street + u',' + c.address + u',' + c.identity + u',' +
            c.persons + u',' + c.registered + u',' + c.card + u',' + c.bank + u',' + c.account + u',' +
            c.kind + u',' + c.remark + u',' + c.mnemonic + u',' + c.fixed_phone + u',' +
            c.mobile_phone + QStringLiteral(",'0',") + c.category + u',' + c.area + u',' +
            c.parking_fee + u')';
        if (!platform::db_execute(connection, household_insert)) {
            add_failure(outcome, connection, household_insert);
            // Returning here leaves the transaction uncommitted, so the household insert is not
            // kept without its account.
            return outcome;
        }
        // The reading order puts the account at the end of reader 系统's walk.
        HouseholdMeter account =
            property_fee_meter_account(number, text_trim(entry.category), platform::today());
        account.reading_order = next_reading_order(connection, kSystemReader);
        const QString account_insert = meter_insert_statement(account);
        if (!platform::db_execute(connection, account_insert)) {
            add_failure(outcome, connection, account_insert);
            return outcome;
        }
        // The log row is the last write of the same commit.
        logged = shell::write_operation_log(connection, shell::program_context(),
                                            QStringLiteral("用户管理"), QStringLiteral("用户添加"),
                                            QStringLiteral("单户户号：") + entry.number +
                                                QStringLiteral("用户名：") + text_trim(entry.name));
        if (!transaction.commit()) {
            add_failure(outcome, connection, QString());
            return outcome;
        }
    }
    // saved is set only after a successful commit; every failure above returned with saved false.
    outcome.saved = true;
    if (!logged) outcome.messages << information(QStringLiteral("添加日志失败！"));
    outcome.messages << information(QStringLiteral("添加用户【") + entry.name + QStringLiteral("】成功！"),
                                    QStringLiteral("添加成功"));
    return outcome;
}

HouseholdSaveOutcome modify_household(platform::Connection& connection,
                                      const HouseholdEntry& entry) {
    HouseholdSaveOutcome outcome = check_household_entry(entry);
    if (outcome.refused) return outcome;
    outcome = card_refusal(connection, entry);
    if (outcome.refused) return outcome;
    const Columns c = columns_of(entry);
    bool logged = false;
    {
        // The household's property category and its meter account's price category change
        // together or not at all.
        platform::Transaction transaction(connection);
        const QString update =
            QStringLiteral("update 用户信息表 set 用户名=") + c.name + QStringLiteral(",居住街道=") +
            c.street + QStringLiteral(",详细地址=") + c.address + QStringLiteral(",身份证号=") +
            c.identity + QStringLiteral(",家庭人口=") + c.persons + QStringLiteral(",建档时间=") +
            c.registered + QStringLiteral(",磁卡号码=") + c.card + QStringLiteral(",开户银行=") +
            c.bank + QStringLiteral(",银行帐号=") + c.account + QStringLiteral(",性质=") + c.kind +
            QStringLiteral(",备注=") + c.remark + QStringLiteral(",助记词=") + c.mnemonic +
            QStringLiteral(",固定电话=") + c.fixed_phone + QStringLiteral(",移动电话=") +
            c.mobile_phone + QStringLiteral(",物业类别=") + c.category + QStringLiteral(",物业面积=") +
            c.area + QStringLiteral(",停车费=") + c.parking_fee + QStringLiteral(" where 户号=") +
            c.number;
        // The mirrored account is the trimmed number plus "01"; for example, " 1005 " updates the
        // 用户表管理 row '100501'.
        const QString mirror = QStringLiteral("update 用户表管理 set 价格类别=") + c.category +
                               QStringLiteral(" where 户号=") +
                               sql_quote(text_trim(entry.number) + QStringLiteral("01"));
        // The checks short-circuit, so a failed update never runs the mirror.
        if (!transaction.active() || !platform::db_execute(connection, update) ||
            !platform::db_execute(connection, mirror)) {
            add_failure(outcome, connection, QString());
            return outcome;
        }
        logged = shell::write_operation_log(connection, shell::program_context(),
                                            QStringLiteral("用户管理"), QStringLiteral("用户修改"),
                                            QStringLiteral("户号：") + entry.number +
                                                QStringLiteral("用户名：") + text_trim(entry.name));
        if (!transaction.commit()) {
            add_failure(outcome, connection, QString());
            return outcome;
        }
    }
    outcome.saved = true;
    // The log warning is shown before the success message, the same as when adding.
    if (!logged) outcome.messages << information(QStringLiteral("添加日志失败！"));
    outcome.messages << information(
        QStringLiteral("修改用户【") + entry.name + QStringLiteral("】成功！"),
        QStringLiteral("提示"));
    return outcome;
}

}  // namespace households
