#include "platform/pdf_glyph_recorder.h"

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <vector>

#include "platform/dialogs.h"

namespace platform {

namespace {
// A line width no text on paper reaches (device units).
constexpr double kUnbounded = 1e6;
}  // namespace

QString PdfGlyphRecorder::qt_name(const QString& face, const QRawFont& font, quint32 glyph) {
    auto known = names_.find(face);
    if (known == names_.end()) {
        // Qt's writer names a glyph by the first code of the basic plane the font maps to it.
        std::vector<QChar> codes;
        codes.reserve(0x10000);
        for (char32_t code = 1; code < 0x10000; ++code)
            if (code < 0xD800 || code > 0xDFFF) codes.push_back(QChar(char16_t(code)));
        std::vector<quint32> glyphs(codes.size());
        int count = static_cast<int>(glyphs.size());
        std::unordered_map<quint32, char16_t> first;
        if (font.glyphIndexesForChars(codes.data(), static_cast<int>(codes.size()), glyphs.data(),
                                      &count) &&
            count == static_cast<int>(codes.size()))
            for (size_t i = 0; i < codes.size(); ++i)
                if (glyphs[i] != 0) first.emplace(glyphs[i], codes[i].unicode());
        known = names_.emplace(face, std::move(first)).first;
    }
    const auto name = known->second.find(glyph);
    return name == known->second.end() ? QString() : QString(QChar(name->second));
}

void PdfGlyphRecorder::record(const QTextLayout& layout) {
    const QString text = layout.text();
    for (int l = 0; l < layout.lineCount(); ++l) {
        const QTextLine line = layout.lineAt(l);
        const int end = line.textStart() + line.textLength();
        for (int at = line.textStart(); at < end;) {
            const int length = text[at].isHighSurrogate() && at + 1 < end ? 2 : 1;
            for (const QGlyphRun& run : line.glyphRuns(at, length)) {
                const QRawFont font = run.rawFont();
                const QString face = font.familyName() + u'/' + font.styleName();
                for (const quint32 glyph : run.glyphIndexes())
                    record_.add(face, font.familyName(), glyph, text.mid(at, length),
                                qt_name(face, font, glyph));
            }
            at += length;
        }
    }
}

void PdfGlyphRecorder::record(const QString& text, const QFont& font, QPaintDevice* device,
                              bool wrap, double width) {
    if (text.isEmpty()) return;
    // A text drawn again in the same font draws no glyph it has not drawn before: a list's
    // columns repeat their fee items and streets on many rows.
    const QString key = font.key() + QChar(0) + text;
    if (recorded_.contains(key)) return;
    recorded_.insert(key);
    // drawText breaks lines at its own line ends, and at the width where it wraps.
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font, device);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(wrap ? width : kUnbounded);
    layout.endLayout();
    record(layout);
}

bool repair_pdf_text(const QString& path, const PdfGlyphRecorder& recorder, QWidget* parent) {
    QString error;
    if (pdf_add_missing_characters(path, recorder.glyphs(), &error) != PdfRepair::Failed)
        return true;
    message_box(QStringLiteral("PDF文件“%1”已生成，但未能写入其中部分字符的文字（%2）：这些字符"
                               "看得见，复制或搜索时却读作空白。请换一个可以写入的文件夹重新打印。")
                    .arg(path, error),
                kDefaultCaption, MsgIcon::Warning, MsgButtons::Ok, parent);
    return false;
}

}  // namespace platform
