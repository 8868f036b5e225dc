// The layout sweep over the fly view with a flying ArduCopter: the view with its panels, every
// toolbar indicator's page, every tool strip button with what it opens (the guided actions'
// confirmations, the additional actions), the map's click menu and the telemetry value editor,
// in both laptop sizes and palettes.

#include "LayoutSweep.h"
#include "LayoutSweepVehicle.h"
#include "DroviCorePlugin.h"

#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

class tst_LayoutSweepFlyView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void flyView();
    void mapClickMenu();
    void valueEditor();
    void toolbarIndicators();
    void toolStrip();
    void additionalActions();
    void findings();

private:
    LayoutSweep::Sweep _sweep{QStringLiteral("flyview")};
    LayoutSweep::SweepVehicle _vehicle;
};

void tst_LayoutSweepFlyView::initTestCase()
{
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_LayoutSweepFlyView");
    Vehicle::setInitialConnectEnabled(true);
    QVERIFY(_sweep.openWindow());
    QVERIFY(_vehicle.start(LayoutSweep::recipe(QStringLiteral("arducopter"))));
    // Hovering in Loiter 30 m above home: the guided actions of a flying vehicle are offered.
    ScriptedVehicle &scripted = *_vehicle.scripted();
    scripted.setArmed(true);
    scripted.flightState().customMode = 5;
    scripted.flightState().relativeAltitude = 30.0;
    scripted.flightState().targetRelativeAltitude = 30.0;
    scripted.flightState().altitudeAmsl = scripted.flightState().homeAltitudeAmsl + 30.0;
    scripted.flightState().systemStatus = MAV_STATE_ACTIVE;
    QTRY_VERIFY_WITH_TIMEOUT(_vehicle.vehicle()->armed() && _vehicle.vehicle()->getFact(QStringLiteral("altitudeRelative"))->rawValue().toDouble() > 20, 20000);
    QVERIFY(_sweep.invoke("showFlyView"));
}

void tst_LayoutSweepFlyView::cleanupTestCase()
{
    _vehicle.stop();
    (void) VehicleTestSupport::resetStation();
}

void tst_LayoutSweepFlyView::flyView()
{
    _sweep.visit(QStringLiteral("Fly view"));
}

void tst_LayoutSweepFlyView::toolbarIndicators()
{
    _sweep.walkToolbarIndicators(QStringLiteral("Fly toolbar"), {QStringLiteral("toolbar_mainStatusIndicator"), QStringLiteral("toolbar_flightModeIndicator")});
}

void tst_LayoutSweepFlyView::toolStrip()
{
    _sweep.walkToolStrips(QStringLiteral("Fly tool strip"));
}

// The actions panel's entries each open their confirmation.
void tst_LayoutSweepFlyView::additionalActions()
{
    QQuickItem *actions = _sweep.find(QStringLiteral("flyToolStrip_actionsButton"));
    QVERIFY(actions);
    QVERIFY(_sweep.click(actions));
    QStringList names;
    for (QQuickItem *item : _sweep.findAll([](QQuickItem *item) { return item->objectName().startsWith(QLatin1String("flyAdditionalAction_")) && item->isEnabled(); })) {
        names.append(item->objectName());
    }
    _sweep.closeOverlays();
    for (const QString &name : std::as_const(names)) {
        QVERIFY(_sweep.click(_sweep.find(QStringLiteral("flyToolStrip_actionsButton"))));
        QQuickItem *action = _sweep.find(name);
        if (!action) {
            continue;
        }
        const QString title = action->property("text").toString();
        _sweep.click(action);
        _sweep.visit(QStringLiteral("Fly action ") + title);
        _sweep.closeOverlays();
    }
}

// A click on the map beside the vehicle offers what can be done there.
void tst_LayoutSweepFlyView::mapClickMenu()
{
    QQuickItem *map = _sweep.find(QStringLiteral("flyView_mapLoader"));
    QVERIFY(map);
    // Low on the map, where the panel must be kept inside the window.
    const QPointF at = map->mapToScene(QPointF(map->width() * 0.3, map->height() * 0.85));
    QTest::mouseClick(_sweep.window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    // (The panel is a popup: its buttons are in the item tree, the popup itself is not.)
    QVERIFY(_sweep.waitFor(QStringLiteral("mapClickSetHome"), 10000));
    _sweep.visit(QStringLiteral("Fly map click menu"));
    _sweep.closeOverlays();
}

// The telemetry value grid's editor of a value.
void tst_LayoutSweepFlyView::valueEditor()
{
    QQuickItem *grid = _sweep.waitFor(QStringLiteral("telemetryValuesGrid"));
    QVERIFY(grid);
    QVariant editor;
    QVERIFY(QMetaObject::invokeMethod(grid, "openEditorAt", Q_RETURN_ARG(QVariant, editor),
                                      Q_ARG(QVariant, QVariant::fromValue(QPointF(grid->width() / 6, grid->height() / 4)))));
    QVERIFY(_sweep.waitFor(QStringLiteral("instrumentValue_factGroup")));
    _sweep.visit(QStringLiteral("Fly value editor"));
    _sweep.closeOverlays();
}

void tst_LayoutSweepFlyView::findings()
{
    const QStringList failures = _sweep.finish();
    QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + QStringLiteral(" findings")));
}

QTEST_MAIN(tst_LayoutSweepFlyView)
#include "tst_LayoutSweepFlyView.moc"
