#include "platform/pdf_unicode.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <map>
#include <optional>

namespace platform {

void PdfGlyphRecord::add(const QString& face, const QString& family, quint32 glyph,
                         const QString& characters) {
    if (glyph == 0 || characters.isEmpty()) return;
    Face& f = faces_[face];
    if (f.family.isEmpty()) f.family = family;
    if (std::find(f.glyphs.begin(), f.glyphs.end(), glyph) != f.glyphs.end()) return;
    f.glyphs.push_back(glyph);
    f.characters.push_back(characters);
    for (const QChar c : characters)
        if (c.isSurrogate()) outside_basic_plane_ = true;
}

namespace {

bool in_basic_plane(const QString& text) {
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

QString from_utf16_hex(const QByteArray& hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString out;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        out += QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
    return out;
}

QByteArray to_utf16_hex(const QString& text) {
    QByteArray out;
    for (const QChar c : text) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return out.toUpper();
}

// The characters a ToUnicode map names, by glyph number.
std::map<int, QString> read_unicode_map(const QByteArray& cmap) {
    std::map<int, QString> names;
    static const QRegularExpression section(QStringLiteral("begin(bfchar|bfrange)(.*?)end\\1"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    const QString text = QString::fromLatin1(cmap);
    for (auto s = section.globalMatch(text); s.hasNext();) {
        const auto part = s.next();
        const QString body = part.captured(2);
        if (part.captured(1) == QLatin1String("bfchar")) {
            for (auto m = pair.globalMatch(body); m.hasNext();) {
                const auto one = m.next();
                names[one.captured(1).toInt(nullptr, 16)] =
                    from_utf16_hex(one.captured(2).toLatin1());
            }
            continue;
        }
        for (auto m = range.globalMatch(body); m.hasNext();) {
            const auto one = m.next();
            const int first = one.captured(1).toInt(nullptr, 16);
            const int last = one.captured(2).toInt(nullptr, 16);
            const QString target = one.captured(3);
            if (target.startsWith(u'[')) {
                int glyph = first;
                for (auto t = hex.globalMatch(target); t.hasNext() && glyph <= last; ++glyph)
                    names[glyph] = from_utf16_hex(t.next().captured(1).toLatin1());
            } else {
                QString start = from_utf16_hex(target.mid(1, target.size() - 2).toLatin1());
                for (int glyph = first; glyph <= last && !start.isEmpty(); ++glyph) {
                    names[glyph] = start;
                    start.back() = QChar(char16_t(start.back().unicode() + 1));
                }
            }
        }
    }
    return names;
}

// The entries a face would add to a font's map: none when the map names a glyph otherwise than
// the face drew it (another face's font).
std::optional<std::map<int, QString>> missing_entries(const std::map<int, QString>& names,
                                                      const PdfGlyphRecord::Face& face) {
    std::map<int, QString> add;
    const int count = static_cast<int>(face.characters.size());
    for (const auto& [glyph, text] : names)
        if (glyph > count || (glyph > 0 && face.characters[glyph - 1] != text)) return {};
    for (int glyph = 1; glyph <= count; ++glyph)
        if (!names.count(glyph) && !in_basic_plane(face.characters[glyph - 1]))
            add[glyph] = face.characters[glyph - 1];
    return add;
}

QString squeezed(const QString& name) {
    QString out;
    for (const QChar c : name)
        if (c.isLetterOrNumber()) out += c.toLower();
    return out;
}

struct Edit {
    qsizetype from, to;  // bytes replaced
    QByteArray with;
};

}  // namespace

bool pdf_add_missing_characters(const QString& path, const PdfGlyphRecord& record) {
    if (!record.needs_repair()) return true;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray pdf = in.readAll();
    in.close();

    // The cross-reference table: where each object lies.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0) return true;
    static const QRegularExpression number(QStringLiteral("^startxref\\s+(\\d+)"));
    const auto at = number.match(QString::fromLatin1(pdf.mid(startxref, 40)));
    if (!at.hasMatch()) return true;
    const qsizetype xref = at.captured(1).toLongLong();
    static const QRegularExpression head(QStringLiteral("^xref\\s+0\\s+(\\d+)\\s+"));
    const auto table_head = head.match(QString::fromLatin1(pdf.mid(xref, 40)));
    if (!table_head.hasMatch()) return true;
    const int objects = table_head.captured(1).toInt();
    static const QRegularExpression entry(QStringLiteral("(\\d{10}) (\\d{5}) ([nf])"));
    std::vector<qsizetype> offsets;
    std::vector<QString> kinds;
    const QString table = QString::fromLatin1(pdf.mid(xref, 40 + qsizetype(objects) * 21));
    auto entries = entry.globalMatch(table, table_head.capturedLength());
    for (int i = 0; i < objects && entries.hasNext(); ++i) {
        const auto e = entries.next();
        offsets.push_back(e.captured(1).toLongLong());
        kinds.push_back(e.captured(2) + u' ' + e.captured(3));
    }
    if (static_cast<int>(offsets.size()) != objects) return true;
    const qsizetype table_end = pdf.indexOf("trailer", xref);
    if (table_end < 0) return true;

    // Each composite font's name and the object of its ToUnicode map.
    static const QRegularExpression type0(QStringLiteral(
        "^\\d+ 0 obj\\s*<<(?=[^>]*/Subtype\\s*/Type0)(?=[^>]*/BaseFont\\s*/([^\\s/>]+))"
        "(?=[^>]*/ToUnicode\\s+(\\d+)\\s+0\\s+R)"));
    static const QRegularExpression plain_stream(
        QStringLiteral("^\\d+ 0 obj\\s*(<<\\s*/Length\\s+(\\d+)\\s*>>\\s*stream\\r?\\n)"));
    std::vector<Edit> edits;
    for (int object = 1; object < objects; ++object) {
        if (!kinds[object].endsWith(u'n')) continue;
        const auto font = type0.match(QString::fromLatin1(pdf.mid(offsets[object], 600)));
        if (!font.hasMatch()) continue;
        const int map_object = font.captured(2).toInt();
        if (map_object <= 0 || map_object >= objects) continue;
        const qsizetype map_at = offsets[map_object];
        const auto stream = plain_stream.match(QString::fromLatin1(pdf.mid(map_at, 200)));
        if (!stream.hasMatch()) continue;
        const qsizetype dict_at = map_at + stream.capturedStart(1);
        const qsizetype data_at = map_at + stream.capturedEnd(1);
        const qsizetype length = stream.captured(2).toLongLong();
        if (data_at + length > pdf.size()) continue;
        const QByteArray cmap = pdf.mid(data_at, length);
        const std::map<int, QString> names = read_unicode_map(cmap);

        // The face this font is: the one whose glyphs its map names as drawn, preferring the
        // one of its name where several would add entries.
        std::vector<std::pair<const PdfGlyphRecord::Face*, std::map<int, QString>>> candidates;
        for (const auto& [key, face] : record.faces())
            if (auto add = missing_entries(names, face); add && !add->empty())
                candidates.emplace_back(&face, std::move(*add));
        if (candidates.size() > 1) {
            const QString base = squeezed(font.captured(1));
            std::erase_if(candidates, [&](const auto& c) {
                return !base.startsWith(squeezed(c.first->family));
            });
        }
        if (candidates.size() != 1) continue;
        QByteArray entries_text =
            QByteArray::number(candidates[0].second.size()) + " beginbfchar\n";
        for (const auto& [glyph, text] : candidates[0].second)
            entries_text += '<' + QByteArray::number(glyph, 16).rightJustified(4, '0').toUpper() +
                            "> <" + to_utf16_hex(text) + ">\n";
        entries_text += "endbfchar\n";
        const qsizetype end_of_map = cmap.lastIndexOf("endcmap");
        if (end_of_map < 0) continue;
        const QByteArray repaired = cmap.left(end_of_map) + entries_text + cmap.mid(end_of_map);
        edits.push_back(
            {dict_at, data_at + length,
             "<< /Length " + QByteArray::number(repaired.size()) + " >>\nstream\n" + repaired});
    }
    if (edits.empty()) return true;

    // The file with the maps replaced, every object's place moved by what came before it.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.from < b.from; });
    const auto moved = [&edits](qsizetype place) {
        qsizetype shift = 0;
        for (const Edit& e : edits)
            if (e.to <= place) shift += e.with.size() - (e.to - e.from);
        return place + shift;
    };
    QByteArray out;
    qsizetype copied = 0;
    for (const Edit& e : edits) {
        out += pdf.mid(copied, e.from - copied);
        out += e.with;
        copied = e.to;
    }
    out += pdf.mid(copied, xref - copied);
    const qsizetype new_xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects) + '\n';
    for (int object = 0; object < objects; ++object) {
        const bool used = kinds[object].endsWith(u'n');
        out += QByteArray::number(used ? moved(offsets[object]) : offsets[object])
                   .rightJustified(10, '0') +
               ' ' + kinds[object].toLatin1() + " \n";
    }
    const QByteArray tail = pdf.mid(table_end);
    const qsizetype tail_startxref = tail.lastIndexOf("startxref");
    out += tail.left(tail_startxref) + "startxref\n" + QByteArray::number(new_xref) + "\n%%EOF\n";

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(out);
    return file.commit();
}

}  // namespace platform
