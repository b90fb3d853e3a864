// Handheld schemes, the route file written for the device and the device's file read back.
// The DBF files are read and written here byte by byte, independently of the export code.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "reading/handheld_file.h"
#include "reading/handheld_schemes.h"
#include "reading/handheld_windows.h"
#include "reading_fixture.h"

namespace reading_test {
namespace {

using reading::FieldForm;

// kDay is the day given to the exports below; read back, it is the header's date of last update.
const QDate kDay(2024, 3, 5);

// A DBF table as its bytes say.
struct DbfField {
    QByteArray name;
    char type = 0;
    int width = 0;
    int decimals = 0;
};
// ok only says that the file could be opened; the reader below checks nothing else.
struct DbfTable {
    bool ok = false;
    QDate updated;  // the header's date of last update
    int language_driver = 0;
    std::vector<DbfField> fields;
    std::vector<std::vector<QByteArray>> records;  // raw field bytes
};

// The header fields are read little-endian: the record count from bytes 4 to 7, the header length
// from 8 and 9, and the record length from 10 and 11. Descriptors are 32 bytes each from offset 32
// until the 0x0D byte. Record r starts at header + r × record length. For example, with nine
// fields the header is 32 + 9 × 32 + 1 = 321 bytes.
DbfTable read_dbf(const QString& path) {
    DbfTable t;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return t;
    const QByteArray b = f.readAll();
    // The cast to unsigned keeps a byte above 0x7F from sign-extending when it is shifted into the
    // counts.
    const auto u8 = [&](int i) { return static_cast<unsigned char>(b[i]); };
    const int count = u8(4) | u8(5) << 8 | u8(6) << 16 | u8(7) << 24;
    const int header = u8(8) | u8(9) << 8;
    const int record = u8(10) | u8(11) << 8;
    // The year byte counts years since 1900, and the month and day bytes follow it.
    t.updated = QDate(1900 + u8(1), u8(2), u8(3));
    t.language_driver = u8(29);
    for (int at = 32; at < header && u8(at) != 0x0D; at += 32) {
        DbfField d;
        d.name = b.mid(at, 11);
        // A name shorter than 11 bytes is padded with NULs. A name that fills all 11 bytes has no
        // NUL and is kept whole.
        d.name.truncate(d.name.indexOf('\0') < 0 ? 11 : d.name.indexOf('\0'));
        d.type = b[at + 11];
        d.width = u8(at + 16);
        d.decimals = u8(at + 17);
        t.fields.push_back(d);
    }
    for (int r = 0; r < count; ++r) {
        // The first byte of each record is the deletion flag, a space or '*', and it is not part
        // of any field.
        int at = header + r * record + 1;  // skip the deletion flag
        std::vector<QByteArray> values;
        for (const DbfField& d : t.fields) {
            values.push_back(b.mid(at, d.width));
            at += d.width;
        }
        t.records.push_back(values);
    }
    t.ok = true;
    return t;
}

// GB18030 is a superset of GBK, so any bytes the GBK encoder wrote decode back to the same text.
QByteArray gbk(const QString& text) { return QStringEncoder("GBK").encode(text); }
QString from_gbk(const QByteArray& bytes) { return QStringDecoder("GB18030").decode(bytes); }

// Writes a DBF table of character fields: what a device hands back. Records whose position
// is in `deleted` carry the deletion mark.
// A field to write: character ('C', left-aligned GBK text) or numeric ('N', right-aligned, as
// other programs write numbers).
struct FieldToWrite {
    QByteArray name;
    int width = 0;
    char type = 'C';
    int decimals = 0;
};
// Each record is one deletion-flag byte plus the field widths, and the header is 32 bytes plus one
// descriptor per field plus the 0x0D terminator. Three fields of width 10 give records of 31 bytes
// and a header of 129.
void write_dbf(const QString& path, const std::vector<FieldToWrite>& fields,
               const std::vector<std::vector<QString>>& records,
               const std::vector<size_t>& deleted = {}) {
    QByteArray b(32, '\0');
    b[0] = 0x03;
    int record = 1;
    for (const auto& f : fields) record += f.width;
    const int header = 32 + 32 * static_cast<int>(fields.size()) + 1;
    const int count = static_cast<int>(records.size());
    // Only the two low bytes of the count are set, which is enough for the small tables written
    // here. The date and language-driver bytes stay zero.
    b[4] = char(count & 0xFF);
    b[5] = char((count >> 8) & 0xFF);
    b[8] = char(header & 0xFF);
    b[9] = char(header >> 8);
    b[10] = char(record & 0xFF);
    b[11] = char(record >> 8);
    for (const auto& f : fields) {
        QByteArray d(32, '\0');
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        b += d;
    }
    b += char(0x0D);
    for (size_t n = 0; n < records.size(); ++n) {
        const auto& r = records[n];
        // The flag is '*' for the positions listed in deleted and a space for every other record.
        b += std::find(deleted.begin(), deleted.end(), n) != deleted.end() ? '*' : ' ';
        for (size_t k = 0; k < fields.size(); ++k) {
            // The value is cut to the width by GBK bytes, then padded with spaces. Numeric fields
            // are padded on the left and character fields on the right.
            QByteArray v = gbk(r[k]).left(fields[k].width);
            const QByteArray pad(fields[k].width - v.size(), ' ');
            b += fields[k].type == 'N' ? pad + v : v + pad;
        }
    }
    // 0x1A closes the file after the last record.
    b += char(0x1A);
    QFile f(path);
    // ASSERT_TRUE in a void helper only leaves this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// The chosen scheme and the field number are globals of the reading code. Clearing them in SetUp
// keeps one test's choice out of the next test.
class HandheldTest : public ReadingTest {
protected:
    void SetUp() override {
        ReadingTest::SetUp();
        reading::current_handheld_scheme.clear();
        reading::handheld_field_number = 0;
    }
    void add_scheme(const QString& name) {
        EXPECT_TRUE(reading::add_handheld_scheme(db(), name).ok);
    }
    // The type is a position in the type table: 0 text, 1 single precision, 2 double precision, 3
    // integer, 4 date. The width is given as text the way it is typed, and false saves a new
    // field.
    void add_field(const QString& scheme, const QString& name, int type, const QString& width,
                   const QString& item) {
        const auto outcome =
            reading::save_handheld_field(db(), FieldForm{scheme, name, type, width, item}, false);
        EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
    }
    // The route scheme used by the round trip.
    void route_scheme() {
        add_scheme(s("路线"));
        EXPECT_TRUE(reading::set_default_handheld_scheme(db(), s("路线")).ok);
        add_field(s("路线"), s("HH"), 0, s("10"), s("抄表户号"));
        add_field(s("路线"), s("XM"), 0, s("5"), s("用户姓名"));
        add_field(s("路线"), s("JL"), 0, s("8"), s("计量编号"));
        add_field(s("路线"), s("SYDS"), 1, s("10"), s("上月度数"));
        add_field(s("路线"), s("BYDS"), 2, s("10"), s("本月度数"));
        add_field(s("路线"), s("BL"), 3, s("4"), s("倍率"));
        add_field(s("路线"), s("LB"), 0, s("4"), s("价格类别"));
        add_field(s("路线"), s("RQ"), 4, s("20"), s("抄表日期"));
        add_field(s("路线"), s("类别名"), 0, s("6"), s("居住街道"));
    }
    QString dir() const { return folder(); }
};

// Each type position gives its type flag and width flag, with the decimals of that type. The date
// type is always (8,0) whatever width is typed, and -1 gives empty texts.
TEST_F(HandheldTest, TypeTableGivesFlagsAndDateFieldsAreAlwaysEightWide) {
    struct Case {
        int position;
        const char* name;
        const char* type_flag;
        const char* width_flag;
    };
    for (const Case& c : {Case{0, "文本型", "c", "(20)"}, Case{1, "单精确度型", "n", "(20,1)"},
                          Case{2, "双精确度型", "n", "(20,2)"}, Case{3, "整数型", "n", "(20,0)"},
                          Case{4, "日期型", "D", "(8,0)"}, Case{-1, "", "", ""}}) {
        const auto f = reading::field_type_flags(c.position, s("20"));
        EXPECT_EQ(f.type_name, s(c.name));
        EXPECT_EQ(f.type_flag, s(c.type_flag));
        EXPECT_EQ(f.width_flag, s(c.width_flag));
    }
    add_scheme(s("甲"));
    add_field(s("甲"), s("RQ"), 4, s("20"), s("抄表日期"));
    // The stored width keeps the typed 20, while the width flag written to the file says 8.
    EXPECT_EQ(value(s("select 字段长度标志 from 抄表机_方案")), s("(8,0)"));
    EXPECT_EQ(value(s("select 字段长度 from 抄表机_方案")), s("20"));
}

TEST_F(HandheldTest, FieldEditorRefusesDuplicatesAndMissingValues) {
    add_scheme(s("甲"));
    // Scheme names are compared after trimming, so " 甲 " counts as a repeat of 甲.
    EXPECT_EQ(reading::add_handheld_scheme(db(), s(" 甲 ")).message, s("待添加的方案名称重复！"));
    add_field(s("甲"), s("HH"), 0, s("10"), s("抄表户号"));
    struct Case {
        FieldForm form;
        const char* message;
    };
    // The checks go in this order: the scheme, the field name, and a width above zero. Then comes
    // a whole-number width, so "12.5" and "10字节" are refused. Last come a field name already in
    // the scheme and a route item already mapped.
    for (const Case& c :
         {Case{{s(""), s("A"), 0, s("1"), s("倍率")}, "请选择方案名称!"},
          Case{{s("甲"), s(""), 0, s("1"), s("倍率")}, "请输入字段名"},
          Case{{s("甲"), s("A"), 0, s("0"), s("倍率")}, "请输入字段长度"},
          Case{{s("甲"), s("A"), 0, s("x"), s("倍率")}, "字段长度不是有效的整数，请重新输入！"},
          Case{{s("甲"), s("A"), 0, s("10字节"), s("倍率")}, "字段长度不是有效的整数，请重新输入！"},
          Case{{s("甲"), s("A"), 0, s("12.5"), s("倍率")}, "字段长度不是有效的整数，请重新输入！"},
          Case{{s("甲"), s("HH"), 0, s("5"), s("倍率")}, "该方案名称下已有相同的字段名称不能重复添加。"},
          Case{{s("甲"), s("B"), 0, s("5"), s("抄表户号")}, "该方案名称下已有相同的对应字段不能重复添加。"}})
        EXPECT_EQ(reading::save_handheld_field(db(), c.form, false).message, s(c.message));
    // None of the refused forms was saved; only HH is left.
    EXPECT_EQ(value(s("select count(*) from 抄表机_方案")), s("1"));
    EXPECT_EQ(reading::delete_handheld_scheme(db(), s("甲")).message,
              s("该方案名称下面有对应的方案字段不能删除！"));
}

// A new field takes one past the largest number in the scheme. After F2 (number 2) is deleted, F4
// gets 4: counting the remaining fields would give 3, which F3 still holds, and a modify by number
// would then change two fields.
TEST_F(HandheldTest, NewFieldAfterADeletionTakesOnePastTheLargestSoAModifyChangesOneField) {
    add_scheme(s("甲"));
    add_field(s("甲"), s("F1"), 0, s("5"), s("抄表户号"));
    add_field(s("甲"), s("F2"), 0, s("5"), s("用户姓名"));
    add_field(s("甲"), s("F3"), 0, s("5"), s("计量编号"));
    EXPECT_TRUE(reading::delete_handheld_field(db(), s("甲"), s("F2")).ok);
    add_field(s("甲"), s("F4"), 0, s("5"), s("倍率"));
    EXPECT_EQ(value(s("select 编号 from 抄表机_方案 where 字段名称='F4'")), s("4"));
    // The modify finds its field through this global, not through the form, so only number 3
    // changes.
    reading::handheld_field_number = 3;
    EXPECT_EQ(reading::save_handheld_field(db(), {s("甲"), s("G3"), 3, s("6"), s("上月度数")}, true)
                  .message,
              s("修改方案成功！"));
    // Integer type (3) with a width of 6 is stored as the flags "n" and "(6,0)".
    EXPECT_EQ(rows(s("select 字段名称,字段类型标志,字段长度标志 from 抄表机_方案 order by 编号")),
              (QList<QStringList>{{s("F1"), s("c"), s("(5)")},
                                  {s("G3"), s("n"), s("(6,0)")},
                                  {s("F4"), s("c"), s("(5)")}}));
}

// With no scheme the choice is empty, and with exactly one scheme it is that scheme. With two
// schemes and neither marked default, the current value is left as it is; it was cleared just
// before, so it stays empty.
TEST_F(HandheldTest, DefaultSchemeRule) {
    reading::load_default_handheld_scheme(db());
    EXPECT_EQ(reading::current_handheld_scheme, s(""));
    add_scheme(s("甲"));
    reading::load_default_handheld_scheme(db());
    EXPECT_EQ(reading::current_handheld_scheme, s("甲"));  // the only scheme
    reading::current_handheld_scheme.clear();
    add_scheme(s("乙"));
    reading::load_default_handheld_scheme(db());
    EXPECT_EQ(reading::current_handheld_scheme, s(""));  // two, none default: kept
    EXPECT_EQ(reading::set_default_handheld_scheme(db(), s("乙")).message, s("修改默认方案成功！"));
    EXPECT_EQ(reading::current_handheld_scheme, s("乙"));
    // Setting a default both updates the global and leaves exactly one scheme marked as default.
    EXPECT_EQ(value(s("select count(*) from 抄表机_方案名称 where 默认方案='是'")), s("1"));
    EXPECT_TRUE(reading::delete_handheld_scheme(db(), s("乙")).ok);
    // Deleting the current scheme does not clear the global.
    EXPECT_EQ(reading::current_handheld_scheme, s("乙"));  // not reloaded by the deletion
    EXPECT_EQ(reading::set_default_handheld_scheme(db(), s("")).message, s("请先设置方案名称！"));
}

// The cut is by GBK bytes: a Chinese character takes 2 bytes and an ASCII character 1. A character
// that would be split is dropped whole. 张三丰 needs 6 bytes, so a limit of 5 keeps 张三 (4 bytes). A张三
// with a limit of 4 keeps A张 (3 bytes).
TEST_F(HandheldTest, GbkCutStopsAtAWholeCharacter) {
    EXPECT_EQ(reading::truncate_dbf_field_value(s("张三丰"), 6), s("张三丰"));
    EXPECT_EQ(reading::truncate_dbf_field_value(s("张三丰"), 5), s("张三"));
    EXPECT_EQ(reading::truncate_dbf_field_value(s("A张三"), 4), s("A张"));
    EXPECT_EQ(reading::truncate_dbf_field_value(s("A张三"), 2), s("A"));
    EXPECT_EQ(reading::truncate_dbf_field_value(s("12345678"), 3), s("123"));
    // gbk_cut returns the bytes. 水费东区 is 8 bytes, and a limit of 7 keeps 6 of them.
    EXPECT_EQ(reading::gbk_cut(s("水费东区"), 7).size(), 6);
}

// A household never read starts at its start reading with a last usage of 0. A household read last
// month starts at that reading's end and carries its usage. A meter change executed this month
// replaces the start, but the last usage is still the old reading's 20.
TEST_F(HandheldTest, RouteRowsCarryLastReadingUsageAndMeterChanges) {
    add_water_household(s("0001"), s("张三丰"), 2, 100);  // never read: 开始起数 and 0
    add_water_household(s("0002"), s("李四"), 1, 0);
    add_history(s("000201"), s("0002"), 50, 80, s("2024-2-5"));  // read last month
    add_water_household(s("0003"), s("王五"), 3, 0);
    add_history(s("000301"), s("0003"), 10, 30, s("2024-2-5"));
    // 000301 was read 10 to 30, so its usage is 20. The meter change makes its last reading 7.
    exec(s("insert into 换表管理 (户号,换表起方,执行日期) values ('000301',7,'2024-3')"));
    // 000101's meter number is emptied; the export test below shows what an empty meter number
    // becomes in the file.
    exec(s("update 用户表管理 set 计量编号='' where 户号='000101'"));
    const auto statement = reading::handheld_route_statement({});
    ASSERT_TRUE(statement.ok);
    const auto rows = reading::handheld_route_rows(db(), statement.statement, QDate(2024, 3, 5));
    ASSERT_EQ(rows.size(), 3u);
    // The cells are the account, name, fee item, price class, street with address, meter number,
    // last reading, last usage and multiplier.
    EXPECT_EQ(rows[0].cells(), (QStringList{s("000201"), s("李四"), s("水费"), s("居民"),
                                            s("东区李四的家"), s("M1"), s("80"), s("30"), s("1")}));
    EXPECT_EQ(rows[1].last_reading, s("100"));
    EXPECT_EQ(rows[1].last_usage, s("0"));
    EXPECT_EQ(rows[2].last_reading, s("7"));
    EXPECT_EQ(rows[2].last_usage, s("20"));
    // Conditions: the first one opens the where clause; an empty pick is refused.
    EXPECT_EQ(reading::handheld_route_rows(
                  db(), reading::handheld_route_statement({true, s("李四"), false, {}}).statement,
                  QDate(2024, 3, 5))
                  .size(),
              0u);
    EXPECT_EQ(reading::handheld_route_statement({true, {}, false, {}}).message, s("请选择抄表人员！"));
    EXPECT_EQ(reading::handheld_route_statement({false, {}, true, {}}).message, s("请选择收费项目！"));
}

// The export writes each route row under the scheme's field layout. The import reads the device's
// end readings back into pending rows, with the usage scaled by the multiplier.
TEST_F(HandheldTest, RouteFileRoundTripsThroughTheDevice) {
    route_scheme();
    add_water_household(s("0001"), s("张三丰"), 1, 1400);
    // An empty meter number and a multiplier of 10 test both the meter number written to the file
    // and the usage scaled on import.
    exec(s("update 用户表管理 set 计量编号='',倍率=10 where 户号='000101'"));
    add_water_household(s("0002"), s("李四"), 2, 20);
    const auto route = reading::handheld_route_rows(
        db(), reading::handheld_route_statement({}).statement, QDate(2024, 3, 5));
    const QString path = dir() + s("/chaobiao.dbf");
    // The route rows come from the statement with no conditions, so both households are exported.
    const auto outcome = reading::export_handheld_file(db(), s("路线"), path, route, QDate(2024, 3, 5));
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_EQ(outcome.message, s("生成抄表机数据库成功!\r\n文件地址：") + path);

    const DbfTable t = read_dbf(path);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.language_driver, 0x4D);  // GBK
    EXPECT_EQ(t.updated, QDate(2024, 3, 5));  // the day of the export
    ASSERT_EQ(t.fields.size(), 9u);
    // Type 0 becomes C, types 1, 2 and 3 become N with 1, 2 and 0 decimals, and the date becomes D
    // with a width of 8 whatever width was typed. The Chinese field name is stored as its GBK
    // bytes.
    const std::vector<std::tuple<QByteArray, char, int, int>> layout = {
        {"HH", 'C', 10, 0}, {"XM", 'C', 5, 0},  {"JL", 'C', 8, 0},
        {"SYDS", 'N', 10, 1}, {"BYDS", 'N', 10, 2}, {"BL", 'N', 4, 0},
        {"LB", 'C', 4, 0},  {"RQ", 'D', 8, 0},  {gbk(s("类别名")), 'C', 6, 0}};
    for (size_t k = 0; k < layout.size(); ++k) {
        EXPECT_EQ(t.fields[k].name, std::get<0>(layout[k]));
        EXPECT_EQ(t.fields[k].type, std::get<1>(layout[k]));
        EXPECT_EQ(t.fields[k].width, std::get<2>(layout[k]));
        EXPECT_EQ(t.fields[k].decimals, std::get<3>(layout[k]));
    }
    // Record 0 is 000101. Each value below is compared as raw field bytes, after the padding is
    // trimmed.
    ASSERT_EQ(t.records.size(), 2u);
    const auto& r = t.records[0];
    EXPECT_EQ(r[0].trimmed(), QByteArray("000101"));
    EXPECT_EQ(from_gbk(r[1]).trimmed(), s("张三"));  // 5 bytes hold two whole characters
    EXPECT_EQ(r[1].size(), 5);
    EXPECT_EQ(r[2].trimmed(), QByteArray("111111"));  // no 计量编号
    EXPECT_EQ(r[3].trimmed(), QByteArray("1400.0"));
    EXPECT_EQ(r[4].trimmed(), QByteArray("0.00"));
    EXPECT_EQ(r[5].trimmed(), QByteArray("10"));
    EXPECT_EQ(r[6].trimmed(), QByteArray("9"));  // 编号 of 居民
    EXPECT_EQ(r[7].trimmed(), QByteArray(""));   // dates stay empty
    EXPECT_EQ(from_gbk(r[8]), s("水费东"));      // fee item + street, three characters

    // The device fills in the end readings; the import reads them back.
    QFile::remove(path);
    // The record the device marked deleted is no reading.
    write_dbf(path, {{"HH", 16}, {"SYDS", 10}, {"BYDS", 10}},
              {{s("000101"), s("1400"), s("1500")},
               {s("000101"), s("1400"), s("1499")},
               {s("９９９９"), s("1"), s("2")},
               {s(" ０００２０１ "), s("20"), s("20")}},
              {1});
    // The device file holds four records. The one marked deleted is counted but not returned, so
    // three readings come back.
    const auto file = reading::read_handheld_file(db(), s("路线"), path);
    ASSERT_TRUE(file.ok) << file.error.toStdString();
    EXPECT_EQ(file.records.size(), 3u);
    EXPECT_EQ(file.deleted_records, 1);
    // With loss switched on and a price-class rate of 3, 000101's usage of (1500 − 1400) × 10 =
    // 1000 gets a loss of 30.
    set_loss(s("水费"), s("开启"), s("十分位"));
    exec(s("update 水价类别 set 电损率=3 where 水价类别='居民'"));
    add_pending(s("000201"), s("0002"), 0, 5);  // kept: the batch is not emptied
    // false keeps the pending rows already in the batch, so the row added above stays first.
    const auto imported = reading::import_handheld_records(db(), file.records, false, QDate(2024, 3, 5));
    ASSERT_TRUE(imported.ok) << imported.message.toStdString();
    EXPECT_EQ(imported.inserted, 2);
    // The unknown account is named in its half-width form, 9999, although the file holds it in
    // full-width digits.
    EXPECT_EQ(imported.unknown_accounts, QStringList{s("9999")});
    // The file total of 4 includes the deleted record. The two skipped records are the unknown
    // account and the deleted one.
    EXPECT_EQ(reading::handheld_import_summary(imported, file.deleted_records),
              s("数据导入成功，已加入到手动抄表临时库。\r\n文件中共4条记录，本次导入2条，跳过2条。\r\n"
                "没有对应的抄表户号1条：9999\r\n文件中标记为删除的记录1条，不作为抄表数据导入。"));
    // " ０００２０１ " was trimmed and turned into half-width digits, so it matched 000201. A start and
    // end of 20 each give a usage of 0.
    EXPECT_EQ(rows(s("select 户号,起方,止方,用量,水损,抄表日期,收费项目,价格类别,抄表人员,父号,价格 "
                     "from 抄表管理 order by 编号")),
              (QList<QStringList>{
                  {s("000201"), s("0"), s("5"), s("5"), s("0"), s("2024-03-05"), s("水费"), s("居民"),
                   s("张三"), s("0002"), s("2.5")},
                  {s("000101"), s("1400"), s("1500"), s("1000"), s("30"), s("2024-03-05"), s("水费"),
                   s("居民"), s("张三"), s("0001"), s("2.5")},
                  {s("000201"), s("20"), s("20"), s("0"), s("0"), s("2024-03-05"), s("水费"), s("居民"),
                   s("张三"), s("0002"), s("2.5")}}));
    QFile::remove(path);
}

TEST_F(HandheldTest, ExportOfAnEmptyRouteGivesTheTableWithoutRecords) {
    route_scheme();
    const QString path = dir() + s("/empty.dbf");
    // An empty route still writes the full header with all nine fields and zero records.
    ASSERT_TRUE(reading::export_handheld_file(db(), s("路线"), path, {}, kDay).ok);
    const DbfTable t = read_dbf(path);
    EXPECT_EQ(t.fields.size(), 9u);
    EXPECT_TRUE(t.records.empty());
    EXPECT_EQ(t.updated, kDay);
    QFile::remove(path);
}

TEST_F(HandheldTest, ExportRefusesSchemesItCannotWriteAndLeavesNoFile) {
    const QString path = dir() + s("/bad.dbf");
    // An empty scheme name is refused before any file is made.
    EXPECT_EQ(reading::export_handheld_file(db(), s(""), path, {}, kDay).message,
              s("请选择抄表机数据库配置方案！"));
    // A scheme without fields is refused with the message about creating the database.
    add_scheme(s("空"));
    EXPECT_TRUE(reading::export_handheld_file(db(), s("空"), path, {}, kDay)
                    .message.startsWith(s("创建数据库失败!经测试目录名不能为汉字。")));
    // The field inserted here maps to an item that no route value has.
    exec(s("insert into 抄表机_方案 (字段名称,字段类型,字段长度,对应字段,方案名称,编号) values "
           "('X','文本型',5,'别的','空',1)"));
    // A field of no known item: an empty route still gets its table, a route row is refused
    // with the record's failure, not the table's.
    EXPECT_TRUE(reading::export_handheld_file(db(), s("空"), path, {}, kDay).ok);
    EXPECT_TRUE(QFile::exists(path));
    // An empty route with this scheme wrote a table. One default route row fails at the record,
    // with a message that is not the table's, and the file written just before is removed.
    const auto unknown = reading::export_handheld_file(db(), s("空"), path, {reading::HandheldRow{}}, kDay);
    EXPECT_FALSE(unknown.ok);
    EXPECT_FALSE(unknown.message.startsWith(s("创建数据库失败!")));
    // An earlier file of the chosen name is gone even when the scheme cannot be written.
    EXPECT_FALSE(QFile::exists(path));
    // A file already at the path is removed even when the scheme named does not exist.
    QFile old_file(path);
    ASSERT_TRUE(old_file.open(QIODevice::WriteOnly));
    old_file.write("old");
    old_file.close();
    EXPECT_FALSE(reading::export_handheld_file(db(), s("没有字段的方案"), path, {}, kDay).ok);
    EXPECT_FALSE(QFile::exists(path));
    // A value wider than its numeric field stops the export; no partial file stays.
    add_scheme(s("窄"));
    // A double-precision field of width 4 writes 1234 with two decimals. That needs 7 characters,
    // so the export stops and leaves no file.
    add_field(s("窄"), s("SY"), 2, s("4"), s("上月度数"));
    reading::HandheldRow row;
    row.last_reading = s("1234");
    const auto outcome = reading::export_handheld_file(db(), s("窄"), path, {row}, kDay);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(QFile::exists(path));
}

// The helper fills the account, last reading, multiplier, last usage and an optional meter number.
// Every other field of the row keeps its default.
reading::HandheldRow meter(const char* account, const char* last, const char* multiplier,
                          const char* usage, const char* number = "") {
    reading::HandheldRow r;
    r.account = s(account);
    r.last_reading = s(last);
    r.multiplier = s(multiplier);
    r.last_usage = s(usage);
    r.meter_number = s(number);
    return r;
}

// A number never loses digits: a value its numeric field cannot hold whole stops the export
// before any file exists, naming the field, its width and the first account that does not fit.
TEST_F(HandheldTest, ANumberThatDoesNotFitItsFieldStopsTheExportBeforeAnyFileIsWritten) {
    // The integer fields are 4, 1, 3 and 6 wide; BYDS is single precision and has no value in
    // these rows.
    add_scheme(s("窄"));
    add_field(s("窄"), s("HH"), 0, s("6"), s("抄表户号"));
    add_field(s("窄"), s("SYDS"), 3, s("4"), s("上月度数"));
    add_field(s("窄"), s("BL"), 3, s("1"), s("倍率"));
    add_field(s("窄"), s("SYYL"), 3, s("3"), s("上月用量"));
    add_field(s("窄"), s("JL"), 3, s("6"), s("计量编号"));
    add_field(s("窄"), s("BYDS"), 1, s("6"), s("本月度数"));
    const QString path = dir() + s("/chaobiao.dbf");
    const QString head = s("生成抄表机数据库失败!没有生成文件。\r\n方案【窄】的字段【");
    const QString widen = s("。\r\n请在方案中加大该字段的长度后重新生成。");
    // Only the first account that does not fit is named. In the first case 000101 (12345) is
    // named, not 000201 (99999). A multiplier of 9 fits one character but 10 does not. -1234 needs
    // 5 characters with its sign. A decimal part going to an integer field, and text going to a
    // numeric field, each get their own reason.
    const std::vector<std::pair<std::vector<reading::HandheldRow>, QString>> cases = {
        {{meter("000101", "12345", "1", "0"), meter("000201", "99999", "1", "0")},
         head + s("SYDS】（整数型，长度4）放不下户号【000101】的上月度数“12345”") + widen},
        {{meter("000101", "1234", "9", "0"), meter("000201", "1", "10", "0")},
         head + s("BL】（整数型，长度1）放不下户号【000201】的倍率“10”") + widen},
        {{meter("000101", "1234", "1", "1250")},
         head + s("SYYL】（整数型，长度3）放不下户号【000101】的上月用量“1250”") + widen},
        {{meter("000101", "-1234", "1", "0")},
         head + s("SYDS】（整数型，长度4）放不下户号【000101】的上月度数“-1234”") + widen},
        {{meter("000101", "1400.5", "1", "0")},
         head + s("SYDS】（整数型，长度4）放不下户号【000101】的上月度数“1400.5”的小数部分。\r\n"
                  "请在方案中改用小数位数足够的字段类型后重新生成。")},
        {{meter("000101", "1", "1", "0", "A-7")},
         head + s("JL】（整数型，长度6）放不下户号【000101】的计量编号“A-7”：它不是数值。\r\n"
                  "请在方案中把该字段改为文本型后重新生成。")},
    };
    for (const auto& [route, message] : cases) {
        const auto outcome = reading::export_handheld_file(db(), s("窄"), path, route, kDay);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, message);
        // Every one of these refusals asks for the information icon rather than an error icon.
        EXPECT_TRUE(outcome.information_icon);
        EXPECT_FALSE(QFile::exists(path)) << message.toStdString();
    }

    // Values that fit are written whole.
    const auto outcome = reading::export_handheld_file(
        db(), s("窄"), path, {meter("000101", "1234", "9", "125", "123456"), meter("000201", "-99", "0", "0")},
        kDay);
    // The values that fit go out whole. 1234 fills its width of 4, -99 fits in 4, an empty meter
    // number becomes 111111, and the unfilled single-precision field holds 0.0.
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    const DbfTable t = read_dbf(path);
    ASSERT_EQ(t.records.size(), 2u);
    const std::vector<std::vector<QByteArray>> expected = {
        {"000101", "1234", "9", "125", "123456", "0.0"}, {"000201", "-99", "0", "0", "111111", "0.0"}};
    for (size_t r = 0; r < expected.size(); ++r)
        for (size_t k = 0; k < expected[r].size(); ++k)
            EXPECT_EQ(t.records[r][k].trimmed(), expected[r][k]) << r << "," << k;
    QFile::remove(path);
}

// An account or meter number goes to the device as it stands: where a numeric field would write
// it otherwise (leading zeros dropped, decimals added) the export stops before any file exists,
// naming the field; the device's answer would match no account.
TEST_F(HandheldTest, ANumericFieldThatWouldChangeAnAccountNumberStopsTheExport) {
    // An integer field of width 8 holds 12301 as it stands, but 00012301 would lose its leading
    // zeros. A single-precision field would write 12301 as 12301.0.
    add_scheme(s("数值户号"));
    add_field(s("数值户号"), s("HH"), 3, s("8"), s("抄表户号"));
    add_field(s("数值户号"), s("JL"), 3, s("8"), s("计量编号"));
    add_field(s("数值户号"), s("SYDS"), 1, s("10"), s("上月度数"));
    add_scheme(s("小数户号"));
    add_field(s("小数户号"), s("HH"), 1, s("10"), s("抄表户号"));
    const QString path = dir() + s("/chaobiao.dbf");
    // Every case ends with this shared text, which tells that the device's answer would not match
    // and asks for a text type.
    const QString text_type = s("，抄表机传回的数据将对不上。\r\n请在方案中把该字段改为文本型后重新生成。");
    // In the first case the first row fits, so the export stops at the second row, 00012301.
    const struct {
        const char* scheme;
        std::vector<reading::HandheldRow> route;
        QString message;
    } cases[] = {
        {"数值户号",
         {meter("12301", "5", "1", "0", "7"), meter("00012301", "5", "1", "0", "7")},
         s("生成抄表机数据库失败!没有生成文件。\r\n方案【数值户号】的字段【HH】（整数型，长度8）"
           "放不下户号【00012301】的抄表户号“00012301”：数值型字段会把它写成“12301”") +
             text_type},
        {"数值户号",
         {meter("12301", "5", "1", "0", "000123")},
         s("生成抄表机数据库失败!没有生成文件。\r\n方案【数值户号】的字段【JL】（整数型，长度8）"
           "放不下户号【12301】的计量编号“000123”：数值型字段会把它写成“123”") +
             text_type},
        {"小数户号",
         {meter("12301", "5", "1", "0")},
         s("生成抄表机数据库失败!没有生成文件。\r\n方案【小数户号】的字段【HH】（单精确度型，长度10）"
           "放不下户号【12301】的抄表户号“12301”：数值型字段会把它写成“12301.0”") +
             text_type},
    };
    for (const auto& c : cases) {
        const auto outcome = reading::export_handheld_file(db(), s(c.scheme), path, c.route, kDay);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_TRUE(outcome.information_icon);
        EXPECT_FALSE(QFile::exists(path)) << c.message.toStdString();
    }

    // Numbers a numeric field writes as they stand still go out.
    const auto outcome = reading::export_handheld_file(
        db(), s("数值户号"), path, {meter("12301", "5", "1", "0", "123456"), meter("45", "6", "1", "0")},
        kDay);
    // 12301 and 45 are written as they stand. The second row's empty meter number becomes 111111,
    // which a numeric field also holds unchanged.
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    const DbfTable t = read_dbf(path);
    ASSERT_EQ(t.records.size(), 2u);
    EXPECT_EQ(t.records[0][0].trimmed(), "12301");
    EXPECT_EQ(t.records[0][1].trimmed(), "123456");
    EXPECT_EQ(t.records[1][0].trimmed(), "45");
    EXPECT_EQ(t.records[1][1].trimmed(), "111111");
    QFile::remove(path);
}

// Characters the device's GBK has no code for reach it as "?"; the export finishes and says how
// many accounts' texts went in so, naming the first. A character cut off is not written.
TEST_F(HandheldTest, CharactersOutsideGbkAreWrittenAsQuestionMarksAndCounted) {
    // Each text field is 6 GBK bytes wide. The address field holds the fee item followed by the
    // row's address, so 水费 leaves 2 bytes for the address.
    add_scheme(s("外字"));
    add_field(s("外字"), s("HH"), 0, s("6"), s("抄表户号"));
    add_field(s("外字"), s("XM"), 0, s("6"), s("用户姓名"));
    add_field(s("外字"), s("DZ"), 0, s("6"), s("居住街道"));
    const auto named = [](const char* account, const char* name, const char* address) {
        reading::HandheldRow r = meter(account, "0", "1", "0");
        r.name = s(name);
        r.fee_item = s("水费");
        r.address = s(address);
        return r;
    };
    const QString path = dir() + s("/chaobiao.dbf");
    // 000201 has an unencodable character in both its name and its address. 000301 has one only
    // past its name's 6 bytes, where it is cut off. 000401 has one in its name.
    const auto outcome = reading::export_handheld_file(
        db(), s("外字"), path,
        {named("000101", "张三", ""), named("000201", "𠮷田", "𠮷"), named("000301", "李四丰𠮷", "东"),
         named("000401", "王𩸽", "")},
        kDay);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    // Two accounts are counted, 000201 and 000401. 000301 is not counted, because its character
    // that could not be encoded was cut off before being written.
    EXPECT_EQ(outcome.replaced_accounts, 2);
    EXPECT_EQ(outcome.message, s("生成抄表机数据库成功!\r\n文件地址：") + path +
                                   s("\r\n有2户的文字含有抄表机无法显示的字符，已写成“?”，"
                                     "第一户：户号【000201】的用户姓名“𠮷田”。"));
    const DbfTable t = read_dbf(path);
    ASSERT_EQ(t.records.size(), 4u);
    // Each "?" is one byte, so 水费? takes 5 bytes and 王? takes 3.
    const std::vector<std::pair<QString, QString>> expected = {
        {s("张三"), s("水费")}, {s("?田"), s("水费?")}, {s("李四丰"), s("水费东")}, {s("王?"), s("水费")}};
    for (size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(from_gbk(t.records[r][1]).trimmed(), expected[r].first) << r;
        EXPECT_EQ(from_gbk(t.records[r][2]).trimmed(), expected[r].second) << r;
    }
    QFile::remove(path);
}

TEST_F(HandheldTest, DamagedDeviceFilesAreRefusedAndNothingIsWritten) {
    // Each damaged variant is written over the same file in turn. Every variant must be refused
    // with an error text, and none may add a row.
    route_scheme();
    const QString path = dir() + s("/device.dbf");
    write_dbf(path, {{"HH", 10}, {"SYDS", 10}, {"BYDS", 10}},
              {{s("000101"), s("1"), s("2")}, {s("000101"), s("1"), s("2")}});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray whole = f.readAll();
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray bad_header = whole;
    // A header length of 5 cannot hold even the 32-byte main header.
    bad_header[8] = 0x05;  // header shorter than one descriptor
    QByteArray bad_widths = whole;
    // 0x30 makes the first field 48 wide, so the widths no longer add up to the record length in
    // bytes 10 and 11.
    bad_widths[32 + 16] = 0x30;  // widths no longer add up
    QByteArray huge_count = whole;
    // Setting the top byte of the count claims far more records than the file holds.
    huge_count[7] = 0x7F;
    for (const Case& c : {Case{"truncated", whole.left(whole.size() - 15)}, Case{"header", bad_header},
                          Case{"widths", bad_widths}, Case{"count", huge_count},
                          Case{"empty", QByteArray()}, Case{"text", QByteArray("not a table at all")}}) {
        // The file is emptied and rewritten in place through the handle opened above.
        f.resize(0);
        f.seek(0);
        f.write(c.bytes);
        f.flush();
        const auto file = reading::read_handheld_file(db(), s("路线"), path);
        EXPECT_FALSE(file.ok) << c.what;
        EXPECT_FALSE(file.error.isEmpty()) << c.what;
    }
    f.close();
    // A file without the scheme's fields is refused too.
    QFile::remove(path);
    // A well-formed file whose only field the route scheme does not have is also refused.
    write_dbf(path, {{"OTHER", 10}}, {{s("1")}});
    EXPECT_FALSE(reading::read_handheld_file(db(), s("路线"), path).ok);
    // None of the refused files added a pending row.
    EXPECT_EQ(value(s("select count(*) from 抄表管理")), s("0"));
    QFile::remove(path);
}

TEST_F(HandheldTest, AFailingRecordIsReportedAndTheOthersStay) {
    add_water_household(s("0001"), s("甲"), 1);
    add_pending(s("000101"), s("0001"), 0, 1);
    // The trigger refuses only rows that start at 7, so exactly the middle record fails.
    raw_exec("create trigger refuse before insert on 抄表管理 when new.起方=7 begin "
             "select raise(abort,'refused'); end");
    struct Case {
        bool clear;
        QList<QStringList> left;
    };
    // With clear set, the old pending row with an end of 1 is removed first. Without it, that row
    // stays. In both cases the 2 and 11 rows go in.
    for (const Case& c : {Case{true, {{s("000101"), s("2")}, {s("000101"), s("11")}}},
                          Case{false, {{s("000101"), s("1")}, {s("000101"), s("2")}, {s("000101"), s("11")}}}}) {
        exec(s("delete from 抄表管理"));
        add_pending(s("000101"), s("0001"), 0, 1);
        const std::vector<reading::DeviceRecord> records = {
            {s("000101"), 1, 2}, {s("000101"), 7, 9}, {s("000101"), 10, 11}};
        // The outcome is ok although a record failed. The failure is collected with its account
        // and the database's text, and the import goes on to the next record.
        const auto outcome = reading::import_handheld_records(db(), records, c.clear, QDate(2024, 3, 5));
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.cleared, c.clear);
        EXPECT_EQ(outcome.inserted, 2);
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_EQ(outcome.failures[0].account, s("000101"));
        EXPECT_TRUE(outcome.failures[0].error.contains(s("refused")))
            << outcome.failures[0].error.toStdString();
        EXPECT_EQ(rows(s("select 户号,止方 from 抄表管理 order by 编号")), c.left);
    }
}

// The closing box says how many records went in and why the others did not; success is said
// only when something went in.
TEST(HandheldSummary, CountsAndReasonsInOneText) {
    using reading::ImportOutcome;
    // When everything went in and no records were marked deleted, the summary is the success
    // sentence alone.
    ImportOutcome all;
    all.ok = true;
    all.records = all.inserted = 3;
    EXPECT_EQ(reading::handheld_import_summary(all, 0), s("数据导入成功，已加入到手动抄表临时库。"));

    // 18000 failures with one reason: the reason is given once, in parentheses, and only the first
    // accounts are named.
    ImportOutcome none;
    none.ok = true;
    none.records = 18000;
    for (int k = 0; k < 18000; ++k)
        none.failures.push_back({QString::number(100000 + k), s("disk is full")});
    const QString text = reading::handheld_import_summary(none, 0);
    EXPECT_FALSE(text.contains(s("成功"))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(s("没有导入任何抄表数据！文件中共18000条记录，本次导入0条，跳过18000条。")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(s("加入抄表数据失败18000条（disk is full）：100000、100001")))
        << text.toStdString();
    EXPECT_LT(text.size(), 400);  // the accounts are cut short, not listed by the thousand

    // A file whose records are all marked deleted counts them in the file total and as skipped,
    // although records itself is 0.
    ImportOutcome empty;
    empty.ok = true;
    EXPECT_EQ(reading::handheld_import_summary(empty, 2),
              s("没有导入任何抄表数据！文件中共2条记录，本次导入0条，跳过2条。\r\n"
                "文件中标记为删除的记录2条，不作为抄表数据导入。"));
}

// A device file written by another program: a reading is read whole from the GBK text of its
// field, numeric or character. A blank reading or one that is no number leaves its record out,
// named in the summary, where it was read as 0 or as the number it starts with and imported as
// a success. A numeric 0, as in a file exported and read back unchanged, is a reading of 0.
TEST_F(HandheldTest, EachReadingOfADeviceFileIsReadWholeOrItsRecordIsNamed) {
    // A scheme must be current for the window to read a file.
    route_scheme();
    reading::current_handheld_scheme = s("路线");
    struct Case {
        const char* start;  // 上月度数, a numeric field
        const char* end;    // 本月度数, a character field
        const char* stored;  // 起方|止方 of the pending row; nullptr: left out
        const char* named = "";  // how the summary names a record left out
        bool too_large = false;  // named as a reading too large, not as no number
    };
    // Accepted: digits with a decimal point, the same in full-width form, and spaces around a
    // number. Refused: empty text, letters, a thousands separator, a unit, an exponent, and
    // numbers of 1000000000 or more, which get their own list.
    const Case cases[] = {
        {"1400.00", "1500", "1400|1500"},
        {"1400.00", "0", "1400|0"},  // exported and read back unchanged
        {"20.50", "１５００．５", "20.5|1500.5"},  // a full-width device
        {"1400.00", " 1500 ", "1400|1500"},
        {"1400.00", "", nullptr, "（本月度数为空）"},
        {"1400.00", "abc", nullptr, "（本月度数“abc”）"},
        {"1400.00", "1,000", nullptr, "（本月度数“1,000”）"},
        {"1400.00", "70元", nullptr, "（本月度数“70元”）"},
        {"1400.00", "1e3", nullptr, "（本月度数“1e3”）"},
        {"", "1500", nullptr, "（上月度数为空）"},
        // A number, only beyond any meter.
        {"1400.00", "1000000000", nullptr, "（本月度数“1000000000”）", true},
        {"1400.00", "１２３４５６７８９０", nullptr, "（本月度数“１２３４５６７８９０”）", true},
    };
    std::vector<std::vector<QString>> records;
    QList<QStringList> stored;
    QStringList named, too_large;
    int k = 0;
    for (const Case& c : cases) {
        // The household is k padded to four digits, so k = 3 gives 0003 and the account 000301.
        const QString household = QStringLiteral("%1").arg(++k, 4, 10, QLatin1Char('0'));
        add_water_household(household, s("用户"), k);
        records.push_back({household + s("01"), s(c.start), s(c.end)});
        if (c.stored)
            stored << (QStringList{household + s("01")} + s(c.stored).split(u'|'));
        else
            (c.too_large ? too_large : named) << household + s("01") + s(c.named);
    }
    const QString path = dir() + s("/chaobiao.dbf");
    // SYDS is written as a numeric field with 2 decimals, and BYDS as a 24-byte character field,
    // wide enough for ten full-width digits.
    write_dbf(path, {{"HH", 10}, {"SYDS", 10, 'N', 2}, {"BYDS", 24}}, records);

    reading::HandheldImportWindow window;
    const QString summary =
        s("数据导入成功，已加入到手动抄表临时库。\r\n文件中共12条记录，本次导入4条，跳过8条。\r\n"
          "读数为空或不是数字的记录6条：") +
        named.join(s("、")) + s("\r\n读数过大（须小于1000000000）的记录2条：") +
        too_large.join(s("、"));
    // The file dialog is answered with the path, and then exactly one box is expected, holding the
    // whole summary.
    ui.expect_file(path).expect_box(summary);
    button(&window, "按钮_抄表机文件")->click();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text, summary);
    // Only the four readings that were read whole are stored, in the order of the file.
    EXPECT_EQ(rows(s("select 户号,起方,止方 from 抄表管理 order by 编号")), stored);
    QFile::remove(path);
}

// Every record refused: one box with the count and the database's text, no success, and the
// window stays open on its file.
TEST_F(HandheldTest, ImportWhereEveryRecordFailsSaysSoInOneBox) {
    route_scheme();
    reading::current_handheld_scheme = s("路线");
    for (int k = 1; k <= 3; ++k)
        add_water_household(QStringLiteral("000%1").arg(k), s("用户"), k);
    // This trigger refuses every insert, so every record of the file fails with the same database
    // text.
    raw_exec("create trigger refuse before insert on 抄表管理 begin select raise(abort,'disk is full'); end");
    const QString path = dir() + s("/chaobiao.dbf");
    write_dbf(path, {{"HH", 10}, {"SYDS", 10}, {"BYDS", 10}},
              {{s("000101"), s("1"), s("2")}, {s("000201"), s("1"), s("2")}, {s("000301"), s("1"), s("2")}});
    reading::HandheldImportWindow window;
    ui.expect_file(path).expect_box(s("没有导入任何抄表数据！文件中共3条记录，本次导入0条，跳过3条。\r\n"
                                      "加入抄表数据失败3条（"));
    button(&window, "按钮_抄表机文件")->click();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.boxes()[0].text.contains(s("disk is full"))) << ui.boxes()[0].text.toStdString();
    // All three failing accounts are listed in the order of the file.
    EXPECT_TRUE(ui.boxes()[0].text.endsWith(s("：000101、000201、000301")));
    // The window is not accepted, so it stays open on its file.
    EXPECT_NE(window.result(), QDialog::Accepted);
    EXPECT_EQ(value(s("select count(*) from 抄表管理")), s("0"));
    QFile::remove(path);
}

}  // namespace
}  // namespace reading_test
