// The rewrite of a PDF file's text layer (platform/pdf_unicode): whatever the file holds, it
// ends, writes nothing it could not read back itself, and a file it completed needs nothing more.
#include <cstdint>
#include <cstdlib>

#include "platform/pdf_unicode.h"

using platform::PdfGlyphRecord;
using platform::PdfRepair;

namespace {

// What the painter recorded drawing "张𠮷田𠘨" in the print font, as the seed file was made:
// 张 and 田 from WenQuanYi Zen Hei, 𠮷 (left unnamed by Qt) and 𠘨 (named ⺇) from Noto Sans CJK.
const PdfGlyphRecord& seed_record() {
    static const PdfGlyphRecord record = [] {
        PdfGlyphRecord r;
        const QString print = QStringLiteral("WenQuanYi Zen Hei/Regular");
        const QString noto = QStringLiteral("Noto Sans CJK JP/Regular");
        r.add(print, QStringLiteral("WenQuanYi Zen Hei"), 13292, QStringLiteral("张"),
              QStringLiteral("张"));
        r.add(noto, QStringLiteral("Noto Sans CJK JP"), 59625, QString::fromUcs4(U"\U00020BB7"),
              QString());
        r.add(print, QStringLiteral("WenQuanYi Zen Hei"), 18940, QStringLiteral("田"),
              QStringLiteral("田"));
        r.add(noto, QStringLiteral("Noto Sans CJK JP"), 59584, QString::fromUcs4(U"\U00020628"),
              QString::fromUcs4(U"\u2E87"));
        return r;
    }();
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray pdf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    PdfRepair outcome;
    const auto out = platform::pdf_with_missing_characters(pdf, seed_record(), &outcome);
    if ((out.has_value()) != (outcome == PdfRepair::Repaired)) std::abort();
    if (!out) return 0;
    PdfRepair again;
    if (platform::pdf_with_missing_characters(*out, seed_record(), &again) ||
        again != PdfRepair::Complete)
        std::abort();
    return 0;
}
