#include "reports/report_engine.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRawFont>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/pdf_glyph_recorder.h"
#include "platform/query.h"
#include "reports/print_database.h"

namespace reports {

namespace {

QString& direct_print_file() {
    static QString path;
    return path;
}

Qt::Alignment qt_align(ItemAlign a) {
    switch (a) {
        case ItemAlign::Center:
            return Qt::AlignHCenter;
        case ItemAlign::Right:
            return Qt::AlignRight;
        case ItemAlign::Left:
            break;
    }
    return Qt::AlignLeft;
}

// The font of a template item; `stretch` narrows its characters (percent of their width).
QFont print_font(const TemplateFont& f, int stretch = 100) {
    platform::GridFont g;
    g.Name = f.name;
    g.Size = f.size;
    g.Bold = f.bold;
    QFont font = platform::resolve_print_font(g);
    if (stretch != 100) font.setStretch(stretch);
    return font;
}

// The smallest size a text item is set at to make it fit its box, and the step down to it.
constexpr double kSmallestPrintPoints = 6.0;
constexpr double kPrintPointStep = 0.25;
// Below that size a text is set narrower instead, its height kept: a company's name or an
// address as long as the register holds then still prints whole on two lines of a box one line
// high, where smaller type would no longer be read easily.
constexpr int kNarrowestStretch = 75;
constexpr int kStretchStep = 5;

// Millimetres to device pixels.
struct Scale {
    double per_mm;
    double operator()(double mm) const { return mm * per_mm; }
    QRectF rect(double x, double y, double w, double h) const {
        return QRectF((*this)(x), (*this)(y), (*this)(w), (*this)(h));
    }
};

class Painter {
public:
    Painter(const ReportEngine& engine, QPainter& painter, QPagedPaintDevice& device,
            const ReportRows& master, const ReportRows& detail, platform::PdfGlyphRecorder* record)
        : engine_(engine),
          t_(engine.report_template()),
          p_(painter),
          device_(device),
          s_{device.logicalDpiY() / 25.4},
          master_(master),
          detail_(detail),
          record_(record) {}

    int run() {
        const TemplatePage& page = t_.page;
        const double bottom = page.height - page.bottom;
        double y = page.top;
        int pages = 1;
        draw_band(t_.header, y);
        y += t_.header.height;
        if (t_.detail) {
            const TemplateDetail& d = *t_.detail;
            draw_detail_header(d, y);
            y += d.header_height;
            for (size_t r = 0; r < detail_.rows.size(); ++r) {
                if (y + d.row_height > bottom + 1e-6) {
                    new_page(pages);
                    y = page.top;
                    draw_detail_header(d, y);
                    y += d.header_height;
                }
                draw_detail_row(d, static_cast<int>(r), y);
                y += d.row_height;
            }
        }
        if (!t_.footer.items.empty() && y + t_.footer.height > bottom + 1e-6 && y > page.top) {
            new_page(pages);
            y = page.top;
        }
        draw_band(t_.footer, y);
        return pages;
    }

private:
    void new_page(int& pages) {
        device_.newPage();
        ++pages;
    }

    void draw_text(const QRectF& box, const QString& text, const TemplateFont& font,
                   ItemAlign align, bool border) {
        if (border) {
            p_.setPen(QPen(Qt::black, s_(0.2)));
            p_.setBrush(Qt::NoBrush);
            p_.drawRect(box);
        }
        if (text.isEmpty()) return;
        const double pad = s_(0.8);
        const QRectF inner = box.adjusted(pad, 0, -pad, 0);
        const SetText set = fit_text(inner, qt_align(align), text, font);
        p_.setPen(Qt::black);
        // Centred upright in the box, as the lines and the glyphs' ink take room.
        const double height = set.bottom - set.top;
        set.layout->draw(
            &p_, QPointF(inner.left(), inner.top() + (inner.height() - height) / 2 - set.top));
        if (record_) record_->record(*set.layout);
    }

    // A text laid out in lines of the box's width. The lines follow each other at the height of
    // the item's font, whatever font a character it lacks is drawn from: a fallback font's taller
    // line metrics would make two lines of a name need more room than their glyphs take. What the
    // text needs upright is the lines' room and the ink of every glyph actually drawn.
    struct SetText {
        std::unique_ptr<QTextLayout> layout;
        double width = 0;            // the widest line
        double top = 0, bottom = 0;  // from the first line's top
    };
    SetText set_text(const QString& text, const QFont& font, double width,
                     Qt::Alignment align) const {
        SetText set;
        set.layout = std::make_unique<QTextLayout>(text, font, &device_);
        QTextOption option(align);
        option.setWrapMode(QTextOption::WordWrap);
        set.layout->setTextOption(option);
        const QFontMetricsF metrics(font, &device_);
        const double step = metrics.ascent() + metrics.descent();
        int lines = 0;
        set.layout->beginLayout();
        for (QTextLine line = set.layout->createLine(); line.isValid();
             line = set.layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, lines * step + metrics.ascent() - line.ascent()));
            set.width = std::max(set.width, line.naturalTextWidth());
            ++lines;
        }
        set.layout->endLayout();
        set.bottom = lines * step;
        for (const QGlyphRun& run : set.layout->glyphRuns()) {
            const QRawFont font_drawn = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> places = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < places.size(); ++i) {
                const QRectF ink = font_drawn.boundingRect(glyphs[i]).translated(places[i]);
                if (ink.isEmpty()) continue;
                set.top = std::min(set.top, ink.top());
                set.bottom = std::max(set.bottom, ink.bottom());
            }
        }
        return set;
    }

    // Whether the text, set at this font, lies within the box.
    bool fits(const QRectF& box, Qt::Alignment align, const QString& text, const QFont& font,
              SetText* set) const {
        SetText tried = set_text(text, font, box.width(), align);
        const double slack = s_(0.05);
        const bool within =
            tried.width <= box.width() + slack && tried.bottom - tried.top <= box.height() + slack;
        if (within) *set = std::move(tried);
        return within;
    }

    // A text too long for its box is set smaller, step by step down to a size still easily
    // read on paper, then narrower at that size, so that a long name or address prints whole;
    // what even the narrowest type cannot hold ends in "…".
    SetText fit_text(const QRectF& box, Qt::Alignment align, const QString& text,
                     const TemplateFont& font) {
        SetText set;
        TemplateFont f = font;
        if (fits(box, align, text, print_font(f), &set)) return set;
        const double floor = std::min(f.size, kSmallestPrintPoints);
        while (f.size > floor) {
            f.size = std::max(floor, f.size - kPrintPointStep);
            if (fits(box, align, text, print_font(f), &set)) return set;
        }
        for (int stretch = 100 - kStretchStep; stretch >= kNarrowestStretch;
             stretch -= kStretchStep)
            if (fits(box, align, text, print_font(f, stretch), &set)) return set;
        // The longest beginning that fits with the ellipsis, found by halving.
        const QFont narrowest = print_font(f, kNarrowestStretch);
        const QString ellipsis = QStringLiteral("…");
        qsizetype good = 0, bad = text.size();
        while (bad - good > 1) {
            const qsizetype mid = (good + bad) / 2;
            if (fits(box, align, text.left(mid) + ellipsis, narrowest, &set))
                good = mid;
            else
                bad = mid;
        }
        // Never end on the first half of a character outside the basic plane.
        if (good > 0 && text[good - 1].isHighSurrogate()) --good;
        return set_text(text.left(good) + ellipsis, narrowest, box.width(), align);
    }

    void draw_band(const TemplateBand& band, double top) {
        const double left = t_.page.left;
        for (const TemplateItem& it : band.items) {
            const QRectF box = s_.rect(left + it.x, top + it.y, it.w, it.h);
            switch (it.kind) {
                case ItemKind::Text:
                    draw_text(box, engine_.expand_text(it.text), it.font, it.align, it.border);
                    break;
                case ItemKind::Field: {
                    const ReportRows::Value v = master_.field_value(0, it.field);
                    draw_text(box, format_template_value(v.text, v.number, v.null, it.format),
                              it.font, it.align, it.border);
                    break;
                }
                case ItemKind::Picture: {
                    const QImage image = QImage::fromData(it.picture);
                    if (image.isNull()) break;
                    const QSizeF fitted =
                        QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
                    p_.drawImage(QRectF(box.topLeft(), fitted), image);
                    if (it.border) {
                        p_.setPen(QPen(Qt::black, s_(0.2)));
                        p_.drawRect(box);
                    }
                    break;
                }
            }
        }
    }

    void draw_detail_header(const TemplateDetail& d, double top) {
        double x = t_.page.left;
        TemplateFont bold = d.font;
        bold.bold = true;
        for (const TemplateColumn& c : d.columns) {
            draw_text(s_.rect(x, top, c.width, d.header_height), c.title, bold, ItemAlign::Center,
                      true);
            x += c.width;
        }
    }

    void draw_detail_row(const TemplateDetail& d, int row, double top) {
        double x = t_.page.left;
        for (const TemplateColumn& c : d.columns) {
            const ReportRows::Value v = detail_.field_value(row, c.field);
            draw_text(s_.rect(x, top, c.width, d.row_height),
                      format_template_value(v.text, v.number, v.null, c.format), d.font, c.align,
                      true);
            x += c.width;
        }
    }

    const ReportEngine& engine_;
    const ReportTemplate& t_;
    QPainter& p_;
    QPagedPaintDevice& device_;
    Scale s_;
    const ReportRows& master_;
    const ReportRows& detail_;
    platform::PdfGlyphRecorder* record_;
};

}  // namespace

ReportRows::Value ReportRows::field_value(int row, const QString& name) const {
    const int col = names.indexOf(name, 0);
    int index = col;
    if (index < 0) {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) index = i;
    }
    if (row < 0 || row >= static_cast<int>(rows.size()) || index < 0) return {};
    return rows[static_cast<size_t>(row)][static_cast<size_t>(index)];
}

void ReportRecordset::ConnectionString(const QString& text) {
    if (engine_) engine_->set_detail_source(text, engine_->detail_query());
}

void ReportRecordset::QuerySQL(const QString& sql) {
    if (engine_) engine_->set_detail_source(engine_->detail_connection_text(), sql);
}

ReportEngine::ReportEngine(QObject* parent) : QObject(parent) {}

bool ReportEngine::LoadFromFile(const QString& path) {
    auto loaded = load_template_file(path, &load_error_);
    if (!loaded) {
        template_ = ReportTemplate{};
        loaded_ = false;
        return false;
    }
    template_ = std::move(*loaded);
    loaded_ = true;
    load_error_.clear();
    return true;
}

bool ReportEngine::SaveToFile(const QString& path) { return save_template_file(template_, path); }

void ReportEngine::set_report_template(const ReportTemplate& report) {
    template_ = report;
    loaded_ = true;
}

void ReportEngine::set_detail_source(const QString& connection_text, const QString& sql) {
    detail_connection_ = connection_text;
    detail_query_ = sql;
}

void ReportEngine::set_text_variable(const QString& name, const QString& value) {
    for (auto& [key, text] : variables_)
        if (key == name) {
            text = value;
            return;
        }
    variables_.emplace_back(name, value);
}

QString ReportEngine::expand_text(const QString& text) const {
    QString out = text;
    for (const auto& [key, value] : variables_)
        out.replace(QLatin1Char('{') + key + QLatin1Char('}'), value);
    return out;
}

QString ReportEngine::database_file(const QString& connection_text) {
    QString path = odbc_connection_value(connection_text, QStringLiteral("DBQ"));
    if (path.isEmpty()) return {};
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(path);
    if (info.isFile()) return info.absoluteFilePath();
    // The program spells the print database both "print.mdb" and "Print.mdb".
    const QDir dir = info.absoluteDir();
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return {};
}

ReportRows ReportEngine::query_rows(const QString& connection_text, const QString& sql) const {
    ReportRows out;
    if (sql.trimmed().isEmpty()) return out;
    const QString file = database_file(connection_text);
    if (file.isEmpty()) {
        const QString named = odbc_connection_value(connection_text, QStringLiteral("DBQ"));
        out.error = QStringLiteral("找不到打印数据库 %1。").arg(QDir::toNativeSeparators(named));
        return out;
    }
    // Read as the scratch file it is: no journal files beside it, so a full temporary folder
    // still reads.
    platform::Connection connection;
    if (!platform::db_open_scratch_file(connection, file)) {
        out.error = QStringLiteral("无法打开打印数据库 %1：%2")
                        .arg(QDir::toNativeSeparators(file), connection.last_error);
        return out;
    }
    platform::RecordSet rs;
    if (!platform::query_open(rs, connection, sql, platform::OnFailure::Quiet)) {
        out.error = QStringLiteral("无法读取打印数据库 %1：%2")
                        .arg(QDir::toNativeSeparators(file), platform::db_last_error(connection));
    } else {
        const int fields = platform::recordset_field_count(rs);
        for (int i = 0; i < fields; ++i) out.names << platform::recordset_field_name(rs, i);
        for (; !platform::recordset_eof(rs); platform::recordset_move_next(rs)) {
            std::vector<ReportRows::Value> row;
            for (int i = 0; i < fields; ++i)
                row.push_back({platform::recordset_field_text(rs, i),
                               platform::recordset_field_number(rs, i),
                               platform::recordset_field_is_null(rs, i)});
            out.rows.push_back(std::move(row));
        }
    }
    platform::recordset_close(rs);
    platform::db_close(connection);
    return out;
}

ReportRows ReportEngine::read_rows() const { return query_rows(connection_, query_); }

ReportRows ReportEngine::read_detail_rows() const {
    if (!template_.detail) return {};
    return query_rows(detail_connection_, detail_query_);
}

void ReportEngine::apply_page_layout(QPagedPaintDevice& device) const {
    const TemplatePage& page = template_.page;
    const bool landscape = page.width > page.height;
    const QSizeF upright =
        landscape ? QSizeF(page.height, page.width) : QSizeF(page.width, page.height);
    const QPageLayout layout(QPageSize(upright, QPageSize::Millimeter),
                             landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    device.setPageLayout(layout);
}

ReportEngine::HeldRows ReportEngine::hold_rows() const {
    HeldRows held;
    held.master = read_rows();
    held.detail = read_detail_rows();
    return held;
}

QString ReportEngine::rows_error(const HeldRows& held) {
    return held.master.error.isEmpty() ? held.detail.error : held.master.error;
}

int ReportEngine::paint_pages(QPainter& painter, QPagedPaintDevice& device) const {
    const HeldRows held = hold_rows();
    return Painter(*this, painter, device, held.master, held.detail, nullptr).run();
}

bool ReportEngine::paint_to_printer(QPrinter& printer, const HeldRows& held,
                                    QWidget* parent) const {
    // A printer that writes a PDF file (print to file): the file keeps every character's text.
    const QString pdf =
        printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    platform::PdfGlyphRecorder record;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    Painter(*this, painter, printer, held.master, held.detail, pdf.isEmpty() ? nullptr : &record)
        .run();
    if (!painter.end()) return false;
    return pdf.isEmpty() || platform::repair_pdf_text(pdf, record, parent);
}

bool ReportEngine::render_to_pdf(const QString& path) const {
    return render_to_pdf(path, hold_rows());
}

bool ReportEngine::render_to_pdf(const QString& path, const HeldRows& held) const {
    platform::PdfGlyphRecorder record;
    {
        QPdfWriter writer(path);
        writer.setCreator(QStringLiteral("收费系统"));
        writer.setTitle(title_);
        writer.setResolution(600);
        apply_page_layout(writer);
        QPainter painter;
        if (!painter.begin(&writer)) return false;
        Painter(*this, painter, writer, held.master, held.detail, &record).run();
        if (!painter.end()) return false;
    }
    return platform::repair_pdf_text(path, record);
}

bool ReportEngine::Print(bool) {
    // The rows are read once, as the job starts: every page then shows the same receipt.
    const HeldRows held = hold_rows();
    read_error_ = rows_error(held);
    if (!read_error_.isEmpty()) return false;
    if (!direct_print_file().isEmpty()) return render_to_pdf(direct_print_file(), held);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title_);
    printer.setFullPage(true);
    apply_page_layout(printer);
    return paint_to_printer(printer, held);
}

bool ReportEngine::PrintPreview(bool) {
    // The rows of the receipt as it opens: the preview's pages and the print pressed in it show
    // them, whatever is built into the print database meanwhile.
    const HeldRows held = hold_rows();
    read_error_ = rows_error(held);
    if (!read_error_.isEmpty()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title_);
    printer.setFullPage(true);
    apply_page_layout(printer);
    QPrintPreviewDialog preview(&printer);
    preview.setWindowTitle(title_.isEmpty() ? QStringLiteral("打印预览") : title_);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [this, &held, &preview](QPrinter* target) {
                         // A PDF whose text cannot be completed is told over the preview.
                         paint_to_printer(*target, held, &preview);
                     });
    if (auto* view = preview.findChild<QPrintPreviewWidget*>())
        view->setZoomMode(QPrintPreviewWidget::FitInView);
    // The screen's working area, as the list preview, so the bar shows every tool (the print
    // button too) at its normal size; the zoom box shows its whole percentage.
    platform::fill_working_area(&preview);
    platform::keep_tool_button_icons(&preview);
    for (QComboBox* zoom_box : preview.findChildren<QComboBox*>())
        zoom_box->setMinimumWidth(
            zoom_box->fontMetrics().horizontalAdvance(QStringLiteral("1000.0%")) + 48);
    // Fitting again once the window has its size puts the fitted zoom into the zoom box, which
    // otherwise keeps the factor of the first, smaller layout.
    QTimer::singleShot(0, &preview, [&preview] {
        if (auto* fit = preview.findChild<QAction*>(QStringLiteral("fitPageAction")))
            fit->trigger();
    });
    platform::window_open_modal(&preview);
    return true;
}

void set_direct_print_file_for_tests(const QString& pdf_path) { direct_print_file() = pdf_path; }

}  // namespace reports
