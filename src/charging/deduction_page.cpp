/*
 * The 扣款明细 content page. Three buttons fill its list: one opens the query window, and two ask for
 * a single entry, either a household number or a card number. The navigation entry lays out the
 * list's columns from 查询列 before any query runs. Both single-entry paths end in
 * fill_deduction_list, which hands a ListFill's start, row and waiting callbacks to
 * read_deduction_rows on the main connection. It then closes the list with the totals row, or with
 * the reading's failure. The page owns its generated form, and the list it exposes is the one
 * every filler writes to.
 */
#include "charging/deduction_page.h"

#include <QPushButton>
#include <QTableView>

#include "charging/deduction_query.h"
#include "charging/deduction_query_window.h"
#include "charging/list_page.h"
#include "lists/list_colours.h"
#include "lists/list_columns.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/listview.h"
#include "platform/query.h"
#include "shell/main_window.h"
#include "shell/system_parameters.h"
#include "store/main_database.h"
#include "ui_deduction_page.h"

namespace charging {

// The ListFill has to outlive the whole reading, because the callbacks it hands out capture it.
// Its finish adds the closing row only after the last bill row.
void fill_deduction_list(QTableView* list, const QString& statement, QWidget* window) {
    ListFill fill(list, kDeductionColumnClass, window);
    const DeductionListSummary summary =
        read_deduction_rows(store::main_connection(), statement, fill.start(),
                            fill.row<kDeductionCellCount>(), fill.waiting());
    fill.finish(deduction_totals_row(summary.total), summary.failure);
}

DeductionPage::DeductionPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::DeductionPage>()) {
    ui->setupUi(this);
    platform::setup_report_view(ui->扣款明细_列表框);
    on_click(ui->扣款明细_查询, this, &DeductionPage::on_main_deduction_query_click);
    on_click(ui->扣款明细_指定户号, this, &DeductionPage::on_main_deduction_by_household_click);
    on_click(ui->扣款明细_按磁卡号, this, &DeductionPage::on_main_deduction_by_card_click);
}

DeductionPage::~DeductionPage() = default;

QTableView* DeductionPage::deduction_list() const { return ui->扣款明细_列表框; }

// The query window is given the page's list to fill, and it runs modally.
void DeductionPage::on_main_deduction_query_click() {
    DeductionQueryWindow query(ui->扣款明细_列表框, window());
    platform::window_open_modal(&query);
}

void DeductionPage::on_main_deduction_by_household_click() {
    const QString answer =
        ask_entry(QStringLiteral("请输入待查询的户号："), QStringLiteral("扣款明细查询--按户号"),
                  shell::system_parameters.household_number_prefix, window());
    // An empty answer means the box was cancelled or left empty, so nothing is queried and the
    // list keeps its current rows.
    if (answer.isEmpty()) return;
    // The wait cursor stays up until this handler returns, which covers the whole fill.
    WaitCursor wait;
    fill_deduction_list(ui->扣款明细_列表框, deduction_household_statement(answer), window());
}

void DeductionPage::on_main_deduction_by_card_click() {
    // Unlike the household look-up, this box starts empty instead of with the configured
    // household-number prefix.
    const QString answer =
        ask_entry(QStringLiteral("请输入待查询的磁卡号码："),
                  QStringLiteral("扣款明细查询--按磁卡号码"), QString(), window());
    if (answer.isEmpty()) return;
    WaitCursor wait;
    fill_deduction_list(ui->扣款明细_列表框, deduction_card_statement(answer), window());
}

// Only 查询列 rows of the deduction class with 显示='真' become columns, in 排序 order. The focus then
// goes to the page's 查询 button.
void on_main_nav_deduction_query_click(shell::MainWindow& window, DeductionPage& page) {
    open_list_page(&window, shell::kPageDeductions, page.deduction_list(),
                   QStringLiteral("select 列名,列宽 from 查询列 where 显示='真' and 类名=") +
                       platform::sql_quote(kDeductionColumnClass) +
                       QStringLiteral(" order by 排序"),
                   page.form()->扣款明细_查询);
}

}  // namespace charging
