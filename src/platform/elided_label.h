#pragma once
// A label that keeps a text of any length (an address, a street) to a set number of lines: the
// text wraps on them and what does not fit ends in "…", so a long text neither widens nor
// heightens its window and the lists beside it keep their rows. Its tool tip shows the text
// whole; text() is always the whole text.
#include <QLabel>

namespace platform {

class ElidedLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int lines READ lines WRITE setLines)

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    int lines() const { return lines_; }
    void setLines(int lines);
    // QLabel's, hidden: the whole text is kept, shown on the label's lines.
    void setText(const QString& text);
    void clear();
    // Whether the text as shown now is cut.
    bool elided() const { return elided_; }
    // The lines as they show at the label's width; `cut` tells whether the last ends in "…".
    QStringList shown_lines(bool* cut = nullptr) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void lay_out();

    int lines_ = 1;
    bool elided_ = false;
};

}  // namespace platform
