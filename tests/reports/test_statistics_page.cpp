// The statistics page in a main window: the 数据报表 entries with their rights, groupings,
// preview columns and layouts, 查询 through the report names, colours between runs, and export
// and print of the list.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

#include "harness/busy_watch.h"
#include "harness/fixture.h"
#include "harness/units.h"
#include "lists/list_pages.h"
#include "platform/db.h"
#include "platform/listview.h"
#include "reports/statistics_entries.h"
#include "reports/statistics_install.h"
#include "reports/statistics_page.h"
#include "shell/main_window.h"
#include "shell/program_state.h"
#include "shell/session.h"
#include "shell/system_parameters.h"

namespace {

using harness::unit;

// Wraps a UTF-8 literal as a QString. Every Chinese unit name, report name and expected text in
// these tests goes through it.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Each test gets a shown main window with the statistics page installed and its list fixed at 1540
// pixels wide. page_ and list_ point into that window, so they are valid only until TearDown
// resets it.
class StatisticsPageTest : public harness::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // Program variables are initialised before the operator is set and the system parameters
        // are loaded.
        shell::init_program_variables();
        shell::current_operator = s("管理员");
        shell::load_system_parameters();
        // The fixed clock of 5 March 2024 is why entries are expected to fill the year box with
        // 2024 and the month box with 3. It is also why the daily report's bar ends at 31, the
        // number of days in March.
        set_clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        // Cleared so that no report name from an earlier test decides what the first query builds.
        reports::current_report_name.clear();
        window_ = std::make_unique<shell::MainWindow>();
        window_->resize(1800, 900);
        window_->show();
        reports::install_statistics(*window_);
        page_ = reports::statistics_page();
        ASSERT_NE(page_, nullptr);
        list_ = page_->statistics_list();
        // Column widths are shown for a list of this width.
        list_->setFixedWidth(1540);
        // Lets the fixed width take effect before it is asserted; the width tables below hold only
        // for this width.
        QCoreApplication::processEvents();
        ASSERT_EQ(list_->width(), 1540);
    }
    void TearDown() override {
        // The window goes first, in the reverse order of SetUp, before the program variables are
        // freed.
        window_.reset();
        shell::free_program_variables();
        ProgramFolderTest::TearDown();
    }

    // Column titles in display order. Tests compare them with '|'-separated strings split the same
    // way.
    QStringList titles() const {
        QStringList t;
        for (int c = 0; c < platform::listview_column_count(list_); ++c)
            t << platform::listview_column_title(list_, c);
        return t;
    }
    // Pixel widths in column order, in the same form that pixels() produces.
    std::vector<int> widths() const {
        std::vector<int> w;
        for (int c = 0; c < platform::listview_column_count(list_); ++c)
            w.push_back(platform::listview_column_width(list_, c));
        return w;
    }
    // "140|120|..." as pixel widths.
    static std::vector<int> pixels(const char* widths) {
        std::vector<int> w;
        // QString::toInt gives 0 for a piece that is not a number, so a typo in a table shows up
        // as a 0 width.
        for (const QString& text : s(widths).split(u'|')) w.push_back(text.toInt());
        return w;
    }
    QStringList groupings() const {
        // All items of the grouping combo, in order. This only reads them and does not change the
        // selection.
        auto* combo = unit<QComboBox>(page_, "抄表统计2");
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        return items;
    }
    // Adds two streets and one user, 0001 in 东区, whose 建档时间 of 2024-03-02 falls in the month of
    // the fixed clock.
    void seed_streets() {
        for (const char* street : {"东区", "西区"})
            exec(s("insert into 街道 (街道) values (") + platform::sql_quote(s(street)) + ")");
        exec(s("insert into 用户信息表 (户号,父号,用户名,居住街道,建档时间) values "
               "('0001','0','甲','东区','2024-03-02')"));
    }
    // 抄表统计3 is the 查询 button, the one the layout test calls run.
    void query() { unit<QPushButton>(page_, "抄表统计3")->click(); }
    platform::ListModel* model() const { return platform::listview_model(list_); }

    std::unique_ptr<shell::MainWindow> window_;
    reports::StatisticsPage* page_ = nullptr;
    QTableView* list_ = nullptr;
};

// For each entry the welcome page is selected first, and the year box and 统计方式 label are dirtied.
// The checks therefore prove that the entry itself switches the tab, resets both and rebuilds
// groupings, preview columns and widths.
TEST_F(StatisticsPageTest, EachEntryPreparesThePageForItsReport) {
    struct Case {
        const char* unit;
        const char* report;
        const char* groupings;
        bool month_shown;
        const char* preview;
        const char* widths;
    };
    const Case cases[] = {
        {"数据报表3_收费日报表", "收费日报表", "按收费人员|按居住街道", true,
         "收费人员|窗口收费户数|窗口收费金额|预存缴费户数|预存收费金额|收费金额合计|预存扣款金额|"
         "收费日期",
         "140|140|140|140|140|140|140|160"},
        {"数据报表3_收费月报表", "收费月统计", "按收费人员|按居住街道", true,
         "收费人员|窗口收费户数|窗口收费金额|预存缴费户数|预存收费金额|金额小计|报表月份",
         "140|140|140|140|140|140|160"},
        {"数据报表3_抄表月报表", "抄表统计", "按抄表人员|按居住街道|按收费项目", true,
         "抄表人员|总户数|销户户数|应抄表户数|已抄表户数|未抄表户数|抄表率|本月用量|报表月份",
         "140|120|120|120|120|120|120|140|120"},
        {"数据报表3_用户月报表", "用户月报表", "按居住街道", true,
         "居住街道|本月新增|总户数|报表日期", "140|140|140|140"},
        {"数据报表3_用户年报表", "用户年报表", "按居住街道", false,
         "居住街道|本月新增|当前户数|报表日期", "140|140|140|140"},
        {"数据报表3_成本核算表", "收费年报表", "按收费人员|按居住街道", false,
         "收费人员|窗口收费户数|窗口收费金额|预存缴费户数|收费金额|金额小计|报表年份",
         "140|140|140|140|140|140|160"},
        {"数据报表3_收费统计", "收费年台帐", "按月份", false,
         "报表月份|抄表用量|应收金额|窗口收费|预存收费|收费合计|预存扣款|已收合计|未收金额",
         "140|140|140|140|140|140|140|140|140"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        window_->select_content_page(shell::kPageWelcome);
        // 1999 differs from the clock's year, so the 2024 expected below can only come from the
        // entry.
        unit<QLineEdit>(page_, "抄表统计年选择框")->setText(s("1999"));
        unit<QLabel>(page_, "抄表统计1")->setText(QString());
        ASSERT_TRUE(window_->run_action(s(c.unit)));
        EXPECT_EQ(window_->content_tabs()->currentIndex(), shell::kPageStatistics);
        EXPECT_EQ(reports::current_report_name, s(c.report));
        EXPECT_EQ(unit<QLineEdit>(page_, "抄表统计年选择框")->text(), s("2024"));
        EXPECT_EQ(unit<QLineEdit>(page_, "抄表统计月选择框")->text(), s("3"));
        EXPECT_EQ(groupings(), s(c.groupings).split('|'));
        // The entry always selects the first grouping, whatever was selected before.
        EXPECT_EQ(unit<QComboBox>(page_, "抄表统计2")->currentIndex(), 0);
        EXPECT_EQ(unit<QLabel>(page_, "抄表统计1")->text(), s("统计方式："));
        EXPECT_EQ(titles(), s(c.preview).split('|'));
        EXPECT_EQ(widths(), pixels(c.widths));
        // A preview has titles and widths but no rows until 查询 is pressed.
        EXPECT_EQ(platform::listview_row_count(list_), 0);
        // The month box and its label show only for monthly and daily reports. The yearly entries
        // 用户年报表, 成本核算表 and 收费统计 hide them.
        EXPECT_EQ(unit<QLineEdit>(page_, "抄表统计月选择框")->isVisible(), c.month_shown);
        EXPECT_EQ(unit<QLabel>(page_, "抄表统计7")->isVisible(), c.month_shown);
    }
}

// What a run shows: every report and grouping sizes its columns as
// the user sees them, whatever the preview had.
TEST_F(StatisticsPageTest, EachReportRunSizesItsColumns) {
    // The street groupings of 收费月报表 and 成本核算表 have 10 and 11 columns, more than their 7-column
    // previews. The run replaces the preview's columns rather than resizing them.
    const char* const street_months = "120|100|110|110|100|100|100|100|100|120";
    const char* const street_years = "120|100|110|110|100|100|100|100|100|100|120";
    const char* const readings = "140|120|120|120|120|120|120|140|120";
    const struct {
        const char* unit;
        int grouping;
        const char* widths;
    } cases[] = {
        {"数据报表3_收费日报表", 0, "140|140|140|140|140|140|140|160"},
        {"数据报表3_收费日报表", 1, "140|140|140|140|140|140|140|160"},
        {"数据报表3_收费月报表", 0, "140|140|140|140|140|140|140"},
        {"数据报表3_收费月报表", 1, street_months},
        {"数据报表3_抄表月报表", 0, readings},
        {"数据报表3_抄表月报表", 1, readings},
        {"数据报表3_抄表月报表", 2, readings},
        {"数据报表3_用户月报表", 0, "140|140|140|140"},
        {"数据报表3_用户年报表", 0, "140|140|140|140"},
        {"数据报表3_成本核算表", 0, "140|140|140|140|140|140|140"},
        {"数据报表3_成本核算表", 1, street_years},
        {"数据报表3_收费统计", 0, "140|140|140|140|140|140|140|140|140"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.grouping));
        // The entry resets the grouping to 0, so the case's grouping is set after it and before
        // the query.
        ASSERT_TRUE(window_->run_action(s(c.unit)));
        unit<QComboBox>(page_, "抄表统计2")->setCurrentIndex(c.grouping);
        query();
        EXPECT_EQ(widths(), pixels(c.widths));
    }
}

// On an office screen the list's shares are narrow: a month, a total or a title wider than its
// share widens its column instead of showing cut in every row; a share that holds it stays.
TEST_F(StatisticsPageTest, AColumnTooNarrowForItsTextsWidensToThem) {
    // 600 pixels is far narrower than the preview widths, so columns get only small shares. The
    // floor checked below is 600 / 11 = 54 pixels.
    list_->setFixedWidth(600);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window_->run_action(s("数据报表3_收费统计")));
    query();
    // Asserts that real rows exist and that row 0 starts with a year, so the month texts are among
    // the cells measured.
    ASSERT_GT(platform::listview_row_count(list_), 12);
    ASSERT_EQ(platform::listview_cell_text(list_, 0, 0).left(5), s("2024年"));
    // Measured with the list's own font, which is the font the widths are compared against.
    const QFontMetrics metrics(list_->font());
    for (int column = 0; column < platform::listview_column_count(list_); ++column) {
        const int width = platform::listview_column_width(list_, column);
        EXPECT_GE(width, 600 / 11) << column;
        for (int row = 0; row < platform::listview_row_count(list_); ++row) {
            const QString text = platform::listview_cell_text(list_, row, column);
            // The delegate keeps a few pixels either side of the text.
            EXPECT_LE(metrics.horizontalAdvance(text) + 6, width)
                << row << " " << text.toStdString();
        }
    }
}

// 王五 has flag 1 for 用户月报表 and flag 0 for 抄表月报表, and no row at all for 收费统计. Both kinds of entry
// are expected to be refused the same way.
TEST_F(StatisticsPageTest, ARefusedEntryLeavesThePageAsItWas) {
    shell::current_operator = s("王五");
    exec(s("insert into 权限管理 (当前项目,人员姓名,权限标识) values ('用户月报表','王五',1)"));
    exec(s("insert into 权限管理 (当前项目,人员姓名,权限标识) values ('抄表月报表','王五',0)"));
    ASSERT_TRUE(window_->run_action(s("数据报表3_用户月报表")));
    // Dirtied after the allowed entry, so an entry that reset the page would show up as 2024.
    unit<QLineEdit>(page_, "抄表统计年选择框")->setText(s("2023"));
    window_->select_content_page(shell::kPageWelcome);

    for (const char* refused : {"数据报表3_抄表月报表", "数据报表3_收费统计"}) {
        SCOPED_TRACE(refused);
        // The expected box is registered before the action, and boxes().back() is then the box
        // that action showed.
        ui.expect_box(s("您没有取得授权！"));
        ASSERT_TRUE(window_->run_action(s(refused)));
        EXPECT_EQ(ui.boxes().back().icon, platform::MsgIcon::Information);
        EXPECT_EQ(window_->content_tabs()->currentIndex(), shell::kPageWelcome);
        EXPECT_EQ(reports::current_report_name, s("用户月报表"));
        EXPECT_EQ(titles(), s("居住街道|本月新增|总户数|报表日期").split('|'));
        EXPECT_EQ(groupings(), QStringList{s("按居住街道")});
        EXPECT_EQ(unit<QLineEdit>(page_, "抄表统计年选择框")->text(), s("2023"));
    }
}

// Runs two passes, so switching from year-and-month back to year-only must hide the month units
// again and give the same positions. Gaps are 20 pixels after the period units and 5 between
// buttons.
TEST_F(StatisticsPageTest, LayoutPlacesTheUnitsInARow) {
    auto* year = unit<QLineEdit>(page_, "抄表统计年选择框");
    auto* month_label = unit<QLabel>(page_, "抄表统计7");
    auto* month = unit<QLineEdit>(page_, "抄表统计月选择框");
    auto* run = unit<QPushButton>(page_, "抄表统计3");
    auto* exporter = unit<QPushButton>(page_, "抄表统计4");
    auto* print = unit<QPushButton>(page_, "抄表统计5");
    // Right edge of a unit: x plus width.
    const auto right = [](QWidget* w) { return w->x() + w->width(); };
    for (int pass = 0; pass < 2; ++pass) {
        page_->layout_stats_page(reports::kYearOnly);
        EXPECT_TRUE(month->isHidden());
        EXPECT_TRUE(month_label->isHidden());
        EXPECT_EQ(run->x(), right(year) + 20);
        EXPECT_EQ(exporter->x(), right(run) + 5);
        EXPECT_EQ(print->x(), right(exporter) + 5);

        page_->layout_stats_page(reports::kYearAndMonth);
        EXPECT_FALSE(month->isHidden());
        EXPECT_FALSE(month_label->isHidden());
        EXPECT_EQ(month_label->x(), right(year) + 20);
        EXPECT_EQ(month->x(), right(month_label));
        EXPECT_EQ(run->x(), right(month) + 20);
        EXPECT_EQ(exporter->x(), right(run) + 5);
        EXPECT_EQ(print->x(), right(exporter) + 5);
    }
}

TEST_F(StatisticsPageTest, RunningAgainLeavesNoColourOfThePreviousReport) {
    // With the seeded data the yearly report has 49 rows. The 合计 row, last at 48, is the only one
    // coloured, red in all four columns.
    seed_streets();
    const QColor red(255, 0, 0);
    ASSERT_TRUE(window_->run_action(s("数据报表3_用户年报表")));
    query();
    ASSERT_EQ(platform::listview_row_count(list_), 49);
    EXPECT_EQ(titles(), s("居住街道|本月新增|当前户数|报表日期").split('|'));
    EXPECT_EQ(widths(), pixels("140|140|140|140"));
    EXPECT_EQ(platform::listview_cell_text(list_, 48, 0), s("合计"));
    // Exactly 4 coloured cells means nothing but the 合计 row carries a colour.
    EXPECT_EQ(model()->coloured_cell_count(), 4);
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(model()->cell_colour(48, column).text, red) << column;

    // The same report again: the same rows and still only its own four red cells.
    QStringList first_run;
    for (int row = 0; row < 49; ++row) first_run << platform::listview_cell_text(list_, row, 2);
    // A second query of the same report must not add colours. The count stays 4 and column 2
    // repeats itself.
    query();
    QStringList second_run;
    for (int row = 0; row < 49; ++row) second_run << platform::listview_cell_text(list_, row, 2);
    EXPECT_EQ(second_run, first_run);
    EXPECT_EQ(model()->coloured_cell_count(), 4);

    // A shorter report: its 合计 is row 4, and nothing is left of the yearly one.
    ASSERT_TRUE(window_->run_action(s("数据报表3_用户月报表")));
    query();
    ASSERT_EQ(platform::listview_row_count(list_), 5);
    // 1 matches the single user seeded with a 建档时间 in March 2024.
    EXPECT_EQ(platform::listview_cell_text(list_, 0, 1), s("1"));
    EXPECT_EQ(platform::listview_cell_text(list_, 4, 0), s("合计"));
    EXPECT_EQ(model()->coloured_cell_count(), 4);
    EXPECT_EQ(model()->cell_colour(4, 3).text, red);
    // An invalid QColor means no colour is set. Row 0 was uncoloured in the yearly run too, and no
    // colour is left over at (48, column) either, since the count is still 4.
    EXPECT_FALSE(model()->cell_colour(0, 0).text.isValid());
}

TEST_F(StatisticsPageTest, QueryTakesTheBoxesAndTheSelectedGrouping) {
    seed_streets();
    ASSERT_TRUE(window_->run_action(s("数据报表3_抄表月报表")));
    // Index 1 of 抄表月报表's groupings is 按居住街道, so column 0 becomes 居住街道.
    unit<QComboBox>(page_, "抄表统计2")->setCurrentIndex(1);
    unit<QLineEdit>(page_, "抄表统计月选择框")->setText(s("2"));
    query();
    EXPECT_EQ(platform::listview_column_title(list_, 0), s("居住街道"));
    EXPECT_EQ(platform::listview_cell_text(list_, 0, 0), s("东区"));
    // Column 8 is 报表月份. A month box of 2 with the year 2024 reads 2024年2月.
    EXPECT_EQ(platform::listview_cell_text(list_, 0, 8), s("2024年2月"));

    // Typed in full-width mode, the boxes name the same month: the same report.
    QStringList plain;
    // Rows are keyed by column 1 and column 8, joined by '|', so the full-width run must match in
    // both.
    for (int row = 0; row < platform::listview_row_count(list_); ++row)
        plain << platform::listview_cell_text(list_, row, 1) + u'|' +
                     platform::listview_cell_text(list_, row, 8);
    unit<QLineEdit>(page_, "抄表统计年选择框")->setText(s("２０２４"));
    unit<QLineEdit>(page_, "抄表统计月选择框")->setText(s("２"));
    query();
    QStringList full_width;
    for (int row = 0; row < platform::listview_row_count(list_); ++row)
        full_width << platform::listview_cell_text(list_, row, 1) + u'|' +
                          platform::listview_cell_text(list_, row, 8);
    EXPECT_EQ(full_width, plain);
}

// A year or month box that names no period is refused with the query's own message, the focus
// goes to that box and the list keeps the last report; a yearly report ignores the month box.
TEST_F(StatisticsPageTest, ABoxThatNamesNoPeriodIsRefused) {
    // A valid daily run fills the list first, so an unchanged row count after each refusal shows
    // the list kept the last report. The bad years are empty, letters, two digits and a number far
    // past any int. The bad months are empty, 13, and a digit followed by a sign.
    seed_streets();
    ASSERT_TRUE(window_->run_action(s("数据报表3_收费日报表")));
    query();
    const int rows = platform::listview_row_count(list_);
    ASSERT_GT(rows, 0);
    auto* year = unit<QLineEdit>(page_, "抄表统计年选择框");
    auto* month = unit<QLineEdit>(page_, "抄表统计月选择框");
    struct Case {
        const char* year;
        const char* month;
        const char* message;
        QLineEdit* focus;
    };
    const Case cases[] = {
        {"", "3", "请输入查询年！", year},       {"abc", "3", "请输入查询年！", year},
        {"99", "3", "请输入查询年！", year},     {"1e308", "3", "请输入查询年！", year},
        {"2024", "", "请输入查询月！", month},   {"2024", "13", "请输入查询月！", month},
        {"2024", "3#", "请输入查询月！", month},
    };
    for (const Case& c : cases) {
        year->setText(s(c.year));
        month->setText(s(c.month));
        ui.expect_box(s(c.message));
        query();
        // Focus is read from the box's window, so the check names which of the two boxes received
        // it.
        EXPECT_EQ(c.focus->window()->focusWidget(), c.focus) << c.year << " " << c.month;
        EXPECT_EQ(platform::listview_row_count(list_), rows) << c.year << " " << c.month;
    }
    // 收费统计 is yearly, so a month box reading x does not stop it. Its seeded run has 25 rows.
    ASSERT_TRUE(window_->run_action(s("数据报表3_收费统计")));
    month->setText(s("x"));
    query();
    EXPECT_EQ(platform::listview_row_count(list_), 25);
}

TEST_F(StatisticsPageTest, AReportWithoutABuilderLeavesTheListEmpty) {
    seed_streets();
    ASSERT_TRUE(window_->run_action(s("数据报表3_用户月报表")));
    query();
    ASSERT_GT(platform::listview_row_count(list_), 0);
    // Both an empty and an unknown report name must clear the list entirely: no columns, rows or
    // colours remain from the 用户月报表 run before.
    for (const char* name : {"", "无此报表"}) {
        // Set directly, bypassing the entries, since no entry yields such a name.
        reports::current_report_name = s(name);
        query();
        EXPECT_EQ(platform::listview_column_count(list_), 0) << name;
        EXPECT_EQ(platform::listview_row_count(list_), 0) << name;
        EXPECT_EQ(model()->coloured_cell_count(), 0) << name;
    }
}

// The proposed name joins the year box (2023), the month box (3 from the clock, though hidden for
// this yearly report) and the grouping text. An empty answer to the file request writes nothing
// and shows no box.
TEST_F(StatisticsPageTest, ExportProposesTheBoxesAndGroupingAsFileName) {
    seed_streets();
    ASSERT_TRUE(window_->run_action(s("数据报表3_用户年报表")));
    unit<QLineEdit>(page_, "抄表统计年选择框")->setText(s("2023"));
    query();
    // The month box is hidden for a yearly report but its text is part of the name.
    ui.expect_file(QString());
    unit<QPushButton>(page_, "抄表统计4")->click();
    ASSERT_EQ(ui.file_requests().size(), 1u);
    EXPECT_EQ(ui.file_requests()[0].file_name, s("2023年3月按居住街道查询统计.xls"));
    EXPECT_TRUE(ui.boxes().empty());

    // The second export is given an .xlsx path, though the proposal ends in .xls, and must create
    // that file and report 导出成功！.
    const QString file = path(s("统计.xlsx"));
    ui.expect_file(file).expect_box(s("导出成功！"));
    page_->on_main_stats_export_click();
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(StatisticsPageTest, PrintHandsTheListToTheListPrinter) {
    QTableView* printed = nullptr;
    // The handler captures the local printed by reference. It is reset right after the click so no
    // later test calls a lambda that refers to this test's stack.
    lists::set_print_list_handler([&printed](QTableView* list) { printed = list; });
    ASSERT_TRUE(window_->run_action(s("数据报表3_用户月报表")));
    // No query is run first: the list handed over is the preview, and it must be the page's own
    // list.
    unit<QPushButton>(page_, "抄表统计5")->click();
    lists::set_print_list_handler({});
    EXPECT_EQ(printed, list_);
}

}  // namespace

// Declared outside the anonymous namespace, unlike the tests above. One busy window must open. Its
// bar must be painted at increasing day positions up to 31, with at least five in between, and the
// second click must start no second build.
TEST_F(StatisticsPageTest, TheBarMovesDayByDayWhileTheReportIsBuiltAndASecondClickDoesNothing) {
    seed_streets();
    ASSERT_TRUE(window_->run_action(s("数据报表3_收费日报表")));
    auto* run = unit<QPushButton>(page_, "抄表统计3");
    harness::BusyWatch watch;
    // The cashier clicks 查询 again while the month is being added up.
    watch.on_first_paint([run] { harness::post_click(run); });
    query();
    // Handles any click still queued after query returns, before the window count and the enabled
    // state are checked.
    QCoreApplication::processEvents();

    EXPECT_EQ(watch.windows_opened(), 1);
    // Painted at every day of March as it was reached, not all at once after the build.
    const std::vector<int>& painted = watch.painted_positions();
    ASSERT_FALSE(painted.empty());
    // 31 is the number of days in March 2024, the month of the fixed clock.
    EXPECT_EQ(watch.painted_maximum(), 31);
    EXPECT_TRUE(std::is_sorted(painted.begin(), painted.end()));
    EXPECT_GE(std::count_if(painted.begin(), painted.end(), [](int v) { return v > 0 && v < 31; }),
              5);
    EXPECT_EQ(painted.back(), 31);
    // The button is enabled again once the build ends, and the list shows the daily report's first
    // column.
    EXPECT_TRUE(run->isEnabled());
    EXPECT_EQ(platform::listview_column_title(list_, 0), s("收费人员"));
}
