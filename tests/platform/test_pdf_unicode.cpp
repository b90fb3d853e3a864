// The text of the PDF files the program writes: every character drawn reads back with pdftotext,
// Qt's own names of glyphs stay, a file that cannot be rewritten is told, and a file this does
// not understand (edited by hand) is left as it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextLayout>
#include <functional>
#include <set>

#include "harness/office_users.h"
#include "harness/pdf_text.h"
#include "harness/scripted_ui.h"
#include "platform/grid.h"
#include "platform/pdf_glyph_recorder.h"
#include "platform/pdf_unicode.h"

using platform::PdfGlyphRecorder;
using platform::PdfRepair;

namespace {

QString text_of(const char32_t* ucs4) { return QString::fromUcs4(ucs4); }

// Characters the print font lacks, drawn from Noto Sans CJK JP: 𠮷 with a glyph of its own, which
// Qt leaves unnamed; 𠘨, 𣟱, 𨓜 and 郞 (U+FA2E) with the glyph of a character of the basic plane
// (⺇, 櫸, 逸, 郎), which Qt names after that character.
const QString kYoshi = text_of(U"\U00020BB7");
const QString kTwinLine = text_of(U"张\U00020BB7田\U00020628");
const QString kTwinLineRead = text_of(U"张\U00020BB7田\u2E87");

QFont print_font() {
    platform::GridFont font;
    font.Name = QStringLiteral("宋体");
    font.Size = 14;
    return platform::resolve_print_font(font);
}

// Lines drawn into a new PDF file as the receipts draw their texts, each recorded.
void draw_pdf(const QString& path, const QStringList& lines, PdfGlyphRecorder& recorder) {
    QPdfWriter writer(path);
    writer.setResolution(600);
    QPainter painter(&writer);
    double y = 300;  // 600 dpi: 15 lines fill half a page
    for (const QString& line : lines) {
        QTextLayout layout(line, print_font(), &writer);
        layout.beginLayout();
        layout.createLine().setLineWidth(4000);
        layout.endLayout();
        layout.draw(&painter, QPointF(300, y));
        recorder.record(layout);
        y += 250;
    }
}

QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QString read_back(const QString& path) {
    QString text = harness::read_pdf(path).all();
    text.replace(QRegularExpression("\\s+"), " ");
    return text;
}

// What poppler says about the file's structure: nothing for a sound file.
QString pdf_complaints(const QString& path) {
    QProcess info;
    info.start("pdfinfo", {path});
    info.waitForFinished(60000);
    return QString::fromUtf8(info.readAllStandardError()) +
           (info.exitCode() == 0 ? QString() : QStringLiteral("exit %1").arg(info.exitCode()));
}

class PdfText : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// ---- what reads back ------------------------------------------------------------------------

TEST_F(PdfText, ACharacterOfItsOwnGlyphReadsBackBesideOneDrawnWithItsTwinsGlyph) {
    // Qt named 𠘨's glyph ⺇, and the font it shares with 𠮷 stayed as written: "张 田⺇".
    PdfGlyphRecorder recorder;
    draw_pdf(path("twin.pdf"), {kTwinLine}, recorder);
    EXPECT_EQ(platform::pdf_add_missing_characters(path("twin.pdf"), recorder.glyphs()),
              PdfRepair::Repaired);
    EXPECT_TRUE(read_back(path("twin.pdf")).contains(kTwinLineRead))
        << read_back(path("twin.pdf")).toStdString();
}

TEST_F(PdfText, EveryTwinKeepsQtsNameAndEveryGlyphOfItsOwnReadsBack) {
    struct Case {
        QString drawn, read;
    };
    const Case cases[] = {
        {text_of(U"李\U000237F1\U00020BB7"), text_of(U"李\u6AF8\U00020BB7")},
        {text_of(U"王\U00020BB7\U000284DC"), text_of(U"王\U00020BB7\u9038")},
        {text_of(U"\uFA2E\U00020BB7\uFA2F"), text_of(U"\u90DE\U00020BB7\u96B7")},
        // Half-width Hangul, drawn from Noto Sans CJK KR, reads as its full-width twin.
        {text_of(U"\uFFA1\U00020BB7"), text_of(U"\u3131\U00020BB7")},
        // A line of glyphs Qt all names needs nothing.
        {text_of(U"张三\u90DE"), text_of(U"张三\u90DE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn.toStdString());
        PdfGlyphRecorder recorder;
        draw_pdf(path("case.pdf"), {c.drawn}, recorder);
        EXPECT_NE(platform::pdf_add_missing_characters(path("case.pdf"), recorder.glyphs()),
                  PdfRepair::Failed);
        const QString text = read_back(path("case.pdf"));
        EXPECT_TRUE(text.contains(c.read)) << text.toStdString();
        EXPECT_EQ(pdf_complaints(path("case.pdf")), QString());
    }
}

// Characters beyond the basic plane that Noto Sans CJK JP draws with glyphs of their own.
QStringList own_glyph_characters(int count) {
    const QRawFont noto = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK JP")));
    std::vector<QChar> basic;
    for (char32_t c = 1; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF) basic.push_back(QChar(char16_t(c)));
    std::vector<quint32> glyphs(basic.size());
    int found = static_cast<int>(glyphs.size());
    noto.glyphIndexesForChars(basic.data(), found, glyphs.data(), &found);
    const std::set<quint32> twins(glyphs.begin(), glyphs.end());
    QStringList out;
    for (char32_t c = 0x20000; c < 0x2A6E0 && out.size() < count; ++c) {
        const QString text = QString::fromUcs4(&c, 1);
        quint32 glyph[2] = {};
        int room = 2;
        if (noto.glyphIndexesForChars(text.constData(), 2, glyph, &room) && glyph[0] != 0 &&
            !twins.count(glyph[0]))
            out << text;
    }
    return out;
}

TEST_F(PdfText, MoreThanAHundredUnnamedGlyphsOfOneFontReadBack) {
    // A section of a map holds at most a hundred names.
    const QStringList own = own_glyph_characters(150);
    ASSERT_EQ(own.size(), 150);
    QStringList lines;
    for (int i = 0; i < 15; ++i)
        lines << QStringLiteral("第%1行").arg(i) + own.mid(i * 10, 10).join("");
    PdfGlyphRecorder recorder;
    draw_pdf(path("many.pdf"), lines, recorder);
    EXPECT_EQ(platform::pdf_add_missing_characters(path("many.pdf"), recorder.glyphs()),
              PdfRepair::Repaired);
    const QString text = read_back(path("many.pdf"));
    for (const QString& line : lines) EXPECT_TRUE(text.contains(line)) << line.toStdString();
    EXPECT_EQ(pdf_complaints(path("many.pdf")), QString());
}

// ---- a rewrite that fails --------------------------------------------------------------------

TEST_F(PdfText, ARewriteThatCannotBeWrittenIsToldAndLeavesTheFileAsQtWroteIt) {
    // Beside a name of 251 bytes no file of a longer name can be made to write it anew.
    const QString pdf = path(QString(247, u'a') + ".pdf");
    PdfGlyphRecorder recorder;
    draw_pdf(pdf, {kTwinLine}, recorder);
    const QByteArray written = bytes_of(pdf);
    ASSERT_FALSE(written.isEmpty());
    QString error;
    EXPECT_EQ(platform::pdf_add_missing_characters(pdf, recorder.glyphs(), &error),
              PdfRepair::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bytes_of(pdf), written);

    UiScript ui;
    ui.expect_box(QStringLiteral("读作空白"));
    EXPECT_FALSE(platform::repair_pdf_text(pdf, recorder));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.boxes()[0].text.contains(pdf)) << ui.boxes()[0].text.toStdString();
    EXPECT_EQ(ui.boxes()[0].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(bytes_of(pdf), written);
    EXPECT_EQ(pdf_complaints(pdf), QString());
}

TEST_F(PdfText, APdfInAFolderThatCannotBeWrittenIsCompletedInPlace) {
    // Over an earlier print in a folder the user may not write: the file itself can be.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    const QString folder = path("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString pdf = folder + "/receipt.pdf";
    write_bytes(pdf, "an earlier print");
    ASSERT_EQ(::chmod(QFile::encodeName(pdf).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // Root writes into any folder: the file is printed by another user.
    const bool as_other = harness::can_start_programs_as_others();
    if (as_other) {
        ASSERT_EQ(::seteuid(harness::kSecondOfficeUser), 0);
    }
    PdfGlyphRecorder recorder;
    draw_pdf(pdf, {kTwinLine}, recorder);
    QString error;
    const PdfRepair outcome = platform::pdf_add_missing_characters(pdf, recorder.glyphs(), &error);
    if (as_other) {
        EXPECT_EQ(::seteuid(0), 0);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(outcome, PdfRepair::Repaired) << error.toStdString();
    EXPECT_TRUE(read_back(pdf).contains(kTwinLineRead)) << read_back(pdf).toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"receipt.pdf"});
}

// ---- files this leaves alone -----------------------------------------------------------------

// The cross-reference table of a file Qt wrote.
struct Table {
    qsizetype at = 0;
    std::vector<qsizetype> offsets;
};

Table table_of(const QByteArray& pdf) {
    Table t;
    const auto end =
        QRegularExpression(R"(startxref\s+(\d+))").match(QString::fromLatin1(pdf.right(64)));
    t.at = end.captured(1).toLongLong();
    const qsizetype line = pdf.indexOf('\n', t.at + 5);  // "xref\n0 <count>\n"
    const int count = pdf.mid(t.at + 7, line - (t.at + 7)).toInt();
    for (int i = 0; i < count; ++i)
        t.offsets.push_back(pdf.mid(line + 1 + 20 * qsizetype(i), 10).toLongLong());
    return t;
}

// An object's text, "N 0 obj" to "endobj".
QByteArray object_text(const QByteArray& pdf, int object) {
    const qsizetype from = table_of(pdf).offsets[size_t(object)];
    return pdf.mid(from, pdf.indexOf("endobj", from) + 6 - from);
}

// The file with an object's text replaced and its table laid anew, as an editor saves it.
QByteArray with_object(const QByteArray& pdf, int object, const QByteArray& text) {
    const Table t = table_of(pdf);
    const qsizetype from = t.offsets[size_t(object)];
    const qsizetype to = pdf.indexOf("endobj", from) + 6;
    const qsizetype shift = text.size() - (to - from);
    QByteArray out = pdf.left(from) + text + pdf.mid(to, t.at - to);
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(qsizetype(t.offsets.size())) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < t.offsets.size(); ++i)
        out += QByteArray::number(t.offsets[i] + (t.offsets[i] > from ? shift : 0))
                   .rightJustified(10, '0') +
               " 00000 n \n";
    const qsizetype trailer = pdf.indexOf("trailer", t.at);
    out += pdf.mid(trailer, pdf.lastIndexOf("startxref") - trailer) + "startxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A ToUnicode map object holding this cmap text.
QByteArray map_object(int object, const QByteArray& cmap) {
    return QByteArray::number(object) + " 0 obj\n<< /Length " + QByteArray::number(cmap.size()) +
           " >>\nstream\n" + cmap + "\nendstream\nendobj";
}

QByteArray cmap_of(const QByteArray& sections) {
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
           sections + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

struct Font {
    int object = 0, map = 0;
};

// The composite fonts of the file: the print font's and the fallback's (Noto Sans CJK).
struct Fonts {
    Font print, noto;
};

Fonts fonts_of(const QByteArray& pdf) {
    static const QRegularExpression font(
        R"((\d+) 0 obj\s*<< /Type /Font\s*/Subtype /Type0\s*/BaseFont /(\S+)[^>]*?/ToUnicode (\d+) 0 R)");
    Fonts fonts;
    for (auto m = font.globalMatch(QString::fromLatin1(pdf)); m.hasNext();) {
        const auto one = m.next();
        Font& f = one.captured(2).startsWith("Noto") ? fonts.noto : fonts.print;
        f = {one.captured(1).toInt(), one.captured(3).toInt()};
    }
    return fonts;
}

QByteArray replaced(QByteArray text, const QByteArray& from, const QByteArray& to) {
    return text.replace(from, to);
}

TEST_F(PdfText, AFileEditedOutOfQtsWaysIsLeftAsItIs) {
    PdfGlyphRecorder recorder;
    draw_pdf(path("qt.pdf"), {text_of(U"张\U00020BB7田")}, recorder);
    const QByteArray qt = bytes_of(path("qt.pdf"));
    const Fonts fonts = fonts_of(qt);
    ASSERT_GT(fonts.print.object, 0);
    ASSERT_GT(fonts.noto.object, 0);
    const auto to_unicode = [](int map) {
        return "/ToUnicode " + QByteArray::number(map) + " 0 R";
    };
    const auto sharing = [&](const Font& font, int map) {
        return with_object(
            qt, font.object,
            replaced(object_text(qt, font.object), to_unicode(font.map), to_unicode(map)));
    };
    const auto noto_map = [&](const QByteArray& sections) {
        return with_object(qt, fonts.noto.map, map_object(fonts.noto.map, cmap_of(sections)));
    };
    const auto noto_map_length = [&](const char* length) {
        QString text = QString::fromLatin1(object_text(qt, fonts.noto.map));
        text.replace(QRegularExpression("/Length \\d+"), QStringLiteral("/Length ") + length);
        return with_object(qt, fonts.noto.map, text.toLatin1());
    };
    const auto swapped_entries = [&] {
        const Table t = table_of(qt);
        QByteArray out = qt;
        const QByteArray a = QByteArray::number(t.offsets[1]).rightJustified(10, '0');
        const QByteArray b = QByteArray::number(t.offsets[2]).rightJustified(10, '0');
        const qsizetype first = out.indexOf(a + " 00000 n", t.at);
        const qsizetype second = out.indexOf(b + " 00000 n", t.at);
        out.replace(first, 10, b);
        out.replace(second, 10, a);
        return out;
    };
    const QByteArray range_of_all = "1 beginbfrange\n<0000> <7FFFFFFF> <0000>\nendbfrange\n";

    struct Case {
        const char* name;
        QByteArray pdf;
        PdfRepair outcome;
    };
    const Case cases[] = {
        {"as Qt wrote it", qt, PdfRepair::Repaired},
        {"the fallback's map shared by the print font", sharing(fonts.print, fonts.noto.map),
         PdfRepair::Complete},
        {"the print font's map shared by the fallback", sharing(fonts.noto, fonts.print.map),
         PdfRepair::Complete},
        {"a bfrange ending at 7FFFFFFF", noto_map(range_of_all), PdfRepair::Complete},
        {"a bfrange ending at 7FFFFFFF in the other font's map",
         with_object(qt, fonts.print.map, map_object(fonts.print.map, cmap_of(range_of_all))),
         PdfRepair::Repaired},
        {"a bfrange of the whole two-byte range",
         noto_map("1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\n"), PdfRepair::Complete},
        {"a bfrange running backwards",
         noto_map("1 beginbfrange\n<0005> <0001> <0041>\nendbfrange\n"), PdfRepair::Complete},
        {"a four-byte code", noto_map("1 beginbfchar\n<00000001> <0041>\nendbfchar\n"),
         PdfRepair::Complete},
        {"an unclosed section", noto_map("1 beginbfchar\n<0002> <0041>\n"), PdfRepair::Complete},
        {"a /Length near 2^63", noto_map_length("9223372036854775800"), PdfRepair::Complete},
        {"a /Length past the end", noto_map_length("999999999"), PdfRepair::Complete},
        {"two entries of the table swapped", swapped_entries(), PdfRepair::NotUnderstood},
        {"an update appended", replaced(qt, "trailer\n<<", "trailer\n<< /Prev 9 "),
         PdfRepair::NotUnderstood},
        {"a table of more objects than the file holds",
         replaced(qt, "xref\n0 " + QByteArray::number(qsizetype(table_of(qt).offsets.size())),
                  "xref\n0 99999999999"),
         PdfRepair::NotUnderstood},
        {"startxref past the end",
         qt.left(qt.lastIndexOf("startxref")) + "startxref\n99999999999999999999\n%%EOF\n",
         PdfRepair::NotUnderstood},
        {"cut in half", qt.left(qt.size() / 2), PdfRepair::NotUnderstood},
        {"no %%EOF", qt.left(qt.lastIndexOf("%%EOF")), PdfRepair::NotUnderstood},
        {"not a PDF", "startxref\n0\n%%EOF\n", PdfRepair::NotUnderstood},
        {"empty", QByteArray(), PdfRepair::NotUnderstood},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = path("edited.pdf");
        write_bytes(pdf, c.pdf);
        // A map that once made the rewrite loop without end would hold the test to its time limit.
        EXPECT_EQ(platform::pdf_add_missing_characters(pdf, recorder.glyphs()), c.outcome);
        if (c.outcome != PdfRepair::Repaired) {
            EXPECT_EQ(bytes_of(pdf), c.pdf);
            continue;
        }
        EXPECT_EQ(pdf_complaints(pdf), QString());
        EXPECT_TRUE(read_back(pdf).contains(kYoshi)) << read_back(pdf).toStdString();
        // Completed once, the file needs nothing more.
        EXPECT_EQ(platform::pdf_add_missing_characters(pdf, recorder.glyphs()),
                  PdfRepair::Complete);
    }
}

// ---- lists and the handbook: the print grid --------------------------------------------------

// A grid with fallback characters in its title, header, footer, one-line, wrapped and broken
// cells; what it prints and how many 𠮷 each holds.
void fill_grid(platform::GridControl& grid) {
    grid.DefaultFont.Name = "Tahoma";
    grid.DefaultFont.Size = 10;
    grid.DefaultRowHeight = 25;
    auto setup = grid.PageSetup();
    setup->Header = kYoshi + QStringLiteral("田物业");
    setup->Footer = QStringLiteral("共&n页 ") + kYoshi;
    grid.ReportTitles().AddBlankReportTitle();
    grid.ReportTitles().Item(1).Text = kYoshi + QStringLiteral("田用户表");
    grid.ReportTitles().Item(1).Font.Size = 20;
    grid.Cols(3);
    grid.Cell(0, 1).Text = QStringLiteral("户号");
    grid.Cell(0, 2).Text = QStringLiteral("用户名");
    grid.Column(1).Width = 80;
    grid.Column(2).Width = 120;
    grid.Rows(4);
    grid.Cell(1, 1).Text = "0001";
    grid.Cell(1, 2).Text = kTwinLine;
    grid.Cell(2, 1).Text = "0002";
    grid.Cell(2, 2).Text = kYoshi + QStringLiteral("田幸福路一段二巷三弄四号五楼六室 ") + kYoshi;
    grid.Cell(3, 1).Text = "0003";
    grid.Cell(3, 2).Text = kYoshi + QStringLiteral("一\n") + kYoshi + QStringLiteral("二");
}
constexpr int kYoshiInGrid = 8;

TEST_F(PdfText, AGridPrintedToPdfReadsBackEveryCharacter) {
    platform::GridControl grid;
    fill_grid(grid);
    EXPECT_TRUE(grid.render_to_pdf(path("grid.pdf")));
    const QString text = read_back(path("grid.pdf"));
    EXPECT_EQ(text.count(kYoshi), kYoshiInGrid) << text.toStdString();
    EXPECT_TRUE(text.contains(kTwinLineRead)) << text.toStdString();
}

TEST_F(PdfText, AGridPrintedToPdfFromThePreviewReadsBackEveryCharacter) {
    platform::GridControl grid;
    fill_grid(grid);
    UiScript ui;
    ui.on_modal("QPrintPreviewDialog", [this](QDialog* window) {
        EXPECT_TRUE(platform::print_preview_to_pdf(*qobject_cast<QPrintPreviewDialog*>(window),
                                                   path("preview.pdf")));
        return int(QDialog::Accepted);
    });
    grid.PrintPreview("100");
    const QString text = read_back(path("preview.pdf"));
    EXPECT_EQ(text.count(kYoshi), kYoshiInGrid) << text.toStdString();
}

TEST_F(PdfText, AGridPdfThatCannotBeCompletedFromThePreviewIsTold) {
    platform::GridControl grid;
    fill_grid(grid);
    const QString pdf = path(QString(247, u'b') + ".pdf");
    UiScript ui;
    ui.on_modal("QPrintPreviewDialog", [&pdf](QDialog* window) {
        EXPECT_TRUE(
            platform::print_preview_to_pdf(*qobject_cast<QPrintPreviewDialog*>(window), pdf));
        return int(QDialog::Accepted);
    });
    ui.expect_box(QStringLiteral("读作空白"));
    grid.PrintPreview("100");
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.boxes()[0].text.contains(pdf));
}

}  // namespace
