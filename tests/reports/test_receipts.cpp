// Printing receipts: the preview's pages read back from a PDF with pdftotext, printing straight
// to the printer when the preview is off, and nothing printed when the template is damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewDialog>

#include "harness/file_helpers.h"
#include "harness/pdf_text.h"
#include "platform/grid.h"
#include "receipt_fixture.h"
#include "reports/print_folder.h"
#include "reports/print_parameters.h"
#include "reports/receipts.h"
#include "reports/report_engine.h"

namespace reports_test {
namespace {

class PrintedReceipt : public ReceiptTest {
protected:
    void SetUp() override {
        ReceiptTest::SetUp();
        pdf_ = folder() + "/receipt.pdf";
    }
    void TearDown() override {
        reports::set_direct_print_file_for_tests(QString());
        ReceiptTest::TearDown();
    }
    void expect_preview() {
        ui.on_modal("QPrintPreviewDialog", [this](QDialog* window) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(window);
            EXPECT_NE(preview, nullptr);
            if (!preview) return int(QDialog::Rejected);
            ++previews_;
            EXPECT_TRUE(platform::print_preview_to_pdf(*preview, pdf_));
            return int(QDialog::Accepted);
        });
    }
    // The text of the printed PDF with runs of blanks made one, so that words of a line can be
    // looked for whatever the layout's spacing.
    QString printed_text() {
        const harness::PdfText out = harness::read_pdf(pdf_);
        page_count_ = out.page_count;
        page_width_ = out.page_width;
        page_height_ = out.page_height;
        QString text = out.all();
        text.replace(QRegularExpression("[ \t]+"), " ");
        return text;
    }
    QString pdf_;
    int previews_ = 0;
    int page_count_ = 0;
    double page_width_ = 0, page_height_ = 0;
};

// The system's temporary folder named `path` while it lives (the process's TMPDIR): the next
// receipt makes this program's print folder afresh in it.
class TemporaryFolderAt {
public:
    explicit TemporaryFolderAt(const QString& path)
        : had_(qEnvironmentVariableIsSet("TMPDIR")), before_(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(path));
        reports::drop_own_print_folder_for_tests();
    }
    ~TemporaryFolderAt() {
        reports::drop_own_print_folder_for_tests();
        if (had_)
            qputenv("TMPDIR", before_);
        else
            qunsetenv("TMPDIR");
    }
    TemporaryFolderAt(const TemporaryFolderAt&) = delete;
    TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

private:
    bool had_;
    QByteArray before_;
};

TEST_F(PrintedReceipt, ChargeReceiptPreviewShowsEveryFigureTheCapitalsAndTheSerial) {
    add_two_bill_payment();
    expect_preview();
    EXPECT_TRUE(reports::print_charge_receipt(kSerial));
    EXPECT_EQ(previews_, 1);
    const QString text = printed_text();
    EXPECT_EQ(page_count_, 1);
    // A5 across: 210 x 148 mm.
    EXPECT_NEAR(page_width_, 595.28, 1.0);
    EXPECT_NEAR(page_height_, 419.53, 1.0);
    for (const QString& expected :
         {s("物业服务中心"), s("收费收据"), s("№000000001"), s("2024年3月5日"), s("FP001"),
          s("张三"), s("0001"), s("东区"), s("1号楼101"), s("C001"), s("现金缴费"),
          // the detail lines
          s("45.0000"), s("47.5000"), s("2.5000"), s("2024-2-20"), s("2024-1-20"), s("9950"),
          s("250"), s("50.0000"), s("第二阶梯"), s("60.0000"), s("第三阶梯"), s("40.0000"),
          s("污水处理费"), s("31.2000"), s("水资源费"), s("7.8000"), s("电力附加"), s("5.0000"),
          // the totals
          s("上期结余： 0.30"), s("本期结余： 0.45"), s("应收金额： 286.50"), s("减免金额： 10.00"),
          s("滞纳金： 1.50"), s("预存扣款： 5.00"), s("实收金额： 273.00"), s("贰佰柒拾叁元整"),
          s("收费人员： 李会计")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    // 45.00 belongs to the reading line only; the 9.99 stored with the readings is not printed.
    EXPECT_FALSE(text.contains("9.99"));
}

// The preview shows the rows of its opening to its end, and prints them: a receipt built
// meanwhile into the print database (the prepayment receipt of another household) does not
// reach its pages.
TEST_F(PrintedReceipt, APreviewPrintsTheRowsItOpenedWith) {
    add_two_bill_payment();
    add_prepayment(1000000005, "0002", 100, "2024-03-05", 1);
    ui.on_modal("QPrintPreviewDialog", [this](QDialog* window) {
        reports::build_prepay_receipt(store::main_connection(), 1000000005);
        EXPECT_TRUE(
            platform::print_preview_to_pdf(*qobject_cast<QPrintPreviewDialog*>(window), pdf_));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(reports::print_charge_receipt(kSerial));
    const QString text = printed_text();
    for (const char* expected : {"张三", "№000000001", "贰佰柒拾叁元整", "污水处理费"})
        EXPECT_TRUE(text.contains(s(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(s("李四")));
}

// A character the print font lacks keeps its text in a PDF printed from the preview (print to
// file) as in one printed straight away.
TEST_F(PrintedReceipt, ACharacterOfAFallbackFontReadsBackFromThePreviewsPdf) {
    add_two_bill_payment();
    const QString name = s("张") + QString::fromUcs4(U"\U00020BB7") + s("祥");
    exec(s("update 用户信息表 set 用户名=") + platform::sql_quote(name) + s(" where 户号='0001'"));
    expect_preview();
    EXPECT_TRUE(reports::print_charge_receipt(kSerial));
    EXPECT_TRUE(printed_text().contains(name)) << printed_text().toStdString();
}

// A character Noto Sans CJK draws with the glyph of a character of the basic plane (𠘨 with
// that of ⺇) keeps the name Qt gave it, and every other fallback character still reads back.
TEST_F(PrintedReceipt, AFallbackCharacterReadsBackBesideOneDrawnWithItsTwinsGlyph) {
    add_two_bill_payment();
    const QString name = QString::fromUcs4(U"张\U00020BB7田\U00020628");
    exec(s("update 用户信息表 set 用户名=") + platform::sql_quote(name) + s(" where 户号='0001'"));
    expect_preview();
    EXPECT_TRUE(reports::print_charge_receipt(kSerial));
    const QString text = printed_text();
    EXPECT_TRUE(text.contains(QString::fromUcs4(U"张\U00020BB7田\u2E87"))) << text.toStdString();
}

// A PDF file whose text cannot be completed (no file can be made beside it) is told, over the
// preview and when printed straight away.
TEST_F(PrintedReceipt, APdfWhoseTextCannotBeCompletedIsTold) {
    add_two_bill_payment();
    const QString name = s("张") + QString::fromUcs4(U"\U00020BB7") + s("祥");
    exec(s("update 用户信息表 set 用户名=") + platform::sql_quote(name) + s(" where 户号='0001'"));
    pdf_ = folder() + "/" + QString(247, u'c') + ".pdf";
    expect_preview();
    ui.expect_box(s("读作空白"));
    EXPECT_TRUE(reports::print_charge_receipt(kSerial));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.boxes()[0].text.contains(pdf_)) << ui.boxes()[0].text.toStdString();

    ASSERT_TRUE(reports::kPrintPreviewKey.write(s("假")));
    reports::set_direct_print_file_for_tests(pdf_);
    ui.expect_box(s("读作空白"));
    EXPECT_FALSE(reports::print_charge_receipt(kSerial));
    EXPECT_EQ(ui.boxes().size(), 2u);
}

TEST_F(PrintedReceipt, PrepayReceiptPrintsStraightAwayWhenThePreviewIsOff) {
    ASSERT_TRUE(reports::kPrintPreviewKey.write(s("假")));
    reports::set_direct_print_file_for_tests(pdf_);
    add_prepayment(1000000005, "0002", 100, "2024-03-05", 1);
    EXPECT_TRUE(reports::print_prepay_receipt(1000000005));  // no preview: none is scripted
    const QString text = printed_text();
    for (const QString& expected : {s("预存收据"), s("№000000005"), s("2024-3-5"), s("李四"),
                                    s("预存缴费"), s("上期结余： 0.00"), s("预存金额： 100.00"),
                                    s("本期结余： 100.00"), s("壹佰元整"), s("李会计")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
}

TEST_F(PrintedReceipt, ATemplateThatDoesNotLoadPrintsNothingAndSaysSo) {
    add_two_bill_payment();
    QFile damaged(path("grf/sf.grf"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{\"format\": \"feeoffice-report\", \"version\": 1, \"bands\": [");
    damaged.close();
    ui.expect_box(s("加载报表模板失败!"));
    EXPECT_FALSE(reports::print_charge_receipt(kSerial));  // no preview scripted: none may open
    EXPECT_EQ(ui.boxes().at(0).icon, platform::MsgIcon::Information);

    ASSERT_TRUE(platform::file_delete(path("grf/yc.grf")));
    add_prepayment(1000000005, "0002", 100, "2024-03-05", 1);
    ui.expect_box(s("加载报表模板失败！"));
    EXPECT_FALSE(reports::print_prepay_receipt(1000000005));
}

TEST_F(PrintedReceipt, APrepayRowThatCannotBeWrittenIsToldAndNotPrinted) {
    add_prepayment(1000000005, "0002", 100, "2024-03-05", 1);
    ASSERT_TRUE(platform::file_delete(path(platform::kShippedPrintDatabaseFile)));
    ui.expect_box(s("print.bak"));
    EXPECT_FALSE(reports::print_prepay_receipt(1000000005));
    ASSERT_EQ(ui.boxes().size(), 1u);
}

TEST_F(PrintedReceipt, LongDetailRunsOntoFurtherPagesWithItsColumnTitles) {
    for (int i = 0; i < 40; ++i)
        add_reading({"000101", "0001", double(i), double(i + 1), 1, 0, "2024-02-20", s("水费"),
                     s("居民水"), 901, 1000000012});
    add_bill({"0001", 901, 1000000012, s("水费"), s("居民水"), 100, 0, 0, 0, 0, 0, 100, 0, 0});
    reports::set_direct_print_file_for_tests(pdf_);
    ASSERT_TRUE(reports::kPrintPreviewKey.write(s("假")));
    EXPECT_TRUE(reports::print_charge_receipt(1000000012));
    const harness::PdfText out = harness::read_pdf(pdf_);
    ASSERT_GE(out.page_count, 2);
    EXPECT_TRUE(out.pages[1].contains(s("价格类别")));
    EXPECT_TRUE(out.pages.last().contains(s("壹佰元整")));
}

// The name and address boxes of both receipts are one line high. A longer text is set smaller,
// then narrower, wrapping inside its box, so that a name of 40 characters and an address of 80
// (as long as the register holds) print whole and within their boxes; what even the narrowest
// type cannot hold ends in "…". Read back as the words pdftotext finds in the box's place.
TEST_F(PrintedReceipt, LongNamesAndAddressesPrintWholeInsideTheirBoxes) {
    const QString long_text =
        s("和平区幸福大街128号阳光花园小区东门进入左转第7号楼2单元301室，靠近社区服务中心与"
          "菜市场之间的小路尽头，物业登记的地址用于核对收据上的文字是否完整无缺，超出部分是否按"
          "规则缩小字号或以省略号结尾，而不会与相邻的栏目重叠或者被裁掉一半的笔画以致无法辨认，"
          "这一段文字特意写得很长，好让最小的字号也放不下它，只能在框的末尾以省略号结束，而前面的"
          "每一个字仍然照原样印出来，一个也不少，一个也不错，一个也不乱");
    const QString long_name =
        s("幸福里东湖花园第三物业管理服务有限责任公司第二收费管理处暨社区便民服务中心联合办公室"
          "（临时租用东区一号楼底商作为营业场所，负责本小区全部住户的水电燃气物业费用的收取）");
    ASSERT_GE(long_text.size(), 200);
    ASSERT_GE(long_name.size(), 80);
    const QString name_then_more = long_name + long_text;
    // 𠮷 (outside the basic plane: two UTF-16 units) for the fourth character; the lengths below
    // count characters.
    const auto with_fallback = [](const QString& text) {
        return text.left(3) + QString::fromUcs4(U"\U00020BB7") + text.mid(4);
    };
    add_two_bill_payment();
    add_prepayment(1000000005, "0002", 100, "2024-03-05", 1);
    reports::set_direct_print_file_for_tests(pdf_);
    ASSERT_TRUE(reports::kPrintPreviewKey.write(s("假")));
    // Each box in millimetres from the page's top left (the template's place plus the 8 mm
    // margins); the rows above and below lie a millimetre or more away.
    const struct {
        bool charge;  // sf.grf, else yc.grf
        const char* column;
        QString text;
        double left, top, right, bottom;
        std::vector<int> whole;  // lengths that print whole
    } boxes[] = {
        {true, "详细地址", long_text, 94, 34, 202, 40, {10, 40, 80}},
        {true, "用户名", name_then_more, 94, 27, 136, 33, {4, 40}},
        {false, "用户名", name_then_more, 130, 30, 202, 36, {80}},
        {false, "详细地址", long_text, 130, 38, 202, 44, {80}},
        // A character the print font lacks (𠮷), drawn from a fallback font whose lines are
        // taller: the same lengths still print whole, the character in the PDF's text too.
        {true, "用户名", with_fallback(name_then_more), 94, 27, 136, 33, {40}},
        {true, "详细地址", with_fallback(long_text), 94, 34, 202, 40, {80}},
        {false, "详细地址", with_fallback(long_text), 130, 38, 202, 44, {80}},
    };
    constexpr double mm = 72 / 25.4;
    constexpr double tolerance = 0.3 * mm;
    for (const auto& box : boxes) {
        std::vector<int> lengths = box.whole;
        lengths.push_back(200);
        for (const int length : lengths) {
            // The first `length` characters, a pair of surrogates counting as one.
            qsizetype units = 0;
            for (int i = 0; i < length && units < box.text.size(); ++i)
                units += box.text[units].isHighSurrogate() ? 2 : 1;
            const QString value = box.text.left(units);
            const std::string where = std::string(box.charge ? "sf " : "yc ") + box.column + " " +
                                      std::to_string(length);
            exec(s("update 用户信息表 set ") + s(box.column) + "=" + platform::sql_quote(value) +
                 s(" where 户号=") + (box.charge ? s("'0001'") : s("'0002'")));
            ASSERT_TRUE(box.charge ? reports::print_charge_receipt(kSerial)
                                   : reports::print_prepay_receipt(1000000005));
            const harness::PdfText out = harness::read_pdf(pdf_);
            ASSERT_EQ(out.page_count, 1);
            std::vector<harness::PdfWord> words;
            for (const harness::PdfWord& w : out.words[0]) {
                const double middle = (w.y_min + w.y_max) / 2;
                if (w.x_min >= (box.left - 1) * mm && w.x_min < box.right * mm &&
                    middle > (box.top - 1) * mm && middle < (box.bottom + 1) * mm)
                    words.push_back(w);
            }
            std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) {
                return std::abs(a.y_min - b.y_min) > 1 ? a.y_min < b.y_min : a.x_min < b.x_min;
            });
            QString printed;
            for (const harness::PdfWord& w : words) {
                printed += w.text;
                EXPECT_GE(w.x_min, box.left * mm - tolerance) << where;
                EXPECT_GE(w.y_min, box.top * mm - tolerance) << where;
                EXPECT_LE(w.y_max, box.bottom * mm + tolerance) << where;
                EXPECT_LE(w.x_max, box.right * mm + tolerance) << where;
                // Not below the smallest size the engine sets a text at.
                EXPECT_GE(w.y_max - w.y_min, 6.0) << where;
            }
            if (length < 200) {
                EXPECT_EQ(printed, value) << where;
            } else {
                EXPECT_TRUE(printed.endsWith(s("…"))) << where << " " << printed.toStdString();
                EXPECT_GT(printed.size(), box.whole.back()) << where;
                EXPECT_TRUE(value.startsWith(printed.chopped(1))) << where;
            }
        }
    }
}

// Any folder name works for the temporary folder: one holding ";", braces, blanks and what
// reads like another key of the engine's connection text prints every figure of the receipt,
// and the print folder is made inside it.
TEST_F(PrintedReceipt, ATemporaryFolderOfAnyNamePrintsTheWholeReceipt) {
    add_two_bill_payment();
    add_prepayment(1000000005, "0002", 100, "2024-03-05", 1);
    reports::set_direct_print_file_for_tests(pdf_);
    ASSERT_TRUE(reports::kPrintPreviewKey.write(s("假")));
    for (const QString& name :
         {s("a;b"), s("临时 {文件夹}};DBQ=x;Driver={y}"), s("}{;"), s(" x; ")}) {
        SCOPED_TRACE(name.toStdString());
        const QString temporary = folder() + s("/tmp/") + name;
        ASSERT_TRUE(QDir().mkpath(temporary));
        const TemporaryFolderAt moved(temporary);
        QFile::remove(pdf_);
        EXPECT_TRUE(reports::print_charge_receipt(kSerial));
        EXPECT_TRUE(
            QFileInfo(reports::print_database_path()).absolutePath().startsWith(temporary + u'/'));
        QString text = printed_text();
        for (const char* expected :
             {"张三", "№000000001", "贰佰柒拾叁元整", "污水处理费", "第三阶梯"})
            EXPECT_TRUE(text.contains(s(expected))) << expected << "\n" << text.toStdString();
        QFile::remove(pdf_);
        EXPECT_TRUE(reports::print_prepay_receipt(1000000005));
        text = printed_text();
        EXPECT_TRUE(text.contains(s("壹佰元整"))) << text.toStdString();
        EXPECT_TRUE(ui.boxes().empty());
    }
}

// A receipt whose print database cannot be laid stops with one message naming the temporary
// folder and the cause, and prints nothing: a temporary folder that is missing, or that is a
// file.
TEST_F(PrintedReceipt, AMissingTemporaryFolderStopsTheReceiptWithOneMessage) {
    add_two_bill_payment();
    add_prepayment(1000000005, "0002", 100, "2024-03-05", 1);
    reports::set_direct_print_file_for_tests(pdf_);
    ASSERT_TRUE(reports::kPrintPreviewKey.write(s("假")));
    harness::write_bytes(folder() + s("/a file"), "x");
    const struct {
        QString temporary;
        const char* cause;
    } cases[] = {{folder() + s("/gone"), "文件夹不存在"},
                 {folder() + s("/a file"), "这不是一个文件夹"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temporary.toStdString());
        const TemporaryFolderAt moved(c.temporary);
        const QString told = s("无法在临时文件夹 %1 中建立打印数据库：%2。发票没有打印。")
                                 .arg(c.temporary, s(c.cause));
        const size_t before = ui.boxes().size();
        ui.expect_box(told);
        EXPECT_FALSE(reports::print_charge_receipt(kSerial));
        ui.expect_box(told);
        EXPECT_FALSE(reports::print_prepay_receipt(1000000005));
        ASSERT_EQ(ui.boxes().size(), before + 2);
        EXPECT_EQ(ui.boxes()[before].text, told);
        EXPECT_EQ(ui.boxes()[before + 1].text, told);
        EXPECT_FALSE(QFile::exists(pdf_));
    }
    // The temporary folder back: the next receipt prints.
    EXPECT_TRUE(reports::print_charge_receipt(kSerial));
    EXPECT_TRUE(printed_text().contains(s("贰佰柒拾叁元整")));
}

// A full temporary folder (writes past a size fail as on a full disk) is named with its cause,
// whether the shipped file's copy fails or the receipt's rows do; the shipped file is not blamed.
TEST_F(PrintedReceipt, AFullTemporaryFolderIsNamedAndNothingIsPrinted) {
    // Detail lines enough to need pages beyond the shipped file's.
    constexpr qint64 kLongSerial = 1000000012;
    for (int i = 0; i < 300; ++i)
        add_reading({"000101", "0001", double(i), double(i + 1), 1, 0, "2024-02-20", s("水费"),
                     s("居民水"), 901, kLongSerial});
    add_bill({"0001", 901, kLongSerial, s("水费"), s("居民水"), 100, 0, 0, 0, 0, 0, 100, 0, 0});
    reports::set_direct_print_file_for_tests(pdf_);
    ASSERT_TRUE(reports::kPrintPreviewKey.write(s("假")));
    const QString temporary = folder() + s("/tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    const TemporaryFolderAt moved(temporary);
    const qint64 shipped = QFileInfo(path(platform::kShippedPrintDatabaseFile)).size();
    ASSERT_GT(shipped, 4096);
    // Half the shipped file: the copy fails. All of it: the copy is laid, its rows are not.
    for (const qint64 room : {shipped / 2, shipped}) {
        SCOPED_TRACE(room);
        const size_t before = ui.boxes().size();
        {
            const harness::FileSizeLimit full(room);
            ui.expect_box(s("磁盘"));
            EXPECT_FALSE(reports::print_charge_receipt(kLongSerial));
        }
        ASSERT_EQ(ui.boxes().size(), before + 1);
        const QString told = ui.boxes()[before].text;
        EXPECT_TRUE(told.startsWith(s("无法在临时文件夹 ") + temporary + s("/feeoffice-print-")))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(s("发票没有打印。"))) << told.toStdString();
        EXPECT_FALSE(told.contains(s("print.bak"))) << told.toStdString();
        EXPECT_FALSE(told.contains(s("insert"))) << told.toStdString();
        EXPECT_FALSE(QFile::exists(pdf_));
    }
}

// The engine prints no receipt whose rows it cannot read: a print database gone between the
// build and the print gives one message naming it, not a form with its labels alone.
TEST_F(PrintedReceipt, AReceiptWhoseRowsCannotBeReadIsNotPrinted) {
    add_two_bill_payment();
    ASSERT_TRUE(reports::kPrintPreviewKey.write(s("假")));
    reports::set_direct_print_file_for_tests(pdf_);
    reports::ReportEngine report;
    ASSERT_TRUE(report.LoadFromFile(path("grf/sf.grf")));
    const QString missing = folder() + s("/no;such/Print.mdb");
    report.ConnectionString(reports::odbc_connection_text(missing));
    report.QuerySQL(s("select * from 用户信息"));
    EXPECT_FALSE(report.Print(false));
    EXPECT_TRUE(report.read_error().contains(missing)) << report.read_error().toStdString();
    EXPECT_FALSE(report.PrintPreview(true));  // no preview scripted: none may open
    EXPECT_FALSE(QFile::exists(pdf_));
}

}  // namespace
}  // namespace reports_test
