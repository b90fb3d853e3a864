#pragma once
// What a painter draws into a PDF file, glyph by glyph, so that the written file can be given
// the text of every glyph Qt's writer leaves unnamed (pdf_unicode.h): 𠮷 then reads back and is
// found by a search. Every text drawn into the file is recorded, in the order it is drawn.
#include <QSet>
#include <QString>
#include <map>
#include <unordered_map>

#include "platform/pdf_unicode.h"

class QFont;
class QPaintDevice;
class QRawFont;
class QTextLayout;
class QWidget;

namespace platform {

class PdfGlyphRecorder {
public:
    // A laid-out text as QTextLayout::draw draws it: line by line, character by character.
    void record(const QTextLayout& layout);
    // A text as QPainter::drawText draws it in `font` on `device`: on one line, or wrapped at
    // `width` (device units) as Qt::TextWordWrap wraps it.
    void record(const QString& text, const QFont& font, QPaintDevice* device, bool wrap = false,
                double width = 0);
    const PdfGlyphRecord& glyphs() const { return record_; }

private:
    QString qt_name(const QString& face, const QRawFont& font, quint32 glyph);

    PdfGlyphRecord record_;
    // Per face: each glyph's first character of the basic plane, as Qt's PDF writer names it.
    std::map<QString, std::unordered_map<quint32, char16_t>> names_;
    QSet<QString> recorded_;  // fonts and texts recorded by drawText
};

// Gives the PDF file Qt has just written at `path` the text of the glyphs it left unnamed. A
// file that cannot be rewritten is told in a box naming the file and the cause: false then.
bool repair_pdf_text(const QString& path, const PdfGlyphRecorder& recorder,
                     QWidget* parent = nullptr);

}  // namespace platform
