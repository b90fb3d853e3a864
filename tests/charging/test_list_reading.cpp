// How the charging lists read their statements (ListReading): a read that stops part-way is
// said and shows no totals as if whole, and a list whose first row is long in coming is read
// again the long way (its sort on a thread of its own, counted beside it on a second connection)
// with the same rows and count, run here over a small register with the patience shortened.
#include <QMap>

#include "charging/charge_queries.h"
#include "charging/deduction_query.h"
#include "charging/list_queries.h"
#include "charging/payments.h"
#include "charging/prepay_balance_list.h"
#include "charging/prepayment_queries.h"
#include "charging_fixture.h"
#include "harness/failing_reads.h"
#include "platform/query.h"

namespace charging_test {
namespace {

class ListReadingTest : public ChargingTest {
protected:
    void SetUp() override {
        ChargingTest::SetUp();
        household("0001", "王五", "东区", "3号楼", "C77");
        household("0002", "赵六", "西区", "5号楼", "C88");
        bill("0001", 101, 10, 10);
        bill("0001", 102, 20, 20);
        bill("0002", 201, 30, 30);
        bill("0002", 202, 40, 40);
        pay(101);
        pay(102);
        exec(s("update 总收费 set 预存扣款=1 where 收据号 in (101,102)"));
        bill("0001", 301, 5, 5);
        bill("0002", 302, 6, 6);
        exec(s("update 总收费 set 标志=2 where 收据号 in (301,302)"));  // void rows
        exec(
            s("insert into 预存明细 (收据号,户号,预存金额,预存日期,收费人员,发票号,标志) values "
              "(9001,'0001',5,'2024-03-01','李四','',1),(9002,'0001',6,'2024-03-02','李四','',1)"));
        exec(s("insert into 预存结余 (编号,户号,预存金额) values (1,'0001',5),(2,'0002',3)"));
    }
    void pay(qint64 receipt) {
        charging::PaymentRequest r;
        r.bills = {receipt};
        r.household = owner_of_bill(receipt);
        r.collector = s("李四");
        r.date = QDate(2024, 3, 20);
        ASSERT_TRUE(charging::take_payment(db(), r, 9).done);
    }
};

// What a list gave: its rows (the closing one last) and the failure its window is to show.
struct ListRead {
    QList<QStringList> rows;
    QString failure;
};

ListRead through_sink(int (*write)(platform::Connection&, const QString&, charging::ListRowSink&),
                      platform::Connection& connection, const QString& statement) {
    charging::TextRowSink sink;
    write(connection, statement, sink);
    return {sink.rows(), sink.failure()};
}

// What a list's window is told when a read fails with the stand-in's text.
const char kToldFailure[] = "数据库读取失败：数据库操作失败（读取失败）";

// A stand-in for an I/O error or a damaged page on a row after the first: the rows read before
// it are listed, and in place of the totals the list ends with a row that says it was not read
// to its end, its window told the database's text to show. The same lists read whole still end
// with their totals. Each list reads its table in the order it lies (the lists' own statements
// mostly sort, so that a failing row fails the open, as a statement that cannot be opened; a
// long sort's rows read back from disk can fail part-way), and every column by its plain name
// (through the stand-in's view a column named as table.column takes that as its name).
TEST_F(ListReadingTest, AListReadPartWaySaysSoAndShowsNoTotals) {
    const QString work_table = charging::unpaid_work_table(operator_name);
    ASSERT_TRUE(charging::build_unpaid_charge_table(db(), operator_name,
                                                    charging::unpaid_query_statement({}))
                    .isEmpty());
    const auto joined = [](const char* table, const char* condition = "") {
        return s("select * from ") + s(table) + s(",用户信息表 where 用户信息表.户号=") + s(table) +
               s(".户号") + s(condition);
    };
    const QString deductions = joined("总收费", " and 总收费.预存扣款>0 and 总收费.标志=1");
    const QString balances = joined("预存结余");
    struct Case {
        const char* list;
        std::string table, condition;  // the row that fails
        std::function<ListRead()> read;
        QString totals;  // the first cell of its totals row, when read whole
    };
    const Case cases[] = {
        {"已收费 作废", "总收费", "收据号=302",
         [&] {
             return through_sink(charging::write_paid_charge_rows, db(),
                                 joined("总收费", " and 总收费.标志=2"));
         },
         s("合计")},
        {"未收费", work_table.toStdString(), "编号>1",
         [&] {
             return through_sink(charging::write_unpaid_charge_rows, db(),
                                 charging::unpaid_list_statement(operator_name));
         },
         s("合计：")},
        {"预存明细", "预存明细", "收据号=9002",
         [&] {
             const charging::PrepaymentListRows out =
                 charging::prepayment_list_rows(db(), joined("预存明细"));
             return ListRead{out.rows, out.failure};
         },
         s("合计：")},
        {"扣款明细", "总收费", "收据号=102",
         [&] {
             const QList<QStringList> rows = charging::deduction_list_rows(db(), deductions);
             const charging::DeductionListSummary summary =
                 charging::read_deduction_rows(db(), deductions, nullptr, nullptr);
             return ListRead{rows, summary.failure};
         },
         s("合计：")},
        {"预存结余", "预存结余", "户号='0002'",
         [&] {
             const QList<QStringList> rows = charging::balance_list_rows(db(), balances);
             const charging::BalanceListSummary summary =
                 charging::read_balance_rows(db(), balances, nullptr, nullptr);
             return ListRead{rows, summary.failure};
         },
         s("合计：")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const ListRead whole = c.read();
        ASSERT_GE(whole.rows.size(), 3);
        EXPECT_EQ(whole.rows.back().value(0), c.totals);
        EXPECT_TRUE(whole.failure.isEmpty());
        const harness::FailingReads failing(db(), c.table, c.condition);
        const ListRead part = c.read();
        EXPECT_EQ(part.rows.size(), 2);
        if (part.rows.size() != 2) continue;
        EXPECT_EQ(part.rows[0], whole.rows[0]);
        EXPECT_EQ(part.rows[1].value(0), s("数据库读取失败"));
        for (int cell = 1; cell < part.rows[1].size(); ++cell)
            EXPECT_TRUE(part.rows[1][cell].isEmpty()) << cell;
        EXPECT_EQ(part.failure, s(kToldFailure));
    }
    // The lists were opened as their windows open them: nothing was told along the way.
    EXPECT_TRUE(ui.boxes().empty());
}

// A small register whose month of deductions is sorted in more steps than a tick's worth: with
// the first row's patience at 0 its reading is given up at the first tick and read again the
// long way, as a year of a big register's bills is.
class LongWayTest : public ChargingTest {
protected:
    static constexpr int kHouseholds = 20;
    static constexpr int kBills = 10000;
    void SetUp() override {
        ChargingTest::SetUp();
        const auto numbers = [](int count) {
            return s("with recursive k(n) as (select 1 union all select n+1 from k where n<") +
                   QString::number(count) + s(") ");
        };
        exec(numbers(kHouseholds) +
             s("insert into 用户信息表 (户号,父号,用户名,居住街道,详细地址,磁卡号码,助记词,性质) "
               "select printf('%04d',n),'0','户'||n,'东区','','','',0 from k"));
        // Bill n belongs to household n % 20 + 1.
        exec(numbers(kBills) +
             s("insert into 总收费 (户号,收据号,标志,收费标志,收费人员,收费项目,收费日期,应收金额,"
               "实收金额,预存扣款) select printf('%04d',n%") +
             QString::number(kHouseholds) +
             s("+1),100000+n,1,0,'李四','水费','2024-03-05',n,n,1+n%7 from k"));
        statement = charging::deduction_period_statement(QDate(2024, 3, 1), QDate(2024, 3, 31));
    }

    // What a list's reading told its window before its rows ("waiting" once for each run of
    // waits, then "count N"; the rows read one at a time may tell it waits again), the rows it
    // gave as texts, and how it ended.
    struct Reading {
        QStringList told;
        QList<QStringList> rows;
        bool opened = false;
        bool read_again = false;
        QString failure;
    };
    Reading read(const QString& sql, const charging::ListPatience& patience,
                 platform::OnFailure on_failure = platform::OnFailure::Report) {
        Reading out;
        charging::ListReading reading(
            db(), sql, [&out](int count) { out.told << s("count %1").arg(count); },
            [&out] {
                // Once counted, the count stays last.
                if (!out.told.isEmpty() &&
                    (out.told.back() == s("waiting") || out.told.back().startsWith(s("count"))))
                    return;
                out.told << s("waiting");
            },
            on_failure, patience);
        platform::RecordSet& records = reading.records();
        for (; !platform::recordset_eof(records); platform::recordset_move_next(records)) {
            QStringList row;
            for (int f = 0; f < platform::recordset_field_count(records); ++f)
                row << platform::recordset_field_text(records, f);
            out.rows << row;
        }
        out.opened = reading.opened();
        out.read_again = reading.read_again();
        out.failure = reading.failure();
        return out;
    }

    QString statement;
};

// Read the long way, the list gives the rows it gives read at once, in the same order, its
// window told the count before them: counted after the sort (the count beside it given up when
// the sort ends first), beside it on a second connection, on this connection when the second
// cannot read the statement, and on this connection inside a transaction of its own.
TEST_F(LongWayTest, TheLongWayGivesTheSameRowsAndCount) {
    const Reading at_once = read(statement, {});
    ASSERT_FALSE(at_once.read_again);
    ASSERT_EQ(at_once.rows.size(), kBills);
    EXPECT_EQ(at_once.told, (QStringList{s("waiting"), s("count %1").arg(kBills)}));
    // A view of this connection's own, which a second connection does not see.
    exec(s("create temp view 本月扣款 as ") + statement);
    struct Case {
        const char* way;
        charging::ListPatience patience;
        QString sql;
        bool in_transaction;
    };
    const Case cases[] = {
        {"counted after the sort", {0, 60000}, statement, false},
        {"counted beside the sort", {0, 0}, statement, false},
        {"the second connection cannot count", {0, 0}, s("select * from 本月扣款"), false},
        {"inside a transaction", {0, 0}, statement, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        if (c.in_transaction) exec(s("begin"));
        const Reading long_way = read(c.sql, c.patience);
        if (c.in_transaction) exec(s("commit"));
        EXPECT_TRUE(long_way.read_again);
        EXPECT_TRUE(long_way.opened);
        EXPECT_EQ(long_way.told, at_once.told);
        EXPECT_EQ(long_way.rows, at_once.rows);
        EXPECT_TRUE(long_way.failure.isEmpty());
    }
    EXPECT_TRUE(ui.boxes().empty());
}

// A failure on this connection read the long way: a sort that fails gives no list, told as a
// failed open is (in a box, or not when the list opens quietly), its window told no rows; a row
// that fails once rows come ends them, and the list says it was not read to its end. A second
// connection's count that fails meanwhile changes nothing.
TEST_F(LongWayTest, AFailureOnTheLongWayIsTold) {
    {
        // The last bill the sort reads (household 0020's last).
        const harness::FailingReads failing(db(), "总收费", "收据号=109999");
        for (const platform::OnFailure on_failure :
             {platform::OnFailure::Report, platform::OnFailure::Quiet}) {
            const bool report = on_failure == platform::OnFailure::Report;
            SCOPED_TRACE(report);
            if (report) ui.expect_box(s("读取失败"));
            const Reading failed = read(statement, {0, 0}, on_failure);
            EXPECT_TRUE(failed.read_again);
            EXPECT_FALSE(failed.opened);
            EXPECT_TRUE(failed.rows.isEmpty());
            EXPECT_EQ(failed.told, (QStringList{s("waiting"), s("count 0")}));
            EXPECT_EQ(ui.boxes().size(), 1u);
        }
    }
    // The sorted bills are looked up for each household in turn: the household that fails
    // ends the rows.
    const QString sorted_first =
        s("select t.收据号,用户信息表.用户名 from (select 收据号,户号 from 总收费 "
          "order by +收据号 limit -1) as t,用户信息表 where 用户信息表.户号=t.户号");
    const Reading whole = read(sorted_first, {0, 0});
    ASSERT_TRUE(whole.read_again);
    ASSERT_EQ(whole.rows.size(), kBills);
    const harness::FailingReads failing(db(), "用户信息表", "户号='0003'");
    const Reading part = read(sorted_first, {0, 0});
    EXPECT_TRUE(part.read_again);
    EXPECT_TRUE(part.opened);
    EXPECT_FALSE(part.rows.isEmpty());
    EXPECT_LT(part.rows.size(), whole.rows.size());
    EXPECT_EQ(part.rows, whole.rows.mid(0, part.rows.size()));
    EXPECT_EQ(part.failure, s(kToldFailure));
    EXPECT_EQ(ui.boxes().size(), 1u);
}

}  // namespace
}  // namespace charging_test
