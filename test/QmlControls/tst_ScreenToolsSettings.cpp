/*
 * Runs ScreenToolsMetrics and ScreenToolsController against a settings manager and its store
 * instead of a made-up environment. Each test first resets the store, then makes a fresh manager
 * that reads it, and only then creates metrics or asks for a font. That order matters because the
 * metrics take up the scale setting when they are constructed. Results are compared in the
 * metrics, in the setting's Fact and, for the start-up case, in the stored value.
 */
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "AppSettings.h"
#include "Fact.h"
#include "ScreenToolsController.h"
#include "ScreenToolsMetrics.h"
#include "SettingsTestHelpers.h"

// The screen tools against the real App settings: the "UI Scaling" setting drives the scale
// (reset at start-up when out of its limits, followed both ways afterwards) and the application
// language picks the normal font family.
class ScreenToolsSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void storedScaleAtStartUp_data();
    void storedScaleAtStartUp();
    void scaleFollowsTheSettingBothWays();
    void unboundMetricsIgnoreTheSetting();
    void languagePicksTheFontFamily_data();
    void languagePicksTheFontFamily();
};

void ScreenToolsSettingsTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_ScreenToolsSettings"));
    SettingsTestHelpers::createCorePlugin();
}

// Runs once after the last test, while the application object still exists.
void ScreenToolsSettingsTest::cleanupTestCase()
{
    SettingsTestHelpers::destroyManager();
}

void ScreenToolsSettingsTest::storedScaleAtStartUp_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("used");
    QTest::newRow("within") << 150 << 150;
    QTest::newRow("minimum") << 50 << 50;
    QTest::newRow("maximum") << 200 << 200;
    // Out of range means back to the default of 100, whichever side was crossed.
    QTest::newRow("above") << 300 << 100;
    QTest::newRow("below") << 20 << 100;
}

void ScreenToolsSettingsTest::storedScaleAtStartUp()
{
    QFETCH(int, stored);
    QFETCH(int, used);
    SettingsTestHelpers::resetStore({{QStringLiteral("uiScalePercent"), stored}});
    SettingsManager *const manager = SettingsTestHelpers::freshManager();
    Fact *const setting = manager->appSettings()->uiScalePercent();
    // The manager hands out the stored number as it is, even 300 or 20. The correction must
    // therefore come from the metrics created next.
    QCOMPARE(setting->rawValue().toInt(), stored);

    // Construction alone binds the metrics to the setting and checks the stored value; no further
    // call is needed.
    ScreenToolsMetrics metrics;
    QCOMPARE(metrics.uiScalePercent(), used);
    QCOMPARE(metrics.defaultFontPointSize(), metrics.platformFontPointSize() * used / 100.0);
    // A reset is written back, so the settings page shows what is in force.
    QCOMPARE(setting->rawValue().toInt(), used);
    // A default QSettings opens the store that belongs to the application's names, so this looks
    // past the Fact at what the next start would read.
    QCOMPARE(QSettings().value(QStringLiteral("uiScalePercent")).toInt(), used);
}

void ScreenToolsSettingsTest::scaleFollowsTheSettingBothWays()
{
    SettingsTestHelpers::resetStore();
    SettingsManager *const manager = SettingsTestHelpers::freshManager();
    Fact *const setting = manager->appSettings()->uiScalePercent();
    ScreenToolsMetrics metrics;
    QCOMPARE(metrics.uiScalePercent(), 100);
    // Remembered before any scaling, as the base for both directions and to show at the end that
    // it has not moved.
    const double platform = metrics.platformFontPointSize();

    QSignalSpy changed(&metrics, &ScreenToolsMetrics::metricsChanged);
    setting->setRawValue(150);
    QCOMPARE(metrics.uiScalePercent(), 150);
    QCOMPARE(metrics.defaultFontPointSize(), platform * 1.5);
    // One change of the setting gives one signal, so the setting and the metrics do not set each
    // other off again.
    QCOMPARE(changed.count(), 1);

    // The other direction: a scale set on the metrics lands in the setting.
    metrics.setUiScalePercent(80);
    QCOMPARE(setting->rawValue().toInt(), 80);
    QCOMPARE(metrics.defaultFontPointSize(), platform * 0.8);
    QCOMPARE(metrics.platformFontPointSize(), platform);
}

void ScreenToolsSettingsTest::unboundMetricsIgnoreTheSetting()
{
    SettingsTestHelpers::resetStore();
    SettingsManager *const manager = SettingsTestHelpers::freshManager();
    Fact *const setting = manager->appSettings()->uiScalePercent();
    ScreenToolsMetrics metrics;
    // Passing null cuts the link both ways. The 100 read at construction stays, the setting's 170
    // does not arrive, and the 60 set on the metrics does not overwrite that 170.
    metrics.bindScaleSetting(nullptr);
    setting->setRawValue(170);
    QCOMPARE(metrics.uiScalePercent(), 100);
    metrics.setUiScalePercent(60);
    QCOMPARE(setting->rawValue().toInt(), 170);
}

void ScreenToolsSettingsTest::languagePicksTheFontFamily_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("family");
    QTest::newRow("system") << 0 << "Open Sans";
    QTest::newRow("Korean") << int(QLocale::Korean) << "NanumGothic";
    QTest::newRow("German") << int(QLocale::German) << "Open Sans";
}

void ScreenToolsSettingsTest::languagePicksTheFontFamily()
{
    QFETCH(int, language);
    QFETCH(QString, family);
    SettingsTestHelpers::resetStore();
    SettingsManager *const manager = SettingsTestHelpers::freshManager();
    // The language is set after the manager exists, and the static functions below must still
    // answer for it, without a controller object.
    manager->appSettings()->qLocaleLanguage()->setRawValue(language);
    QCOMPARE(ScreenToolsController::normalFontFamily(), family);
    QCOMPARE(ScreenToolsController::defaultFontDescent(12), ScreenToolsController::fontDescent(family, 12));
}

QTEST_MAIN(ScreenToolsSettingsTest)
#include "tst_ScreenToolsSettings.moc"
