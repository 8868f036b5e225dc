// The layout sweep over the fly view with a flying ArduCopter: the view with its panels, every
// toolbar indicator's page, every tool strip button with what it opens (the guided actions'
// confirmations, the additional actions), the map's click menu, the telemetry value editor and
// the 3D view (its tool strip with the settings hint, the settings page its button opens and the
// notice of a refused OpenStreetMap file), in both laptop sizes and palettes. The 3D view is
// opened without map tiles. The offscreen platform's software scene graph draws no Qt Quick 3D
// scene, so its pictures do not show the scene; the items over it are checked all the same.

#include "LayoutSweep.h"
#include "LayoutSweepVehicle.h"
#include "DroviCorePlugin.h"
#include "SettingsManager.h"
#include "Viewer3DQmlModule.h"
#include "Viewer3DSettings.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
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
    void viewer3D();
    void findings();

private:
    LayoutSweep::Sweep _sweep{QStringLiteral("flyview")};
    LayoutSweep::SweepVehicle _vehicle;
};

void tst_LayoutSweepFlyView::initTestCase()
{
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_LayoutSweepFlyView");
    Viewer3DQmlModule::ensureRegistered();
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

// The 3D view as its tool-strip button opens it, with what it puts over the scene.
void tst_LayoutSweepFlyView::viewer3D()
{
    Viewer3DSettings *settings = SettingsManager::instance()->viewer3DSettings();
    settings->osmFilePath()->setRawValue(QString());
    settings->enabled()->setRawValue(true);
    QQuickItem *button = _sweep.waitFor(QStringLiteral("flyToolStrip_viewer3DButton"), 10000);
    QVERIFY(button);
    QVERIFY(_sweep.click(button));
    QVERIFY(_sweep.waitFor(QStringLiteral("viewer3DView"), 10000));
    QVERIFY(_sweep.waitFor(QStringLiteral("flyViewer3DToolStrip")));
    _sweep.visit(QStringLiteral("Fly 3D view"));

    // Without "Advanced settings" the strip says where the 3D view's settings are listed.
    MOXCorePlugin *plugin = MOXCorePlugin::instance();
    plugin->setShowAdvancedUI(false);
    QVERIFY(_sweep.waitFor(QStringLiteral("flyViewer3DSettingsHint")));
    _sweep.visit(QStringLiteral("Fly 3D view settings hint"));
    plugin->setShowAdvancedUI(true);

    // A file that cannot be used is said below the toolbar, and on the settings page the strip's
    // button opens: a reader's long reason (an XML declaration after a blank line; two lines at
    // 1280x720), then a short one.
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile broken(dir.filePath(QStringLiteral("broken.osm")));
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n</osm>\n") > 0);
    broken.close();
    settings->osmFilePath()->setRawValue(broken.fileName());
    QVERIFY(_sweep.waitFor(QStringLiteral("viewer3DLoadError"), 10000));
    _sweep.visit(QStringLiteral("Fly 3D view refused file"));
    QVERIFY(_sweep.click(_sweep.waitFor(QStringLiteral("flyViewer3DSettingsButton"))));
    QVERIFY(_sweep.waitFor(QStringLiteral("settings_rightPanel")));
    _sweep.visitWithTabs(QStringLiteral("Fly 3D view settings"));
    QVERIFY(_sweep.invoke("showFlyView"));
    QVERIFY(_sweep.waitFor(QStringLiteral("viewer3DView"), 10000));
    settings->osmFilePath()->setRawValue(dir.filePath(QStringLiteral("missing.osm")));
    QTRY_VERIFY_WITH_TIMEOUT([this]() {
        const QQuickItem *text = _sweep.find(QStringLiteral("viewer3DLoadErrorText"));
        return text && text->property("text").toString().contains(QLatin1String("does not exist"));
    }(), 10000);
    _sweep.visit(QStringLiteral("Fly 3D view missing file"));
    settings->osmFilePath()->setRawValue(QString());
    QTRY_VERIFY(!_sweep.find(QStringLiteral("viewer3DLoadError")));

    QVERIFY(_sweep.click(_sweep.find(QStringLiteral("flyToolStrip_viewer3DButton"))));
    QTRY_VERIFY(!_sweep.find(QStringLiteral("viewer3DView")));
}

void tst_LayoutSweepFlyView::findings()
{
    const QStringList failures = _sweep.finish();
    QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + QStringLiteral(" findings")));
}

QTEST_MAIN(tst_LayoutSweepFlyView)
#include "tst_LayoutSweepFlyView.moc"
