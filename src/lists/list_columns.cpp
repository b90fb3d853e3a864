/*
 * Builds a page's list from the 查询列 settings of one class. load_query_column_names lays out every
 * column of the class, hidden ones included. apply_query_column_visibility_and_widths then deletes
 * the hidden columns and sizes the rest. ListBuilder runs both around a fill: the constructor
 * clears colours, hides the list, begins the fill and lays out the columns. The caller then
 * appends rows, and finish() removes hidden columns, ends the fill, shows the list and closes any
 * progress window. Both free functions reuse the shared record set 记录集1, so no other reader may
 * rely on its position across these calls.
 */
#include "lists/list_columns.h"

#include <QTableView>
#include <charconv>
#include <cmath>

#include "lists/list_colours.h"
#include "lists/progress_window.h"
#include "platform/convert.h"
#include "platform/db.h"
#include "platform/listview.h"
#include "store/main_database.h"

namespace lists {

namespace {

// Hiding a list keeps it from painting half-built. A list that is a window of its own (a test's,
// say) only stops painting, so that showing it again does not open a window.
void set_list_shown(QTableView* list, bool shown) {
    if (list->isWindow())
        list->setUpdatesEnabled(shown);
    else
        list->setVisible(shown);
}

QString class_condition(const QString& column_class) {
    // Every 查询列 query here selects by this condition, with the class name quoted into it.
    return QStringLiteral("类名=") + platform::sql_quote(column_class);
}

}  // namespace

void load_query_column_names(QTableView* list, const QString& column_class) {
    if (!list) return;
    platform::ListModel* model = platform::listview_model(list);
    // The filler spans both the row clearing and the column rebuild below.
    platform::ListModel::Filler fill(model);
    model->clear_rows();
    const int columns = model->columnCount();
    // The count is taken once, and the last column is deleted each time, so shifting indexes never
    // matter. With three columns, the loop deletes index 2, then 1, then 0.
    for (int i = 0; i < columns; ++i) model->delete_column(model->columnCount() - 1);

    platform::RecordSet& records = store::main_recordset(1);
    // If the query cannot be opened, the list is left with no columns at all.
    if (!platform::recordset_open(records, QStringLiteral("select 列名 from 查询列 where ") +
                                               class_condition(column_class) +
                                               QStringLiteral("  ORDER  BY 排序")))
        return;
    const int count = platform::recordset_record_count(records);
    for (int i = 0; i < count; ++i) {
        // Each title is appended after the previous ones, so the column order follows 排序.
        model->insert_column(platform::recordset_field_text(records, 0), 1);
        platform::recordset_move_next(records);
    }
    // 记录集1 stays open on its query; the filler reopens it for its rows.
}

void apply_query_column_visibility_and_widths(QTableView* list, const QString& column_class) {
    if (!list) return;
    platform::ListModel* model = platform::listview_model(list);
    platform::RecordSet& records = store::main_recordset(1);
    {
        // The inner scope ends the filler before the list is hidden and the widths are set.
        platform::ListModel::Filler fill(model);
        if (platform::recordset_open(records,
                                     QStringLiteral("select 列名 from 查询列 where ") +
                                         class_condition(column_class) +
                                         QStringLiteral(" and 显示='假' ORDER  BY 排序"))) {
            const int count = platform::recordset_record_count(records);
            for (int i = 0; i < count; ++i) {
                // Only the first column of that title goes.
                model->delete_column(
                    model->column_index(platform::recordset_field_text(records, 0)));
                platform::recordset_move_next(records);
            }
        }
        // The record set is closed whether or not it opened, so it is free for the width query.
        platform::recordset_close(records);
    }

    set_list_shown(list, false);
    if (platform::recordset_open(records, QStringLiteral("select 列宽 from 查询列 where ") +
                                              class_condition(column_class) +
                                              QStringLiteral(" and 显示='真' ORDER  BY 排序"))) {
        const int count = platform::recordset_record_count(records);
        // By position: the k-th shown row sizes the k-th remaining column.
        for (int k = 0; k < count; ++k) {
            model->set_column_width(k,
                                    static_cast<int>(platform::recordset_field_number(records, 0)));
            platform::recordset_move_next(records);
        }
    }
    platform::recordset_close(records);
    set_list_shown(list, true);
}

// ---- ListBuilder ------------------------------------------------------------------------------

ListBuilder::ListBuilder(QTableView* list, const QString& column_class, QWidget* progress_owner)
    : list_(list),
      model_(platform::listview_model(list)),
      class_(column_class),
      progress_owner_(progress_owner) {
    // The steps run in this order so that the column layout happens inside the fill. finish() must
    // run, or the destructor must, to end the fill and show the list again.
    refresh_list_colours(nullptr, list_, true);
    set_list_shown(list_, false);
    platform::listview_begin_fill(list_);
    load_query_column_names(list_, class_);
}

// finish() is guarded by finished_, so an explicit finish followed by destruction runs the work
// once.
ListBuilder::~ListBuilder() { finish(); }

int ListBuilder::column_count() const { return platform::listview_column_count(list_); }

int ListBuilder::row_count() const { return platform::listview_row_count(list_); }

void ListBuilder::show_progress(int steps) {
    // The window is created on the first call only; later calls just reset the maximum and reopen
    // it.
    if (!progress_) progress_ = std::make_unique<ProgressWindow>(progress_owner_);
    progress_->set_maximum(steps);
    progress_->open();
}

void ListBuilder::waiting() {
    // The timer starts on the first call. With calls at 0, 100 and 300 ms, only the third opens
    // the window, with 0 steps, which keeps the bar busy.
    constexpr qint64 kShowAfterMs = 250;
    if (!waiting_since_.isValid()) waiting_since_.start();
    if (!progress_ && waiting_since_.elapsed() >= kShowAfterMs) show_progress(0);
    keep_screen_painted();
}

void ListBuilder::reserve_rows(int rows) { platform::listview_model(list_)->reserve_rows(rows); }

void ListBuilder::step() {
    // Without a progress window a step does nothing, so short lists pay no cost for it.
    if (progress_) progress_->step();
}

int ListBuilder::append_row(const QStringList& cells) {
    const int row = platform::listview_model(list_)->append_row(cells);
    step();
    return row;
}

int ListBuilder::append_fields(const platform::RecordSet& records) {
    platform::ListModel* model = platform::listview_model(list_);
    const int row = model->insert_row();
    // At the end of the records the row is still appended, empty, and still counts as a step.
    if (platform::recordset_eof(records)) {
        step();
        return row;
    }
    // Fields beyond the last column are dropped; columns beyond the last field stay empty.
    const int n = std::min(platform::recordset_field_count(records), model->columnCount());
    const size_t fields = static_cast<size_t>(records.names.size());
    // Cells are stored row after row. With 4 fields, field 1 of the record at position 2 sits at
    // index 2*4+1 = 9.
    const size_t first = static_cast<size_t>(records.position) * fields;
    for (int k = 0; k < n; ++k) {
        const platform::RecordSet::Cell& cell = records.cells[first + static_cast<size_t>(k)];
        // Texts go over as they are stored; numbers take the record set's own text form.
        if (cell.type == platform::RecordSet::CellType::Text)
            model->set_cell_utf8(row, k, records.bytes.data() + cell.offset, cell.size);
        else
            model->set_cell_text(row, k, platform::recordset_field_text(records, k));
    }
    step();
    return row;
}

void ListBuilder::set_cell(int row, int column, const QString& text) {
    platform::listview_set_cell_text(list_, row, column, text);
}

int ListBuilder::append_empty_row() {
    // Uses the model cached by the constructor rather than looking it up again as append_row does.
    const int row = model_->insert_row();
    step();
    return row;
}

void ListBuilder::put_text(int row, int column, const platform::RecordSet& records, int field) {
    // scratch_ is reused as the buffer for every call, so no string is allocated per cell.
    put_utf8(row, column, platform::recordset_field_utf8(records, field, scratch_));
}

void ListBuilder::put_whole(int row, int column, const platform::RecordSet& records, int field) {
    // The number is truncated toward zero: -3.7 gives -3. Twenty-four characters hold any qint64,
    // sign included.
    const auto value =
        static_cast<qint64>(std::trunc(platform::recordset_field_number(records, field)));
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    put_utf8(row, column, std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

void ListBuilder::put_number(int row, int column, const platform::RecordSet& records, int field) {
    // append_number_text appends, so the buffer is emptied first.
    scratch_.clear();
    platform::append_number_text(scratch_, platform::recordset_field_number(records, field));
    put_utf8(row, column, scratch_);
}

void ListBuilder::put_date(int row, int column, const platform::RecordSet& records, int field,
                           bool with_time) {
    platform::DateParts parts;
    // A field that is not a date leaves the cell as it was.
    if (!platform::recordset_field_date_parts(records, field, &parts)) return;
    scratch_.clear();
    platform::append_date_text(scratch_, parts, with_time);
    put_utf8(row, column, scratch_);
}

void ListBuilder::put_utf8(int row, int column, std::string_view text) {
    model_->set_cell_utf8(row, column, text.data(), static_cast<qsizetype>(text.size()));
}

void ListBuilder::colour_row(int row, const QColor& text) {
    // Before finish() the count includes the hidden columns, so every laid-out cell of the row is
    // coloured.
    const int columns = column_count();
    for (int c = 0; c < columns; ++c) set_list_item_colour(nullptr, list_, row, c, text);
}

void ListBuilder::finish() {
    // Makes finish() run once; a later call, including the destructor's, returns at once.
    if (finished_) return;
    finished_ = true;
    // The hidden columns go inside the same fill: the view sees one reset for the whole build.
    apply_query_column_visibility_and_widths(list_, class_);
    platform::listview_end_fill(list_);
    set_list_shown(list_, true);
    // The window is closed and released; a later show_progress would create a new one.
    if (progress_) progress_->close();
    progress_.reset();
}

}  // namespace lists
