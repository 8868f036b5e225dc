// The layout sweep over the vendor's tools: the view selector and every tool it opens (fleet,
// formation, attitudes, mesh, simulation, GNSS installation, RTK sources, device interfaces,
// DroneCAN, MQTT, photo positions; the settings, setup, fly, plan and analyze views have sweeps of
// their own) with two aircraft connected, in both laptop sizes and palettes.

#include "LayoutSweep.h"
#include "LayoutSweepVehicle.h"
#include "DroviCorePlugin.h"

#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

class tst_LayoutSweepVendor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void viewSelector();
    void tools();
    void findings();

private:
    QStringList _buttons() const;

    LayoutSweep::Sweep _sweep{QStringLiteral("vendor")};
    LayoutSweep::SweepVehicle _copter;
    LayoutSweep::SweepVehicle _plane;
};

void tst_LayoutSweepVendor::initTestCase()
{
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_LayoutSweepVendor");
    Vehicle::setInitialConnectEnabled(true);
    QVERIFY(_sweep.openWindow());
    QVERIFY(_plane.start(LayoutSweep::recipe(QStringLiteral("arduplane"))));
    QVERIFY(_copter.start(LayoutSweep::recipe(QStringLiteral("arducopter"))));
}

void tst_LayoutSweepVendor::cleanupTestCase()
{
    _copter.stop();
    _plane.stop();
    (void) VehicleTestSupport::resetStation();
}

// The selector's buttons that open a tool of the vendor's (the others open views swept elsewhere).
QStringList tst_LayoutSweepVendor::_buttons() const
{
    static const QStringList sweptElsewhere = {QStringLiteral("toolbar_viewFly"),      QStringLiteral("toolbar_viewPlan"),
                                               QStringLiteral("toolbar_viewConfigure"), QStringLiteral("toolbar_viewSettings"),
                                               QStringLiteral("toolbar_viewAnalyze"),   QStringLiteral("toolbar_viewClose"),
                                               QStringLiteral("drovi_networkMenu"),     QStringLiteral("drovi_appLogMenu"),
                                               QStringLiteral("drovi_videoMenu")};
    QStringList names;
    for (QQuickItem *button : _sweep.findAll([](QQuickItem *item) { return item->inherits("QQuickAbstractButton") && !item->objectName().isEmpty(); },
                                             _sweep.find(QStringLiteral("selectViewDropdown")))) {
        if (!sweptElsewhere.contains(button->objectName())) {
            names.append(button->objectName());
        }
    }
    return names;
}

void tst_LayoutSweepVendor::viewSelector()
{
    QVERIFY(_sweep.invoke("showToolSelectDialog"));
    QVERIFY(_sweep.waitFor(QStringLiteral("selectViewDropdown")));
    _sweep.visit(QStringLiteral("View selector"));
    _sweep.closeOverlays();
}

void tst_LayoutSweepVendor::tools()
{
    QVERIFY(_sweep.invoke("showToolSelectDialog"));
    QVERIFY(_sweep.waitFor(QStringLiteral("selectViewDropdown")));
    const QStringList names = _buttons();
    QVERIFY(names.size() >= 8);
    _sweep.closeOverlays();
    for (const QString &name : names) {
        QVERIFY(_sweep.invoke("showToolSelectDialog"));
        QQuickItem *button = _sweep.waitFor(name, 5000);
        QVERIFY2(button, qPrintable(name));
        const QString title = button->property("text").toString();
        _sweep.click(button);
        _sweep.visitWithTabs(QStringLiteral("Tool ") + title);
        _sweep.visitDialogs(QStringLiteral("Tool ") + title, _sweep.find(QStringLiteral("mainView_toolDrawer")));
        _sweep.closeOverlays();
        QVERIFY(_sweep.invoke("showFlyView"));
    }
}

void tst_LayoutSweepVendor::findings()
{
    const QStringList failures = _sweep.finish();
    QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + QStringLiteral(" findings")));
}

QTEST_MAIN(tst_LayoutSweepVendor)
#include "tst_LayoutSweepVendor.moc"
