#include "platform/pdf_unicode.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace platform {

void PdfGlyphRecord::add(const QString& face, const QString& family, quint32 glyph,
                         const QString& characters, const QString& name) {
    if (glyph == 0 || characters.isEmpty()) return;
    Face& f = faces_[face];
    if (f.family.isEmpty()) f.family = family;
    if (std::find(f.glyphs.begin(), f.glyphs.end(), glyph) != f.glyphs.end()) return;
    f.glyphs.push_back(glyph);
    f.characters.push_back(characters);
    f.names.push_back(name);
    if (name.isEmpty()) unnamed_ = true;
}

namespace {

// Bounds that no file Qt writes comes near. A longer number, or a glyph past the two-byte codes
// of Qt's fonts, belongs to another writer's file or a damaged one, which is left alone.
constexpr qsizetype kMaxDigits = 15;
constexpr int kMaxGlyph = 0xFFFF;
// A cmap section holds at most this many entries.
constexpr int kEntriesPerSection = 100;

bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Reads a file from a place onwards.
struct Cursor {
    const QByteArray& bytes;
    qsizetype at;

    bool at_end() const { return at >= bytes.size(); }
    void skip_spaces() {
        while (!at_end() && is_space(bytes[at])) ++at;
    }
    bool take(QByteArrayView word) {
        if (bytes.size() - at < word.size() ||
            QByteArrayView(bytes.constData() + at, word.size()) != word)
            return false;
        at += word.size();
        return true;
    }
    // A decimal number of `exactly` digits, or of 1 to kMaxDigits digits when 0.
    std::optional<qint64> number(qsizetype exactly = 0) {
        qsizetype end = at;
        qint64 value = 0;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9' &&
               end - at < kMaxDigits) {
            value = value * 10 + (bytes[end] - '0');
            ++end;
        }
        const qsizetype digits = end - at;
        if (digits == 0 || (exactly > 0 && digits != exactly)) return {};
        if (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') return {};
        at = end;
        return value;
    }
};

// The cross-reference table of a file as Qt writes it: one table, right before the trailer,
// whose every object lies where the table says.
struct Xref {
    qsizetype at = 0;       // "xref"
    qsizetype trailer = 0;  // "trailer"
    std::vector<qsizetype> offsets;
    std::vector<int> generations;
    std::vector<bool> used;
    int objects() const { return static_cast<int>(offsets.size()); }
};

std::optional<Xref> read_xref(const QByteArray& pdf) {
    const qsizetype last = pdf.lastIndexOf("startxref");
    if (last < 0) return {};
    Cursor end{pdf, last + 9};
    end.skip_spaces();
    const auto xref = end.number();
    end.skip_spaces();
    if (!xref || !end.take("%%EOF")) return {};
    end.skip_spaces();
    if (!end.at_end() || *xref >= last) return {};

    Xref x;
    x.at = *xref;
    Cursor t{pdf, x.at};
    if (!t.take("xref")) return {};
    t.skip_spaces();
    const auto first = t.number();
    t.skip_spaces();
    const auto count = t.number();
    if (!first || *first != 0 || !count || *count < 1 || *count > (last - x.at) / 20) return {};
    t.skip_spaces();
    for (qint64 object = 0; object < *count; ++object) {
        // "oooooooooo ggggg n" and two characters of line end: 20 bytes.
        const auto offset = t.number(10);
        if (!offset || !t.take(" ")) return {};
        const auto generation = t.number(5);
        if (!generation || !t.take(" ") || t.at_end()) return {};
        const char kind = pdf[t.at++];
        if (kind != 'n' && kind != 'f') return {};
        if (pdf.size() - t.at < 2 || !is_space(pdf[t.at]) || !is_space(pdf[t.at + 1])) return {};
        t.at += 2;
        x.offsets.push_back(*offset);
        x.generations.push_back(static_cast<int>(*generation));
        x.used.push_back(kind == 'n');
    }
    t.skip_spaces();
    x.trailer = t.at;
    if (!t.take("trailer")) return {};
    // A file updated after it was written has more than one table.
    const qsizetype prev = pdf.indexOf("/Prev", x.trailer);
    if (prev >= 0 && prev < last) return {};
    for (int object = 0; object < x.objects(); ++object) {
        if (!x.used[object]) continue;
        const QByteArray head =
            QByteArray::number(object) + ' ' + QByteArray::number(x.generations[object]) + " obj";
        if (x.offsets[object] > x.at - head.size()) return {};
        Cursor o{pdf, x.offsets[object]};
        if (!o.take(head)) return {};
    }
    return x;
}

QString from_utf16_hex(QByteArrayView hex) {
    const QByteArray bytes = QByteArray::fromHex(hex.toByteArray());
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

// A code of a ToUnicode map: Qt's are two bytes.
std::optional<int> glyph_code(const QString& hex) {
    if (hex.size() > 4) return {};
    bool ok = false;
    const int code = hex.toInt(&ok, 16);
    if (!ok) return {};
    return code;
}

// The characters a ToUnicode map names, by glyph number; nothing when the map holds what this
// does not read, or names a glyph past `last_glyph` (then no recorded face can be its font).
std::optional<std::map<int, QString>> read_unicode_map(const QByteArray& cmap, int last_glyph) {
    std::map<int, QString> names;
    static const QRegularExpression section(QStringLiteral("begin(bfchar|bfrange)(.*?)end\\1"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    const QString text = QString::fromLatin1(cmap);
    const auto name = [&](int glyph, const QString& characters) {
        if (glyph > last_glyph && glyph != 0) return false;
        names[glyph] = characters;
        return true;
    };
    qsizetype sections = 0;
    for (auto s = section.globalMatch(text); s.hasNext(); ++sections) {
        const auto part = s.next();
        const QString body = part.captured(2);
        if (part.captured(1) == QLatin1String("bfchar")) {
            for (auto m = pair.globalMatch(body); m.hasNext();) {
                const auto one = m.next();
                const auto glyph = glyph_code(one.captured(1));
                if (!glyph || !name(*glyph, from_utf16_hex(one.captured(2).toLatin1()))) return {};
            }
            continue;
        }
        for (auto m = range.globalMatch(body); m.hasNext();) {
            const auto one = m.next();
            const auto first = glyph_code(one.captured(1));
            const auto last = glyph_code(one.captured(2));
            if (!first || !last || *first > *last) return {};
            const QString target = one.captured(3);
            if (target.startsWith(u'[')) {
                int glyph = *first;
                for (auto t = hex.globalMatch(target); t.hasNext() && glyph <= *last; ++glyph)
                    if (!name(glyph, from_utf16_hex(t.next().captured(1).toLatin1()))) return {};
            } else {
                QString start =
                    from_utf16_hex(QStringView(target).mid(1, target.size() - 2).toLatin1());
                for (int glyph = *first; glyph <= *last && !start.isEmpty(); ++glyph) {
                    if (!name(glyph, start)) return {};
                    start.back() = QChar(char16_t(start.back().unicode() + 1));
                }
            }
        }
    }
    // A section this does not read (unclosed, or of another kind) would hide names.
    if (text.count(QLatin1String("beginbf")) != sections) return {};
    return names;
}

// The names a face would add to a font's map; nothing when the map is not that face's: every
// name it holds must be Qt's name of that glyph of the face, or the characters drawn with it,
// and every glyph Qt names must be named.
std::optional<std::map<int, QString>> missing_names(const std::map<int, QString>& names,
                                                    const PdfGlyphRecord::Face& face) {
    const int count = static_cast<int>(face.characters.size());
    for (const auto& [glyph, text] : names) {
        if (glyph == 0) continue;
        if (glyph > count) return {};
        const size_t i = static_cast<size_t>(glyph - 1);
        if (text != face.names[i] && text != face.characters[i]) return {};
    }
    std::map<int, QString> add;
    for (int glyph = 1; glyph <= count; ++glyph) {
        const size_t i = static_cast<size_t>(glyph - 1);
        const bool named = names.count(glyph) > 0;
        if (!face.names[i].isEmpty()) {
            if (!named) return {};
        } else if (!named && glyph <= kMaxGlyph) {
            add[glyph] = face.characters[i];
        }
    }
    return add;
}

QString squeezed(const QString& name) {
    QString out;
    for (const QChar c : name)
        if (c.isLetterOrNumber()) out += c.toLower();
    return out;
}

QByteArray bfchar_sections(const std::map<int, QString>& add) {
    QByteArray out;
    auto entry = add.begin();
    while (entry != add.end()) {
        const auto left = static_cast<int>(std::distance(entry, add.end()));
        const int in_section = std::min(left, kEntriesPerSection);
        out += QByteArray::number(in_section) + " beginbfchar\n";
        for (int i = 0; i < in_section; ++i, ++entry)
            out += '<' + QByteArray::number(entry->first, 16).rightJustified(4, '0').toUpper() +
                   "> <" + to_utf16_hex(entry->second) + ">\n";
        out += "endbfchar\n";
    }
    return out;
}

struct Edit {
    qsizetype from, to;  // bytes replaced
    QByteArray with;
};

struct FontMap {
    QString base_font;
    int map_object;
};

}  // namespace

std::optional<QByteArray> pdf_with_missing_characters(const QByteArray& pdf,
                                                      const PdfGlyphRecord& record,
                                                      PdfRepair* why) {
    PdfRepair ignored;
    PdfRepair& outcome = why ? *why : ignored;
    outcome = PdfRepair::Complete;
    if (!record.needs_repair()) return {};
    outcome = PdfRepair::NotUnderstood;
    const std::optional<Xref> table = read_xref(pdf);
    if (!table) return {};
    const Xref& x = *table;
    int last_glyph = 0;
    for (const auto& [key, face] : record.faces())
        last_glyph = std::max(last_glyph, static_cast<int>(face.characters.size()));

    // Each composite font's name and the object of its ToUnicode map.
    static const QRegularExpression type0(QStringLiteral(
        "^\\d+ \\d+ obj\\s*<<(?=[^>]*/Subtype\\s*/Type0)(?=[^>]*/BaseFont\\s*/([^\\s/>]+))"
        "(?=[^>]*/ToUnicode\\s+(\\d{1,9})\\s+0\\s+R)"));
    std::vector<FontMap> fonts;
    std::map<int, int> uses;  // fonts per map object
    for (int object = 1; object < x.objects(); ++object) {
        if (!x.used[object]) continue;
        const auto font = type0.match(QString::fromLatin1(pdf.mid(x.offsets[object], 600)));
        if (!font.hasMatch()) continue;
        const int map_object = font.captured(2).toInt();
        fonts.push_back({font.captured(1), map_object});
        ++uses[map_object];
    }

    static const QRegularExpression plain_stream(
        QStringLiteral("^\\d+ 0 obj\\s*(<<\\s*/Length\\s+(\\d{1,15})\\s*>>\\s*stream\\r?\\n)"));
    static const QRegularExpression stream_end(QStringLiteral("^\\s*endstream\\s"));
    std::vector<Edit> edits;
    for (const FontMap& font : fonts) {
        const int map_object = font.map_object;
        // A map two fonts share is one of them wrong whichever is repaired.
        if (uses[map_object] != 1) continue;
        if (map_object <= 0 || map_object >= x.objects() || !x.used[map_object]) continue;
        const qsizetype map_at = x.offsets[map_object];
        const auto stream = plain_stream.match(QString::fromLatin1(pdf.mid(map_at, 200)));
        if (!stream.hasMatch()) continue;
        const qsizetype dict_at = map_at + stream.capturedStart(1);
        const qsizetype data_at = map_at + stream.capturedEnd(1);
        const qsizetype length = stream.captured(2).toLongLong();
        if (length > x.at - data_at) continue;
        if (!stream_end.match(QString::fromLatin1(pdf.mid(data_at + length, 20))).hasMatch())
            continue;
        const QByteArray cmap = pdf.mid(data_at, length);
        const auto names = read_unicode_map(cmap, last_glyph);
        if (!names) continue;

        // The face this font is: the one whose glyphs its map names as Qt names them,
        // preferring the one of its name where several do.
        std::vector<std::pair<const PdfGlyphRecord::Face*, std::map<int, QString>>> candidates;
        for (const auto& [key, face] : record.faces())
            if (auto add = missing_names(*names, face)) candidates.emplace_back(&face, *add);
        if (candidates.size() > 1) {
            const QString base = squeezed(font.base_font);
            std::erase_if(candidates, [&](const auto& c) {
                return !base.startsWith(squeezed(c.first->family));
            });
        }
        if (candidates.size() != 1 || candidates[0].second.empty()) continue;
        const qsizetype end_of_map = cmap.lastIndexOf("endcmap");
        if (end_of_map < 0 || end_of_map < cmap.lastIndexOf("endbf")) continue;
        const QByteArray repaired =
            cmap.left(end_of_map) + bfchar_sections(candidates[0].second) + cmap.mid(end_of_map);
        edits.push_back(
            {dict_at, data_at + length,
             "<< /Length " + QByteArray::number(repaired.size()) + " >>\nstream\n" + repaired});
    }
    if (edits.empty()) {
        outcome = PdfRepair::Complete;
        return {};
    }

    // The file with the maps replaced, every object's place moved by what came before it.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.from < b.from; });
    for (size_t i = 1; i < edits.size(); ++i)
        if (edits[i].from < edits[i - 1].to) return {};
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
    out += pdf.mid(copied, x.at - copied);
    const qsizetype new_xref = out.size();
    out += "xref\n0 " + QByteArray::number(x.objects()) + '\n';
    for (int object = 0; object < x.objects(); ++object)
        out += QByteArray::number(x.used[object] ? moved(x.offsets[object]) : x.offsets[object])
                   .rightJustified(10, '0') +
               ' ' + QByteArray::number(x.generations[object]).rightJustified(5, '0') +
               (x.used[object] ? " n \n" : " f \n");
    const QByteArray tail = pdf.mid(x.trailer);
    out += tail.left(tail.lastIndexOf("startxref")) + "startxref\n" + QByteArray::number(new_xref) +
           "\n%%EOF\n";

    // What is written is read back as this reads a file of Qt's, or not written.
    const std::optional<Xref> written = read_xref(out);
    if (!written || written->objects() != x.objects()) return {};
    outcome = PdfRepair::Repaired;
    return out;
}

PdfRepair pdf_add_missing_characters(const QString& path, const PdfGlyphRecord& record,
                                     QString* error) {
    if (error) error->clear();
    if (!record.needs_repair()) return PdfRepair::Complete;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = in.errorString();
        return PdfRepair::Failed;
    }
    const QByteArray pdf = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        if (error) *error = in.errorString();
        return PdfRepair::Failed;
    }
    in.close();
    PdfRepair outcome;
    const std::optional<QByteArray> out = pdf_with_missing_characters(pdf, record, &outcome);
    if (!out) return outcome;

    // Beside the file, then renamed over it; in place where the folder cannot be written but
    // the file can (Qt has just written it there).
    bool written = false;
    {
        QSaveFile file(path);
        file.setDirectWriteFallback(true);
        if (file.open(QIODevice::WriteOnly)) {
            if (file.write(*out) != out->size()) {
                if (error) *error = file.errorString();
                file.cancelWriting();
            }
            written = file.commit();
        }
        if (!written && error && error->isEmpty()) *error = file.errorString();
    }
    if (written) return PdfRepair::Repaired;
    // A write in place that stopped part-way: the file as Qt wrote it.
    QFile now(path);
    if (now.open(QIODevice::ReadOnly) && now.readAll() != pdf) {
        now.close();
        QFile back(path);
        if (back.open(QIODevice::WriteOnly | QIODevice::Truncate)) back.write(pdf);
    }
    return PdfRepair::Failed;
}

}  // namespace platform
