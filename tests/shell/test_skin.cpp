// Skins, the look settings in pz.ini, the UI settings window and the colour adjustment window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <string>

#include "harness/fixture.h"
#include "harness/screenshots.h"
#include "harness/units.h"
#include "platform/files.h"
#include "platform/listview.h"
#include "shell/colour_adjust_window.h"
#include "shell/interface_settings_window.h"
#include "shell/main_window.h"
#include "shell/settings_keys.h"
#include "shell/skin.h"

namespace {

using harness::unit;
using namespace shell;
namespace keys = shell::settings;

// Returns an empty QString when the file cannot be opened. A pz.ini that was never written
// therefore reads the same as an empty one, which is what the start-up test compares against.
QString read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Asserts that the file opened and streams the path into the failure message. Used to plant files
// whose contents the tests choose, such as a picture file that holds only text, or a skin in a
// subfolder.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A program folder with the shipped skins, and the platform's plain look before and after.
class SkinTest : public harness::ProgramFolderTest {
protected:
    // Copies each shipped *.she file into the test's own program folder, so skins are looked up
    // where the program looks for them. Requires at least two, because several tests compare the
    // look of one skin with another's. skin_reset runs last, so a test never inherits the look
    // left by the previous one.
    void SetUp() override {
        harness::ProgramFolderTest::SetUp();
        const QString shipped = harness::shipped_program_folder() + "/Skin";
        // The Skin folder is made first, since QFile::copy does not create missing folders.
        QDir().mkpath(path("Skin"));
        const QStringList skins = QDir(shipped).entryList({"*.she"}, QDir::Files);
        ASSERT_GE(skins.size(), 2) << "no shipped skins in " << shipped.toStdString();
        for (const QString& name : skins)
            ASSERT_TRUE(QFile::copy(shipped + "/" + name, path("Skin/" + name)));
        skin_reset();
    }
    // Resets the look before the base fixture tears the program folder down, so no style sheet or
    // palette set by this test carries into the next.
    void TearDown() override {
        skin_reset();
        harness::ProgramFolderTest::TearDown();
    }
    // The text of the program folder's pz.ini, or an empty string while it does not exist.
    QString ini() const { return read_file(path("pz.ini")); }
};

// A few of the controls every window has, to see a skin the way a user does.
QImage render_sample() {
    // Holds a button and a line edit at a fixed 200x90 size, so two renders under different skins
    // have the same dimensions and can be compared pixel by pixel. The layout reparents both
    // widgets to sample, so they are destroyed with it. ensurePolished applies the current
    // application style sheet before grab renders the widget without showing it.
    QWidget sample;
    auto* layout = new QVBoxLayout(&sample);
    layout->addWidget(new QPushButton(QStringLiteral("保存")));
    layout->addWidget(new QLineEdit(QStringLiteral("0001")));
    sample.resize(200, 90);
    sample.ensurePolished();
    return sample.grab().toImage();
}

// Every shipped date column of a list holds a whole date in the list's font under each skin.
TEST_F(SkinTest, ShippedDateColumnsHoldAWholeDate) {
    // Each skin is attached in turn, and a fresh view is built under it, so the font measured is
    // the one that skin gives a list.
    const QStringList skins = QDir(path("Skin")).entryList({"*.she"}, QDir::Files);
    for (const QString& name : skins) {
        skin_attach(path("Skin/" + name));
        QTableView view;
        // The view is set up the way the program's report lists are. ensurePolished makes
        // view.font() reflect the skin's style sheet before it is measured.
        platform::setup_report_view(&view);
        view.ensurePolished();
        // The widest date the lists show, with a two-digit month and day, measured in the view's
        // font, plus 12 pixels. Each displayed date or time column's stored width must reach this.
        const int needed =
            QFontMetrics(view.font()).horizontalAdvance(QStringLiteral("2024年12月31日")) + 12;
        int dates = 0;
        // row[0] is the class name, row[1] the column name and row[2] the stored width, as
        // selected. Only columns marked shown are checked.
        for (const QStringList& row :
             rows(QStringLiteral("select 类名,列名,列宽 from 查询列 where 显示='真' and "
                                 "(列名 like '%日期%' or 列名 like '%时间%')"))) {
            ++dates;
            EXPECT_GE(row[2].toInt(), needed)
                << name.toStdString() << ' ' << row[0].toStdString() << ' ' << row[1].toStdString();
        }
        // More than ten such columns must be found, so the check cannot pass because the query
        // matched nothing.
        EXPECT_GT(dates, 10);
    }
}

// ---- start-up ----------------------------------------------------------------------------------

TEST_F(SkinTest, EmptySettingsFileStartsWithTheDefaultSkinAndNothingElse) {
    // pz.ini is absent here, so every key is missing. The default skin's file text must become the
    // application style sheet as read, unchanged.
    load_skin_settings();
    const SkinState& state = skin_state();
    EXPECT_EQ(state.skin_path, default_skin_path());
    EXPECT_TRUE(default_skin_path().endsWith("/Skin/默认.she"));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(qApp->styleSheet(), read_file(default_skin_path()));
    EXPECT_FALSE(state.aero);
    EXPECT_FALSE(state.menu_alpha.has_value());  // no menu opacity without a stored one
    EXPECT_EQ(state.hue, 0);
    EXPECT_EQ(state.saturation, 0);
    EXPECT_EQ(state.brightness, 0);
    // Loading only reads. Not even defaults are written back to pz.ini.
    EXPECT_EQ(ini(), QString());  // reading writes nothing
}

TEST_F(SkinTest, TheTwoShippedDefaultsLookDifferent) {
    load_skin_settings();
    const QString default_sheet = qApp->styleSheet();
    const QImage default_look = render_sample();

    // The stored path is what selects the skin, and load_skin_settings reads it again from pz.ini.
    keys::kSkinPath.write(platform::app_path("Skin/经典.she"));
    load_skin_settings();
    EXPECT_EQ(skin_state().skin_path, platform::app_path("Skin/经典.she"));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_NE(qApp->styleSheet(), default_sheet);
    // QImage inequality compares pixels, so the two skins must differ in what is drawn, not merely
    // in the sheet's text.
    EXPECT_NE(render_sample(), default_look);
}

// The stored path names a file that does not exist. Both the applied sheet and the recorded skin
// path stay those of the default skin loaded just before.
TEST_F(SkinTest, UnreadableSkinFileKeepsThePreviousLook) {
    load_skin_settings();
    const QString before = qApp->styleSheet();
    keys::kSkinPath.write(path("Skin/没有这个.she"));
    load_skin_settings();
    EXPECT_EQ(qApp->styleSheet(), before);
    EXPECT_EQ(skin_state().skin_path, default_skin_path());
}

// Each case writes three raw texts to pz.ini and names the offsets expected after loading.
TEST_F(SkinTest, ColourOffsetsFromTheFile) {
    struct Case {
        const char* hue;
        const char* saturation;
        const char* brightness;
        int want_hue, want_saturation, want_brightness;
    };
    // Above the slider's middle the stored value is taken as raised by it.
    const Case cases[] = {
        {"200", "150", "170", 20, 50, 70},
        {"90", "100", "-30", 90, 100, -30},
        {"", "", "", 0, 0, 0},
        {"180", "100.5", "abc", 180, 0, 0},
        {"181", "0", "101", 1, 0, 1},
    };
    // Worked through the cases, the middle is 180 for hue and 100 for saturation and brightness.
    // Hue 200 gives 200-180=20, and 181 gives 1. Saturation 150 gives 50, and brightness 170 gives
    // 70 while 101 gives 1. Values at or below the middle stay as stored: 90, 100, 180 and -30 do.
    // Empty text, "100.5" and "abc" all give 0.
    for (const Case& c : cases) {
        // The three raw texts label any failure, since all cases share the same assertions.
        SCOPED_TRACE(std::string(c.hue) + "/" + c.saturation + "/" + c.brightness);
        // All three keys are rewritten in each case, so no case reads a value left by the one
        // before.
        keys::kHue.write(c.hue);
        keys::kSaturation.write(c.saturation);
        keys::kBrightness.write(c.brightness);
        load_skin_settings();
        EXPECT_EQ(skin_state().hue, c.want_hue);
        EXPECT_EQ(skin_state().saturation, c.want_saturation);
        EXPECT_EQ(skin_state().brightness, c.want_brightness);
    }
}

// A menu alpha of "0" counts as no menu opacity at all, not as a fully transparent menu.
TEST_F(SkinTest, MenuOpacityAndAeroFromTheFile) {
    keys::kMenuAlpha.write("0");
    keys::kAeroSwitch.write(keys::kOff);
    keys::kAeroAlpha.write("200");
    load_skin_settings();
    EXPECT_FALSE(skin_state().menu_alpha.has_value());
    EXPECT_FALSE(skin_state().aero);
    // With the effect off its parameters are not read.
    EXPECT_EQ(skin_state().aero_parameters, AeroParameters{});

    keys::kMenuAlpha.write("200");
    keys::kAeroSwitch.write(keys::kOn);
    keys::kAeroShadowSize.write("12");
    keys::kAeroShadowSharpness.write("6");
    keys::kAeroShadowBrightness.write("40");
    keys::kAeroRed.write("10");
    keys::kAeroGreen.write("20");
    keys::kAeroBlue.write("30");
    load_skin_settings();
    EXPECT_EQ(skin_state().menu_alpha, 200);
    EXPECT_TRUE(skin_state().aero);
    // 200 is the aero alpha written while the effect was off, read now that it is on. Then come
    // shadow brightness 40, sharpness 6 and shadow size 12. Two fields follow that no key here
    // sets, then red, green and blue.
    const AeroParameters want{200, 40, 6, 12, 0, 0, 10, 20, 30};
    EXPECT_EQ(skin_state().aero_parameters, want);
}

// The picture box of a shown 900x600 main window is sampled at its centre. An invalid QColor means
// no pixmap is shown at all.
TEST_F(SkinTest, BackgroundPictureGoesToTheMainWindow) {
    MainWindow window;
    window.resize(900, 600);
    window.show();
    QLabel* box = window.picture_box();
    auto centre_colour = [box] {
        const QPixmap shown = box->pixmap();
        return shown.isNull() ? QColor()
                              : shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2);
    };
    // A solid picture, so its centre stays red whatever scaling is applied to fit the box.
    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(path("红.png")));
    keys::kBackgroundPicture.write(path("红.png"));
    load_skin_settings();
    EXPECT_EQ(centre_colour(), QColor(255, 0, 0));

    // A file that holds no picture shows the built-in one again.
    write_file(path("坏.png"), "not a picture");
    keys::kBackgroundPicture.write(path("坏.png"));
    load_skin_settings();
    // A valid colour shows that some picture is still displayed. Not red shows that the earlier
    // picture was replaced rather than kept.
    EXPECT_TRUE(centre_colour().isValid());
    EXPECT_NE(centre_colour(), QColor(255, 0, 0));
}

// A picture that is not the page's shape still covers the whole page: no bands at its edges.
TEST_F(SkinTest, BackgroundPictureFillsThePage) {
    MainWindow window;
    window.resize(1000, 700);
    window.show();
    // One picture four times wider than tall, one four times taller than wide, against a 1000x700
    // page. A picture fitted by keeping its aspect ratio without cropping would leave bands on one
    // axis in either case.
    for (const QSize size : {QSize(200, 50), QSize(50, 200)}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(0, 128, 0));
        // The file name carries the width, so the two pictures are distinct files and the second
        // load sees a new path.
        const QString file = path(QString("绿%1.png").arg(size.width()));
        ASSERT_TRUE(picture.save(file));
        keys::kBackgroundPicture.write(file);
        load_skin_settings();
        const QImage shown = window.picture_box()->pixmap().toImage();
        // The pixmap must be exactly the box's size, so the picture is scaled onto the whole box,
        // not placed inside it.
        ASSERT_EQ(shown.size(), window.picture_box()->size());
        const int w = shown.width() - 1, h = shown.height() - 1;
        // The four corners and the middle of the top and left edges. Bands from the wide picture
        // would fall on the top and bottom edges, and bands from the tall one on the left and
        // right; each is hit by one of these points.
        for (const QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h),
                                    QPoint(w / 2, 0), QPoint(0, h / 2)})
            EXPECT_EQ(shown.pixelColor(corner), QColor(0, 128, 0))
                << size.width() << " " << corner.x() << "," << corner.y();
    }
}

// The navigation pane and the built-in welcome picture take their colours from the skin: the
// frame sets none of its own.
TEST_F(SkinTest, NavigationPaneAndWelcomePictureFollowTheSkin) {
    MainWindow window;
    window.resize(1100, 760);
    window.show();
    // The pane, the picture box, the splitter and the arrow are looked up by name. The ASSERT
    // below stops the test if any is missing.
    const QList<QWidget*> units = {window.navigation_tabs(), window.picture_box(),
                                   window.findChild<QWidget*>("分隔条1"),
                                   window.findChild<QWidget*>("箭头")};
    for (QWidget* unit_with_look : units) {
        ASSERT_NE(unit_with_look, nullptr);
        // No hex or rgb colour literal may appear in these widgets' own style sheets. Their
        // colours must come only from the skin.
        EXPECT_FALSE(unit_with_look->styleSheet().contains(u'#'))
            << unit_with_look->objectName().toStdString();
        EXPECT_FALSE(unit_with_look->styleSheet().contains("rgb"))
            << unit_with_look->objectName().toStdString();
    }
    struct Case {
        const char* skin;
        QColor pane;     // the pane's background in the skin
        QColor picture;  // the welcome picture's colour in the skin
    };
    // The colours each skin file sets for the navigation pane and for the welcome picture.
    const Case cases[] = {{"默认.she", QColor("#eef3fa"), QColor("#d7e5f5")},
                          {"经典.she", QColor("#d4d0c8"), QColor("#c9c5bd")},
                          {"青翠.she", QColor("#eef8f2"), QColor("#d6eee0")}};
    QPushButton* header = window.findChild<QPushButton*>("抄表管理0");
    QPushButton* current = window.findChild<QPushButton*>("用户管理0");
    ASSERT_NE(header, nullptr);
    ASSERT_NE(current, nullptr);
    QList<QImage> headers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        skin_attach(path(QString("Skin/") + c.skin));
        QApplication::processEvents();
        // The header of the page shown is marked out from the others.
        current->resize(header->size());
        EXPECT_NE(current->grab().toImage(), header->grab().toImage());
        // A spot of the pane between the page's entries and the group headers at its bottom.
        QTabWidget* pane = window.navigation_tabs();
        const QImage pane_image = pane->grab().toImage();
        // The pane's centre pixel must equal the skin's background exactly.
        EXPECT_EQ(pane_image.pixelColor(pane->width() / 2, pane->height() / 2), c.pane);
        headers << header->grab().toImage();
        // The built-in picture: its sky ends in the skin's colour at the bottom edge.
        EXPECT_EQ(window.picture_box()->palette().color(QPalette::Window), c.picture);
        const QImage shown = window.picture_box()->pixmap().toImage();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size(), window.picture_box()->size());
        // A pixel near the top-left of the sky must be lighter than that colour, with a hue within
        // 40 degrees of it.
        const QColor top = shown.pixelColor(2, 2);
        EXPECT_GT(top.lightness(), c.picture.lightness());  // the sky lightens toward the top
        EXPECT_LT(std::abs(top.hue() - c.picture.hue()) % 360, 40) << top.name().toStdString();
    }
    // The group header looks different under each of the three skins.
    EXPECT_NE(headers[0], headers[1]);
    EXPECT_NE(headers[1], headers[2]);
    EXPECT_NE(headers[0], headers[2]);

    // A window made while a skin is on (as at start-up) has the same look from the first.
    skin_attach(path("Skin/经典.she"));
    MainWindow later;
    later.resize(1100, 760);
    later.show();
    QApplication::processEvents();
    EXPECT_EQ(later.picture_box()->palette().color(QPalette::Window), QColor("#c9c5bd"));
    const QImage shown = later.picture_box()->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(2, 2), window.picture_box()->pixmap().toImage().pixelColor(2, 2));
    QPushButton* later_current = later.findChild<QPushButton*>("用户管理0");
    QPushButton* later_header = later.findChild<QPushButton*>("抄表管理0");
    later_current->resize(later_header->size());
    EXPECT_NE(later_current->grab().toImage(), later_header->grab().toImage());
}

// ---- the engine --------------------------------------------------------------------------------

TEST(SkinColours, AdjustColour) {
    // Hue offsets are in degrees: red turned by +120 becomes green, and by -120 becomes blue. Zero
    // offsets return the colour unchanged.
    EXPECT_EQ(adjust_colour(QColor(255, 0, 0), 120, 0, 0), QColor(0, 255, 0));
    EXPECT_EQ(adjust_colour(QColor(255, 0, 0), -120, 0, 0), QColor(0, 0, 255));
    EXPECT_EQ(adjust_colour(QColor(0x12, 0x34, 0x56), 0, 0, 0), QColor(0x12, 0x34, 0x56));
    // Greys keep no hue to turn; saturation cannot colour them.
    EXPECT_EQ(adjust_colour(QColor(128, 128, 128), 90, 100, 0), QColor(128, 128, 128));
    // Saturation -100 removes all saturation. Brightness +100 or -100 reaches white or black from
    // any colour, and +40 lightens without going that far. The alpha of 100 passes through
    // unchanged.
    EXPECT_EQ(adjust_colour(QColor(200, 60, 60), 0, -100, 0).hslSaturation(), 0);
    EXPECT_EQ(adjust_colour(QColor(40, 90, 160), 0, 0, 100), QColor(255, 255, 255));
    EXPECT_EQ(adjust_colour(QColor(40, 90, 160), 0, 0, -100), QColor(0, 0, 0));
    EXPECT_GT(adjust_colour(QColor(40, 90, 160), 0, 0, 40).lightness(),
              QColor(40, 90, 160).lightness());
    EXPECT_EQ(adjust_colour(QColor(255, 0, 0, 100), 120, 0, 0).alpha(), 100);
}

// Each case turns red by +120. Short #f00 comes out in long form as #00ff00. rgb() and rgba() keep
// their form and percent alpha but are rewritten with ", " separators. A named colour is written
// out as hex. The #add after a selector, comments, quoted text, the four-digit #ff00 and
// transparent are all left alone.
TEST(SkinColours, StyleSheetColourLiterals) {
    struct Case {
        const char* name;
        QString sheet;
        QString want;
    };
    const Case cases[] = {
        {"hex in a block", "QPushButton { color: #ff0000; }", "QPushButton { color: #00ff00; }"},
        {"short hex", "QLabel{background:#f00}", "QLabel{background:#00ff00}"},
        {"id selector is no colour", "QPushButton#add { color: #f00 }",
         "QPushButton#add { color: #00ff00 }"},
        {"comment and quoted text kept", "/* #ff0000 */ QLabel { qproperty-text: \"#ff0000\"; }",
         "/* #ff0000 */ QLabel { qproperty-text: \"#ff0000\"; }"},
        {"rgb and rgba", "QLabel { color: rgb(255, 0, 0); background: rgba(255,0,0,40%) }",
         "QLabel { color: rgb(0, 255, 0); background: rgba(0, 255, 0, 40%) }"},
        {"named colour, property names kept", "QLabel { color: red; border-color: red }",
         "QLabel { color: #00ff00; border-color: #00ff00 }"},
        {"gradient stops",
         "QMenuBar { background: qlineargradient(x1:0, y1:0, stop:0 #ff0000, stop:1 #f00) }",
         "QMenuBar { background: qlineargradient(x1:0, y1:0, stop:0 #00ff00, stop:1 #00ff00) }"},
        {"not a colour", "QLabel { color: #ff00; }", "QLabel { color: #ff00; }"},
        {"transparent stays", "QLabel { background: transparent }",
         "QLabel { background: transparent }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(adjust_style_sheet_colours(c.sheet, 120, 0, 0), c.want);
    }
    // With all offsets zero the sheet comes back character for character.
    const QString sheet = "QLabel { color: #123456; }";
    EXPECT_EQ(adjust_style_sheet_colours(sheet, 0, 0, 0), sheet);
    // Pictures a skin names beside itself are found whatever the working folder.
    EXPECT_EQ(adjust_style_sheet_colours("QLabel { image: url(pic/a.png); }", 0, 0, 0, "/x/Skin"),
              "QLabel { image: url(\"/x/Skin/pic/a.png\"); }");
    EXPECT_EQ(adjust_style_sheet_colours("QLabel { image: url(':/a.png'); }", 0, 0, 0, "/x/Skin"),
              "QLabel { image: url(':/a.png'); }");
}

// Darkening by 50 changes both the palette and the applied sheet, while skin_state keeps the
// file's text. Setting 0 afterwards must restore both exactly, so each adjustment starts again
// from the stored text instead of building on the last one.
TEST_F(SkinTest, ColourOffsetsActOnPaletteAndSkin) {
    load_skin_settings();
    const QColor window_colour = QApplication::palette().color(QPalette::Window);
    const QString sheet = qApp->styleSheet();
    skin_adjust_hsv(0, 0, -50);
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(),
              window_colour.lightness());
    EXPECT_NE(qApp->styleSheet(), sheet);
    EXPECT_EQ(skin_state().skin_style_sheet, sheet);  // the file's text is kept as read
    skin_adjust_hsv(0, 0, 0);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), window_colour);
    EXPECT_EQ(qApp->styleSheet(), sheet);
}

// An aero alpha of 255 leaves shown windows fully opaque. 0 gives about 0.75, the floor, and 120
// falls strictly between 0.75 and 1.0.
TEST_F(SkinTest, AeroAndMenuOpacityActOnWindows) {
    QWidget shown_before;
    shown_before.show();
    skin_adjust_aero(255, 0, 8, 10, 0, 0, 0, 0, 0);
    // The effect is switched on after the first alpha is set, and it also acts on a window already
    // shown.
    skin_set_aero(1);
    EXPECT_DOUBLE_EQ(shown_before.windowOpacity(), 1.0);
    skin_adjust_aero(0, 0, 8, 10, 0, 0, 0, 0, 0);
    EXPECT_NEAR(shown_before.windowOpacity(), 0.75, 0.005);  // never fainter than this
    skin_adjust_aero(120, 0, 8, 10, 0, 0, 0, 0, 0);
    const double translucent = shown_before.windowOpacity();
    EXPECT_GT(translucent, 0.75);
    EXPECT_LT(translucent, 1.0);

    // A window shown after the effect is on gets the same opacity from the start.
    QWidget opened_later;
    opened_later.show();
    EXPECT_DOUBLE_EQ(opened_later.windowOpacity(), translucent);

    // A menu alpha of 153 gives 153/255 = 0.6 opacity to a menu shown afterwards.
    skin_set_menu_alpha(153);
    QMenu menu;
    menu.addAction(QStringLiteral("退出"));
    menu.show();
    EXPECT_NEAR(menu.windowOpacity(), 0.6, 0.01);

    // Switching the effect off returns every window, older or newer, to full opacity.
    skin_set_aero(0);
    EXPECT_DOUBLE_EQ(shown_before.windowOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(opened_later.windowOpacity(), 1.0);
}

// ---- UI settings window ------------------------------------------------------------------------

TEST_F(SkinTest, SettingsWindowOpensWithTheStoredChoices) {
    {
        // The first window lives in its own block, so it is destroyed before the keys below are
        // written and a second window is built from them.
        load_skin_settings();  // a fresh install's start-up: nothing stored
        UiSettingsWindow window;
        EXPECT_EQ(window.windowTitle(), "界面设置");
        EXPECT_TRUE(unit<QRadioButton>(window, "单选框2")->isChecked());
        EXPECT_FALSE(unit<QRadioButton>(window, "单选框1")->isChecked());
        QComboBox* list = unit<QComboBox>(window, "组合框1");
        QStringList names;
        for (int i = 0; i < list->count(); ++i) names << list->itemText(i);
        // Skins by their names; while none is stored, the one the start-up draws with.
        EXPECT_EQ(names, (QStringList{"经典", "青翠", "默认"}));
        EXPECT_EQ(skin_state().skin_path, default_skin_path());
        EXPECT_EQ(list->currentText(), "默认");
        harness::screenshot(&window, "界面设置");
        EXPECT_EQ(unit<QLineEdit>(window, "编辑框_图片地址")->text(), "");
    }
    // Aero on, the default skin and a background picture path are stored. The new window must show
    // all three, with the picture path shown as stored.
    keys::kAeroSwitch.write(keys::kOn);
    keys::kSkinPath.write(default_skin_path());
    keys::kBackgroundPicture.write("/图片/背景.png");
    UiSettingsWindow window;
    EXPECT_TRUE(unit<QRadioButton>(window, "单选框1")->isChecked());
    EXPECT_EQ(unit<QComboBox>(window, "组合框1")->currentText(), "默认");
    EXPECT_EQ(unit<QLineEdit>(window, "编辑框_图片地址")->text(), "/图片/背景.png");
    // The window opens with keyboard focus on 按钮1.
    EXPECT_EQ(window.focusWidget(), unit<QPushButton>(window, "按钮1"));
}

// Every appearance key is set to 77 first, so each reset below is visible in pz.ini.
TEST_F(SkinTest, ChoosingASkinAppliesItAndResetsTheAppearanceKeys) {
    keys::kAeroSwitch.write(keys::kOn);
    const shell::SettingKey* appearance[] = {&keys::kHue,
                                             &keys::kSaturation,
                                             &keys::kBrightness,
                                             &keys::kAeroAlpha,
                                             &keys::kAeroShadowSize,
                                             &keys::kAeroShadowSharpness,
                                             &keys::kAeroShadowBrightness,
                                             &keys::kAeroRed,
                                             &keys::kAeroGreen,
                                             &keys::kAeroBlue,
                                             &keys::kMenuAlpha};
    for (const auto* key : appearance) key->write("77");

    UiSettingsWindow window;
    QComboBox* list = unit<QComboBox>(window, "组合框1");
    const int index = list->findText("默认");
    ASSERT_GE(index, 0);
    list->setCurrentIndex(index);
    // The test calls the skin handler itself with the chosen index after selecting it in the list.
    window.on_ui_settings_skin_changed(index);

    EXPECT_EQ(keys::kSkinPath.read(), platform::app_path("Skin/默认.she"));
    EXPECT_EQ(skin_state().skin_path, default_skin_path());
    EXPECT_EQ(qApp->styleSheet(), read_file(default_skin_path()));
    // In key order: hue, saturation and brightness 0; aero alpha 120, shadow size 10, sharpness 8,
    // shadow brightness 0; red, green and blue 0; menu alpha 255. The aero values match the colour
    // window's slider start positions 4 to 10.
    const char* want[] = {"0", "0", "0", "120", "10", "8", "0", "0", "0", "0", "255"};
    for (size_t i = 0; i < std::size(appearance); ++i)
        EXPECT_EQ(appearance[i]->read(), want[i])
            << appearance[i]->section.toStdString() << "/" << appearance[i]->key.toStdString();
    // The aero switch is not an appearance key and keeps its value.
    EXPECT_EQ(keys::kAeroSwitch.read(), keys::kOn);
    // The file's own spelling of the section and keys.
    EXPECT_TRUE(ini().contains("[自定义颜色]"));
    EXPECT_TRUE(ini().contains("饱合度"));
    EXPECT_TRUE(ini().contains("[Aero特效]"));
}

// A skin in a subfolder is listed by its path relative to Skin without .she, and chosen by that
// path. A folder whose name starts with a dot is skipped, so its skin appears under neither name.
TEST_F(SkinTest, SkinsInSubfoldersAreListedAndChosenByTheirPath) {
    QDir().mkpath(path("Skin/节日"));
    write_file(path("Skin/节日/春节.she"), "QPushButton { background: #c00000; }");
    QDir().mkpath(path("Skin/.隐藏"));
    write_file(path("Skin/.隐藏/不见.she"), "QPushButton { }");
    keys::kSkinPath.write(path("Skin/节日/春节.she"));

    UiSettingsWindow window;
    QComboBox* list = unit<QComboBox>(window, "组合框1");
    EXPECT_EQ(list->findText("不见"), -1);
    EXPECT_EQ(list->findText(".隐藏/不见"), -1);
    EXPECT_EQ(list->currentText(), "节日/春节");
    window.on_ui_settings_skin_changed(list->currentIndex());
    // Choosing the skin applies its file text as the application style sheet, unchanged.
    EXPECT_EQ(qApp->styleSheet(), "QPushButton { background: #c00000; }");
}

// Each click writes 开 or 关 at once and updates skin_state without a reload. The two buttons
// exclude each other.
TEST_F(SkinTest, AeroSwitchWritesOnAndOff) {
    UiSettingsWindow window;
    unit<QRadioButton>(window, "单选框1")->click();
    EXPECT_EQ(keys::kAeroSwitch.read(), "开");
    EXPECT_TRUE(skin_state().aero);
    EXPECT_FALSE(unit<QRadioButton>(window, "单选框2")->isChecked());
    unit<QRadioButton>(window, "单选框2")->click();
    EXPECT_EQ(keys::kAeroSwitch.read(), "关");
    EXPECT_FALSE(skin_state().aero);
    EXPECT_FALSE(unit<QRadioButton>(window, "单选框1")->isChecked());
}

// A 32x32 blue picture and a shown main window, so the picture chosen in the settings window can
// be seen taking effect.
TEST_F(SkinTest, BackgroundPictureChosenInTheSettingsWindow) {
    QImage blue(32, 32, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(blue.save(path("蓝.png")));
    MainWindow main;
    main.resize(900, 600);
    main.show();

    UiSettingsWindow window;
    ui.expect_file("");  // cancelled: nothing changes
    window.on_ui_settings_reset_picture_click();
    // A cancelled choice leaves the key empty. The single request carries the title and a filter
    // of label|pattern pairs.
    EXPECT_EQ(keys::kBackgroundPicture.read(), "");
    ASSERT_EQ(ui.file_requests().size(), 1u);
    EXPECT_EQ(ui.file_requests()[0].title, "请选择图片文件");
    EXPECT_EQ(ui.file_requests()[0].filter,
              "所有图片(*.jpg;*.bmp;*.png)|*.jpg;*.bmp;*.png|JPEG图片(*.jpg)|*.jpg|位图文件(*.bmp)|"
              "*.bmp|PNG图片文件(*.png)|*.png");

    // The second choice returns the blue file. The line edit, the stored key and the main window's
    // picture all change without calling load_skin_settings.
    ui.expect_file(path("蓝.png"));
    window.on_ui_settings_reset_picture_click();
    EXPECT_EQ(unit<QLineEdit>(window, "编辑框_图片地址")->text(), path("蓝.png"));
    EXPECT_EQ(keys::kBackgroundPicture.read(), path("蓝.png"));
    const QImage shown = main.picture_box()->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0, 0, 255));
}

// ---- colour adjustment window ------------------------------------------------------------------

TEST_F(SkinTest, ColourSlidersActAtOnceAndWriteNothing) {
    // pz.ini is captured before the settings window opens the colour window through 按钮4.
    load_skin_settings();
    const QString file_before = ini();
    UiSettingsWindow settings_window;
    bool ran = false;
    ui.on_modal("shell::ColourAdjustWindow", [&](QDialog* dialog) {
        auto* window = static_cast<ColourAdjustWindow*>(dialog);
        EXPECT_EQ(window->windowTitle(), "颜色参数调整");
        // The sliders open at their own positions whatever the look is.
        const int start[] = {180, 100, 100, 120, 10, 8, 0, 0, 0, 0};
        QSlider* sliders[10];
        for (int i = 0; i < 10; ++i)
            sliders[i] = unit<QSlider>(*window, ("滑块条" + std::to_string(i + 1)).c_str());
        const int maximum[] = {360, 200, 200, 255, 18, 12, 255, 255, 255, 255};
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(sliders[i]->value(), start[i]) << i + 1;
            EXPECT_EQ(sliders[i]->maximum(), maximum[i]) << i + 1;
        }
        // Offsets are slider position minus the middle: hue 300-180=120, saturation 50-100=-50,
        // brightness 160-100=60.
        sliders[0]->setValue(300);
        sliders[1]->setValue(50);
        sliders[2]->setValue(160);
        // The pressed handler reads all three sliders at once and applies them.
        window->on_colour_hsv_slider_pressed();
        EXPECT_EQ(skin_state().hue, 120);
        EXPECT_EQ(skin_state().saturation, -50);
        EXPECT_EQ(skin_state().brightness, 60);

        const int aero[] = {200, 5, 3, 40, 1, 2, 3};  // 滑块条4..10
        for (int i = 0; i < 7; ++i) sliders[3 + i]->setValue(aero[i]);
        window->on_colour_aero_slider_pressed();
        // Slider 4 gives alpha 200 and slider 7 shadow brightness 40. Slider 6 gives sharpness 3
        // and slider 5 shadow size 5. Sliders 8 to 10 give red, green and blue 1, 2, 3, and the
        // two fields no slider sets stay 0.
        const AeroParameters want{200, 40, 3, 5, 0, 0, 1, 2, 3};
        EXPECT_EQ(skin_state().aero_parameters, want);
        ran = true;
        window->on_colour_adjust_close_click();
        return QDialog::Accepted;
    });
    unit<QPushButton>(settings_window, "按钮4")->click();
    EXPECT_TRUE(ran);
    // pz.ini is unchanged. The sliders change only the look in use.
    EXPECT_EQ(ini(), file_before);
}

// Aero is on with altered alpha and hue stored. 按钮5 opens the colour window here, and its 按钮1
// restores the defaults.
TEST_F(SkinTest, RestoreDefaultsWritesTheKeysAndSwitchesAeroOff) {
    keys::kAeroSwitch.write(keys::kOn);
    keys::kAeroAlpha.write("33");
    keys::kHue.write("200");
    load_skin_settings();
    ASSERT_TRUE(skin_state().aero);
    UiSettingsWindow settings_window;
    ui.on_modal("shell::ColourAdjustWindow", [&](QDialog* dialog) {
        auto* window = static_cast<ColourAdjustWindow*>(dialog);
        unit<QPushButton>(*window, "按钮1")->click();  // 还  原
        return QDialog::Accepted;
    });
    unit<QPushButton>(settings_window, "按钮5")->click();
    EXPECT_EQ(keys::kAeroAlpha.read(), "120");
    EXPECT_EQ(keys::kHue.read(), "0");
    EXPECT_EQ(keys::kMenuAlpha.read(), "255");
    EXPECT_EQ(keys::kAeroSwitch.read(), "开");  // the switch itself stays
    // After the restore the skin key reads empty, and skin_state has aero off and hue 0. The
    // settings window's 单选框1 stays checked, matching the stored switch.
    EXPECT_EQ(keys::kSkinPath.read(), "");
    EXPECT_FALSE(skin_state().aero);
    EXPECT_EQ(skin_state().hue, 0);
    EXPECT_TRUE(unit<QRadioButton>(settings_window, "单选框1")->isChecked());
}

}  // namespace
