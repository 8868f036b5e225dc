// The layout sweep over the vehicle configuration view of one vehicle: the overview, every page
// its setup plug-in lists and the fixed pages (parameters, firmware), each with its tabs, in both
// laptop sizes and palettes. The vehicle is named by MOX_LAYOUT_SWEEP_VEHICLE (LayoutSweepVehicle.h;
// CTest runs one case per vehicle).

#include "LayoutSweep.h"
#include "LayoutSweepVehicle.h"
#include "DroviCorePlugin.h"
#include "JoystickManager.h"
#include "../Joystick/VirtualJoystickDevice.h"

#include <QtQuick/QQuickItem>

#include <memory>
#include <QtTest/QtTest>

class tst_LayoutSweepSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void setupPages();
    void parameterEditor();
    void findings();

private:
    QString _vehicleName = qEnvironmentVariable("MOX_LAYOUT_SWEEP_VEHICLE", QStringLiteral("arducopter"));
    LayoutSweep::Sweep _sweep{QStringLiteral("setup_") + _vehicleName};
    LayoutSweep::SweepVehicle _vehicle;
    std::unique_ptr<VirtualJoystickDevice> _gamepad;
};

void tst_LayoutSweepSetup::initTestCase()
{
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_LayoutSweepSetup");
    Vehicle::setInitialConnectEnabled(true);
    // A gamepad plugged in, as an operator's is: the joystick page and its overview card show
    // it ready (only the test's own devices are seen).
    qputenv("SDL_JOYSTICK_DISABLE_UDEV", "1");
    QVERIFY(JoystickManager::instance()->init());
    _gamepad = std::make_unique<VirtualJoystickDevice>("Xbox Wireless Controller", 6, 15, 1, 0x045e, 0x0b13,
                                                       VirtualJoystickDevice::Features{true, false, false});
    QVERIFY(_gamepad->attached());
    QVERIFY(_sweep.openWindow());
    const LayoutSweep::VehicleRecipe recipe = LayoutSweep::recipe(_vehicleName);
    QVERIFY2(!recipe.name.isEmpty(), qPrintable(_vehicleName));
    QVERIFY(_vehicle.start(recipe));
}

void tst_LayoutSweepSetup::cleanupTestCase()
{
    _gamepad.reset();
    _vehicle.stop();
    (void) VehicleTestSupport::resetStation();
}

void tst_LayoutSweepSetup::setupPages()
{
    _sweep.walkSetupView(_vehicle.recipe().name);
    QVERIFY(_sweep.pagesVisited() > 5);
}

// The parameter list narrowed to the batteries' parameters, whose values are long texts, and the
// editor of one of them.
void tst_LayoutSweepSetup::parameterEditor()
{
    QVERIFY(_sweep.invoke("showVehicleConfigParametersPage"));
    QQuickItem *search = _sweep.waitFor(QStringLiteral("parameterEditor_searchField"));
    QVERIFY(search);
    search->setProperty("text", QStringLiteral("BAT"));
    QVERIFY(_sweep.settle());
    _sweep.visit(_vehicle.recipe().name + QStringLiteral(" Parameters found by \"BAT\""));
    QQuickItem *table = _sweep.find(QStringLiteral("parameterEditor_table"));
    QVERIFY(table);
    const QList<QQuickItem *> rows = _sweep.findAll([](QQuickItem *item) { return item->inherits("QQuickMouseArea") && item->isEnabled(); }, table);
    QVERIFY(!rows.isEmpty());
    QVERIFY(_sweep.click(rows.first()));
    _sweep.visit(_vehicle.recipe().name + QStringLiteral(" Parameter editor"));
    _sweep.closeOverlays();
}

void tst_LayoutSweepSetup::findings()
{
    const QStringList failures = _sweep.finish();
    QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + QStringLiteral(" findings")));
}

QTEST_MAIN(tst_LayoutSweepSetup)
#include "tst_LayoutSweepSetup.moc"
