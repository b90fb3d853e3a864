/*
 * The page that lists meter accounts and runs their buttons. open_meter_page rebuilds the columns
 * from the shown 查询列 rows of kMeterColumnClass, and fill_meter_list fills the rows from any query
 * through lists::ListBuilder. Each button checks its permission, and most take the selected 编号
 * through selected_meter_id, where 0 means stop. The buttons then open the meter form, call
 * delete_meter_account, or call the reading-order moves. A move's outcome goes through show_move,
 * which can refill the list with the moved account's reader's walk.
 */
#include "households/meter_list_page.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <cmath>
#include <iterator>

#include "households/household_import.h"
#include "households/household_meter_query_window.h"
#include "households/meter_account.h"
#include "households/meter_entry.h"
#include "households/meter_info_window.h"
#include "households/reading_order.h"
#include "lists/list_columns.h"
#include "platform/convert.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/listview.h"
#include "shell/main_window.h"
#include "shell/permission_prompts.h"
#include "shell/permissions.h"
#include "store/main_database.h"
#include "ui_meter_list_page.h"

namespace households {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

using platform::inform;

// Returns true only when the user answers Yes; closing the box counts as No.
bool ask(const QString& text, const QString& caption) {
    return platform::message_box(text, caption, MsgIcon::Question, MsgButtons::YesNo) ==
           MsgResult::Yes;
}

}  // namespace

MeterListPage::MeterListPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::MeterListPage>()) {
    ui->setupUi(this);
    platform::setup_report_view(ui->列表框_用户表管理);
    connect(ui->用户表管理_查询, &QPushButton::clicked, this,
            [this] { on_main_meter_page_query_click(); });
    connect(ui->用户表管理_添加, &QPushButton::clicked, this,
            [this] { on_main_meter_add_click(); });
    connect(ui->用户表管理_修改, &QPushButton::clicked, this,
            [this] { on_main_meter_modify_click(); });
    connect(ui->用户表管理_删除, &QPushButton::clicked, this,
            [this] { on_main_meter_delete_click(); });
    connect(ui->用户表管理_上移, &QPushButton::clicked, this,
            [this] { on_main_meter_move_up_click(); });
    connect(ui->用户表管理_下移, &QPushButton::clicked, this,
            [this] { on_main_meter_move_down_click(); });
    connect(ui->用户表管理_移动到, &QPushButton::clicked, this,
            [this] { on_main_meter_move_to_click(); });
    connect(ui->用户表管理_批量排序, &QPushButton::clicked, this,
            [this] { on_main_meter_batch_sort_import_click(); });
}

MeterListPage::~MeterListPage() = default;

QTableView* MeterListPage::meter_list() const { return ui->列表框_用户表管理; }

// Rows and columns are both cleared first. If the 查询列 query fails, the list is left with no
// columns.
void MeterListPage::open_meter_page() {
    QTableView* list = ui->列表框_用户表管理;
    platform::listview_clear_rows(list);
    platform::listview_clear_columns(list);
    platform::RecordSet records;
    platform::recordset_bind_connection(records, store::main_connection());
    if (!platform::recordset_open(
            records, QStringLiteral("select 列名,列宽 from 查询列 where 显示='真' and 类名=") +
                         platform::sql_quote(kMeterColumnClass) +
                         QStringLiteral(" ORDER  BY 排序")))
        return;
    for (; !platform::recordset_eof(records); platform::recordset_move_next(records))
        platform::listview_insert_column(
            list, platform::recordset_field_text(records, 0),
            static_cast<int>(std::trunc(platform::recordset_field_number(records, 1))));
    platform::recordset_close(records);
}

void MeterListPage::fill_meter_list(const QString& query) {
    QTableView* list = ui->列表框_用户表管理;
    lists::ListBuilder build(list, kMeterColumnClass, window());
    platform::RecordSet records;
    platform::recordset_bind_connection(records, store::main_connection());
    // When the query fails, no rows are added, but finish() still runs and the list still takes
    // the focus.
    if (platform::recordset_open(records, query)) {
        build.show_progress(platform::recordset_record_count(records));
        build.reserve_rows(platform::recordset_record_count(records));
        // The sixteen fields by name once; each row's cells by position.
        enum Form { Text, Whole, Number, Date };
        struct Source {
            const char16_t* name;
            Form form;
        };
        // Entry k feeds list column k. Its form chooses the put_ call: whole numbers for ids,
        // multiplier and walk place, a number for 开始起数, a date for 建表时间.
        static constexpr Source kCells[] = {
            {u"编号", Whole},     {u"父号", Text},     {u"户号", Text},     {u"用户名", Text},
            {u"磁卡号码", Text},  {u"居住街道", Text}, {u"详细地址", Text}, {u"建表时间", Date},
            {u"收费项目", Text},  {u"价格类别", Text}, {u"计量编号", Text}, {u"开始起数", Number},
            {u"倍率", Whole},     {u"状态", Text},     {u"抄表人员", Text}, {u"抄表序号", Whole}};
        int fields[std::size(kCells)];
        // Fields are looked up by name once, so each row then costs only positional reads.
        for (size_t k = 0; k < std::size(kCells); ++k)
            fields[k] = platform::recordset_field_index(records, QString::fromUtf16(kCells[k].name));
        for (; !platform::recordset_eof(records); platform::recordset_move_next(records)) {
            const int row = build.append_empty_row();
            for (size_t k = 0; k < std::size(kCells); ++k) {
                const int column = static_cast<int>(k);
                switch (kCells[k].form) {
                    case Text:
                        build.put_text(row, column, records, fields[k]);
                        break;
                    case Whole:
                        build.put_whole(row, column, records, fields[k]);
                        break;
                    case Number:
                        build.put_number(row, column, records, fields[k]);
                        break;
                    case Date:
                        build.put_date(row, column, records, fields[k]);
                        break;
                }
            }
        }
        platform::recordset_close(records);
    }
    build.finish();
    list->setFocus();
}

// Returns 0 after one of two messages: the missing-column one, or no_row_message when no row is
// selected or its cell is blank. A cell of "12" gives 12, and a fractional cell is truncated.
qint64 MeterListPage::selected_meter_id(const QString& no_row_message) {
    QTableView* list = ui->列表框_用户表管理;
    const int column = platform::listview_column_index(list, QStringLiteral("编号"));
    if (column < 0) {
        inform(QStringLiteral("请在查询列在设置显示编号列!"));
        return 0;
    }
    const int row = platform::listview_selected_row(list);
    const QString cell = row < 0 ? QString() : platform::listview_cell_text(list, row, column);
    if (platform::text_trim(cell).isEmpty()) {
        inform(no_row_message);
        return 0;
    }
    return static_cast<qint64>(std::trunc(platform::to_number(cell)));
}

void MeterListPage::on_main_meter_page_query_click() {
    HouseholdMeterQueryWindow query(this, window());
    platform::window_open_modal(&query);
}

void MeterListPage::on_main_meter_add_click() {
    if (!shell::require_permission(QStringLiteral("用户添加"))) return;
    // The mode must be set before the form is built, because the form's constructor reads it.
    meter_form_mode = QStringLiteral("添加");
    MeterInfoWindow form(this, window());
    platform::window_open_modal(&form);
}

void MeterListPage::on_main_meter_modify_click() {
    if (!shell::require_permission(QStringLiteral("用户修改"))) return;
    // This only checks that a row is selected; the form reads the selected row's 编号 again for
    // itself.
    if (selected_meter_id(QStringLiteral("请选择待修改的记录！")) == 0) return;
    meter_form_mode = QStringLiteral("修改");
    MeterInfoWindow form(this, window());
    platform::window_open_modal(&form);
}

void MeterListPage::on_main_meter_delete_click() {
    if (!shell::require_permission(QStringLiteral("用户删除"))) return;
    const qint64 id = selected_meter_id(QStringLiteral("请选择待删除的记录！"));
    if (id == 0) return;
    if (!ask(QStringLiteral("确定要删除编号【") + QString::number(id) + QStringLiteral("】吗？"),
             QStringLiteral("提示删除")))
        return;
    // The list is refreshed by the next query.
    platform::show_messages(
        delete_meter_account(store::main_connection(), id, shell::program_context()));
}

// Messages such as 已到首位 are shown even when nothing moved. After a move, the done message follows
// whether or not the user asks for a refill.
void MeterListPage::show_move(const ReadingOrderOutcome& outcome) {
    platform::show_messages(outcome.messages);
    if (!outcome.moved) return;
    if (ask(outcome.refill_question, QStringLiteral("提示"))) refill_reader(outcome.reader);
    inform(outcome.done_message);
}

void MeterListPage::move_by_one(Move direction) {
    if (!shell::require_permission(QStringLiteral("用户排序"))) return;
    const qint64 id = selected_meter_id(QStringLiteral("请选择待移动的记录！"));
    if (id == 0) return;
    // The page's own Move is mapped onto the OneStep that move_meter_one_place takes.
    show_move(move_meter_one_place(store::main_connection(), id,
                                   direction == Move::Up ? OneStep::Up : OneStep::Down));
}

void MeterListPage::on_main_meter_move_up_click() { move_by_one(Move::Up); }

void MeterListPage::on_main_meter_move_down_click() { move_by_one(Move::Down); }

void MeterListPage::on_main_meter_move_to_click() {
    if (!shell::require_permission(QStringLiteral("用户排序"))) return;
    const qint64 id = selected_meter_id(QStringLiteral("请选择待移动的记录！"));
    if (id == 0) return;
    QString answer;
    // Cancelling or leaving the answer empty stops here. Any other text goes unparsed to
    // move_meter_to_place, which reads and checks it.
    if (!platform::input_box(QStringLiteral("请输入新序号："), QStringLiteral("排序设置"),
                             QString(), &answer, window()) ||
        answer.isEmpty())
        return;
    // The wait cursor covers only the renumbering and is restored before show_move opens any box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ReadingOrderOutcome outcome = move_meter_to_place(store::main_connection(), id, answer);
    QApplication::restoreOverrideCursor();
    show_move(outcome);
}

// Shows only the moved account's reader's accounts, in walk order, so the new places can be seen.
void MeterListPage::refill_reader(const QString& reader) {
    fill_meter_list(meter_list_base_query() + QStringLiteral("and 用户表管理.抄表人员=") +
                    platform::sql_quote(reader) + QStringLiteral(" ORDER BY 用户表管理.抄表序号"));
}

void MeterListPage::on_main_meter_batch_sort_import_click() {
    // The households:: qualification is needed: unqualified, the name would find this member
    // function and call it again.
    households::on_main_meter_batch_sort_import_click(window());
}

// The permission is checked before anything changes. The columns are then rebuilt, leaving the
// rows empty until a query, and the main window switches to the meters page.
void on_main_nav_household_meters_click(shell::MainWindow& window, MeterListPage& page) {
    if (!shell::require_permission(QStringLiteral("用户表管理"))) return;
    page.open_meter_page();
    window.select_content_page(shell::kPageMeters);
}

}  // namespace households
