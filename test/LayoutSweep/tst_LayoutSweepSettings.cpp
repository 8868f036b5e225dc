// The layout sweep over the application settings: every page the settings view's list offers
// (its page model, with advanced settings on), in both laptop sizes and palettes.

#include "LayoutSweep.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "DroviCorePlugin.h"

#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

class tst_LayoutSweepSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingsPages();
    void findings();

private:
    LayoutSweep::Sweep _sweep{QStringLiteral("settings")};
};

void tst_LayoutSweepSettings::initTestCase()
{
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_LayoutSweepSettings");
    QVERIFY(_sweep.openWindow());
}

void tst_LayoutSweepSettings::settingsPages()
{
    _sweep.walkSettingsView();
    QVERIFY(_sweep.pagesVisited() > 10);
}

void tst_LayoutSweepSettings::findings()
{
    const QStringList failures = _sweep.finish();
    QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + QStringLiteral(" findings")));
}

QTEST_MAIN(tst_LayoutSweepSettings)
#include "tst_LayoutSweepSettings.moc"
