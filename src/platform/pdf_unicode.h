#pragma once
// Characters outside the basic plane in the PDF files Qt writes. Qt's PDF writer maps a font's
// glyphs back to their characters (the ToUnicode map a reader takes the text from) only for
// characters of the basic plane: 𠮷 (U+20BB7), common in names, prints, but reads back as a blank
// and is not found by a search. The painter records what it draws; the written file is then given
// the missing entries.
#include <QString>
#include <QtGlobal>
#include <map>
#include <vector>

namespace platform {

// The glyphs a document drew with each font face, in the order each was first drawn, with the
// characters each stands for: the order in which the PDF numbers a face's glyphs.
class PdfGlyphRecord {
public:
    struct Face {
        QString family;
        std::vector<quint32> glyphs;
        std::vector<QString> characters;
    };
    // `face` tells one font file from another (family and style); glyph 0, the missing glyph,
    // is no character.
    void add(const QString& face, const QString& family, quint32 glyph, const QString& characters);
    // Whether any character drawn lies outside the basic plane.
    bool needs_repair() const { return outside_basic_plane_; }
    const std::map<QString, Face>& faces() const { return faces_; }

private:
    std::map<QString, Face> faces_;
    bool outside_basic_plane_ = false;
};

// Gives each font of the PDF file whose ToUnicode map lacks recorded characters outside the
// basic plane the missing entries. A font is matched with a face by the characters its map
// already names (and by its name where that leaves more than one); a font that matches no face,
// or more than one, is left as it is. False only when the file could not be read or rewritten.
bool pdf_add_missing_characters(const QString& path, const PdfGlyphRecord& record);

}  // namespace platform
