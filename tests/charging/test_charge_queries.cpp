// Charge queries without a window: the display form of serials, the statements built from the
// query window's conditions and the quick look-ups (typed quotes stay values), the paid and
// arrears rows with their totals, and the operator's own arrears work table.
#include <QMap>
#include <QSet>

#include "charging/charge_queries.h"
#include "charging/deduction_query.h"
#include "charging/payments.h"
#include "charging/prepay_balance_list.h"
#include "charging/prepayment_queries.h"
#include "charging_fixture.h"
#include "platform/query.h"
#include "tariffs/bills.h"

namespace charging_test {
namespace {

using charging::PaidQueryForm;
using charging::PaidQueryOutcome;

// Each case is checked both ways. The leading digit 1 of a serial shows as "№", and parsing turns
// "№" back into 1. For example, 2100001 shows as "2№00001". A number with no 1, such as 2, shows
// unchanged.
TEST(NumberDisplay, FirstOneBecomesTheSignAndBack) {
    struct Case {
        qint64 number;
        const char* shown;
    };
    const Case cases[] = {
        {1000000001, "№000000001"}, {2100001, "2№00001"}, {2, "2"}, {10000000001, "№0000000001"}};
    for (const Case& c : cases) {
        EXPECT_EQ(tariffs::serial_display_text(c.number), s(c.shown)) << c.number;
        EXPECT_EQ(tariffs::serial_from_display_text(s(c.shown)), c.number) << c.shown;
    }
    // Plain digits with no sign parse as the number they spell.
    EXPECT_EQ(tariffs::serial_from_display_text(s("1000000001")), 1000000001);
    // Surrounding spaces are dropped and "№" reads as 1, so " №0005 " gives 10005.
    EXPECT_EQ(tariffs::serial_from_display_text(s(" №0005 ")), 10005);
    // Empty text parses to 0, as does a sign followed by non-digits.
    EXPECT_EQ(tariffs::serial_from_display_text(s("")), 0);
    EXPECT_EQ(tariffs::serial_from_display_text(s("№abc")), 0);
}

// The ticked conditions are checked in a fixed order: collector, street, reader, then fee item.
// The first one that is ticked but empty wins. It yields no statement, its own message, and the
// field that should take focus.
TEST(PaidQueryStatement, TickedEmptyConditionsRefusedInOrder) {
    using Focus = PaidQueryOutcome::Focus;
    struct Case {
        const char* label;
        PaidQueryForm form;
        const char* message;
        Focus focus;
    };
    PaidQueryForm all_empty;
    // All four boxes are ticked and every value is left empty, so the collector, being first, is
    // the one refused.
    all_empty.by_collector = all_empty.by_street = all_empty.by_reader = all_empty.by_fee_item =
        true;
    // Each next form copies the previous one and fills only the value that was just refused. The
    // refusal therefore moves one step along the order.
    PaidQueryForm street_empty = all_empty;
    street_empty.collector = s("李四");
    PaidQueryForm reader_empty = street_empty;
    reader_empty.street = s("东区");
    PaidQueryForm item_empty = reader_empty;
    item_empty.reader = s("张三");
    const Case cases[] = {
        {"collector first", all_empty, "收费人费不能为空!", Focus::Collector},
        {"then street", street_empty, "居住街道不能为空!", Focus::Street},
        {"then reader", reader_empty, "抄表人员不能为空!", Focus::Reader},
        {"then fee item", item_empty, "收费项目不能为空!", Focus::FeeItem},
    };
    for (const Case& c : cases) {
        const PaidQueryOutcome out = charging::paid_query_statement(c.form);
        EXPECT_TRUE(out.statement.isEmpty()) << c.label;
        EXPECT_EQ(out.message, s(c.message)) << c.label;
        EXPECT_EQ(out.focus, c.focus) << c.label;
    }
    PaidQueryForm unticked;  // empty values of unticked boxes do not matter
    unticked.from = QDate(2024, 3, 1);
    unticked.to = QDate(2024, 3, 31);
    // With only the dates set and nothing ticked, a statement is built and no message comes back.
    const PaidQueryOutcome out = charging::paid_query_statement(unticked);
    EXPECT_FALSE(out.statement.isEmpty());
    EXPECT_TRUE(out.message.isEmpty());
}

// Two households are used. The first one's street holds a quote, so every condition is also tried
// on a value that contains one. Four bills are made, one with its own fee item.
class ChargeQueries : public ChargingTest {
protected:
    void SetUp() override {
        ChargingTest::SetUp();
        household("0001", "王五", "东'区", "3号楼", "C77");
        household("0002", "赵六", "西区", "5号楼", "C88");
        // Bill 101 is given no fee item. The paid row later shows it as 水费.
        bill("0001", 101, 50, 50, 0, 0, 20, 2.5);
        bill("0001", 102, 30, 30, 0, 0, 10, 3, "电费");
        bill("0002", 201, 12.5, 12.5, 0, 0, 5, 2.5);
        // Bill 202 is never paid here, so paid lists leave it out and arrears lists keep it.
        bill("0002", 202, 7, 7, 0, 0, 2, 3.5);  // left unpaid
        // A prepay deduction on bill 201 shows in the deduction column and is added into the row's
        // total: 12.50 + 1.25 = 13.75.
        exec(s("update 总收费 set 预存扣款=1.25 where 收据号=201"));
        // Each bill gets its usage, price and price category directly. The arrears row shows these
        // as the usage, the four-decimal price and the last column.
        const char* usage[][3] = {
            {"101", "20", "2.5"}, {"102", "10", "3"}, {"201", "5", "2.5"}, {"202", "2", "3.5"}};
        for (const auto& u : usage)
            exec(s("update 总收费 set 价格类别='居民',实收量=") + s(u[1]) + s(",价格=") + s(u[2]) +
                 s(" where 收据号=") + s(u[0]));
    }
    // Pays every listed bill in one payment and returns the payment's serial.
    qint64 pay(std::vector<qint64> bills, const char* collector, const char* invoice = "",
               QDate date = QDate(2024, 3, 20)) {
        charging::PaymentRequest r;
        r.bills = std::move(bills);
        // The household is taken from the first bill's owner, so the list must not be empty.
        r.household = owner_of_bill(r.bills.front());
        r.collector = s(collector);
        r.date = date;
        r.invoice_number = s(invoice);
        const charging::PaymentOutcome out = charging::take_payment(db(), r, 9);
        // A payment that is not done fails the test here instead of returning a bad serial.
        EXPECT_TRUE(out.done);
        return out.serial;
    }
};

// The first payment covers bills 101 and 102 and carries invoice F-1. The second covers bill 201
// and has no invoice.
TEST_F(ChargeQueries, PaidRowsAndTotalsCountDistinctSerials) {
    const qint64 first = pay({101, 102}, "李四", "F-1");
    const qint64 second = pay({201}, "王'五");
    // Serials rise by one per payment.
    EXPECT_EQ(second, first + 1);
    PaidQueryForm f;
    f.from = QDate(2024, 3, 1);
    f.to = QDate(2024, 3, 31);
    const QList<QStringList> rows =
        charging::paid_charge_rows(db(), charging::paid_query_statement(f).statement);
    // Three paid bill rows are followed by one totals row.
    ASSERT_EQ(rows.size(), 4);
    // Column by column: household, name, street, amount, deduction, amount plus deduction, payment
    // day, serial in display form, an empty column, collector, fee item and invoice.
    EXPECT_EQ(rows[0], (QStringList{s("0001"), s("王五"), s("东'区"), s("50.00"), s("0.00"),
                                    s("50.00"), s("2024年3月20日"), s("№000000001"), s(""),
                                    s("李四"), s("水费"), s("F-1")}));
    // This is bill 201, the only row with a deduction.
    EXPECT_EQ(rows[2][3], s("12.50"));
    EXPECT_EQ(rows[2][4], s("1.25"));
    EXPECT_EQ(rows[2][5], s("13.75"));
    EXPECT_EQ(rows[2][7], s("№000000002"));
    // 发票张数 is 2 because it counts the two serials, even though the second payment has no invoice
    // number. 记录数 counts the three bills. The sums are 50 + 30 + 12.5 = 92.50 and 92.50 + 1.25 =
    // 93.75.
    EXPECT_EQ(rows[3],
              (QStringList{s("合计"), s("发票张数:2"), s("记录数:3"), s("92.50"), s("1.25"),
                           s("93.75"), s(""), s(""), s(""), s(""), s(""), s("")}));
}

// Each ticked condition against paid bills: the bills it lists (known by their amounts) in
// serial order, then bill order; the dates bound the payment day on both ends.
TEST_F(ChargeQueries, PaidConditionsSelectTheirBillsInSerialOrder) {
    bill("0001", 103, 9, 9);
    bill("0001", 104, 8, 8);
    // Bills 101 and 201 get a reader, so the reader condition picks one bill from each household.
    exec(s("update 总收费 set 抄表人员='张三' where 收据号 in (101,201)"));
    // Bill 201 is paid first, on the window's first day. Its lower serial lists it ahead of
    // household 0001's bills.
    pay({201}, "王'五", "", QDate(2024, 3, 1));
    // Bills 101 and 102 are paid on the window's last day, so the upper bound includes that day.
    pay({101, 102}, "李四", "", QDate(2024, 3, 31));
    // Bills 103 and 104 are paid one day after and one day before the window. They must appear in
    // no case.
    pay({103}, "李四", "", QDate(2024, 4, 1));
    pay({104}, "李四", "", QDate(2024, 2, 29));
    struct Case {
        const char* what;
        PaidQueryForm form;
        QStringList amounts;
    };
    PaidQueryForm dates;
    dates.from = QDate(2024, 3, 1);
    dates.to = QDate(2024, 3, 31);
    // Copies the date-bounded form and applies one setter, so each case is the dates plus its own
    // conditions.
    const auto with = [&](auto set) {
        PaidQueryForm f = dates;
        set(f);
        return f;
    };
    const Case cases[] = {
        {"dates only", dates, {s("12.50"), s("50.00"), s("30.00")}},
        {"collector",
         with([](PaidQueryForm& f) { f.by_collector = true, f.collector = s("李四"); }),
         {s("50.00"), s("30.00")}},
        {"street",
         with([](PaidQueryForm& f) { f.by_street = true, f.street = s("西区"); }),
         {s("12.50")}},
        {"reader",
         with([](PaidQueryForm& f) { f.by_reader = true, f.reader = s("张三"); }),
         {s("12.50"), s("50.00")}},
        {"fee item",
         with([](PaidQueryForm& f) { f.by_fee_item = true, f.fee_item = s("电费"); }),
         {s("30.00")}},
        {"reader and street",
         with([](PaidQueryForm& f) {
             // Ticking two conditions intersects them. Only bill 101 has both the reader and the
             // quoted street.
             f.by_reader = f.by_street = true;
             f.reader = s("张三");
             f.street = s("东'区");
         }),
         {s("50.00")}},
        {"a quote stays in the value",
         with([](PaidQueryForm& f) { f.by_fee_item = true, f.fee_item = s("水费' or '1'='1"); }),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<QStringList> rows =
            charging::paid_charge_rows(db(), charging::paid_query_statement(c.form).statement);
        // The totals row is always written, so the list is never empty, even when no bill matches.
        ASSERT_FALSE(rows.isEmpty());
        QStringList amounts;
        // Every row but the last, which is the totals row, adds its amount column.
        for (const QStringList& row : rows.mid(0, rows.size() - 1)) amounts << row.value(3);
        EXPECT_EQ(amounts, c.amounts);
    }
}

TEST_F(ChargeQueries, ConditionsAndQuickLookUpsKeepTypedQuotesAsValues) {
    pay({101, 102}, "李四", "F'1");
    pay({201}, "王'五");
    // Subtracts the totals row, so the result is the number of bills found.
    const auto count_rows = [&](const QString& sql) {
        return charging::paid_charge_rows(db(), sql).size() - 1;
    };
    PaidQueryForm f;
    f.from = QDate(2024, 3, 1);
    f.to = QDate(2024, 3, 31);
    f.by_street = true;
    f.street = s("东'区");
    // The street with a quote matches household 0001's two bills.
    EXPECT_EQ(count_rows(charging::paid_query_statement(f).statement), 2);
    f.by_street = false;
    f.by_collector = true;
    f.collector = s("王'五");
    // The collector name with a quote matches only bill 201.
    EXPECT_EQ(count_rows(charging::paid_query_statement(f).statement), 1);
    // The household number is trimmed before it is matched.
    EXPECT_EQ(count_rows(charging::household_paid_statement(s(" 0001 "))), 2);
    EXPECT_EQ(count_rows(charging::card_paid_statement(s("C88"))), 1);
    // A card number shaped to widen the condition finds nothing.
    EXPECT_EQ(count_rows(charging::card_paid_statement(s("x' or '1'='1"))), 0);
    // The invoice look-up finds an invoice number that holds a quote. The listing then gives both
    // bills of that payment.
    EXPECT_TRUE(platform::query_exists(db(), charging::invoice_lookup_statement(s("F'1"))));
    EXPECT_EQ(count_rows(charging::invoice_paid_statement(s("F'1"))), 2);
    // The display text parses to 1000000002, which is the second payment's serial.
    const qint64 serial = tariffs::serial_from_display_text(s("№000000002"));
    EXPECT_TRUE(platform::query_exists(db(), charging::serial_lookup_statement(serial)));
    EXPECT_EQ(count_rows(charging::serial_paid_statement(serial)), 1);
    // The unpaid bill is no paid row.
    EXPECT_EQ(count_rows(charging::household_paid_statement(s("0002"))), 1);
}

// 系统流水 finds a payment by the number its receipt shows, as reprinting reads it, and still by
// the stored serial typed in full (with or without its "№"), even a short one from older data.
TEST_F(ChargeQueries, TheSerialLookUpReadsTheNumberAReceiptShows) {
    // These two payments get serials 1000000001 and 1000000002.
    pay({101}, "李四");
    pay({102}, "李四");
    // A payment row with the short stored serial 15 is added directly.
    exec(s("insert into 总收费 (户号,实收金额,收费日期,收费人员,流水号,发票号,标志) values "
           "('0001',1,'2024-1-5','李四',15,'',0)"));
    // "2" is read as the receipt's digits after the sign, giving 1000000002. "15" is found as the
    // short stored serial, and "№5" reads as 15. "5" and "3" match no stored payment either way.
    struct Case {
        const char* typed;
        qint64 serial;  // 0: 无效收据号
    } cases[] = {
        {"№000000002", 1000000002}, {"000000002", 1000000002}, {" №2 ", 1000000002},
        {"2", 1000000002},          {"1000000001", 1000000001}, {"№000000001", 1000000001},
        {"15", 15},                 {"№5", 15},                 {"5", 0},
        {"3", 0},                   {"abc", 0},                 {"№", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charging::paid_serial_from_text(db(), s(c.typed)), c.serial) << c.typed;
}

// Three rows with 标志=2 are inserted, dated on the last day of February and on the first and last
// days of March.
TEST_F(ChargeQueries, VoidRowsOfOneMonthOrAllDates) {
    exec(
        s("insert into 总收费 (户号,实收金额,收费日期,收费人员,流水号,发票号,标志) values "
          "('0001',80,'2024-2-29','李四',1000000005,'',2),"
          "('0002',12.5,'2024-3-1','李四',1000000006,'',2),"
          "('0002',3,'2024-3-31','李四',1000000007,'',2)"));
    // Column 7 is the serial in display form. The totals row adds an empty entry at the end.
    const auto serials = [&](const QString& sql) {
        QStringList out;
        for (const QStringList& row : charging::paid_charge_rows(db(), sql)) out << row[7];
        return out;
    };
    // The March bounds take in both the first and the last day of the month.
    EXPECT_EQ(serials(charging::void_rows_statement(false, 2024, 3)),
              (QStringList{s("№000000006"), s("№000000007"), s("")}));
    EXPECT_EQ(serials(charging::void_rows_statement(false, 2024, 2)),
              (QStringList{s("№000000005"), s("")}));
    // With all dates, the three rows plus the totals row give 4.
    EXPECT_EQ(serials(charging::void_rows_statement(true, 0, 0)).size(), 4);
    // 发票张数 counts the three serials even though none has an invoice number.
    EXPECT_EQ(charging::paid_charge_rows(db(), charging::void_rows_statement(true, 0, 0)).back()[1],
              s("发票张数:3"));
}

TEST_F(ChargeQueries, ArrearsTableIsTheOperatorsOwnWithReadingsAndMeterFlag) {
    // Household 0002 is given 性质=1 before the tables are built.
    exec(s("update 用户信息表 set 性质=1 where 户号='0002'"));
    exec(s("update 用户信息表 set 固定电话='010-1',移动电话='139' where 户号='0001'"));
    // This table has the work-table prefix but belongs to another operator. It must keep its row.
    exec(s("create table [T_WSFCX别人] (编号 integer)"));
    exec(s("insert into [T_WSFCX别人] values (7)"));
    charging::UnpaidQueryForm f;
    f.by_street = true;
    f.street = s("东'区");
    // An empty list of failures means every step of the build ran.
    EXPECT_TRUE(
        charging::build_unpaid_charge_table(db(), s("李四"), charging::unpaid_query_statement(f))
            .isEmpty());
    QList<QStringList> rows =
        charging::unpaid_charge_rows(db(), charging::unpaid_list_statement(s("李四")));
    // The quoted street matches household 0001's two bills. With the totals row that makes 3.
    ASSERT_EQ(rows.size(), 3);
    // The row holds the start and end readings (100 and 120), usage 20, price 2.5000, amount
    // 50.00, deduction 0.00, an empty column, the bill date, fee item and price category.
    EXPECT_EQ(rows[0], (QStringList{s("0001"), s("王五"), s("东'区"), s("3号楼"), s("010-1"),
                                    s("139"), s("100"), s("120"), s("20"), s("2.5000"), s("50.00"),
                                    s("0.00"), s(""), s("2024年3月1日"), s("水费"), s("居民")}));
    // The totals row gives the bill count in column 1, usage 20 + 10 = 30 and amount 50 + 30 =
    // 80.00.
    EXPECT_EQ(rows[2],
              (QStringList{s("合计："), s("2"), s(""), s(""), s(""), s(""), s(""), s(""), s("30"),
                           s(""), s("80.00"), s("0.00"), s(""), s(""), s(""), s("")}));

    // Run again, for every street: the table is replaced, not added to.
    charging::build_unpaid_charge_table(db(), s("李四"), charging::unpaid_query_statement({}));
    rows = charging::unpaid_charge_rows(db(), charging::unpaid_list_statement(s("李四")));
    // All four unpaid bills plus the totals row. Appending to the earlier two rows would have
    // given more.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[2][6], s("--"));  // several meters: no single start reading
    EXPECT_EQ(rows[2][7], s("--"));
    // The total deduction column carries bill 201's 1.25.
    EXPECT_EQ(rows[4][11], s("1.25"));
    // The other operator's table still holds its row.
    EXPECT_EQ(value(s("select 编号 from [T_WSFCX别人]")), s("7"));
}

TEST_F(ChargeQueries, ArrearsStepsReportEachFailureAndGoOn) {
    // An insert that cannot run: the table is still created and listed empty.
    const platform::Messages failures =
        charging::build_unpaid_charge_table(db(), s("李四"), s("select nothing from nowhere"));
    // One message is reported, for the insert that failed, and it has no icon.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].icon, platform::MsgIcon::None);
    const QList<QStringList> rows =
        charging::unpaid_charge_rows(db(), charging::unpaid_list_statement(s("李四")));
    // The empty table lists only the totals row, and its count column reads 0.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1], s("0"));
}

// No character of an operator's name breaks the work table's statements (a bracket, a quote,
// NUL, half a surrogate pair), and each operator keeps a table of his own.
TEST_F(ChargeQueries, ArrearsTableOfAnyOperatorName) {
    // The work table is the prefix T_WSFCX followed by the operator name.
    EXPECT_EQ(charging::unpaid_work_table(s("李四")), s("T_WSFCX李四"));
    QString nul = s("王");
    nul += QChar(0);
    nul += s("五");
    QString half = s("赵");
    half += QChar(0xD800);
    // The names cover an embedded NUL, a lone high surrogate, brackets, single and double quotes,
    // and a comment marker.
    const QString names[] = {nul, half, s("a]b[c"), s("abc"), s("a'b\"\" --"), s("王五")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const platform::Messages failures =
            charging::build_unpaid_charge_table(db(), name, charging::unpaid_query_statement({}));
        EXPECT_TRUE(failures.isEmpty())
            << (failures.isEmpty() ? "" : failures[0].text.toStdString());
        const QList<QStringList> rows =
            charging::unpaid_charge_rows(db(), charging::unpaid_list_statement(name));
        // Each operator's table holds all four unpaid bills plus the totals row.
        ASSERT_EQ(rows.size(), 5);
        EXPECT_EQ(rows[4][0], s("合计："));
    }
    QSet<QString> tables;
    for (const QString& name : names) tables.insert(charging::unpaid_work_table(name));
    // Each of the six names maps to a different table.
    EXPECT_EQ(tables.size(), static_cast<qsizetype>(std::size(names)));
    // Emptying one operator's table leaves the others' as they were.
    exec(s("delete from [") + charging::unpaid_work_table(nul) + u']');
    // The emptied table lists only its totals row.
    EXPECT_EQ(charging::unpaid_charge_rows(db(), charging::unpaid_list_statement(nul)).size(), 1);
    EXPECT_EQ(charging::unpaid_charge_rows(db(), charging::unpaid_list_statement(s("王五"))).size(),
              5);
}

// What a list's window is told, in order: that the reading is under way before anything is
// read, then how many rows follow (counted; the totals row included where the core writes it),
// then the rows. For the paid list, serials count once each, an empty one too.
TEST_F(ChargeQueries, ALongListIsToldItIsUnderWayBeforeItsRowsAreRead) {
    // Records what a reader tells its window, both through the sink interface and through the
    // callback style the core readers take.
    struct Recorder : charging::ListRowSink {
        void waiting() override {
            // Repeated waiting calls in a row are kept as one, so the check does not depend on how
            // often a reader signals.
            if (events.isEmpty() || events.back() != s("waiting")) events << s("waiting");
        }
        void begin(int rows) override { events << s("begin %1").arg(rows); }
        int add_row() override {
            events << s("row");
            // Post-increment makes the first added row index 0.
            return rows++;
        }
        // Keeps column 1 of each row, which is where the totals row writes its invoice count.
        void put(int row, int column, std::string_view utf8) override {
            if (column == 1) totals[row] = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        }
        // A core reader's callbacks, recorded alike.
        std::function<void(int)> start() {
            return [this](int count) { begin(count); };
        }
        auto row() {
            return [this](const auto&) { add_row(); };
        }
        std::function<void()> told() {
            return [this] { waiting(); };
        }
        QStringList events;
        QMap<int, QString> totals;
        int rows = 0;
    };
    pay({101}, "李四");
    pay({102}, "李四");
    // Bill 202 gets 收费标志=0 and a date inside the window, so the paid list takes it in without a
    // serial.
    exec(s("update 总收费 set 收费标志=0,收费日期='2024-03-20' where 收据号=202"));
    // Two balance rows make the balance list two rows long.
    exec(s("insert into 预存结余 (编号,户号,预存金额) values (1,'0001',5),(2,'0002',3)"));
    PaidQueryForm f;
    f.from = QDate(2024, 3, 1);
    f.to = QDate(2024, 3, 31);
    const QString households = s("select 户号,用户名 from 用户信息表 order by 户号");
    struct Case {
        const char* list;
        std::function<void(Recorder&)> read;
        int rows;
    };
    const Case cases[] = {
        {"已收费",
         [&](Recorder& r) {
             // Three bills (101, 102 and 202) plus the totals row give the 4 counted rows.
             charging::write_paid_charge_rows(db(), charging::paid_query_statement(f).statement, r);
         },
         4},
        {"扣款明细",
         [&](Recorder& r) {
             charging::read_deduction_rows(db(), charging::deduction_household_statement(s("0002")),
                                           r.start(), r.row(), r.told());
         },
         1},
        {"预存明细",
         [&](Recorder& r) {
             charging::read_prepayment_rows(db(), households, r.start(), r.row(), r.told());
         },
         2},
        {"预存结余",
         [&](Recorder& r) {
             charging::read_balance_rows(db(), charging::balance_list_statement(QString()),
                                         r.start(), r.row(), r.told());
         },
         2},
    };
    for (const Case& c : cases) {
        Recorder sink;
        c.read(sink);
        // The expected order is one waiting, then begin with the count, then exactly that many
        // rows.
        QStringList expected{s("waiting"), s("begin %1").arg(c.rows)};
        for (int k = 0; k < c.rows; ++k) expected << s("row");
        EXPECT_EQ(sink.events, expected) << c.list;
        if (QString::fromUtf8(c.list) == s("已收费")) {
            // The totals row at index 3 counts three serials: the two payments and the empty
            // serial of bill 202.
            EXPECT_EQ(sink.totals[3], s("发票张数:3"));
        }
    }
}

// A statement that cannot open still gives a list: the totals row alone, with zero records.
TEST_F(ChargeQueries, StatementThatCannotOpenGivesTheTotalsRowAlone) {
    const QList<QStringList> rows = charging::paid_charge_rows(db(), s("select bad from nowhere"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0], s("合计"));
    EXPECT_EQ(rows[0][2], s("记录数:0"));
}

}  // namespace
}  // namespace charging_test
