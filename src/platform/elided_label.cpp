/*
 * Draws a label's text on at most `lines_` wrapped lines, eliding only the last. `setText`,
 * `setLines` and `resizeEvent` all end in `lay_out`, which runs `shown_lines` once to refresh
 * `elided_`, sets the tool tip to the whole text and schedules a repaint. `paintEvent` lays the
 * lines out again at the current width and draws each in a row one line spacing high. The size
 * hints fix the height to the line count and let the width shrink to nothing.
 */
#include "platform/elided_label.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>

namespace platform {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // As wide as the layout gives it, whatever the text's length; as high as its lines.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setLines(int lines) {
    // Clamped to at least one line; `updateGeometry` follows because the height in `sizeHint`
    // depends on the count.
    lines_ = std::max(1, lines);
    updateGeometry();
    lay_out();
}

void ElidedLabel::setText(const QString& text) {
    QLabel::setText(text);
    lay_out();
}

void ElidedLabel::clear() { setText(QString()); }

// With no text or no width left inside the margins, it returns no lines and `cut` stays false.
QStringList ElidedLabel::shown_lines(bool* cut) const {
    if (cut) *cut = false;
    const int width = contentsRect().width() - 2 * margin();
    if (text().isEmpty() || width <= 0) return {};
    QString laid = text();
    // A line separator makes QTextLayout break there, so the text's own line breaks stay breaks.
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    qsizetype rest = laid.size();
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == lines_ - 1) {
            rest = line.textStart();
            break;
        }
        // A wrapped line's range includes the separator that ended it, so that separator is
        // removed here.
        lines << laid.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
    }
    layout.endLayout();
    // The last line holds what is left, cut to the width with "…" when it is more.
    if (rest < laid.size()) {
        const QString left = laid.mid(rest).replace(QChar::LineSeparator, u' ');
        lines << fontMetrics().elidedText(left, Qt::ElideRight, width);
        // Cut only when eliding changed the joined rest, that is, when "…" was put in.
        if (cut) *cut = lines.last() != left;
    }
    return lines;
}

void ElidedLabel::lay_out() {
    bool cut = false;
    shown_lines(&cut);
    elided_ = cut;
    setToolTip(text());
    update();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    const int height = lines_ * fontMetrics().lineSpacing() + 2 * margin() + m.top() + m.bottom();
    // Room for a short text; a longer one takes what the layout gives and is cut to it.
    const int width = fontMetrics().horizontalAdvance(QString(8, QChar(0x56FD))) + 2 * margin() +
                      m.left() + m.right();
    return {width, height};
}

// A zero minimum width lets a layout squeeze the label to any width; the text is then cut to it.
QSize ElidedLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect box =
        contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    const QStringList shown = shown_lines();
    const int step = fontMetrics().lineSpacing();
    const Qt::Alignment align = alignment();
    int y = box.top();
    // Centring adds half the free height. In a 60-pixel box with 2 lines of 20, `y` moves down by
    // 10. Bottom alignment puts the last line's foot on the box's bottom.
    if (align & Qt::AlignVCenter) y += (box.height() - int(shown.size()) * step) / 2;
    if (align & Qt::AlignBottom) y = box.bottom() + 1 - int(shown.size()) * step;
    for (const QString& line : shown) {
        style()->drawItemText(
            &painter, QRect(box.left(), y, box.width(), step),
            int(align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
            palette(), isEnabled(), line, foregroundRole());
        y += step;
    }
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    lay_out();
}

}  // namespace platform
