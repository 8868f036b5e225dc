// The plan view's Rally tab in the main window with the rally altitude editor (frames offered,
// the firmware's help text, choosing a frame, the texts shown when the ground height could not be
// found, typing the altitude), and the right panel's width: default, dragged and clamped by the
// grip on its left edge, saved in font widths, reset by a double-click. A picture of the Rally
// tab is kept in the build folder ("screenshots").

#include "../MissionManager/MissionTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "PlanViewSettings.h"
#include "RallyPoint.h"
#include "RallyPointController.h"
#include "SettingsManager.h"
#include "VehicleSupports.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

// Runs one long scenario against the real main window, in which later steps rely on what earlier
// ones left behind: the dragged width, the rally point and its failed terrain lookup. The setup
// slot first fixes the settings and swaps in a fake terrain source, so that the window loads with
// known defaults. The helpers find items by object name among those shown, then send mouse events
// or read properties. Checks on results that arrive later poll until they hold, so the steps must
// keep their order.
class PlanViewRallyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rallyTabAndPanelWidth();

private:
    QList<QQuickItem *> visible(const QString &name) const { return visibleNamed(_window->contentItem(), name); }
    static QList<QQuickItem *> visibleNamed(QQuickItem *item, const QString &name);
    QPoint windowPoint(const QGeoCoordinate &coordinate) const;
    void click(const QPoint &point);
    void tap(const QString &name);
    QString text(const QString &name) const;
    QQuickItem *one(const QString &name);
    void drag(QQuickItem *item, int dx);
    double storedWidth() const;
    void saveScreenshot(const QString &fileName);

    // Both item pointers are set at the start of rallyTabAndPanelWidth, and the helpers that
    // search, click or map coordinates need them set.
    QQuickWindow *_window = nullptr;
    QQuickItem *_map = nullptr;
    // A child of the test object. Its `heightAt` answers ground height lookups, and `fail` is
    // switched during the run to make them fail.
    MissionTestSupport::TerrainDouble *_terrain = nullptr;
};

// Qt Test calls this once before the test slot. The names and format come first because a
// default-constructed QSettings picks its store from them. Clearing that store before the settings
// manager starts keeps a width saved by an earlier run from changing the expected default.
void PlanViewRallyTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_PlanViewRally"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    if (!SettingsManager::instance()->initialized()) {
        SettingsManager::instance()->init();
    }
    SettingsManager::instance()->planViewSettings()->useNewPlanPanel()->setRawValue(true);
    // The help text and the altitude taken on choosing AMSL are checked for ArduPilot, so the
    // vehicle used without a connection must be one.
    SettingsManager::instance()->appSettings()->offlineEditingFirmwareClass()->setRawValue(int(MAV_AUTOPILOT_ARDUPILOTMEGA));
    SettingsManager::instance()->appSettings()->defaultMissionItemAltitude()->setRawValue(50.0);
    _terrain = new MissionTestSupport::TerrainDouble(this);
    // Flat ground at 321, far from the default altitude of 50, so a later check can tell which of
    // the two an altitude came from.
    _terrain->heightAt = [](const QGeoCoordinate &) { return 321.0; };
    TerrainAtCoordinateBatchManager::instance()->setProvider(_terrain);
}

// Walks the visual children depth first, a parent before its children, so the first result is the
// outermost match. A hidden item ends its branch, since its children are not shown either.
// Position and opacity are not considered: an item scrolled out of view still counts.
QList<QQuickItem *> PlanViewRallyTest::visibleNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    if (!item->isVisible()) {
        return found;
    }
    if (item->objectName() == name) {
        found << item;
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        found << visibleNamed(child, name);
    }
    return found;
}

QPoint PlanViewRallyTest::windowPoint(const QGeoCoordinate &coordinate) const
{
    QPointF point;
    // The false argument turns off clipping to the viewport, so a coordinate outside the map still
    // gives a point.
    QMetaObject::invokeMethod(_map, "fromCoordinate", Q_RETURN_ARG(QPointF, point), Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false));
    return _map->mapToScene(point).toPoint();
}

void PlanViewRallyTest::click(const QPoint &point)
{
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, point);
    // Lets the event loop run, so that handlers and bindings react before the next step.
    QTest::qWait(50);
}

void PlanViewRallyTest::tap(const QString &name)
{
    QList<QQuickItem *> items;
    // The search is repeated inside the condition on each poll, so `items` holds the newest result
    // when the wait ends.
    QTRY_VERIFY2(!(items = visible(name)).isEmpty(), qPrintable(name));
    QQuickItem *item = items.first();
    click(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Does not wait, and gives an empty string when no such item is shown. Callers that expect a
// change put it inside a QTRY macro, which calls it again on each poll.
QString PlanViewRallyTest::text(const QString &name) const
{
    const QList<QQuickItem *> items = visible(name);
    return items.isEmpty() ? QString() : items.first()->property("text").toString();
}

QQuickItem *PlanViewRallyTest::one(const QString &name)
{
    QList<QQuickItem *> items;
    // On failure the QTRY macro returns without a value, which a function returning a pointer
    // cannot do, so it sits in a lambda. After a failed wait the method still returns the first
    // match, or null when there is none.
    [&]() { QTRY_COMPARE(int((items = visible(name)).count()), 1); }();
    return items.isEmpty() ? nullptr : items.first();
}

/// Drags from the item's centre by dx pixels, in steps as a hand would.
void PlanViewRallyTest::drag(QQuickItem *item, int dx)
{
    // Taken once in scene coordinates, because the grip moves along with the panel's edge during
    // the drag.
    const QPoint start = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(_window, Qt::LeftButton, Qt::NoModifier, start);
    const int steps = 8;
    for (int i = 1; i <= steps; i++) {
        // Multiplying before dividing makes the last step land exactly on dx: for -150 the moves
        // go to -18, -37 and so on up to -150.
        QTest::mouseMove(_window, start + QPoint(dx * i / steps, 0));
    }
    QTest::mouseRelease(_window, Qt::LeftButton, Qt::NoModifier, start + QPoint(dx, 0));
    QTest::qWait(50);
}

// The fallback text does not convert to a number, so a missing key reads as 0.0, the same as a
// stored zero. Both mean that no custom width is kept.
double PlanViewRallyTest::storedWidth() const
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("MOXQml"));
    return settings.value(QStringLiteral("PlanViewRightPanelWidthInFontWidths"), QStringLiteral("absent")).toDouble();
}

void PlanViewRallyTest::saveScreenshot(const QString &fileName)
{
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    // Gives the scene time to draw its latest state before the picture is taken.
    QTest::qWait(200);
    QVERIFY(_window->grabWindow().save(outputDir + QLatin1Char('/') + fileName));
}

void PlanViewRallyTest::rallyTabAndPanelWidth()
{
    auto engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*engine);
    QVERIFY(_window);
    _window->resize(1500, 950);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QVERIFY(QMetaObject::invokeMethod(_window, "showPlanView"));
    _map = _window->findChild<QQuickItem *>(QStringLiteral("planView_map"));
    QVERIFY(_map);
    QQuickItem *planView = _map->parentItem();
    QQuickItem *panel = one(QStringLiteral("planView_panel"));
    QVERIFY(panel);
    auto *master = qvariant_cast<PlanMasterController *>(QQmlProperty::read(planView, QStringLiteral("_planMasterController")));
    QVERIFY(master);
    // Confirms that the firmware chosen in the setup reached the plan's vehicle.
    QVERIFY(master->controllerVehicle()->apmFirmware());
    const QGeoCoordinate centre(47.3977, 8.5456);
    // A fixed zoom and centre keep the later clicks, 100 and 150 m from the centre, on the map.
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("zoomLevel"), 16.0));
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("center"), QVariant::fromValue(centre)));

    // ---- the panel's width ----
    QQuickItem *resizer = one(QStringLiteral("planView_rightPanelResizer"));
    QVERIFY(resizer);
    // Read from the grip itself, so the expected widths follow whatever font the platform uses.
    const double fontWidth = QQmlProperty::read(resizer, QStringLiteral("_fontWidth")).toDouble();
    QVERIFY(fontWidth > 0);
    const double viewWidth = planView->width();
    // A third of the view, but at most 30 font widths. With a view of 1500 and a font width of 8
    // this is min(500, 240) = 240, the minimum is min(240, 192) = 192 and the maximum is 1050.
    const double defaultWidth = std::min(viewWidth / 3, fontWidth * 30);
    QTRY_COMPARE(panel->width(), defaultWidth);
    QCOMPARE(QQmlProperty::read(resizer, QStringLiteral("minimumWidth")).toDouble(), std::min(defaultWidth, fontWidth * 24));
    QCOMPARE(QQmlProperty::read(resizer, QStringLiteral("maximumWidth")).toDouble(), viewWidth * 0.7);
    // The grip sits on the panel's left edge.
    QCOMPARE(resizer->mapToScene(QPointF(resizer->width(), 0)).x(), panel->mapToScene(QPointF(0, 0)).x());

    // Dragging left widens the panel and saves the width in font widths on release.
    drag(one(QStringLiteral("planViewRightPanelResizer_dragArea")), -150);
    // Two pixels of slack for rounding in the mouse positions.
    QTRY_VERIFY(std::abs(panel->width() - (defaultWidth + 150)) <= 2);
    // With a font width of 8, a panel of 390 pixels is stored as 48.75.
    QVERIFY(std::abs(storedWidth() - panel->width() / fontWidth) < 0.01);
    // Far too far either way: clamped.
    drag(one(QStringLiteral("planViewRightPanelResizer_dragArea")), -int(viewWidth));
    QTRY_COMPARE(panel->width(), viewWidth * 0.7);
    drag(one(QStringLiteral("planViewRightPanelResizer_dragArea")), int(viewWidth));
    QTRY_COMPARE(panel->width(), std::min(defaultWidth, fontWidth * 24));
    QVERIFY(std::abs(storedWidth() - panel->width() / fontWidth) < 0.01);
    // A double-click goes back to the default.
    QQuickItem *dragArea = one(QStringLiteral("planViewRightPanelResizer_dragArea"));
    QTest::mouseDClick(_window, Qt::LeftButton, Qt::NoModifier, dragArea->mapToScene(QPointF(dragArea->width() / 2, dragArea->height() / 2)).toPoint());
    QTRY_COMPARE(panel->width(), defaultWidth);
    // Zero stands for the default, so the width is not pinned to the current font or view.
    QCOMPARE(storedWidth(), 0.0);
    // A narrower view keeps the saved width within 70 % of it.
    drag(one(QStringLiteral("planViewRightPanelResizer_dragArea")), -300);
    // Measured rather than calculated, and compared again after the window is restored and once
    // the plan tree has replaced the tabs.
    const double wide = panel->width();
    _window->resize(int(wide / 0.7) + 200, 950);
    QTRY_VERIFY(panel->width() <= planView->width() * 0.7 + 0.5);
    _window->resize(1500, 950);
    QTRY_COMPARE(panel->width(), wide);

    // ---- home, then the Rally tab: a map click adds a point and opens its inspector ----
    click(windowPoint(centre.atDistanceAndAzimuth(150, 200)));
    // Home has to be in place first, because the panel does not leave the Plan tab without it.
    QTRY_VERIFY(master->missionController()->homePositionSet());
    tap(QStringLiteral("planPanel_rallyTab"));
    // Layer 3 is the rally layer. Clicking the map before the switch would move home instead of
    // adding a point.
    QTRY_COMPARE(QQmlProperty::read(planView, QStringLiteral("editLayer")).toInt(), 3);
    click(windowPoint(centre.atDistanceAndAzimuth(100, 0)));
    RallyPointController *rally = master->rallyPointController();
    QTRY_COMPARE(rally->count(), 1);
    RallyPoint *point = rally->pointAt(0);
    // A new point takes the default mission altitude from the setup.
    QCOMPARE(point->coordinate().altitude(), 50.0);
    QTRY_COMPARE(visible(QStringLiteral("rallyPointInspector_altitudeEditor")).count(), 1);
    QCOMPARE(text(QStringLiteral("rallyPointAltitudeEditor_help")),
             QStringLiteral("Flight altitude at this point. Plane flies to this altitude and loiters there. Copter returns at the higher of this "
                            "altitude and RTL_ALT, then lands. Set it high enough to clear terrain and obstacles."));
    QCOMPARE(visible(QStringLiteral("rallyPointAltitudeEditor_terrainFailed")).count(), 0);

    // The frames offered: relative and AMSL, and terrain where the vehicle supports it.
    QQuickItem *frameBox = one(QStringLiteral("rallyPointAltitudeEditor_frame"));
    const bool terrainOffered = master->controllerVehicle()->supports()->terrainFrame();
    QCOMPARE(QQmlProperty::read(frameBox, QStringLiteral("count")).toInt(), terrainOffered ? 3 : 2);
    QCOMPARE(QQmlProperty::read(frameBox, QStringLiteral("currentText")).toString(), QStringLiteral("Relative"));

    // Choosing AMSL on ArduPilot starts from the default mission altitude.
    point->altitudeFact()->setRawValue(70.0);
    // Sends the signal a user's pick would send; index 1 is AMSL.
    QVERIFY(QMetaObject::invokeMethod(frameBox, "activated", Q_ARG(int, 1)));
    QTRY_COMPARE(point->altitudeFrame(), MOXAltitudeFrame::AltitudeFrameAbsolute);
    // The result is the default of 50: not the 70 just set, not the ground at 321, and not their
    // sum of 391.
    QCOMPARE(point->coordinate().altitude(), 50.0);
    QTRY_COMPARE(QQmlProperty::read(frameBox, QStringLiteral("currentText")).toString(), QStringLiteral("AMSL"));

    // A ground height that cannot be found: the AMSL point asks for the altitude to be typed.
    _terrain->fail = true;
    // The point is already AMSL, so it goes back to relative first to make the next call a real
    // change of frame.
    point->changeAltitudeFrame(MOXAltitudeFrame::AltitudeFrameRelative, 20.0);
    point->changeAltitudeFrame(MOXAltitudeFrame::AltitudeFrameAbsolute, 0.0, true);
    // The answer comes through the batch manager and not at once, so it gets ten seconds instead
    // of the usual five.
    QTRY_VERIFY_WITH_TIMEOUT(point->terrainQueryFailed(), 10000);
    QTRY_COMPARE(text(QStringLiteral("rallyPointAltitudeEditor_terrainFailed")),
                 QStringLiteral("Terrain elevation is unavailable. Enter the AMSL altitude manually."));
    saveScreenshot(QStringLiteral("planview_rally_altitude.png"));
    QQuickItem *altitudeField = one(QStringLiteral("rallyPointAltitudeEditor_altitude"));
    altitudeField->forceActiveFocus();
    // With the old text selected, the typed digits replace it instead of joining it.
    QVERIFY(QMetaObject::invokeMethod(altitudeField, "selectAll"));
    // Going through a QByteArray leaves out the terminating null that a plain string literal would
    // add as a fourth key.
    for (const char character : QByteArray("612")) {
        QTest::keyClick(_window, character);
    }
    QTest::keyClick(_window, Qt::Key_Return);
    QTRY_COMPARE(point->coordinate().altitude(), 612.0);
    // Typing an altitude settles the failed lookup, which also takes the message away.
    QVERIFY(!point->terrainQueryFailed());
    QTRY_COMPARE(visible(QStringLiteral("rallyPointAltitudeEditor_terrainFailed")).count(), 0);

    // In another frame it asks for AMSL to be chosen.
    point->changeAltitudeFrame(MOXAltitudeFrame::AltitudeFrameRelative, 30.0);
    // The typed altitude cleared the failure, so a second failing lookup is needed to see the
    // message for a frame other than AMSL.
    point->useTerrainAltitude(false);
    QTRY_VERIFY_WITH_TIMEOUT(point->terrainQueryFailed(), 10000);
    QTRY_COMPARE(text(QStringLiteral("rallyPointAltitudeEditor_terrainFailed")),
                 QStringLiteral("Terrain elevation is unavailable. Select AMSL to enter the altitude manually."));
    // Later lookups succeed again, but the point keeps its failed state, which the plan tree check
    // below relies on.
    _terrain->fail = false;

    // Without a vehicle the help text stays general.
    QQuickItem *editor = one(QStringLiteral("rallyPointInspector_altitudeEditor"));
    QVERIFY(QQmlProperty::write(editor, QStringLiteral("vehicle"), QVariant::fromValue<QObject *>(nullptr)));
    QTRY_COMPARE(text(QStringLiteral("rallyPointAltitudeEditor_help")),
                 QStringLiteral("Altitude of this point. How it is used depends on the vehicle firmware."));

    // ---- the plan tree: the current point's row carries the same editor; the grip stays ----
    SettingsManager::instance()->planViewSettings()->useNewPlanPanel()->setRawValue(false);
    // The setting swaps the panels in the running window, without loading it again.
    QTRY_COMPARE(visible(QStringLiteral("planView_treePanel")).count(), 1);
    tap(QStringLiteral("planTreeView_header_rallyGroup"));
    QTRY_COMPARE(visible(QStringLiteral("planTreeView_rallyItem")).count(), 1);
    QTRY_COMPARE(visible(QStringLiteral("rallyPointEditor_altitudeEditor")).count(), 1);
    QCOMPARE(visible(QStringLiteral("planView_rightPanelResizer")).count(), 1);
    // The failure belongs to the point and not to the editor, so a newly shown editor gives the
    // same message.
    QTRY_COMPARE(text(QStringLiteral("rallyPointAltitudeEditor_terrainFailed")),
                 QStringLiteral("Terrain elevation is unavailable. Select AMSL to enter the altitude manually."));
    // The tree panel takes over the width dragged in the tabbed panel.
    QCOMPARE(visible(QStringLiteral("planView_treePanel")).first()->width(), wide);
    saveScreenshot(QStringLiteral("planview_rally_tree.png"));
    // Deleting the point there leaves no current point.
    QVERIFY(QMetaObject::invokeMethod(one(QStringLiteral("rallyPointEditor_delete")), "clicked"));
    QTRY_COMPARE(rally->count(), 0);
    QCOMPARE(rally->currentRallyPoint(), nullptr);
}

// Supplies main(), which creates the application and runs the private slots. The moc output is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(PlanViewRallyTest)
#include "tst_PlanViewRally.moc"
