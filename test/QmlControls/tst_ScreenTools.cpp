/*
 * Checks the sizes, fonts and screen classes that ScreenToolsMetrics works out for a made-up
 * screen, and the platform facts and font helpers of ScreenToolsController. A metrics test builds
 * an environment, hands it over with setEnvironment() and, where needed, changes the scale or the
 * options before it compares getters, signals or properties. Expected pixel sizes are derived from
 * font metrics at run time, so they do not depend on how tall the font happens to render. No
 * metrics object is shared between tests.
 */
#include "MOXOptions.h"
#include "ScreenToolsController.h"
#include "ScreenToolsMetrics.h"

#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Options whose answers a test sets through plain fields. Writing a field emits nothing, so a test
// has to call setOptions() again or emit the change signal itself before it expects new metrics.
class ScreenToolsTestOptions : public MOXOptions
{
public:
    double multiplier = 1.0;
    float density = 0.0F;
    double toolbarHeightMultiplier() const override { return multiplier; }
    float devicePixelDensity() const override { return density; }
};

// The defaults describe a screen of 1920 / 4 = 480 mm by 1080 / 4 = 270 mm. With the 10 point
// default a scale is easy to read off the font size: 300 % gives 30 points.
ScreenToolsMetrics::Environment screenToolsDesktop(double width = 1920, double height = 1080, double density = 4.0, double pointSize = 10.0)
{
    ScreenToolsMetrics::Environment environment;
    environment.screenSize = QSizeF(width, height);
    environment.screenPixelDensity = density;
    environment.platformTextPointSize = pointSize;
    environment.normalFontFamily = QStringLiteral("Open Sans");
    return environment;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// first, to fill the table for the test of the same name.
class ScreenToolsTest : public QObject
{
    Q_OBJECT

private slots:
    void controllerFacts();
    void compiledInFonts_data();
    void compiledInFonts();
    void normalFontFamily_data();
    void normalFontFamily();
    void scalePercentLimits_data();
    void scalePercentLimits();
    void storedScaleOutsideLimitsIsReset();
    void scaleFollowsTheSetting_data();
    void scaleFollowsTheSetting();
    void pixelMetricsAreEvenAtEveryScale();
    void minTouchPixels_data();
    void minTouchPixels();
    void fakeMobile_data();
    void fakeMobile();
    void coreOptions();
    void screenClasses_data();
    void screenClasses();
    void implicitSizes();
};

// The expected values are those of a Linux desktop build with serial support. The properties are
// looked up by name at run time, so a renamed property has to be renamed here by hand; an unknown
// name reads as false or as an empty string.
void ScreenToolsTest::controllerFacts()
{
    ScreenToolsController controller;
    QVERIFY(controller.property("isLinux").toBool());
    QVERIFY(!controller.property("isWindows").toBool());
    QVERIFY(!controller.property("isAndroid").toBool());
    QVERIFY(!controller.property("isiOS").toBool());
    QVERIFY(!controller.property("isMacOS").toBool());
    QVERIFY(controller.property("isSerialAvailable").toBool());
    QVERIFY(!controller.property("isMobile").toBool());
    QVERIFY(!controller.property("fakeMobile").toBool());
    QVERIFY(controller.property("iOSDevice").toString().isEmpty());
    QVERIFY(!controller.property("fixedFontFamily").toString().isEmpty());
    QCOMPARE(controller.property("normalFontFamily").toString(), QStringLiteral("Open Sans"));
}

void ScreenToolsTest::compiledInFonts_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("family");
    // Both weights register under one family name, so code that asks for "Open Sans" or
    // "NanumGothic" gets the bold face through the font weight, not through another family.
    QTest::newRow("Open Sans") << ":/fonts/opensans" << "Open Sans";
    QTest::newRow("Open Sans semibold") << ":/fonts/opensans-demibold" << "Open Sans";
    QTest::newRow("NanumGothic") << ":/fonts/NanumGothic-Regular" << "NanumGothic";
    QTest::newRow("NanumGothic bold") << ":/fonts/NanumGothic-Bold" << "NanumGothic";
}

void ScreenToolsTest::compiledInFonts()
{
    QFETCH(QString, resource);
    QFETCH(QString, family);
    // addApplicationFont() returns -1 when the resource is missing or is no usable font. One font
    // file may hold several families, hence the search in the list below instead of a comparison.
    const int id = QFontDatabase::addApplicationFont(resource);
    QVERIFY2(id >= 0, qPrintable(resource));
    QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(family));
}

void ScreenToolsTest::normalFontFamily_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("family");
    // Only Korean switches the family. Chinese and the system entry, 0, stay with Open Sans.
    QTest::newRow("system") << 0 << "Open Sans";
    QTest::newRow("English") << 75 << "Open Sans";
    QTest::newRow("Korean") << 142 << "NanumGothic";
    QTest::newRow("Chinese") << 58 << "Open Sans";
}

void ScreenToolsTest::normalFontFamily()
{
    QFETCH(int, language);
    QFETCH(QString, family);
    QCOMPARE(ScreenToolsController::normalFontFamilyForLanguage(language), family);
    QFont font(family);
    font.setPointSize(12);
    // The descent is compared with Qt's own figure for the same family at the same whole point
    // size, so no pixel number is fixed here.
    QCOMPARE(ScreenToolsController::fontDescent(family, 12), QFontMetricsF(font).descent());
}

void ScreenToolsTest::scalePercentLimits_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("used");
    QTest::newRow("default") << 100 << 100;
    QTest::newRow("minimum") << 50 << 50;
    QTest::newRow("maximum") << 200 << 200;
    // Both limits belong to the range, and a value outside it is not clamped to the nearer limit:
    // 49 becomes 100, not 50, and 300 becomes 100, not 200.
    QTest::newRow("below") << 49 << 100;
    QTest::newRow("above") << 300 << 100;
    QTest::newRow("within") << 150 << 150;
}

void ScreenToolsTest::scalePercentLimits()
{
    QFETCH(int, stored);
    QFETCH(int, used);
    QCOMPARE(ScreenToolsMetrics::sanitizedScalePercent(stored), used);
}

void ScreenToolsTest::storedScaleOutsideLimitsIsReset()
{
    ScreenToolsMetrics metrics;
    metrics.setEnvironment(screenToolsDesktop());
    // A change of the setting itself is taken without a range check ...
    metrics.setUiScalePercent(300);
    // 10 points * 300 / 100 = 30, which shows that the unchecked percentage is really in use
    // before the reset below.
    QCOMPARE(metrics.defaultFontPointSize(), 30.0);
    // ... but at start-up a stored 300 % is reset to 100 % and written back.
    QSignalSpy reset(&metrics, &ScreenToolsMetrics::uiScalePercentChanged);
    // Handing over an environment checks the percentage in force, so a second call plays the part
    // of a start-up. The spy was made after the change to 300, so the one signal it counts is the
    // reset, which carries the new value 100.
    metrics.setEnvironment(screenToolsDesktop());
    QCOMPARE(metrics.uiScalePercent(), 100);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(reset.at(0).at(0).toInt(), 100);
    QCOMPARE(metrics.defaultFontPointSize(), 10.0);
}

void ScreenToolsTest::scaleFollowsTheSetting_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<double>("pointSize");
    QTest::newRow("100 %") << 100 << 11.0;
    // With a platform size of 11 points, 150 % gives 11 * 1.5 = 16.5 and 50 % gives 5.5.
    QTest::newRow("150 %") << 150 << 16.5;
    QTest::newRow("50 %") << 50 << 5.5;
}

void ScreenToolsTest::scaleFollowsTheSetting()
{
    QFETCH(int, percent);
    QFETCH(double, pointSize);
    ScreenToolsMetrics metrics;
    metrics.setEnvironment(screenToolsDesktop(1920, 1080, 4.0, 11.0));
    QCOMPARE(metrics.platformFontPointSize(), 11.0);
    QSignalSpy changed(&metrics, &ScreenToolsMetrics::metricsChanged);
    metrics.setUiScalePercent(percent);
    // The scale is already 100 % after setEnvironment(), so setting 100 again must stay silent.
    // Any other percentage announces its new metrics exactly once.
    QCOMPARE(changed.count(), percent == 100 ? 0 : 1);
    QCOMPARE(metrics.defaultFontPointSize(), pointSize);
    // The other sizes follow the scaled default, not the platform size: at 150 % they are 12.375,
    // 20.625 and 24.75 points. The platform size itself must not move with the scale.
    QCOMPARE(metrics.smallFontPointSize(), pointSize * 0.75);
    QCOMPARE(metrics.mediumFontPointSize(), pointSize * 1.25);
    QCOMPARE(metrics.largeFontPointSize(), pointSize * 1.5);
    QCOMPARE(metrics.platformFontPointSize(), 11.0);

    // The reference font needs setPointSizeF(), as setPointSize() takes whole points and would
    // lose the half of 16.5 and 5.5.
    QFont font(QStringLiteral("Open Sans"));
    font.setPointSizeF(pointSize);
    const QFontMetricsF fontMetrics(font);
    // Halving, rounding and doubling gives the nearest even number: a height of 15.4 becomes 2 *
    // round(7.7) = 16.
    QCOMPARE(metrics.defaultFontPixelHeight(), 2.0 * std::round(fontMetrics.height() / 2.0));
    QCOMPARE(metrics.defaultFontPixelWidth(), 2.0 * std::round(fontMetrics.horizontalAdvance(QLatin1Char('X')) / 2.0));
    // The descent is taken at the point size cut to a whole number, so 16.5 is looked up as 16 and
    // 5.5 as 5.
    QCOMPARE(metrics.defaultFontDescent(), ScreenToolsController::fontDescent(QStringLiteral("Open Sans"), int(pointSize)));
    // The medium height is not rounded again: a default height of 18 gives 22.5.
    QCOMPARE(metrics.mediumFontPixelHeight(), metrics.defaultFontPixelHeight() * 1.25);
    QCOMPARE(metrics.defaultDialogControlSpacing(), metrics.defaultFontPixelHeight() / 2.0);
}

void ScreenToolsTest::pixelMetricsAreEvenAtEveryScale()
{
    ScreenToolsMetrics metrics;
    metrics.setEnvironment(screenToolsDesktop(1920, 1080, 4.0, 9.0));
    // The steps run through the whole allowed range, from 4.5 points at 50 % to 18 points at 200
    // %, on one metrics object, so each scale also has to replace the one before it.
    for (int percent = 50; percent <= 200; percent += 5) {
        metrics.setUiScalePercent(percent);
        const int height = int(metrics.defaultFontPixelHeight());
        const int width = int(metrics.defaultFontPixelWidth());
        // Zero is even too, so the size is also checked to be above it; rounding to even would
        // turn a size below one pixel into 0. The message names the percentage that failed.
        QVERIFY2(height > 0 && height % 2 == 0, qPrintable(QString::number(percent)));
        QVERIFY2(width > 0 && width % 2 == 0, qPrintable(QString::number(percent)));
        // The indicator is one pixel larger than the even font height, for example 17 for 16, and
        // therefore odd.
        QVERIFY(metrics.checkBoxIndicatorSize() % 2 == 1);
    }
}

void ScreenToolsTest::minTouchPixels_data()
{
    QTest::addColumn<double>("density");
    QTest::addColumn<double>("screenHeight");
    QTest::addColumn<bool>("fallsBack");
    QTest::addColumn<double>("expected");
    // A touch target is 5 mm wide, rounded to whole pixels: 4 * 5 = 20, and 3.78 * 5 = 18.9
    // becomes 19.
    QTest::newRow("4 px/mm, 1080 high") << 4.0 << 1080.0 << false << 20.0;
    QTest::newRow("3.78 px/mm rounds") << 3.78 << 1080.0 << false << 19.0;
    // 40 * 5 = 200 pixels is more than 15 % of 1080, which is 162, so the font height decides
    // instead. The 0.0 is not used: the test replaces it.
    QTest::newRow("5 mm exceed 15 % of the height") << 40.0 << 1080.0 << true << 0.0;
}

void ScreenToolsTest::minTouchPixels()
{
    QFETCH(double, density);
    QFETCH(double, screenHeight);
    QFETCH(bool, fallsBack);
    QFETCH(double, expected);
    ScreenToolsMetrics metrics;
    metrics.setEnvironment(screenToolsDesktop(1920, screenHeight, density));
    if (fallsBack) {
        // The fallback is three default font heights, which can only be known once the metrics
        // have measured the font.
        expected = metrics.defaultFontPixelHeight() * 3.0;
    }
    QCOMPARE(metrics.minTouchPixels(), expected);
}

void ScreenToolsTest::fakeMobile_data()
{
    QTest::addColumn<double>("density");
    QTest::addColumn<double>("pointSize");
    // The millimetres come from the faked width of 731 pixels, not from the real screen: 731 / 10
    // is about 73 and 731 / 4 about 183. The narrower screen gets the smaller font.
    QTest::newRow("narrow (73 mm)") << 10.0 << 11.0;
    QTest::newRow("wide (183 mm)") << 4.0 << 14.0;
}

void ScreenToolsTest::fakeMobile()
{
    QFETCH(double, density);
    QFETCH(double, pointSize);
    // Neither the 2560 x 1440 pixels nor the 9 points should survive: fake mobile replaces the
    // screen size with 731 x 411 and picks its own font size. Only the density is used as given.
    ScreenToolsMetrics::Environment environment = screenToolsDesktop(2560, 1440, density, 9.0);
    environment.fakeMobile = true;
    ScreenToolsMetrics metrics;
    metrics.setEnvironment(environment);
    QCOMPARE(metrics.screenWidth(), 731.0);
    QCOMPARE(metrics.screenHeight(), 411.0);
    QVERIFY(metrics.isMobile());
    QVERIFY(metrics.isFakeMobile());
    QCOMPARE(metrics.platformFontPointSize(), pointSize);
    QCOMPARE(metrics.defaultFontPointSize(), pointSize);
    // 411 / 731 < 0.6: a mobile screen this shape counts as short.
    QVERIFY(metrics.isShortScreen());
}

void ScreenToolsTest::coreOptions()
{
    // Declared before the metrics and so destroyed after them, because the metrics go on listening
    // to the options once they are set.
    ScreenToolsTestOptions options;
    ScreenToolsMetrics metrics;
    metrics.setEnvironment(screenToolsDesktop(1920, 1080, 4.0));
    metrics.setOptions(&options);
    QCOMPARE(metrics.realPixelDensity(), 4.0); // 0 leaves the screen's own density
    QCOMPARE(metrics.toolbarHeight(), metrics.defaultFontPixelHeight() * 3.0);

    options.multiplier = 1.5;
    options.density = 8.0F;
    metrics.setOptions(&options);
    QCOMPARE(metrics.realPixelDensity(), 8.0);
    // The density of the options takes the place of the screen's: 8 * 5 mm = 40 pixels. The
    // toolbar's three font heights are multiplied by 1.5, which makes 4.5.
    QCOMPARE(metrics.minTouchPixels(), 40.0);
    QCOMPARE(metrics.toolbarHeight(), metrics.defaultFontPixelHeight() * 4.5);

    // A density change announced by the options re-runs the scaling step.
    options.density = 6.0F;
    QSignalSpy changed(&metrics, &ScreenToolsMetrics::metricsChanged);
    emit options.devicePixelDensityChanged();
    // The signal is handled before emit returns, so no waiting is needed. The new touch size is 6
    // * 5 = 30 pixels.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(metrics.minTouchPixels(), 30.0);
}

void ScreenToolsTest::screenClasses_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("density");
    QTest::addColumn<bool>("tiny");
    QTest::addColumn<bool>("shortScreen");
    QTest::addColumn<bool>("huge");
    // In millimetres the laptop is 384 x 216, the 27 inch screen about 598 x 336, the tiny one 96
    // x 160 and the short one about 205 x 100.
    QTest::newRow("laptop") << 1920.0 << 1080.0 << 5.0 << false << false << false;
    QTest::newRow("27 inch") << 2560.0 << 1440.0 << 4.28 << false << false << true;
    QTest::newRow("tiny") << 480.0 << 800.0 << 5.0 << true << false << false;
    QTest::newRow("short") << 1024.0 << 500.0 << 5.0 << false << true << false;
    // The same pixels as the short screen, but without a density there is no size in millimetres,
    // and the screen then falls into none of the classes.
    QTest::newRow("no density") << 1024.0 << 500.0 << 0.0 << false << false << false;
}

void ScreenToolsTest::screenClasses()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, density);
    QFETCH(bool, tiny);
    QFETCH(bool, shortScreen);
    QFETCH(bool, huge);
    ScreenToolsMetrics metrics;
    metrics.setEnvironment(screenToolsDesktop(width, height, density));
    QCOMPARE(metrics.isTinyScreen(), tiny);
    QCOMPARE(metrics.isShortScreen(), shortScreen);
    QCOMPARE(metrics.isHugeScreen(), huge);
}

// The sizes are read by property name, the way QML reaches them. Some are rounded to whole pixels
// and others keep their fraction: with a font of 16 x 8 pixels a button is 40 wide and round(25.6)
// = 26 high, while the corner radius is pw / 2 unrounded.
void ScreenToolsTest::implicitSizes()
{
    ScreenToolsMetrics metrics;
    metrics.setEnvironment(screenToolsDesktop());
    const double ph = metrics.defaultFontPixelHeight();
    const double pw = metrics.defaultFontPixelWidth();
    QCOMPARE(metrics.property("implicitButtonWidth").toInt(), int(std::round(pw * 5.0)));
    QCOMPARE(metrics.property("implicitButtonHeight").toInt(), int(std::round(ph * 1.6)));
    QCOMPARE(metrics.property("implicitTextFieldHeight").toInt(), int(std::round(ph * 1.6)));
    QCOMPARE(metrics.property("implicitComboBoxWidth").toInt(), int(std::round(pw * 5.0)));
    QCOMPARE(metrics.property("implicitCheckBoxHeight").toInt(), int(std::round(ph)));
    QCOMPARE(metrics.property("implicitRadioButtonHeight").toInt(), int(std::round(ph)));
    QCOMPARE(metrics.property("implicitTextFieldWidth").toDouble(), pw * 10.0);
    QCOMPARE(metrics.property("comboBoxPadding").toDouble(), pw);
    QCOMPARE(metrics.property("controlVerticalPadding").toInt(), int(std::round(ph * 0.3)));
    QCOMPARE(metrics.property("implicitSliderHeight").toDouble(), ph);
    QCOMPARE(metrics.property("defaultBorderRadius").toDouble(), pw / 2.0);
    // For a font height of 16 this is 2 * 8 + 1 = 17. The radio button uses the same size, so the
    // two kinds of indicator line up.
    QCOMPARE(metrics.property("checkBoxIndicatorSize").toInt(), 2 * int(std::floor(ph / 2.0)) + 1);
    QCOMPARE(metrics.property("radioButtonIndicatorSize").toInt(), metrics.checkBoxIndicatorSize());
}

QTEST_MAIN(ScreenToolsTest)

#include "tst_ScreenTools.moc"
