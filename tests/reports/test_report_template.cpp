// Templates: the shipped ones load, a template saved and loaded again is the same model, and a
// damaged file is refused as a whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

#include "harness/file_helpers.h"
#include "harness/fixture.h"
#include "reports/print_database.h"
#include "reports/report_engine.h"
#include "reports/report_template.h"

namespace {

using namespace reports;

// Every Chinese literal in these tests goes through this helper, which reads the bytes as UTF-8
// into a QString.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Joins the shipped program folder and a relative path such as "grf/sf.grf" with one '/', so the
// shipped templates are read in place, never copied.
QString shipped(const char* tail) { return harness::shipped_program_folder() + "/" + s(tail); }

// A template holding a text, a field and a picture item, a header, a detail table and a footer,
// with values apart from the defaults, so that a field dropped or mangled by save or load shows as
// an unequal model.
ReportTemplate every_kind_of_item() {
    ReportTemplate t;
    t.page = {148, 210, 5, 6, 7, 8};
    t.font = {s("黑体"), 11, true};
    TemplateItem text;
    text.text = s("收费收据 {单位信息}");
    text.align = ItemAlign::Center;
    text.border = true;
    TemplateItem field;
    field.kind = ItemKind::Field;
    field.field = s("实收金额");
    field.format = "0.00";
    field.x = 12.5;
    field.y = 3.25;
    field.align = ItemAlign::Right;
    TemplateItem picture;
    picture.kind = ItemKind::Picture;
    // The explicit size of 10 keeps the bytes after the embedded NUL; with the 0xff byte it checks
    // that the picture comes back byte for byte.
    picture.picture = QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10);
    t.header = {30, {text, field}};
    // The detail table carries its own font and two columns, one with an empty format and one with
    // "0.0000", so both kinds of column must survive the round trip.
    t.detail = TemplateDetail{5,
                              4.5,
                              {s("宋体"), 8, false},
                              {{s("起数"), s("起数"), 18, "", ItemAlign::Left},
                               {s("金额"), s("金额"), 22, "0.0000", ItemAlign::Right}}};
    t.footer = {12, {picture}};
    return t;
}

TEST(ReportTemplate, SavedAndLoadedAgainGivesAnEqualModel) {
    QTemporaryDir dir;
    const ReportTemplate original = every_kind_of_item();
    // The template goes through a real file, so both the writer and the reader of
    // save_template_file and load_template_file are checked, not only the JSON conversion.
    ASSERT_TRUE(save_template_file(original, dir.filePath("t.grf")));
    const auto loaded = load_template_file(dir.filePath("t.grf"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, original);

    // Without a detail table the report has no detail grid.
    ReportTemplate plain = original;
    plain.detail.reset();
    // The JSON functions are used directly here: a missing detail must read back as no detail, not
    // as an empty one.
    const auto reread = template_from_json(template_to_json(plain));
    ASSERT_TRUE(reread);
    EXPECT_FALSE(reread->detail);
    EXPECT_EQ(*reread, plain);
}

TEST(ReportTemplate, ShippedTemplatesLoadAndTheEngineSavesThemUnchanged) {
    QTemporaryDir dir;
    // The .bak copies are loaded too; on failure load_error says why. Each one is saved and read
    // again, and the two engines' models must be equal.
    for (const char* file : {"grf/sf.grf", "grf/yc.grf", "bak/sf.bak", "bak/yc.bak"}) {
        ReportEngine engine;
        ASSERT_TRUE(engine.LoadFromFile(shipped(file)))
            << file << ": " << engine.load_error().toStdString();
        ASSERT_TRUE(engine.SaveToFile(dir.filePath("copy.grf")));
        ReportEngine again;
        ASSERT_TRUE(again.LoadFromFile(dir.filePath("copy.grf")));
        EXPECT_EQ(again.report_template(), engine.report_template()) << file;
    }
    // Return values go unchecked here because the loop above already asserted that both files
    // load.
    ReportEngine charge, prepay;
    charge.LoadFromFile(shipped("grf/sf.grf"));
    prepay.LoadFromFile(shipped("grf/yc.grf"));
    EXPECT_FALSE(charge.DetailGrid().empty());
    EXPECT_TRUE(prepay.DetailGrid().empty());
}

TEST(ReportTemplate, DamagedTemplatesAreRefused) {
    // The reference JSON; each case below edits a copy of it, so one case's damage never reaches
    // another.
    const QJsonObject good =
        QJsonDocument::fromJson(template_to_json(every_kind_of_item())).object();
    const auto with = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonObject o = good;
        change(o);
        return QJsonDocument(o).toJson();
    };
    // QJsonObject and QJsonArray hand out copies, so the edited item must be written back level by
    // level (items, header, bands, root); without those writes the change would be lost. The first
    // band is the header, and its first item is the text item of every_kind_of_item.
    const auto first_header_item = [](QJsonObject& o,
                                      const std::function<void(QJsonObject&)>& change) {
        QJsonArray bands = o["bands"].toArray();
        QJsonObject header = bands[0].toObject();
        QJsonArray items = header["items"].toArray();
        QJsonObject item = items[0].toObject();
        change(item);
        items[0] = item;
        header["items"] = items;
        bands[0] = header;
        o["bands"] = bands;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const QByteArray whole = QJsonDocument(good).toJson();
    // Each case is damaged in one way only, so a refusal can come from nothing but that damage.
    const std::vector<Case> cases = {
        {"cut short", whole.left(whole.size() / 2)},
        {"empty file", QByteArray()},
        {"not a template", QByteArray("{\"hello\": 1}")},
        {"another version", with([](QJsonObject& o) { o["version"] = 7; })},
        {"negative page width", with([](QJsonObject& o) {
             QJsonObject p = o["page"].toObject();
             p["width"] = -210;
             o["page"] = p;
         })},
        {"margins wider than the paper", with([](QJsonObject& o) {
             QJsonObject p = o["page"].toObject();
             p["left"] = 100;
             p["right"] = 100;
             o["page"] = p;
         })},
        {"unknown item kind", with([&](QJsonObject& o) {
             first_header_item(o, [](QJsonObject& i) { i["kind"] = "chart"; });
         })},
        {"field item without field", with([&](QJsonObject& o) {
             first_header_item(o, [](QJsonObject& i) {
                 i["kind"] = "field";
                 i.remove("field");
             });
         })},
        {"length as text", with([&](QJsonObject& o) {
             first_header_item(o, [](QJsonObject& i) { i["w"] = "wide"; });
         })},
        {"absurd height", with([&](QJsonObject& o) {
             first_header_item(o, [](QJsonObject& i) { i["h"] = 1e12; });
         })},
        {"unknown format", with([&](QJsonObject& o) {
             // A format made of printf conversions must be refused as unknown rather than passed
             // on.
             first_header_item(o, [](QJsonObject& i) { i["format"] = "%s%s%n"; });
         })},
        {"picture not base64", with([&](QJsonObject& o) {
             first_header_item(o, [](QJsonObject& i) {
                 i["kind"] = "picture";
                 i["picture"] = "***";
             });
         })},
        {"two detail tables", with([](QJsonObject& o) {
             // The cases here rely on the detail table being the second band of the saved JSON.
             QJsonArray bands = o["bands"].toArray();
             bands.append(bands[1]);
             o["bands"] = bands;
         })},
        {"detail table without columns", with([](QJsonObject& o) {
             QJsonArray bands = o["bands"].toArray();
             QJsonObject d = bands[1].toObject();
             d["columns"] = QJsonArray();
             bands[1] = d;
             o["bands"] = bands;
         })},
    };
    QTemporaryDir dir;
    // Each damage must be refused twice: by template_from_json with a non-empty reason, and by an
    // engine loading the same bytes from a file, which must then report nothing loaded.
    for (const Case& c : cases) {
        QString why;
        EXPECT_FALSE(template_from_json(c.bytes, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
        QFile file(dir.filePath("bad.grf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        ReportEngine engine;
        EXPECT_FALSE(engine.LoadFromFile(dir.filePath("bad.grf"))) << c.what;
        EXPECT_FALSE(engine.loaded());
    }
    ReportEngine engine;
    // A file that does not exist is refused like a damaged one.
    EXPECT_FALSE(engine.LoadFromFile(dir.filePath("missing.grf")));
}

TEST(ReportTemplate, SaveToAnUnwritablePlaceFailsAndKeepsTheOldFile) {
    QTemporaryDir dir;
    ReportEngine engine;
    engine.set_report_template(every_kind_of_item());
    // The parent folders are missing, and the save must not make them.
    EXPECT_FALSE(engine.SaveToFile(dir.filePath("no/such/folder/t.grf")));

    // A save that cannot be written whole (here the file size limit stops it half way, as a
    // full disk would) leaves the template that was there before.
    const QString path = dir.filePath("t.grf");
    ReportTemplate old_template;
    ASSERT_TRUE(save_template_file(old_template, path));
    QFile old_file(path);
    ASSERT_TRUE(old_file.open(QIODevice::ReadOnly));
    const QByteArray old_bytes = old_file.readAll();
    old_file.close();
    // The new JSON is at least 64 bytes longer than the old file, so a limit of the old size plus
    // 16 is sure to stop the write part way through.
    ASSERT_GT(template_to_json(every_kind_of_item()).size(), old_bytes.size() + 64);

    bool saved = true;
    {
        harness::FileSizeLimit limit(old_bytes.size() + 16);
        saved = engine.SaveToFile(path);
    }
    EXPECT_FALSE(saved);

    ASSERT_TRUE(old_file.open(QIODevice::ReadOnly));
    EXPECT_EQ(old_file.readAll(), old_bytes);
    // Only t.grf remains, so a failed save leaves no partial or temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"t.grf"});
}

TEST(ReportTemplate, ValuesShowAsTheirFormatSays) {
    // An empty format keeps the text as it is. "0.00" pads 12.5 to "12.50". 2.675 must give
    // "2.68", even though the double nearest 2.675 lies just below it. With the fourth argument
    // true, the empty text stays empty even under a format.
    EXPECT_EQ(format_template_value("12.5", 12.5, false, ""), "12.5");
    EXPECT_EQ(format_template_value("12.5", 12.5, false, "0.00"), "12.50");
    EXPECT_EQ(format_template_value("2.675", 2.675, false, "0.00"), "2.68");
    EXPECT_EQ(format_template_value("0.5", 0.5, false, "0.0000"), "0.5000");
    EXPECT_EQ(format_template_value("5", 5, false, "0"), "5");
    EXPECT_EQ(format_template_value("", 0, true, "0.00"), "");
}

TEST(ReportEngineSource, ConnectionTextFindsThePrintDatabaseWhateverItsCase) {
    QTemporaryDir dir;
    QFile file(dir.filePath("print.mdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The file on disk is print.mdb, but the text names Print.mdb after a backslash. The lookup
    // must match the name whatever its case and return the path as it is on disk. A file that is
    // absent, or a text with no DBQ, gives an empty result.
    const QString found = ReportEngine::database_file(
        "ODBC;DBQ=" + dir.path() + "\\Print.mdb;Driver={Microsoft Access Driver (*.mdb)};");
    EXPECT_EQ(found, dir.filePath("print.mdb"));
    EXPECT_TRUE(ReportEngine::database_file("ODBC;DBQ=" + dir.path() + "/other.mdb;").isEmpty());
    EXPECT_TRUE(ReportEngine::database_file("Driver=x;").isEmpty());
}

// The connection text the program makes reads back the file whole, whatever its folder is
// called; texts written by hand, braced or not, read as an ODBC driver reads them.
TEST(ReportEngineSource, ConnectionTextKeepsAnyFileNameWhole) {
    // The names hold ';', braces, blanks and a fake "DBQ=" key, and one is empty. Each must come
    // back whole from the text the program builds, beside the fixed driver name.
    for (const QString& file :
         {QString("/tmp/a;b/Print.mdb"), QString("/tmp/{x}};DBQ=y;/Print.mdb"),
          QString("/tmp/ a b /Print.mdb"), QString("/tmp/}/Print.mdb"), QString()}) {
        const QString text = odbc_connection_text(file);
        EXPECT_EQ(odbc_connection_value(text, "DBQ"), file) << text.toStdString();
        EXPECT_EQ(odbc_connection_value(text, "driver"), "Microsoft Access Driver (*.mdb)");
    }
    // Keys match whatever their case, and blanks around a key or value are trimmed. A braced value
    // may hold ';' and "DBQ=" without them being read as a key, so "z" is found. A missing key
    // gives an empty value.
    EXPECT_EQ(odbc_connection_value("ODBC;DBQ=/tmp/p.mdb;Driver=x;", "dbq"), "/tmp/p.mdb");
    EXPECT_EQ(odbc_connection_value("ODBC; dbq = /tmp/p.mdb ", "DBQ"), "/tmp/p.mdb");
    EXPECT_EQ(odbc_connection_value("ODBC;Driver={x;DBQ=y};DBQ={z}", "DBQ"), "z");
    EXPECT_EQ(odbc_connection_value("ODBC;Driver=x;", "DBQ"), "");

    // QTemporaryDir replaces the XXXXXX, leaving a real folder whose name holds ';', a blank and
    // braces, to check the lookup on disk and not only the parsing.
    QTemporaryDir dir(QDir::tempPath() + "/a;b {c}}-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("print.mdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(ReportEngine::database_file(odbc_connection_text(dir.path() + "/Print.mdb")),
              dir.filePath("print.mdb"));
}

}  // namespace
