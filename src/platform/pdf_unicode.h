#pragma once
// Characters that read back as blanks from the PDF files Qt writes. Qt's PDF writer names each
// glyph of a font (the ToUnicode map a reader takes the text from) by the first character of the
// basic plane the font draws with that glyph, and names no other glyph: 𠮷 (U+20BB7), common in
// names, prints but reads back as a blank and is not found by a search. The painter records
// what it draws, and what Qt will name each glyph; the written file is then given the missing
// entries. Qt's own names stay: a glyph that Noto Sans CJK draws for 𠘨 (U+20628) and for ⺇
// (U+2E87) alike has one name only, and Qt gave it.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <map>
#include <optional>
#include <vector>

namespace platform {

// The glyphs a document drew with each font face, in the order each was first drawn, with the
// characters each stands for: the order in which the PDF numbers a face's glyphs.
class PdfGlyphRecord {
public:
    struct Face {
        QString family;
        std::vector<quint32> glyphs;
        std::vector<QString> characters;  // what each glyph was drawn for
        std::vector<QString> names;       // what Qt's map names it by; empty: nothing
    };
    // `face` tells one font file from another (family and style); glyph 0, the missing glyph,
    // is no character. `name` is the character of the basic plane that the face draws with
    // this glyph first in code order (Qt's name for it), empty when there is none.
    void add(const QString& face, const QString& family, quint32 glyph, const QString& characters,
             const QString& name);
    // Whether a glyph was drawn that Qt leaves unnamed.
    bool needs_repair() const { return unnamed_; }
    const std::map<QString, Face>& faces() const { return faces_; }

private:
    std::map<QString, Face> faces_;
    bool unnamed_ = false;
};

enum class PdfRepair {
    Repaired,       // the missing names were written
    Complete,       // no glyph of a known face lacked its name
    NotUnderstood,  // the file is not laid out as Qt writes it: left as it is
    Failed,         // the file could not be read or rewritten
};

// The file with each font's ToUnicode map given the names Qt left out: a font is matched with
// a recorded face by the names its map holds (every one as Qt names that face's glyphs, or as
// drawn) and, where that leaves several, by its name; a font that matches no face or several,
// and a map two fonts share, stay as they are. Nothing (`why` says why) when nothing was added
// or the file is not one this understands: a broken or edited file is never made worse.
std::optional<QByteArray> pdf_with_missing_characters(const QByteArray& pdf,
                                                      const PdfGlyphRecord& record,
                                                      PdfRepair* why = nullptr);

// Rewrites the PDF file with the missing names (in place where its folder cannot be written).
// Failed, with the system's reason in `error`, when the file could not be read or written; a
// write that fails part-way leaves the file as it was.
PdfRepair pdf_add_missing_characters(const QString& path, const PdfGlyphRecord& record,
                                     QString* error = nullptr);

}  // namespace platform
