// One household's bill: reads what the bill needs besides its readings, settles reductions by
// amount, carry-over and the prepaid balance, numbers the bill and writes it with its surcharge
// lines, its readings' billing marks and its reduction record, all or nothing.
#include <algorithm>
#include <optional>

#include "platform/convert.h"
#include "platform/money.h"
#include "platform/query.h"
#include "tariffs/carry_chain.h"
#include "tariffs/charge_engine_steps.h"
#include "tariffs/prepay_balances.h"

namespace tariffs {

namespace {

QString bill_insert(bool serial) {
    QString text = QStringLiteral(
        "insert into 总收费 (户号,水费金额,附加费金额,成本金额,上月接转,本月接转,实收金额,"
        "抄表日期,差额,收费人员,收据号,预存扣款,应收金额,实收量,滞纳金,减免金额,标志,水损,"
        "减免用量,收费标志");
    if (serial) text += QStringLiteral(",流水号");
    text += QStringLiteral(",价格,收费日期,收费项目,价格类别,抄表人员) values (?,?,?,?,?,?,?,?,?,"
                           "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?");
    if (serial) text += QStringLiteral(",?");
    return text + u')';
}

QString reduction_insert(bool amount, bool quantity) {
    QString columns = QStringLiteral("insert into 减免明细 (户号");
    QString values = QStringLiteral("?");
    if (amount) {
        columns += QStringLiteral(",减免金额");
        values += QStringLiteral(",?");
    }
    if (quantity) {
        columns += QStringLiteral(",减免用量");
        values += QStringLiteral(",?");
    }
    return columns + QStringLiteral(",抄表ID,减免日期,收据号,减免类型) values (") + values +
           QStringLiteral(",?,?,?,?)");
}

}  // namespace

BillWrites::BillWrites(platform::Connection& connection) : connection_(connection) {}
BillWrites::~BillWrites() = default;

QString BillWrites::text_of(Shape shape) {
    switch (shape) {
        case kBillWithSerial: return bill_insert(true);
        case kBillWithoutSerial: return bill_insert(false);
        case kSurchargeLine:
            return QStringLiteral(
                "insert into 月附加费 (户号,附加费名称,用量,价格,金额,收费日期,收据号,收费标志,"
                "收费项目,价格类别) values (?,?,?,?,?,?,?,1,?,?)");
        case kPricedReadingWithSerial:
            return QStringLiteral(
                "update 抄表总表 set 是否收费=1,收据号=?,流水号=?,价格=?,实收量=? where 编号=?");
        case kPricedReading:
            return QStringLiteral(
                "update 抄表总表 set 是否收费=1,收据号=?,价格=?,实收量=? where 编号=?");
        case kReductionByAmountShape: return reduction_insert(true, false);
        case kReductionByQuantityShape: return reduction_insert(false, true);
        case kCoveredReading:
            return QStringLiteral("update 抄表总表 set 是否收费=1,收据号=? where 编号=?");
        case kCoverRecord:
            return QStringLiteral(
                "insert into 减免明细 (户号,减免金额,抄表ID,减免日期,减免用量,减免类型,收据号) "
                "values (?,?,?,?,?,?,?)");
        case kMoneyBeforeSettlement:
            return QStringLiteral(
                "insert or replace into 付款前金额 (收据号,流水号,实收金额,预存扣款,本月接转) "
                "values (?,?,?,0,?)");
        case kReductionOfBoth:
        case kShapes: break;
    }
    return reduction_insert(true, true);
}

platform::PreparedStatement& BillWrites::statement(Shape shape) {
    std::unique_ptr<platform::PreparedStatement>& held = statements_[shape];
    // One that could not be prepared is tried again, so its failure is told afresh.
    if (!held || !held->valid())
        held = std::make_unique<platform::PreparedStatement>(connection_, text_of(shape));
    return *held;
}

bool BillWrites::bill(const ChargeRecord& b) {
    platform::PreparedStatement& insert =
        statement(b.payment_serial ? kBillWithSerial : kBillWithoutSerial);
    int at = 1;
    insert.bind_text(at++, b.number);
    insert.bind_number(at++, b.usage_charge);
    insert.bind_number(at++, b.surcharge_total);
    insert.bind_number(at++, b.cost);
    insert.bind_number(at++, b.carry_in);
    insert.bind_number(at++, b.carry_out);
    insert.bind_number(at++, b.amount_to_collect);
    insert.bind_date(at++, b.reading_date);
    insert.bind_number(at++, b.difference);
    insert.bind_text(at++, b.collector);
    insert.bind_integer(at++, b.bill_number);
    insert.bind_number(at++, b.prepaid_deduction);
    insert.bind_number(at++, b.amount_billed);
    insert.bind_number(at++, b.quantity);
    insert.bind_number(at++, b.late_fee);
    insert.bind_number(at++, b.reduction_amount);
    insert.bind_integer(at++, b.valid);
    insert.bind_number(at++, b.loss);
    insert.bind_integer(at++, b.reduction_quantity);
    insert.bind_integer(at++, b.unpaid);
    if (b.payment_serial) insert.bind_integer(at++, *b.payment_serial);
    insert.bind_number(at++, b.price);
    insert.bind_date(at++, b.charge_date);
    insert.bind_text(at++, b.fee_item);
    insert.bind_text(at++, b.price_category);
    insert.bind_text(at, b.reader);
    return insert.execute();
}

bool BillWrites::money_before_settlement(qint64 bill_number, qint64 serial, double to_collect,
                                         double carry_out) {
    platform::PreparedStatement& insert = statement(kMoneyBeforeSettlement);
    insert.bind_integer(1, bill_number);
    insert.bind_integer(2, serial);
    insert.bind_number(3, to_collect);
    insert.bind_number(4, carry_out);
    return insert.execute();
}

bool BillWrites::surcharge_line(const SurchargeLine& l) {
    platform::PreparedStatement& insert = statement(kSurchargeLine);
    insert.bind_text(1, l.number);
    insert.bind_text(2, l.name);
    insert.bind_number(3, l.quantity);
    insert.bind_number(4, l.price);
    insert.bind_number(5, l.amount);
    insert.bind_date(6, l.date);
    insert.bind_integer(7, l.bill_number);
    insert.bind_text(8, l.fee_item);
    insert.bind_text(9, l.price_category);
    return insert.execute();
}

bool BillWrites::priced_reading(qint64 id, qint64 bill_number, std::optional<qint64> serial,
                                double unit_price, double quantity) {
    platform::PreparedStatement& mark =
        statement(serial ? kPricedReadingWithSerial : kPricedReading);
    int at = 1;
    mark.bind_integer(at++, bill_number);
    if (serial) mark.bind_integer(at++, *serial);
    mark.bind_number(at++, unit_price);
    mark.bind_number(at++, quantity);
    mark.bind_integer(at, id);
    return mark.execute();
}

bool BillWrites::reduction(const ReductionRecord& r) {
    // 减免金额 only for "按金额", 减免用量 only for "按用量", both for any other type.
    const bool by_amount = r.type == kReductionByAmount;
    const bool by_quantity = r.type == kReductionByQuantity;
    platform::PreparedStatement& insert =
        statement(by_amount     ? kReductionByAmountShape
                  : by_quantity ? kReductionByQuantityShape
                                : kReductionOfBoth);
    int at = 1;
    insert.bind_text(at++, r.number);
    if (!by_quantity) insert.bind_number(at++, r.amount);
    if (!by_amount) insert.bind_integer(at++, r.quantity);
    insert.bind_text(at++, r.reading_ids);
    insert.bind_date(at++, r.date);
    insert.bind_integer(at++, r.bill_number);
    insert.bind_text(at, r.type);
    return insert.execute();
}

bool BillWrites::covered_reading(qint64 id, qint64 number) {
    platform::PreparedStatement& mark = statement(kCoveredReading);
    mark.bind_integer(1, number);
    mark.bind_integer(2, id);
    return mark.execute();
}

bool BillWrites::cover_record(const ReductionRecord& r, double quantity) {
    platform::PreparedStatement& insert = statement(kCoverRecord);
    insert.bind_text(1, r.number);
    insert.bind_number(2, r.amount);
    insert.bind_text(3, r.reading_ids);
    insert.bind_date(4, r.date);
    insert.bind_number(5, quantity);
    insert.bind_text(6, r.type);
    insert.bind_integer(7, r.bill_number);
    return insert.execute();
}

bool BillWrites::take_number(qint64 number, QString* error) {
    if (!kept_by_run_) return record_bill_number(connection_, number, error);
    last_number_ = std::max(last_number_, number);
    return true;
}

bool BillWrites::raise_counter(QString* error) {
    if (last_number_ == 0) return true;
    if (!record_bill_number(connection_, last_number_, error)) return false;
    last_number_ = 0;
    return true;
}

namespace engine {

using platform::money_positive;
using platform::round_cents;
using platform::round_to;

namespace {

// What one bill needs to know besides its readings, read in one statement: the household's
// reduction type, its latest carry-over, whether it has a valid prepayment, whether the balance
// work tables hold rows, the largest bill number given and the largest payment serial. Nothing
// of it changes
// while the bill is priced, so reading it at once gives what reading it step by step would.
struct BillContext {
    bool ok = false;
    QString reduction_type;
    double carry_over = 0;
    bool carry_places = false;  // some bill of the household stands at a place of its own
    bool has_prepayment = false;
    bool work_tables_used = true;
    qint64 largest_bill_number = 0;
    qint64 largest_serial = 0;
    QString error;
};

BillContext bill_context(platform::Connection& connection, const QString& household,
                         bool carry_over) {
    BillContext context;
    // Prepared once per connection; the household is bound to every parameter. The latest bill
    // by number is the last of the chain unless a bill of the household stands at a place of its
    // own or carries a change passed through it (a row of 接转位置): then the chain unit reads it.
    // Without carry-over neither is read: the bill carries nothing in.
    static const QString who = QStringLiteral("?");
    const auto statement = [](bool tables, bool carry) {
        return QStringLiteral("select (select top 1 减免类型 from 减免设置 where 户号=") + who +
               (carry ? QStringLiteral(") as 类型,(select top 1 本月接转 from 总收费 where 户号=") +
                            who + QStringLiteral(" and 标志=1 order by 收据号 desc) as 接转,")
                      : QStringLiteral(") as 类型,0 as 接转,")) +
               QStringLiteral("(select count(*) from 预存明细 where 户号=") + who +
               QStringLiteral(" and 标志=1) as 预存,") +
               (tables ? QStringLiteral(
                             "(select count(*) from 预存结余)+(select count(*) from 预存结余新)")
                       : QStringLiteral("1")) +
               QStringLiteral(" as 结余行,") + largest_given_bill_number() +
               QStringLiteral(" as 收据,") + largest_given_serial() + QStringLiteral(" as 流水,") +
               (carry ? QStringLiteral("(select count(*) from 接转位置 where 户号=") + who +
                            QStringLiteral(")")
                      : QStringLiteral("0")) +
               QStringLiteral(" as 位置");
    };
    static const QString statements[2][2] = {{statement(false, false), statement(false, true)},
                                             {statement(true, false), statement(true, true)}};
    const auto open = [&](platform::RecordSet& row, const QString& sql) {
        platform::PreparedStatement prepared(connection, sql);
        for (int i = 1, n = static_cast<int>(sql.count(u'?')); i <= n; ++i)
            prepared.bind_text(i, household);
        return prepared.open(row, platform::OnFailure::Quiet);
    };
    platform::RecordSet row;
    context.ok = open(row, statements[1][carry_over]);
    bool tables_counted = context.ok;
    if (!context.ok) {
        // A work table that a failed rebuild left missing: count nothing, empty both anyway.
        context.ok = open(row, statements[0][carry_over]);
    }
    if (!context.ok) {
        context.error = platform::db_last_error(connection);
        return context;
    }
    context.reduction_type = platform::recordset_field_text(row, 0);
    context.carry_over = finite(platform::recordset_field_number(row, 1));
    context.has_prepayment = platform::recordset_field_number(row, 2) > 0;
    context.work_tables_used = !tables_counted || platform::recordset_field_number(row, 3) > 0;
    context.largest_bill_number = static_cast<qint64>(platform::recordset_field_number(row, 4));
    context.largest_serial = static_cast<qint64>(platform::recordset_field_number(row, 5));
    context.carry_places = platform::recordset_field_number(row, 6) > 0;
    if (context.carry_places) {
        bool read = false;
        context.carry_over = finite(carry_before(connection, household, 0, &read));
        if (!read) {
            context.ok = false;
            context.error = platform::db_last_error(connection);
            return context;
        }
    }
    return context;
}

// The household's prepaid balance after the grouped rebuild. A household without a valid
// prepayment has nothing to rebuild: the work tables end empty and the balance is 0, as the
// rebuild would leave them, without its seven other statements.
double household_balance(platform::Connection& connection, const QString& household,
                         const BillContext& context) {
    if (!context.has_prepayment) {
        if (context.work_tables_used) empty_prepayment_work_tables(connection);
        return 0;
    }
    rebuild_household_prepayment_balances(connection, household);
    return finite(grouped_balance_of(connection, household));
}

// Readings a reduction took whole (by amount, or by quantity leaving no quantity): billed under
// number `N` with the reduction record of what it took, no bill, as the reduction pass covers
// readings. Readings billed again at a place keep it under the record's number, so a later
// correction bills them where they stood. A failed write leaves `out` failed with the
// database's text.
void cover_with_reduction(platform::Connection& connection, const QString& household,
                          const HouseholdCharges& c, bool by_amount, const QDate& today, qint64 N,
                          qint64 place, BillWrites& writes, ChargeOutcome& out) {
    const auto failed = [&] {
        write_failed(connection, out);
        out.messages.push_back(plain_message(out.error));
    };
    if (!writes.take_number(N, &out.error)) {
        out.result = 0;
        out.messages.push_back(plain_message(out.error));
        return;
    }
    ReductionRecord record{household, by_amount ? round_cents(c.billed) : 0.0, 0, QString(),
                           today, N, c.reduction_type};
    for (const PricedReading& r : c.readings) {
        record.reading_ids += QString::number(r.id) + u'|';
        if (!writes.covered_reading(r.id, N)) return failed();
    }
    if (!writes.cover_record(record, by_amount ? 0.0 : finite(c.unreduced_quantity)))
        return failed();
    if (place != 0 && !record_carry_place(connection, N, household, place, nullptr))
        return failed();
    out.covered_by_reduction = true;
    out.bill_number = N;
}

}  // namespace

// One household's bill. With `own_savepoint` its writes are all or nothing by themselves;
// without, the caller's savepoint guards them and must be rolled back when the outcome is not
// ok (a failed write may leave the writes before it).
ChargeOutcome charge_household(platform::Connection& connection, const QString& household,
                               const FeeItemSwitches& item, const shell::RunContext& run,
                               bool own_savepoint, BillWrites& writes, PriceBook* book,
                               std::optional<double> carry_in_given, qint64 place) {
    const shell::SystemParameters& parameters = run.parameters;
    ChargeOutcome out;
    out.household = household;
    // A bill added at the chain's end carries in what the whole chain, derived, carries out.
    // The chain is derived once per run, under a savepoint of its own, kept whether or not a
    // bill follows.
    if (const ChainRules rules = chain_rules(parameters);
        rules.carry_over && !carry_in_given && place == 0 && !writes.chain_derived(household)) {
        platform::Transaction walk(connection);
        if (!walk.active() || !derive_chain(connection, household, rules, 0, std::nullopt,
                                            &out.error) ||
            !walk.commit()) {
            if (out.error.isEmpty()) out.error = platform::db_last_error(connection);
            out.result = 0;
            out.messages.push_back(plain_message(out.error));
            return out;
        }
        writes.chain_is_derived(household);
    }
    // The writes of this bill: all of them or none; a bill that cannot have them guarded is
    // not written at all.
    std::optional<platform::Transaction> bill_run;
    if (own_savepoint) {
        bill_run.emplace(connection);
        if (!bill_run->active()) {
            out.result = 0;
            out.error = platform::db_last_error(connection);
            out.messages.push_back(plain_message(out.error));
            return out;
        }
    }
    const QDate today = run.today();
    const BillContext context =
        bill_context(connection, household, parameters.personal_account == kOn);
    if (!context.ok) {
        out.result = 0;
        out.error = context.error;
        out.messages.push_back(plain_message(out.error));
        return out;
    }
    HouseholdCharges c =
        price_household(connection, household, item, today, true, &context.reduction_type, book);
    if (!c.any) return out;  // nothing to bill (or the readings could not be read)

    const double bill_price = money_positive(c.quantity) ? round_to(c.readings_charge / c.quantity, 2)
                                                         : 0.0;
    double total = c.billed;
    const double billed = c.billed;
    double reduction = 0;
    if (c.reduction_type == kReductionByAmount)
        reduction = finite(get_partial_reduction(connection, household, 1, kReductionByAmount));
    total = round_to(total - reduction, 2);
    if (!money_positive(total)) {
        // Nothing is left to ask. Left unbilled, the readings would be taken up by whichever
        // run came next, under that run's carry-over and reductions, so a reduction that takes
        // the whole bill covers them as the reduction pass covers readings: a record of what it
        // took, the readings billed under its number, no bill. Readings priced at nothing
        // without a reduction are a price to set: they stay unbilled, and the caller names them.
        const bool by_amount = c.reduction_type == kReductionByAmount &&
                               money_positive(reduction) && money_positive(billed);
        const bool by_quantity = c.reduction_type == kReductionByQuantity &&
                                 c.quantity_reduction > 0 && !money_positive(c.quantity) &&
                                 money_positive(c.unreduced_quantity);
        if (!by_amount && !by_quantity) {
            out.priced_at_nothing = true;
            return out;
        }
        cover_with_reduction(connection, household, c, by_amount, today,
                             context.largest_bill_number + 1, place, writes, out);
        if (out.covered_by_reduction && bill_run && !bill_run->commit()) {
            commit_failed(connection, out);
            out.covered_by_reduction = false;
        }
        return out;
    }

    const bool personal = parameters.personal_account == kOn;
    double carry_in = 0;
    bool covered = false;
    double covered_amount = 0;
    if (personal) {
        if (carry_in_given) {
            carry_in = finite(*carry_in_given);
        } else if (place != 0) {
            // Billed again at its place: it takes what the bill before that place carries out.
            bool read = false;
            carry_in = finite(carry_before(connection, household, place, &read));
            if (!read) {
                out.result = 0;
                out.error = platform::db_last_error(connection);
                out.messages.push_back(plain_message(out.error));
                return out;
            }
        } else {
            carry_in = context.carry_over;
        }
        if (money_positive(total - carry_in)) {
            total -= carry_in;
        } else {
            covered = true;
            covered_amount = total;
        }
    }

    // A debt to the balance (a voided deposit a bill had taken from) is not asked by a bill: the
    // balance page shows it and the next deposit pays it, as when no valid deposit is left. A
    // bill asking it would take a deduction below 0, which the balance rebuild does not count,
    // so the next bill billed would ask the same debt again.
    const double found_balance = household_balance(connection, household, context);
    const double balance = money_positive(found_balance) ? found_balance : 0.0;
    const double from_balance = money_positive(balance) ? round_to(total, 2) : 0.0;
    const double without_balance = total;  // what the bill would leave to collect unpaid
    total -= balance;
    const bool settled = !money_positive(total);

    double asked = 0;  // A
    double carry_out = 0;  // K
    if (money_positive(total)) {
        asked = platform::round_amount(total, shell::rounding_mode(parameters));
        carry_out = round_cents(asked - total);
    }

    // Numbers: the bill number one above the highest ever given (kept below, once there is a
    // bill to write); the payment serial the largest plus 1, a largest of 0 (or none) counting
    // as 1000000000.
    const qint64 N = context.largest_bill_number + 1;
    const qint64 L =
        (context.largest_serial == 0 ? kFixedNumberStart : context.largest_serial) + 1;

    if (!personal) {
        carry_in = 0;
        carry_out = 0;
    }

    ChargeRecord bill;
    bill.number = household;
    bill.bill_number = N;
    bill.surcharge_total = c.surcharges;
    bill.carry_in = carry_in;
    bill.reading_date = c.date;
    bill.charge_date = c.date;
    bill.amount_billed = billed;
    bill.quantity = c.quantity;
    bill.reduction_amount = reduction;
    bill.reduction_quantity = c.quantity_reduction;
    bill.price = bill_price;
    bill.fee_item = c.fee_item;
    bill.price_category = c.category;
    bill.reader = c.reader;
    const bool has_balance = money_positive(balance);
    if (covered) {
        out.bill_case = 'a';
        bill.amount_to_collect = covered_amount;
        bill.carry_out = round_cents(carry_in - covered_amount);
        bill.amount_billed = std::fabs(billed);
    } else if (money_positive(asked) && !settled) {
        out.bill_case = 'b';
        bill.amount_to_collect = asked;
        bill.carry_out = carry_out;
        bill.prepaid_deduction = balance;
    } else if (has_balance && settled) {
        out.bill_case = 'c';
        bill.carry_out = round_cents(billed - from_balance - carry_in - reduction);
        bill.prepaid_deduction = from_balance;
    } else if (platform::money_is_zero(asked)) {
        // The rest rounded to nothing, after the balance or without one: there is nothing to
        // collect, so the bill is settled at birth, and what is left unasked is still owed: it
        // is carried as a debt (the rounding difference), under the same sign rule as every
        // carry-over. Without a bill the readings would wait for whichever run came next and be
        // billed there under its carry-over.
        out.bill_case = 'd';
        bill.carry_out = round_cents(asked - total);
        bill.prepaid_deduction = balance;
    }

    QString reading_ids;
    if (out.bill_case != 0) {
        if (!writes.take_number(N, &out.error)) {
            out.result = 0;
            out.messages.push_back(plain_message(out.error));
            return out;
        }
        if (out.bill_case == 'b') {
            bill.collector = kCollectorUnknown;
            bill.unpaid = kBillUnpaid;
        } else {
            bill.collector = kCollectorPrepaid;
            bill.unpaid = kBillPaid;
            bill.payment_serial = L;
        }
        // The lines go in with their bill only, so none is left under a number a later bill
        // takes.
        for (SurchargeLine& line : c.lines) {
            line.bill_number = N;
            if (!writes.surcharge_line(line)) {
                write_failed(connection, out);
                out.messages.push_back(plain_message(out.error));
                return out;
            }
        }
        if (!writes.bill(bill)) {
            write_failed(connection, out);
            out.messages.push_back(plain_message(out.error));
            out.messages.push_back(plain_message(bill_insert_statement(bill)));
            return out;
        }
        for (const PricedReading& r : c.readings) {
            reading_ids += QString::number(r.id) + u'|';
            if (!writes.priced_reading(r.id, N, bill.payment_serial, r.unit_price, r.quantity)) {
                write_failed(connection, out);
                QString update = QStringLiteral("update 抄表总表 set  是否收费=1 ,收据号=") +
                                 QString::number(N);
                if (bill.payment_serial)
                    update += QStringLiteral(",流水号=") + QString::number(L);
                update += QStringLiteral(",价格=") + platform::sql_number(r.unit_price) +
                          QStringLiteral(",实收量=") + platform::sql_number(r.quantity) +
                          QStringLiteral(" where 编号=") + QString::number(r.id);
                out.messages.push_back(plain_message(out.error));
                out.messages.push_back(plain_message(update));
                return out;
            }
        }
        // Settled at birth from the balance: a void of its serial puts it back as a twin billed
        // without the balance would stand, the balance having back what it took.
        if (bill.payment_serial && money_positive(bill.prepaid_deduction)) {
            const double to_collect =
                platform::round_amount(without_balance, shell::rounding_mode(parameters));
            if (!writes.money_before_settlement(
                    N, L, to_collect, personal ? round_cents(to_collect - without_balance) : 0)) {
                write_failed(connection, out);
                out.messages.push_back(plain_message(out.error));
                return out;
            }
        }
        if (place != 0 && !record_carry_place(connection, N, household, place, &out.error)) {
            write_failed(connection, out);
            out.messages.push_back(plain_message(out.error));
            return out;
        }
        out.bill_written = true;
        out.bill_number = N;
        if (bill.payment_serial) out.payment_serial = L;
    }

    // The reduction is recorded with its bill only: without a bill it was not granted, so it
    // takes no bill number and uses up no count of a count-limited reduction.
    ReductionRecord record{household, reduction, c.quantity_reduction, reading_ids, today, N,
                           QString()};
    if (out.bill_written && money_positive(reduction) && c.reduction_type == kReductionByAmount) {
        record.type = kReductionByAmount;
    } else if (out.bill_written && c.quantity_reduction > 0 &&
               c.reduction_type == kReductionByQuantity) {
        record.type = kReductionByQuantity;
        record.date = c.date;
    }
    if (!record.type.isEmpty() && !writes.reduction(record)) {
        write_failed(connection, out);
        return out;
    }
    if (bill_run && !bill_run->commit()) commit_failed(connection, out);
    return out;
}

}  // namespace engine

using namespace engine;

ChargeOutcome generate_household_charges(platform::Connection& connection, const QString& household,
                                         const QString& zero_usage, const QString& billing_mode,
                                         const QString& fee_item, const QString& tiered,
                                         const shell::RunContext& run) {
    return generate_household_charges(
        connection, household, FeeItemSwitches{zero_usage, billing_mode, fee_item, tiered}, run);
}

ChargeOutcome generate_household_charges(platform::Connection& connection, const QString& household,
                                         const FeeItemSwitches& item,
                                         const shell::RunContext& run) {
    BillWrites writes(connection);
    return charge_household(connection, household, item, run, true, writes);
}

}  // namespace tariffs
