/*
 * Keeps a list's cells in one compact store and shows them in a QTableView. ListModel holds the
 * column titles and widths and a row-major array of cell references into one byte buffer of
 * length-prefixed UTF-8 texts. It also keeps one tick per row and colours keyed by (row, column).
 * A row inserted or removed in the upper half moves the rows before it into or out of a gap of
 * empty rows in front, so the rest of the list stays put. Replaced texts stay in the buffer as
 * garbage until compaction, and short texts repeated within a column can share one record. The
 * listview_ functions set a view up on first use, and between begin_fill and end_fill one model
 * reset replaces every per-change signal.
 */
#include "platform/listview.h"

#include <QApplication>
#include <QBrush>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStringEncoder>
#include <QTableView>
#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace platform {

// ---- ListModel ----------------------------------------------------------------------------

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

// A table model: an index with a parent has no rows or columns.
int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// True for a cell inside rows_ x columns. The accessors test it before reaching cells_, so
// out-of-range reads come back empty and writes are refused.
bool ListModel::valid(int row, int column) const {
    return row >= 0 && row < rows_ && column >= 0 && column < static_cast<int>(columns_.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !valid(index.row(), index.column())) return {};
    switch (role) {
        case Qt::DisplayRole:
            return text_at(cell_slot(index.row(), index.column()));
        // Both roles read the colour pair in colours_. An invalid colour gives no value, so the
        // view falls back to its own.
        case Qt::ForegroundRole:
        case Qt::BackgroundRole: {
            if (colours_.isEmpty()) return {};
            const auto it = colours_.constFind(key(index.row(), index.column()));
            if (it == colours_.constEnd()) return {};
            const QColor& c = role == Qt::ForegroundRole ? it->text : it->background;
            return c.isValid() ? QVariant(QBrush(c)) : QVariant();
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        // Only column 0 carries a check box, and only while the list is checkable.
        case Qt::CheckStateRole:
            if (!checkable_ || index.column() != 0) return {};
            return row_checked(index.row()) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
    }
}

// The only writable data is the tick in column 0 of a checkable list; every other write is refused
// with false.
bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !checkable_ || !index.isValid() || index.column() != 0)
        return false;
    set_row_checked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

// While filling, no signal is sent: the reset that ends the fill repaints every row.
void ListModel::set_checkable(bool checkable) {
    if (checkable_ == checkable) return;
    checkable_ = checkable;
    if (!filling() && rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, 0), {Qt::CheckStateRole});
}

// Ticks are stored per stored row, so the row index is offset by the gap front_.
bool ListModel::row_checked(int row) const {
    return row >= 0 && row < rows_ && checked_[front_ + size_t(row)] != 0;
}

void ListModel::set_row_checked(int row, bool checked) {
    if (row < 0 || row >= rows_) return;
    char& tick = checked_[front_ + size_t(row)];
    // ticked_ counts ticked rows and changes only when the tick flips, so ticking an already
    // ticked row leaves the count alone; clear_checks relies on the count to stop early.
    if ((tick != 0) != checked) ticked_ += checked ? 1 : -1;
    tick = checked ? 1 : 0;
    if (!filling() && !columns_.empty()) {
        const QModelIndex i = index(row, 0);
        emit dataChanged(i, i, {Qt::CheckStateRole});
    }
}

// Clears every tick and sends one dataChanged from the first to the last cleared row. Example:
// rows 3 and 10 ticked out of 1000 take two finds, the count reaches 0 after row 10, and rows
// 3..10 are reported.
void ListModel::clear_checks() {
    if (ticked_ == 0) return;
    const auto first = checked_.begin() + static_cast<std::ptrdiff_t>(front_);
    int top = -1, bottom = -1;
    // Stops at the last ticked row.
    for (auto it = first; ticked_ > 0; ++it) {
        // The search starts at front_; gap rows are never ticked. Reaching the end while ticks are
        // still counted resets the count to 0.
        it = std::find(it, checked_.end(), char(1));
        if (it == checked_.end()) {
            ticked_ = 0;
            break;
        }
        *it = 0;
        --ticked_;
        const int row = static_cast<int>(it - first);
        if (top < 0) top = row;
        bottom = row;
    }
    if (top >= 0 && !filling() && !columns_.empty())
        emit dataChanged(index(top, 0), index(bottom, 0), {Qt::CheckStateRole});
}

// Only horizontal sections in range have a title and alignment; any other section falls back to
// the base class.
QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return columns_[static_cast<size_t>(section)].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (checkable_ && index.column() == 0)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// resetting_ spans the whole reset. While the header rebuilds its sections, the sectionResized
// handler in setup_report_view leaves the model's widths alone.
void ListModel::start_reset() {
    resetting_ = true;
    beginResetModel();
}

void ListModel::finish_reset() {
    endResetModel();
    resetting_ = false;
}

// Re-lays every stored row, gap included, from old_cols cells to the new count. Example: inserting
// at 1 with 3 old columns turns [a b c] into [a _ b c]; deleting column 1 turns it into [a c] and
// counts b's bytes into garbage_. Ticks are per row and untouched.
void ListModel::rebuild_with_column(int at, bool insert) {
    // columns_ already has its new shape; old rows have one column more or less.
    shared_.clear();  // kept by column
    // Without rows there is nothing to move; the cell storage keeps its capacity for the fill
    // that follows (a list laid out afresh before every fill).
    if (rows_ == 0) {
        cells_.clear();
        checked_.clear();
        front_ = 0;
        return;
    }
    const size_t now_cols = columns_.size();
    const size_t old_cols = insert ? now_cols - 1 : now_cols + 1;
    // The gap in front keeps its place: its rows are empty in either shape.
    const size_t stored = front_ + static_cast<size_t>(rows_);
    std::vector<CellRef> cells;
    cells.reserve(stored * now_cols);
    for (size_t r = 0; r < stored; ++r) {
        const size_t base = r * old_cols;
        for (size_t c = 0; c < old_cols; ++c) {
            if (insert && c == static_cast<size_t>(at)) cells.emplace_back();
            if (!insert && c == static_cast<size_t>(at)) {
                garbage_ += stored_size(cells_[base + c]);
                continue;
            }
            cells.push_back(cells_[base + c]);
        }
        // Inserting at old_cols means appending. The loop never meets c == at, so the empty cell
        // goes after the row's last cell.
        if (insert && static_cast<size_t>(at) == old_cols) cells.emplace_back();
    }
    cells_ = std::move(cells);
}

// Re-keys colours_ after a row or column is inserted (delta 1) or deleted (delta -1) at `at`.
// Example for columns: inserting at 2 moves a colour at 2 to 3 and leaves one at 1; deleting at 2
// drops the colour at 2 and moves the one at 3 to 2.
void ListModel::shift_colours(bool columns, int at, int delta) {
    if (colours_.isEmpty()) return;
    QHash<quint64, CellColour> moved;
    moved.reserve(colours_.size());
    for (auto it = colours_.cbegin(); it != colours_.cend(); ++it) {
        // Keys hold the row in the high 32 bits and the column in the low 32.
        int row = int(quint32(it.key() >> 32));
        int column = int(quint32(it.key()));
        int& index = columns ? column : row;
        if (delta < 0 && index == at) continue;  // the deleted cell's colour goes with it
        if (delta < 0 ? index > at : index >= at) index += delta;
        moved.insert(key(row, column), it.value());
    }
    colours_ = std::move(moved);
}

// An `at` outside 0..count appends. The width is clamped at 0, and the return value is where the
// column went.
int ListModel::insert_column(const QString& title, int width, int at) {
    const int count = static_cast<int>(columns_.size());
    if (at < 0 || at > count) at = count;
    // While filling, the begin/end pairs are skipped; the fill's reset covers them.
    if (!filling()) beginInsertColumns(QModelIndex(), at, at);
    columns_.insert(columns_.begin() + at, Column{title, std::max(0, width)});
    rebuild_with_column(at, true);
    // Appending moves nothing: colours set ahead for a column still to come stay put.
    if (at < count) shift_colours(true, at, 1);
    if (!filling()) endInsertColumns();
    return at;
}

bool ListModel::delete_column(int column) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return false;
    if (!filling()) beginRemoveColumns(QModelIndex(), column, column);
    columns_.erase(columns_.begin() + column);
    rebuild_with_column(column, false);
    shift_colours(true, column, -1);
    if (!filling()) endRemoveColumns();
    return true;
}

// Drops every row with the columns and empties the text buffer; colours_ is left as it is, keyed
// by position.
void ListModel::clear_columns() {
    if (!filling()) start_reset();
    columns_.clear();
    cells_.clear();
    checked_.clear();
    front_ = 0;
    ticked_ = 0;
    text_.clear();
    garbage_ = 0;
    shared_.clear();
    rows_ = 0;
    if (!filling()) finish_reset();
}

QString ListModel::column_title(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return {};
    return columns_[static_cast<size_t>(column)].title;
}

// Returns the first column whose title matches exactly, or -1. delete_column refuses -1, which the
// by-title listview_delete_column relies on.
int ListModel::column_index(const QString& title) const {
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].title == title) return static_cast<int>(c);
    return -1;
}

// -1 marks a column out of range.
int ListModel::column_width(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return -1;
    return columns_[static_cast<size_t>(column)].width;
}

// The signal fires only on a real change, also while filling. setup_report_view resizes the header
// from it, and the header's sectionResized comes back here with the same width, which ends the
// round trip.
void ListModel::set_column_width(int column, int width) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    width = std::max(0, width);
    int& stored = columns_[static_cast<size_t>(column)].width;
    if (stored == width) return;
    stored = width;
    emit column_width_changed(column, width);
}

// Removes every row but keeps the columns. The text buffer empties with the rows, since only cells
// refer to it.
void ListModel::clear_rows() {
    if (rows_ == 0) return;
    const int last = rows_ - 1;
    if (!filling()) beginRemoveRows(QModelIndex(), 0, last);
    cells_.clear();
    checked_.clear();
    front_ = 0;
    ticked_ = 0;
    text_.clear();  // keeps its capacity for the refill
    garbage_ = 0;
    shared_.clear();
    rows_ = 0;
    if (!filling()) endRemoveRows();
}

// `rows` is the row count the list will reach, not how many more: the reservation covers front_
// plus that many stored rows.
void ListModel::reserve_rows(int rows) {
    if (rows <= 0) return;
    cells_.reserve((front_ + static_cast<size_t>(rows)) * columns_.size());
    checked_.reserve(front_ + static_cast<size_t>(rows));
}

// Puts `gap` empty rows in front of the stored rows by copying cells and ticks into new vectors,
// then moves front_ by it. Example: a request for 1 row gives a gap of 250 with 1000 rows, and 64
// with 100 rows.
void ListModel::grow_front_gap(size_t rows) {
    const size_t cols = columns_.size();
    // A quarter of the list more each time: rows put in front one by one move the list
    // again only after a quarter of its length.
    const size_t gap = std::max({rows, static_cast<size_t>(rows_) / 4, size_t(64)});
    const size_t stored = front_ + static_cast<size_t>(rows_);
    std::vector<CellRef> cells;
    cells.reserve((gap + stored) * cols);
    cells.resize(gap * cols);
    cells.insert(cells.end(), cells_.begin(), cells_.end());
    cells_ = std::move(cells);
    std::vector<char> checked;
    checked.reserve(gap + stored);
    checked.resize(gap, 0);
    checked.insert(checked.end(), checked_.begin(), checked_.end());
    checked_ = std::move(checked);
    front_ += gap;
}

// Makes room for an empty row at logical position `at` from the cheaper side. Appending grows the
// tail, a row past the middle moves the rows after it down, and a row in the upper half moves the
// rows before it one up into the gap.
void ListModel::open_row(int at) {
    const size_t cols = columns_.size();
    const auto cell_at = [&](size_t stored_row) {
        return cells_.begin() + static_cast<std::ptrdiff_t>(stored_row * cols);
    };
    const auto tick_at = [&](size_t stored_row) {
        return checked_.begin() + static_cast<std::ptrdiff_t>(stored_row);
    };
    if (at == rows_) {
        cells_.resize(cells_.size() + cols);
        checked_.push_back(0);
        return;
    }
    if (at > rows_ / 2) {
        // Nearer the end: the rows after it move down.
        const size_t stored_row = front_ + static_cast<size_t>(at);
        cells_.insert(cell_at(stored_row), cols, CellRef());
        checked_.insert(tick_at(stored_row), 0);
        return;
    }
    // Nearer the top: the rows before it move up into the gap.
    if (front_ == 0) grow_front_gap(1);
    // Example: with front_ 3 and at 2, stored rows 3 and 4 move to 2 and 3, stored row 4 is
    // cleared, and front_ becomes 2. Logical row 2 is again stored row 4, now empty.
    const size_t top = front_;
    const size_t stored_row = top + static_cast<size_t>(at);
    std::move(cell_at(top), cell_at(stored_row), cell_at(top - 1));
    std::fill(cell_at(stored_row - 1), cell_at(stored_row), CellRef());
    std::move(tick_at(top), tick_at(stored_row), tick_at(top - 1));
    *tick_at(stored_row - 1) = 0;
    --front_;
}

// Counts the row's texts into garbage_ and its tick out of ticked_, then closes the row from the
// nearer side. A row in the lower half is erased; for one in the upper half the rows before it
// move down one and the freed front row joins the gap. Example: front_ 0, row 1 of 10: row 0 moves
// to stored row 1, stored row 0 is cleared, front_ becomes 1.
void ListModel::close_row(int row) {
    const size_t cols = columns_.size();
    const auto cell_at = [&](size_t stored_row) {
        return cells_.begin() + static_cast<std::ptrdiff_t>(stored_row * cols);
    };
    const auto tick_at = [&](size_t stored_row) {
        return checked_.begin() + static_cast<std::ptrdiff_t>(stored_row);
    };
    const size_t stored_row = front_ + static_cast<size_t>(row);
    for (auto it = cell_at(stored_row); it != cell_at(stored_row + 1); ++it)
        garbage_ += stored_size(*it);
    if (*tick_at(stored_row) != 0) --ticked_;
    if (row >= rows_ / 2) {
        cells_.erase(cell_at(stored_row), cell_at(stored_row + 1));
        checked_.erase(tick_at(stored_row));
        return;
    }
    // Nearer the top: the rows before it move down and the gap grows by one row.
    std::move_backward(cell_at(front_), cell_at(stored_row), cell_at(stored_row + 1));
    std::fill(cell_at(front_), cell_at(front_ + 1), CellRef());
    std::move_backward(tick_at(front_), tick_at(stored_row), tick_at(stored_row + 1));
    *tick_at(front_) = 0;
    ++front_;
}

// An `at` outside 0..rows_ appends. Colours at or below the new row move down one; appending moves
// none, so colours set ahead for rows still to come stay put.
int ListModel::insert_row(int at) {
    if (at < 0 || at > rows_) at = rows_;
    if (!filling()) beginInsertRows(QModelIndex(), at, at);
    open_row(at);
    if (at < rows_) shift_colours(false, at, 1);
    ++rows_;
    if (!filling()) endInsertRows();
    return at;
}

// Fills the new row from `cells` in column order: surplus strings are ignored and missing ones
// leave empty cells. The row goes after every stored row, so it starts at the current
// cells_.size().
int ListModel::append_row(const QStringList& cells) {
    const int row = rows_;
    if (!filling()) beginInsertRows(QModelIndex(), row, row);
    const size_t cols = columns_.size();
    const size_t first = cells_.size();
    cells_.resize(first + cols);
    for (size_t c = 0; c < cols && c < static_cast<size_t>(cells.size()); ++c)
        store_text(first + c, cells[static_cast<qsizetype>(c)]);
    checked_.push_back(0);
    ++rows_;
    if (!filling()) endInsertRows();
    return row;
}

// Returns false for a row outside the list; colours below it move up one.
bool ListModel::delete_row(int row) {
    if (row < 0 || row >= rows_) return false;
    if (!filling()) beginRemoveRows(QModelIndex(), row, row);
    close_row(row);
    shift_colours(false, row, -1);
    --rows_;
    if (!filling()) endRemoveRows();
    return true;
}

QString ListModel::cell_text(int row, int column) const {
    if (!valid(row, column)) return {};
    return text_at(cell_slot(row, column));
}

// The view points into the shared text buffer. A later store can reallocate or compact that
// buffer, so the view holds only until the next write to the model.
std::string_view ListModel::cell_utf8(int row, int column) const {
    if (!valid(row, column)) return {};
    return text_of(cells_[cell_slot(row, column)]);
}

bool ListModel::set_cell_text(int row, int column, const QString& text) {
    if (!valid(row, column)) return false;
    store_text(cell_slot(row, column), text);
    if (!filling()) {
        const QModelIndex i = index(row, column);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
    return true;
}

// A size of 0 or less stores an empty cell. The bytes are kept as given and decoded as UTF-8 on
// read.
bool ListModel::set_cell_utf8(int row, int column, const char* utf8, qsizetype size) {
    if (!valid(row, column)) return false;
    store_utf8(cell_slot(row, column), utf8, size > 0 ? static_cast<size_t>(size) : 0);
    if (!filling()) {
        const QModelIndex i = index(row, column);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
    return true;
}

QString ListModel::text_at(size_t slot) const {
    const std::string_view text = text_of(cells_[slot]);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

// A text's length in front of its bytes: seven bits a byte, lowest first.
size_t length_size(size_t length) {
    // Example: a length of 100 needs one byte, 300 needs two.
    size_t bytes = 1;
    for (; length >= 0x80; length >>= 7) ++bytes;
    return bytes;
}

char* write_length(char* at, size_t length) {
    // Writes the low seven bits first, with the top bit set on every byte but the last. Example:
    // 300 is written as 0xAC 0x02.
    for (; length >= 0x80; length >>= 7) *at++ = static_cast<char>((length & 0x7f) | 0x80);
    *at++ = static_cast<char>(length);
    return at;
}

size_t read_length(const char* at, size_t* length_bytes) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    size_t length = 0;
    size_t i = 0;
    // Reads bytes until one has the top bit clear. Example: 0xAC 0x02 gives 0x2C + (2 << 7) = 300,
    // with two length bytes.
    for (int shift = 0;; shift += 7) {
        const unsigned char b = bytes[i++];
        length |= size_t(b & 0x7f) << shift;
        if (!(b & 0x80)) break;
    }
    *length_bytes = i;
    return length;
}

// A stored text's bytes, its length in front included.
size_t record_length(const char* at) {
    size_t length_bytes = 0;
    const size_t length = read_length(at, &length_bytes);
    return length_bytes + length;
}

}  // namespace

// Returns the whole record with its length in front. Comparing two records this way compares their
// lengths and bytes at once.
std::string_view ListModel::record_at(size_t at) const {
    return std::string_view(text_.data() + at, record_length(text_.data() + at));
}

// Offset 0 is the empty text; byte 0 of the buffer never starts a record.
std::string_view ListModel::text_of(CellRef cell) const {
    if (cell.at == 0) return {};
    size_t length_bytes = 0;
    const size_t length = read_length(text_.data() + cell.at, &length_bytes);
    return std::string_view(text_.data() + cell.at + length_bytes, length);
}

// The bytes a cell's record takes, or 0 for an empty cell; this is what goes into garbage_ when
// the cell stops using it.
size_t ListModel::stored_size(CellRef cell) const {
    return cell.at == 0 ? 0 : record_length(text_.data() + cell.at);
}

// CellRef keeps a 32-bit offset, so the buffer may not grow past the largest quint32. When it
// would, the buffer is compacted once, and the answer is whether the text fits after that. False
// leaves the caller's cell empty.
bool ListModel::make_room(size_t size) {
    constexpr size_t limit = std::numeric_limits<quint32>::max();
    // Cells written again and again (a handler updating one row) leave their old texts behind;
    // once they are most of the buffer, it is rebuilt.
    if (garbage_ > 65536 && garbage_ > text_.size() / 2) compact_text();
    // Room for the length in front too, and the byte at the start that no text takes (a cell
    // at 0 is empty).
    size += length_size(size);
    // A fresh buffer gets its unused first byte here, so no record starts at 0.
    if (text_.size() == 0) text_.resize(1);
    if (text_.size() + size <= limit) return true;
    compact_text();
    return text_.size() + size <= limit;
}

// The old text is counted as garbage and the cell emptied before make_room, so a compaction it
// starts does not copy the text being replaced. The new record is appended, and keep_appended may
// swap it for an equal record already in the column.
void ListModel::store_utf8(size_t slot, const char* utf8, size_t size) {
    garbage_ += stored_size(cells_[slot]);
    cells_[slot] = CellRef();
    if (size == 0 || !make_room(size)) return;
    const size_t start = text_.size();
    text_.resize(start + length_size(size) + size);
    std::memcpy(write_length(text_.data() + start, size), utf8, size);
    cells_[slot] = keep_appended(slot % columns_.size(), start);
}

// Same order as store_utf8: the old text goes to garbage and the cell is emptied before asking
// room for the longest possible encoding.
void ListModel::store_text(size_t slot, QStringView text) {
    garbage_ += stored_size(cells_[slot]);
    cells_[slot] = CellRef();
    if (text.isEmpty()) return;
    // At most three bytes of UTF-8 per UTF-16 code unit.
    const size_t most = static_cast<size_t>(text.size()) * 3;
    if (!make_room(most)) return;
    const size_t start = text_.size();
    // Written after room for the longest length, then moved up to the length it has.
    const size_t room = length_size(most);
    text_.resize(start + room + most);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char* begin = text_.data() + start + room;
    // appendToBuffer returns the end of what it wrote.
    const auto written = static_cast<size_t>(encoder.appendToBuffer(begin, text) - begin);
    char* bytes = write_length(text_.data() + start, written);
    // The ranges overlap when the real prefix is shorter than the room kept, hence memmove.
    // Example: 50 ASCII units reserve 150 bytes after a 2-byte prefix; the 50 bytes written need a
    // 1-byte prefix, move one byte down, and the buffer is cut to start + 51.
    std::memmove(bytes, begin, written);
    text_.resize(static_cast<size_t>(bytes - text_.data()) + written);
    cells_[slot] = keep_appended(slot % columns_.size(), start);
}

// Interns the record just appended at `start` in a per-column open-addressed table of power-of-two
// size with linear probing. When an equal record is known, the appended bytes are cut off again;
// that works only because the record is the last thing in the buffer.
ListModel::CellRef ListModel::keep_appended(size_t column, size_t start) {
    const CellRef appended{static_cast<quint32>(start)};
    const size_t size = text_.size() - start;  // the length in front included
    if (size > kLongestShared) return appended;
    // Tables come into being lazily, one per column.
    if (shared_.size() < columns_.size()) shared_.resize(columns_.size());
    SharedTexts& table = shared_[column];
    if (table.given_up) return appended;
    if (table.entries.empty()) table.entries.resize(1024);
    const std::string_view record(text_.data() + start, size);
    const size_t mask = table.entries.size() - 1;
    size_t i = qHash(QByteArrayView(record.data(), static_cast<qsizetype>(size))) & mask;
    ++table.looked;
    // The table is kept at most half full, so probing always meets an empty entry and ends.
    for (; table.entries[i].at != 0; i = (i + 1) & mask) {
        const CellRef known = table.entries[i];
        if (record_at(known.at) == record) {
            ++table.found;
            text_.resize(start);
            return known;
        }
    }
    // A column whose texts hardly repeat (serial numbers) is not worth the look-ups.
    if (table.looked >= 4096 && table.found * 4 < table.looked) {
        // The check runs only on a miss. Example: after 4096 look-ups, 1000 hits give the column
        // up (4000 < 4096) and 1024 keep it. A given-up table releases its entries.
        table = SharedTexts();
        table.given_up = true;
        return appended;
    }
    // A full table still answers look-ups but learns no new texts.
    if (table.used >= kMostShared) return appended;
    table.entries[i] = appended;
    // Example: with 1024 entries, adding the 513th text doubles the table to 2048 and places every
    // entry again by its hash.
    if (++table.used * 2 > table.entries.size()) {
        // Twice the room, every known text placed again.
        std::vector<CellRef> old(table.entries.size() * 2);
        old.swap(table.entries);
        const size_t wider = table.entries.size() - 1;
        for (const CellRef known : old) {
            if (known.at == 0) continue;
            const std::string_view text = record_at(known.at);
            size_t at = qHash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))) &
                        wider;
            while (table.entries[at].at != 0) at = (at + 1) & wider;
            table.entries[at] = known;
        }
    }
    return appended;
}

void ListModel::compact_text() {
    // Every cell's text is stored again into a fresh buffer, so cells sharing a text share it
    // there too.
    TextBuffer old;
    old = std::move(text_);
    // Live bytes are at most the old size less garbage_; the min keeps that subtraction from
    // wrapping.
    text_.reserve(old.size() - std::min(garbage_, old.size()));
    text_.resize(1);  // no text at 0
    // The tables point into the old buffer; keep_appended refills them as records are copied.
    shared_.clear();
    const size_t cols = columns_.size();
    for (size_t slot = 0; slot < cells_.size(); ++slot) {
        CellRef& cell = cells_[slot];
        if (cell.at == 0) continue;
        const size_t start = text_.size();
        const size_t length = record_length(old.data() + cell.at);
        text_.append(old.data() + cell.at, length);
        cell = keep_appended(slot % cols, start);
    }
    garbage_ = 0;
}

// Grows to the largest of the request, twice the capacity and 4096 bytes through realloc, and
// throws std::bad_alloc when realloc fails. Example: asking 5000 bytes with 4096 held gives 8192.
void ListModel::TextBuffer::reserve(size_t bytes) {
    if (bytes <= capacity_) return;
    // Doubling costs only address space: pages are resident once written.
    const size_t grown = std::max({bytes, capacity_ * 2, size_t(4096)});
    void* moved = std::realloc(data_, grown);
    if (!moved) throw std::bad_alloc();
    data_ = static_cast<char*>(moved);
    capacity_ = grown;
}

// Negative positions are ignored, and two invalid colours remove the entry. The view is told only
// about a cell that exists, and not while filling.
void ListModel::set_cell_colour(int row, int column, const QColor& text, const QColor& background) {
    if (row < 0 || column < 0) return;
    // Kept even for cells that do not exist yet: a filler may colour before it appends.
    if (!text.isValid() && !background.isValid())
        colours_.remove(key(row, column));
    else
        colours_.insert(key(row, column), CellColour{text, background});
    if (!filling() && valid(row, column)) {
        const QModelIndex i = index(row, column);
        emit dataChanged(i, i, {Qt::ForegroundRole, Qt::BackgroundRole});
    }
}

// A cell with no entry gets a default CellColour, both colours invalid.
CellColour ListModel::cell_colour(int row, int column) const {
    if (row < 0 || column < 0) return {};
    return colours_.value(key(row, column));
}

void ListModel::clear_cell_colour(int row, int column) { set_cell_colour(row, column, {}, {}); }

// Sends one dataChanged over the whole grid, since any cell may have lost its colours.
void ListModel::clear_cell_colours() {
    if (colours_.isEmpty()) return;
    colours_.clear();
    if (!filling() && rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(columns_.size()) - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
}

// Fills nest: only the outermost begin_fill starts the reset, and only its matching end_fill
// finishes it. In between, filling() holds and every per-change signal is skipped, so views learn
// of the whole fill at once.
void ListModel::begin_fill() {
    if (fill_depth_++ == 0) start_reset();
}

// An end_fill without a matching begin_fill is ignored.
void ListModel::end_fill() {
    if (fill_depth_ == 0) return;
    if (--fill_depth_ == 0) finish_reset();
}

// ---- ListCellDelegate ---------------------------------------------------------------------

void ListCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // A cell without colours of its own is painted by the style as usual.
    const QVariant fg = index.data(Qt::ForegroundRole);
    const QVariant bg = index.data(Qt::BackgroundRole);
    if (!fg.isValid() && !bg.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Drawn by hand: a style sheet that colours items would otherwise win over the roles.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The text rect is taken while the option still holds the text, as the style lays the item out
    // with it.
    const QRect text_rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const QString text = opt.text;
    // The style draws the panel, selection and focus without text; the text is drawn below in the
    // chosen colour.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = opt.state & QStyle::State_Selected;
    painter->save();
    // A selected cell keeps the style's highlight; otherwise the cell's background covers the
    // panel.
    if (bg.isValid() && !selected) painter->fillRect(opt.rect, bg.value<QBrush>());
    // The pen is the highlighted-text colour when selected, else the cell's foreground, else the
    // palette's text colour.
    QColor pen = opt.palette.color(QPalette::Text);
    if (selected)
        pen = opt.palette.color(QPalette::HighlightedText);
    else if (fg.isValid())
        pen = fg.value<QBrush>().color();
    painter->setPen(pen);
    painter->setFont(opt.font);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect r = text_rect.adjusted(margin, 0, -margin, 0);
    // Text wider than the inset rect is elided by the item's elide mode.
    painter->drawText(r, static_cast<int>(opt.displayAlignment),
                      opt.fontMetrics.elidedText(text, opt.textElideMode, r.width()));
    painter->restore();
}

// ---- views --------------------------------------------------------------------------------

namespace {

// A dynamic property marks a view already set up, so setup_report_view returns early on a second
// call.
const char kSetUpProperty[] = "platform_report_view";

// Sets header sections first..last to the model's widths. Width 0 is kept, since the header's
// minimum section size is set to 0.
void apply_widths(QTableView* view, ListModel* model, int first, int last) {
    QHeaderView* header = view->horizontalHeader();
    for (int c = first; c <= last; ++c) header->resizeSection(c, model->column_width(c));
}

}  // namespace

// Turns a QTableView into a list view. It keeps a ListModel already set or installs a new one
// parented to the view, then sets the delegate, single-row selection without editing, fixed row
// heights and header behaviour. Finally it ties the header's widths and the model's together in
// both directions.
void setup_report_view(QTableView* view) {
    if (!view || view->property(kSetUpProperty).toBool()) return;
    auto* model = qobject_cast<ListModel*>(view->model());
    if (!model) {
        model = new ListModel(view);
        view->setModel(model);
    }
    view->setItemDelegate(new ListCellDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(false);
    view->setSortingEnabled(false);
    view->setWordWrap(false);
    view->setTabKeyNavigation(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    // Fixed heights keep a list of 100,000 rows as cheap as one of ten.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is the font height plus six pixels.
    rows->setDefaultSectionSize(view->fontMetrics().height() + 6);

    QHeaderView* header = view->horizontalHeader();
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(0);  // width 0 hides a column, as the column settings use it

    apply_widths(view, model, 0, model->columnCount() - 1);
    // Model to header. The header's sectionResized then calls set_column_width with the same
    // width, which changes nothing.
    QObject::connect(model, &ListModel::column_width_changed, view, [view](int column, int width) {
        view->horizontalHeader()->resizeSection(column, width);
    });
    // A reset rebuilds the header's sections at the default size.
    QObject::connect(model, &QAbstractItemModel::modelReset, view,
                     [view, model] { apply_widths(view, model, 0, model->columnCount() - 1); });
    // New columns take their model width instead of the default section size.
    QObject::connect(model, &QAbstractItemModel::columnsInserted, view,
                     [view, model](const QModelIndex&, int first, int last) {
                         apply_widths(view, model, first, last);
                     });
    // Widths the user drags go back into the model (saving column widths reads them there).
    QObject::connect(header, &QHeaderView::sectionResized, model,
                     [model](int column, int, int width) {
                         // Outside a reset, a width the user drags is written back to the model.
                         if (!model->resetting()) model->set_column_width(column, width);
                     });
    view->setProperty(kSetUpProperty, true);
}

QTableView* make_report_view(QWidget* parent) {
    auto* view = new QTableView(parent);
    setup_report_view(view);
    return view;
}

ListModel* listview_model(QTableView* view) {
    if (!view) return nullptr;
    // Called once per cell by fillers: a cheap test before the full set-up.
    if (auto* model = qobject_cast<ListModel*>(view->model());
        model && qobject_cast<ListCellDelegate*>(view->itemDelegate()))
        return model;
    // Any other view goes through setup_report_view, which installs the model and delegate if the
    // view is not yet set up.
    setup_report_view(view);
    return qobject_cast<ListModel*>(view->model());
}

int listview_insert_column(QTableView* view, const QString& title, int width) {
    return listview_model(view)->insert_column(title, width);
}

bool listview_delete_column(QTableView* view, int column) {
    return listview_model(view)->delete_column(column);
}

// An unknown title gives -1, which delete_column refuses with false.
bool listview_delete_column(QTableView* view, const QString& title) {
    ListModel* model = listview_model(view);
    return model->delete_column(model->column_index(title));
}

void listview_clear_columns(QTableView* view) { listview_model(view)->clear_columns(); }

void listview_clear_rows(QTableView* view) { listview_model(view)->clear_rows(); }

int listview_insert_row(QTableView* view) { return listview_model(view)->insert_row(); }

bool listview_delete_row(QTableView* view, int row) {
    return listview_model(view)->delete_row(row);
}

bool listview_set_cell_text(QTableView* view, int row, int column, const QString& text) {
    return listview_model(view)->set_cell_text(row, column, text);
}

QString listview_cell_text(QTableView* view, int row, int column) {
    return listview_model(view)->cell_text(row, column);
}

int listview_column_index(QTableView* view, const QString& title) {
    return listview_model(view)->column_index(title);
}

int listview_selected_row(QTableView* view) {
    // Called for its set-up, which makes selection single and by rows.
    listview_model(view);
    const QItemSelectionModel* selection = view->selectionModel();
    if (!selection) return -1;
    // Returns the smallest selected row, or -1 when nothing is selected.
    int row = -1;
    for (const QModelIndex& i : selection->selectedIndexes())
        if (row < 0 || i.row() < row) row = i.row();
    return row;
}

void listview_select_row(QTableView* view, int row) {
    ListModel* model = listview_model(view);
    QItemSelectionModel* selection = view->selectionModel();
    if (!selection) return;
    // A row outside the list, or a list without columns (no index to make current), clears the
    // selection and the current cell.
    if (row < 0 || row >= model->rowCount() || model->columnCount() == 0) {
        selection->clearSelection();
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex first = model->index(row, 0);
    // Column 0 becomes current and the whole row is selected, then scrolled into view.
    selection->setCurrentIndex(first,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(first);
}

int listview_row_count(QTableView* view) { return listview_model(view)->rowCount(); }

int listview_column_count(QTableView* view) { return listview_model(view)->columnCount(); }

QString listview_column_title(QTableView* view, int column) {
    return listview_model(view)->column_title(column);
}

void listview_set_column_width(QTableView* view, int column, int width) {
    listview_model(view)->set_column_width(column, width);
}

int listview_column_width(QTableView* view, int column) {
    return listview_model(view)->column_width(column);
}

// Only ever widens: a column keeps its width when its title and texts already fit.
void listview_widen_columns_to_text(QTableView* view) {
    ListModel* model = listview_model(view);
    // A cell's text as the sum of its characters' widths, each measured once: a report of tens
    // of thousands of rows is measured in a few milliseconds.
    const QFontMetrics metrics(view->font());
    QHash<char16_t, int> advances;
    const auto text_width = [&](const QString& text) {
        int width = 0;
        for (const QChar c : text) {
            auto it = advances.constFind(c.unicode());
            if (it == advances.constEnd())
                it = advances.insert(c.unicode(), metrics.horizontalAdvance(c));
            width += *it;
        }
        return width;
    };
    // The room the delegate and the grid line leave around a cell's text.
    constexpr int kCellPadding = 16;
    const QHeaderView* header = view->horizontalHeader();
    const QFontMetrics header_metrics(header->font());
    for (int column = 0; column < model->columnCount(); ++column) {
        // needed starts at the title's width in the header font, then takes the widest cell text
        // in the view font.
        int needed = header_metrics.horizontalAdvance(model->column_title(column));
        for (int row = 0; row < model->rowCount(); ++row)
            needed = std::max(needed, text_width(model->cell_text(row, column)));
        // The title as the header draws it, with the margins the skin gives its sections.
        const int title = column < header->count() ? header->sectionSizeHint(column) : 0;
        // Example: a widest text of 120 and a title hint of 90 give 136.
        const int width = std::max(needed + kCellPadding, title);
        if (width > model->column_width(column)) model->set_column_width(column, width);
    }
}

void listview_set_cell_colour(QTableView* view, int row, int column, const QColor& text,
                              const QColor& background) {
    listview_model(view)->set_cell_colour(row, column, text, background);
}

void listview_clear_cell_colour(QTableView* view, int row, int column) {
    listview_model(view)->clear_cell_colour(row, column);
}

void listview_clear_cell_colours(QTableView* view) { listview_model(view)->clear_cell_colours(); }

void listview_set_checkable(QTableView* view, bool checkable) {
    listview_model(view)->set_checkable(checkable);
}

bool listview_row_checked(QTableView* view, int row) {
    return listview_model(view)->row_checked(row);
}

void listview_set_row_checked(QTableView* view, int row, bool checked) {
    listview_model(view)->set_row_checked(row, checked);
}

// Pairs with listview_end_fill; between the two, changes reach the view only when the outermost
// fill ends.
void listview_begin_fill(QTableView* view) { listview_model(view)->begin_fill(); }

void listview_end_fill(QTableView* view) { listview_model(view)->end_fill(); }

}  // namespace platform
