#pragma once
// What the charging list pages (balances, deductions, prepayments, charge queries) share below
// their windows: a query window's ticked conditions turned into the text its statement adds (or
// the refusal of the first one left empty), the chosen order clause, opening a list's record set
// with its row count, and the texts of a row and of a totals row. Each page keeps its own
// statements, cells and messages; only the shape is here.
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

#include "platform/db_copy.h"
#include "platform/query.h"

namespace charging {

// One condition of a query window: whether its radio or check box is ticked, the value typed or
// picked for it, the refusal shown when it is ticked and that value is empty ("" when an empty
// value is taken as it is), and the text it adds to the statement.
struct QueryCondition {
    bool chosen = false;
    QString value;
    QString refusal;
    QString clause;
};

// `head` followed by the value quoted and `tail`: " and 列=" 'value' " ".
QueryCondition quoted_condition(bool chosen, const QString& value, const QString& refusal,
                                const QString& head, const QString& tail = {});
// `head` followed by the value with a trailing % quoted: a name that starts with the value.
QueryCondition starts_with_condition(bool chosen, const QString& value, const QString& refusal,
                                     const QString& head);
// A condition that needs no value (a period), its text already written.
QueryCondition fixed_condition(bool chosen, const QString& clause);

// The conditions that the two windows over prepayments joined with their households (用户结余,
// 预存查询) ask alike: the household by number, the name by its start, the collector, the street
// (whose refusal each window words its own way).
QueryCondition prepay_household_condition(bool chosen, const QString& household);
QueryCondition prepay_name_condition(bool chosen, const QString& name);
QueryCondition prepay_collector_condition(bool chosen, const QString& collector);
QueryCondition prepay_street_condition(bool chosen, const QString& street, const QString& refusal);

struct ChosenConditions {
    bool ok = true;
    QString clause;    // the chosen conditions' texts, in the order given
    QString refusal;   // when not ok
    int refused = -1;  // the position of the refused condition, so the window can focus its field
};

// The ticked conditions in order; the first ticked one whose required value is empty refuses the
// whole query.
ChosenConditions choose_conditions(std::initializer_list<QueryCondition> conditions);

// The order clause at `index` of the window's order box; "" for none or out of range.
QString order_clause(int index, std::initializer_list<const char16_t*> clauses);

// When a list's reading takes the long way. These are the program's times; a test shortens them
// to run that way over a few rows.
struct ListPatience {
    // How long the first row may take on this thread (ListReading). The sort before it tells no
    // progress in its last step, which takes up to a tenth of what came before: past this the
    // screen would stand still too long. Given up sooner, a month of a big register's bills would
    // be read twice; later, a year's sort leaves more of its memory behind when it is given up.
    int first_row_ms = 1500;
    // How long a sort on a thread of its own runs before its list is counted beside it, on a
    // second connection (0: from the start). A short list is counted after its sort, sooner than
    // a second connection opens.
    int count_beside_after_ms = 200;
};

// Opens a list's statement and tells `start` how many rows follow (0 when it could not be
// opened); false when it could not be opened.
// `stepped`: for lists that may run to millions of rows, the rows are counted first and then
// read one at a time (recordset_open_stepped), so they are never held twice. The first row of a
// sorted statement comes only once SQLite has sorted them all, inside one step that tells no
// progress: with `tick`, that step runs on a thread of its own while this thread calls `tick`
// every so often.
bool open_list_records(platform::RecordSet& records, platform::Connection& connection,
                       const QString& statement, const std::function<void(int count)>& start,
                       platform::OnFailure on_failure = platform::OnFailure::Report,
                       bool stepped = false, const std::function<void()>& tick = {},
                       const ListPatience& patience = {});

// A list's record set that may run to millions of rows: `waiting` is told before anything is
// read, then every so often while no row comes (counted, sorted, sought), so that its window
// shows the reading is under way from the start; rows are found on this thread while it lives,
// `waiting` told only there. The rows are read at once on this thread (no count, no thread for
// a list of a few rows), and a list that ends within its first quarter million rows is held
// whole, counted as read; a longer one is counted once those are read, and the rest read one
// at a time. One whose first row is long in coming (a big sort, whose last step tells no
// progress) is read again from the start as open_list_records reads a stepped one, counted
// first and its first row found on a thread of its own.
// A read that fails after the open (an I/O error, a damaged page) ends the rows there: its
// reader asks failure() once through them, and its list then shows no totals as if whole.
class ListReading {
public:
    ListReading(platform::Connection& connection, const QString& statement,
                const std::function<void(int count)>& start, const std::function<void()>& waiting,
                platform::OnFailure on_failure = platform::OnFailure::Report,
                const ListPatience& patience = {});
    ListReading(const ListReading&) = delete;
    ListReading& operator=(const ListReading&) = delete;

    platform::RecordSet& records() { return records_; }
    const platform::RecordSet& records() const { return records_; }
    bool opened() const { return opened_; }
    // Whether the first row was long in coming, so that the list was read again the long way.
    bool read_again() const { return read_again_; }
    // Once the rows are gone through: "" when the statement was read to its end; otherwise the
    // message its window shows, "数据库读取失败：" and the database's text.
    QString failure() const;

private:
    platform::RecordSet records_;
    platform::TickWhileRunning ticking_;
    bool opened_ = false;
    bool read_again_ = false;
};

// The row a list ends with in place of its totals when it was not read to its end: "数据库读取失败"
// and nothing more, `cells` cells wide.
QStringList unfinished_row(int cells);
// The last row of a list: its totals, or unfinished_row as wide when `failure` (ListReading's)
// says it was not read to its end, so that neither the screen nor a print or export of the list
// shows the rows read as the whole.
QStringList closing_row(const QString& failure, const QStringList& totals);

// "select count(*) from (<statement>)", the statement's closing ORDER BY left out where it
// surely is one (no quote after it): the count is the same, without the sort.
QString count_statement(const QString& statement);
// The field's position in the open record set, -1 when it has none.
int list_field(const platform::RecordSet& records, const char16_t* name);

// A row's UTF-8 cells as texts.
QStringList cell_texts(std::span<const std::string_view> cells);

// A totals row of `cells` cells: the caption first, then each amount with two decimals at its
// position, the rest empty.
QStringList totals_row(int cells, const QString& caption,
                       std::initializer_list<std::pair<int, double>> amounts);

}  // namespace charging
