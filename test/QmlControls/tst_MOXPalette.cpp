/*
 * Tests the colour table that palette objects share, from its building through a vendor plugin's
 * hook to reading, writing and theme changes. main() registers the plugin before a palette exists,
 * so the hook sees the table being built and can change one colour in it. The table and the theme
 * are shared by all palettes and live on from test to test, while the colour group belongs to a
 * single palette. For that reason init() sets the theme back before each test, and a test that
 * writes a colour has to restore it.
 */
#include "MOXCorePlugin.h"
#include "MOXPalette.h"
#include "MOXPaletteColorInfo.h"

#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// The vendor plugin of this test: records the palette hook and darkens one colour.
class PaletteHookPlugin : public MOXCorePlugin
{
public:
    // Static, so that a test can read the names without a pointer to the plugin object.
    static inline QStringList hookedNames;

    // Receives the entry by reference, so what it writes here ends up in the shared table.
    void adjustPaletteColor(const QString &colorName, MOXPaletteColorInfo &colorInfo) override
    {
        hookedNames.append(colorName);
        if (colorName == QLatin1String("brandAccent")) {
            // Changes just one of the entry's four colours, so that a test can see that the other
            // three stay as they were.
            colorInfo.color(MOXPaletteColorInfo::Dark, MOXPaletteColorInfo::Enabled) = QColor(QStringLiteral("#010203"));
        }
    }
};

// A plain function, because main() registers its address and not a finished plugin object.
MOXCorePlugin *createPaletteHookPlugin()
{
    return new PaletteHookPlugin();
}

} // namespace

// These tests share one process and one colour table, so a colour changed in one of them would be
// seen by those that follow.
class MOXPaletteTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tableIsBuiltOnceThroughTheHook();
    void colorsByThemeAndGroup_data();
    void colorsByThemeAndGroup();
    void colorListsDropAlpha_data();
    void colorListsDropAlpha();
    void themeSwitchRepaintsEveryPalette();
    void colorGroupChangeEmitsOnThisPaletteOnly();
    void writingAColorChangesTheSharedTable();
    void propertyOrder();
};

// QTest calls this before each test function and each data row, so they start in the dark theme
// whatever ran before.
void MOXPaletteTest::init()
{
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
}

void MOXPaletteTest::tableIsBuiltOnceThroughTheHook()
{
    // Two palettes are created on purpose: if each built its own table, the hook would have
    // recorded the names twice.
    MOXPalette first;
    MOXPalette second;
    const QStringList names = MOXPalette::colors();
    QCOMPARE(names.size(), 46);
    QCOMPARE(names.first(), QStringLiteral("window"));
    QCOMPARE(names.last(), QStringLiteral("indicatorText"));
    QCOMPARE(names.indexOf(QStringLiteral("videoCaptureButtonColor")), names.indexOf(QStringLiteral("photoCaptureButtonColor")) + 1);
    QCOMPARE(first.property("colors").toStringList(), names);
    // Once per entry, in table order, however many palettes exist.
    QCOMPARE(PaletteHookPlugin::hookedNames, names);
    // The hook's change is what every palette reads.
    QCOMPARE(second.brandAccent(), QColor(QStringLiteral("#010203")));
    // The lists run light enabled, light disabled, dark enabled, dark disabled. The hook changed
    // dark enabled, so its colour stands third.
    QCOMPARE(second.brandAccentColors(), (QStringList{"#6045c5", "#48d6ff", "#010203", "#48d6ff"}));
}

void MOXPaletteTest::colorsByThemeAndGroup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("window dark") << "window" << int(MOXPalette::Dark) << true << QColor("#0b0d10");
    QTest::newRow("window light") << "window" << int(MOXPalette::Light) << true << QColor("#f2f3f5");
    QTest::newRow("textPrimary light disabled") << "textPrimary" << int(MOXPalette::Light) << false << QColor("#a3a8b0");
    QTest::newRow("textPrimary dark disabled") << "textPrimary" << int(MOXPalette::Dark) << false << QColor("#50555c");
    QTest::newRow("accent dark disabled") << "accent" << int(MOXPalette::Dark) << false << QColor("#3a3a3a");
    // fromRgba takes the alpha from the top byte: cc is 204 of 255, in front of the colour f2f3f5.
    QTest::newRow("windowTransparent keeps alpha") << "windowTransparent" << int(MOXPalette::Light) << true << QColor::fromRgba(0xccf2f3f5);
    // An alpha of 00 makes the colour invisible, but its red, green and blue still count in the
    // comparison.
    QTest::newRow("toolbarBackground transparent") << "toolbarBackground" << int(MOXPalette::Dark) << true << QColor::fromRgba(0x00222222);
    QTest::newRow("named colour green") << "surveyPolygonInterior" << int(MOXPalette::Light) << false << QColor(QStringLiteral("green")); // SVG "green", #008000
    QTest::newRow("named colour red") << "surveyPolygonTerrainCollision" << int(MOXPalette::Dark) << true << QColor(Qt::red);
    QTest::newRow("last entry") << "indicatorText" << int(MOXPalette::Dark) << false << QColor("#ffffff");
}

void MOXPaletteTest::colorsByThemeAndGroup()
{
    QFETCH(QString, name);
    QFETCH(int, theme);
    QFETCH(bool, enabled);
    QFETCH(QColor, expected);
    MOXPalette palette;
    // The property depends on two settings, this palette's group and the shared theme, so both
    // must be in place before it is read. colorFor() takes them as arguments instead and must
    // agree.
    palette.setColorGroupEnabled(enabled);
    MOXPalette::setGlobalTheme(static_cast<MOXPalette::Theme>(theme));
    QCOMPARE(palette.property(name.toLatin1()).value<QColor>(), expected);
    QCOMPARE(MOXPalette::colorFor(name, static_cast<MOXPalette::Theme>(theme), enabled), expected);
}

void MOXPaletteTest::colorListsDropAlpha_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("windowInset") << QByteArray("windowInsetColors") << QStringList{"#ffffff", "#f2f3f5", "#0e1013", "#0e1013"};
    // The same entry has an alpha of cc when read as a colour in the table above; as text only its
    // six colour digits are left.
    QTest::newRow("windowTransparent") << QByteArray("windowTransparentColors") << QStringList{"#f2f3f5", "#f2f3f5", "#0b0d10", "#0b0d10"};
    QTest::newRow("toolStripHoverColor lower case") << QByteArray("toolStripHoverColorColors") << QStringList{"#9d9d9d", "#585858", "#585d83", "#585858"};
}

void MOXPaletteTest::colorListsDropAlpha()
{
    QFETCH(QByteArray, property);
    QFETCH(QStringList, expected);
    MOXPalette palette;
    palette.setColorGroupEnabled(false);
    MOXPalette::setGlobalTheme(MOXPalette::Light);
    // Independent of the theme and of the palette's colour group.
    QCOMPARE(palette.property(property).toStringList(), expected);
}

void MOXPaletteTest::themeSwitchRepaintsEveryPalette()
{
    MOXPalette enabled;
    MOXPalette disabled;
    disabled.setColorGroupEnabled(false);
    QSignalSpy enabledSpy(&enabled, &MOXPalette::paletteChanged);
    QSignalSpy disabledSpy(&disabled, &MOXPalette::paletteChanged);

    // init() has already set the dark theme, so this is no change and sends no signal.
    enabled.setProperty("globalTheme", MOXPalette::Dark);
    QCOMPARE(enabledSpy.count(), 0);
    QCOMPARE(disabledSpy.count(), 0);

    // Written through one palette, the theme reaches both, and each announces the change once.
    enabled.setProperty("globalTheme", MOXPalette::Light);
    QCOMPARE(MOXPalette::globalTheme(), MOXPalette::Light);
    QCOMPARE(enabledSpy.count(), 1);
    QCOMPARE(disabledSpy.count(), 1);
    QCOMPARE(enabled.textPrimary(), QColor("#1d2025"));
    // Both palettes follow the new theme but keep their own group, so the same property gives two
    // colours.
    QCOMPARE(disabled.textPrimary(), QColor("#a3a8b0"));
}

void MOXPaletteTest::colorGroupChangeEmitsOnThisPaletteOnly()
{
    MOXPalette first;
    MOXPalette second;
    QSignalSpy firstSpy(&first, &MOXPalette::paletteChanged);
    QSignalSpy secondSpy(&second, &MOXPalette::paletteChanged);
    first.setColorGroupEnabled(true); // unchanged, still announced
    QCOMPARE(firstSpy.count(), 1);
    first.setColorGroupEnabled(false);
    QCOMPARE(firstSpy.count(), 2);
    QCOMPARE(secondSpy.count(), 0);
}

void MOXPaletteTest::writingAColorChangesTheSharedTable()
{
    MOXPalette::setGlobalTheme(MOXPalette::Light);
    MOXPalette writer;
    MOXPalette reader;
    MOXPalette disabledReader;
    disabledReader.setColorGroupEnabled(false);
    QSignalSpy readerSpy(&reader, &MOXPalette::paletteChanged);
    // Kept for the end of the test, since the write below changes the table for the tests that
    // follow as well.
    const QColor original = writer.accent();

    // The write goes to the cell for the current theme and the writer's group, here light and
    // enabled. Another enabled palette reads it at once and announces it.
    writer.setProperty("accent", QColor(QStringLiteral("#123456")));
    QCOMPARE(reader.accent(), QColor("#123456"));
    QCOMPARE(readerSpy.count(), 1);
    // The light disabled cell is separate and keeps its colour.
    QCOMPARE(disabledReader.accent(), QColor("#e4e4e4"));
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
    // So is the dark enabled cell. The upper-case digits do not matter, as both sides are compared
    // as colours.
    QCOMPARE(reader.accent(), QColor("#3A9BDC"));

    // Writing the colour already held still announces the change.
    readerSpy.clear();
    writer.setAccent(writer.accent());
    QCOMPARE(readerSpy.count(), 1);

    // The theme must be light again before the old colour goes back, or it would be written to the
    // dark cell and the changed one would stay.
    MOXPalette::setGlobalTheme(MOXPalette::Light);
    writer.setAccent(original);
    QCOMPARE(reader.accentColors().first(), QStringLiteral("#3a9bdc"));
}

void MOXPaletteTest::propertyOrder()
{
    const QMetaObject &meta = MOXPalette::staticMetaObject;
    // Skips the properties inherited from QObject, so the positions below count from the palette's
    // own first one.
    const int first = meta.propertyOffset();
    QCOMPARE(meta.property(first).name(), "globalTheme");
    QCOMPARE(meta.property(first + 1).name(), "colorGroupEnabled");
    QCOMPARE(meta.property(first + 2).name(), "colors");
    QCOMPARE(meta.property(first + 3).name(), "window");
    QCOMPARE(meta.property(first + 4).name(), "windowColors");
    // Three general properties come first, then two for each colour, the colour and its list.
    // Entry 14, counted from zero, is therefore at 3 + 28 = 31.
    QCOMPARE(meta.property(first + 3 + 2 * 14).name(), "errorIndicator");
    // The properties end with another entry than colors() does, where indicatorText is last, so a
    // position in one cannot be used in the other.
    QCOMPARE(meta.property(meta.propertyCount() - 1).name(), "videoCaptureButtonColorColors");
    // 46 colours with two properties each and the three general ones make 95.
    QCOMPARE(meta.propertyCount() - first, 3 + 2 * 46);
}

int main(int argc, char *argv[])
{
    // Has to come before the first palette, as the table is built only once and a plugin
    // registered later would miss it.
    MOXCorePlugin::registerVendorPlugin(&createPaletteHookPlugin);
    QGuiApplication app(argc, argv);
    MOXPaletteTest test;
    // qExec returns the number of failed tests, so the exit code is zero only when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MOXPalette.moc"
