// The fleet planning page in the running main window under a virtual X server: two scripted
// ArduPilot multirotors on loopback UDP links with ephemeral ports (41 leads, 42 follows) report
// position, fix and Home from the same place; the leader holds a mission. The page opens beside
// the fleet map, generates a translated preview with the mouse, shows the follower's row, draws
// the previewed tracks on the fleet map, enables the upload, and saves a screenshot. Closing it
// makes the preview stale. The formation demonstration below it is driven by clicks and typing:
// it plays, pauses and resets, every input reconfigures it, and leaving the planning pauses it.

#include "../DroviOnScreenSupport.h"
#include "ScreenshotTestSupport.h"
#include "../../UI/MainWindowTestSupport.h"
#include "../../Vehicle/VehicleTestSupport.h"
#include "DroviCorePlugin.h"
#include "Fact.h"
#include "MissionManager.h"
#include "VehicleGPSFactGroup.h"
#include "ScriptedVehicleMission.h"
#include "Fleet/DroviFormationPreview.h"
#include "Fleet/DroviRouteController.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtQml/QJSValue>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickTest/quicktest.h>

// Drives the running main window with synthetic mouse and key events and compares what its QML
// items show with the state of the C++ controllers behind them. The slots run in declaration order
// and share one window, and the two aircraft linked by the first test stay connected until
// cleanup. Items are found by object name at the moment of use, while the fleet controller
// supplies the route preview and the formation preview for comparison. The demo tests open the
// planning page through a common helper that accepts whatever view the previous test left. The
// rows of the input test build on each other, so both their order and the open page carry state
// from one row to the next.
class tst_DroviRoutePlanningOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void planningPageGeneratesTranslatedRoutes();
    void formationDemoPlaysPausesAndResets();
    void formationDemoInputs_data();
    void formationDemoInputs();
    void leavingThePlanningPausesTheDemo();

private:
    // Searches again on each call and finds only visible items, so a null result means absent or
    // hidden. The tests use that in both directions: a negated lookup checks that a page or label
    // has gone. Polling with a fresh lookup also copes with QML items that are created or replaced
    // while the window updates.
    QQuickItem *_item(const QString &name) const { return MainWindowTestSupport::findVisibleItem(_window->contentItem(), name); }
    QString _text(const QString &name) const
    {
        // A missing item yields a marker text instead of a null access, so a failed comparison
        // prints the name of the item that was not found.
        QQuickItem *const item = _item(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    /// A left click in the middle of the item, through the window as a user's.
    void _click(QQuickItem *item);
    /// Replaces the text of a field by typing, as a user.
    void _type(const QString &field, const QString &text);
    /// Picks the entry `label` of a combo box from its list.
    void _choose(const QString &box, const QString &label);
    /// The fleet view from the view selector and its planning page.
    void _openPlanning();
    void _screenshot(const QString &name);
    DroviFormationPreview *_preview() const;
    /// Every demo entry lies on the demo's canvas, which shows at least 60 m across.
    bool _demoFitsCanvas() const;

    // Filled by openMainWindow together with the window. cleanupTestCase releases it to the core
    // plugin, which takes over the deletion.
    std::unique_ptr<QQmlApplicationEngine> _engine;
    // Plain pointer that is not deleted here; it is usable from initTestCase until the engine is
    // handed over in cleanupTestCase.
    QQuickWindow *_window = nullptr;
    // The first entry is the leader, 41, and the second the follower, 42, because the first test
    // starts them in that order and takes the leader from the front.
    std::vector<std::unique_ptr<VehicleTestSupport::LinkedVehicle>> _aircraft;
};

// The order matters: the core plugin is registered before the application is initialised, and the
// window is opened from the plugin only after that. If a check fails here, Qt Test skips the test
// slots but still calls cleanupTestCase.
void tst_DroviRoutePlanningOnScreen::initTestCase()
{
    // Checked before anything is opened, so a start on another Qt platform ends with this message
    // rather than with a less telling failure in a later click or screenshot.
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_DroviRoutePlanningOnScreen");
    CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
    // The cast yields null if the active core plugin is of another type, which would leave the
    // tests without a fleet controller to compare with.
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    QVERIFY(plugin);

    _window = DroviOnScreenSupport::openMainWindow(plugin, _engine);
    QVERIFY(_window);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QVERIFY(plugin->fleetController());
}

void tst_DroviRoutePlanningOnScreen::cleanupTestCase()
{
    // The links and their vehicles go first, while the station and the QML engine still exist; the
    // engine is given up last.
    _aircraft.clear();
    (void) VehicleTestSupport::resetStation();
    if (auto *const plugin = MOXCorePlugin::instance()) {
        // release() gives up ownership along with the pointer, so the unique_ptr does not delete
        // the engine a second time when the test object is destroyed.
        plugin->deleteQmlEngine(_engine.release());
    }
}

void tst_DroviRoutePlanningOnScreen::_click(QQuickItem *item)
{
    QVERIFY(item);
    // An item can be found before it accepts input, for example a button whose enabled state
    // follows a controller, so the click waits for both conditions. Note that a failed check in a
    // helper like this one returns from the helper only; the calling slot is marked failed but
    // continues with its next line.
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    DroviOnScreenSupport::clickCentre(_window, item);
}

void tst_DroviRoutePlanningOnScreen::_type(const QString &field, const QString &text)
{
    QQuickItem *const item = _item(field);
    QVERIFY2(item, qPrintable(field));
    _click(item);
    // Key events go to the window, which passes them to the focused item; typing before the click
    // has taken effect could send the characters elsewhere.
    QTRY_VERIFY(item->hasActiveFocus());
    // Selects the present content so that the first typed character replaces it. Without this,
    // typing 50 into a field that holds 30 would insert into the old number.
    QTest::keyClick(_window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar character : text) {
        // Sends one key per character through Latin-1, so the text must stay within that character
        // set; the numbers typed by these tests do.
        QTest::keyClick(_window, character.toLatin1());
    }
    QTRY_COMPARE(item->property("text").toString(), text);
}

void tst_DroviRoutePlanningOnScreen::_choose(const QString &box, const QString &label)
{
    QQuickItem *const item = _item(box);
    QVERIFY2(item, qPrintable(box));
    _click(item);
    // The list is reached through the box's popup property and not through the box's own child
    // items; it is searched only once the popup reports that it is open.
    QObject *const popup = item->property("popup").value<QObject *>();
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());
    QQuickItem *const list = popup->property("contentItem").value<QQuickItem *>();
    QVERIFY(list);
    QQuickItem *entry = nullptr;
    // The assignment sits inside the polled condition, so the search is repeated until the list
    // has created the entry, and the pointer from the successful attempt is the one clicked below.
    QTRY_VERIFY((entry = MainWindowTestSupport::findVisibleItemWhere(
                     list, [&label](QQuickItem *candidate) { return candidate->property("text").toString() == label; })));
    _click(entry);
    // The next step may click an item that the open list would cover, so the popup must have gone
    // before the helper returns.
    QTRY_VERIFY(!popup->property("visible").toBool());
    QTRY_COMPARE(item->property("displayText").toString(), label);
}

void tst_DroviRoutePlanningOnScreen::_openPlanning()
{
    // Each of the two steps is skipped when its page is already visible. The helper therefore
    // works from the fly view, from the fleet view and with the planning open, and in the last
    // case it leaves the page and its inputs untouched.
    if (!_item("drovi_fleetView")) {
        QMetaObject::invokeMethod(_window, "showToolSelectDialog");
        QTRY_VERIFY(_item("drovi_fleetMenu"));
        QVERIFY(QMetaObject::invokeMethod(_item("drovi_fleetMenu"), "clicked"));
        QTRY_VERIFY(_item("drovi_fleetView"));
    }
    if (!_item("drovi_fleetPlanning")) {
        _click(_item("drovi_fleetRoutePlanning"));
        QTRY_VERIFY(_item("drovi_fleetPlanning"));
    }
}

void tst_DroviRoutePlanningOnScreen::_screenshot(const QString &name)
{
    // Writes to a screenshots folder below the directory named by the environment variable, or
    // below the current directory when it is unset. An existing image of the same name is
    // overwritten.
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(_window->grabWindow().save(outputDir + QLatin1Char('/') + name));
}

DroviFormationPreview *tst_DroviRoutePlanningOnScreen::_preview() const
{
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    // Null when the plugin is of another type or has no fleet controller; callers check the result
    // before using it.
    return plugin && plugin->fleetController() ? plugin->fleetController()->formationPreview() : nullptr;
}

bool tst_DroviRoutePlanningOnScreen::_demoFitsCanvas() const
{
    QQuickItem *const canvas = _item(QStringLiteral("drovi_formationDemoCanvas"));
    if (!canvas || !_preview() || _preview()->positions().isEmpty()) {
        return false;
    }
    // A JavaScript object held by a QML var property can arrive wrapped in a QJSValue, which has
    // to be unwrapped before it can be read as a map.
    QVariant frame = canvas->property("frame");
    if (frame.metaType() == QMetaType::fromType<QJSValue>()) {
        frame = qvariant_cast<QJSValue>(frame).toVariant();
    }
    const double scale = frame.toMap().value(QStringLiteral("scale")).toDouble();
    // The scale is in pixels per metre. On a canvas whose shorter side is 300 px, a scale of 5
    // shows exactly 60 m and passes, while 6 would need 360 px and fails. The negated comparison
    // also rejects NaN, and a missing scale reads as 0.
    if (!(scale > 0) || (scale * 60.0 > std::min(canvas->width(), canvas->height()))) {
        return false;
    }
    // Extents on the drawing (x, y) and in metres (east, north): minimum and maximum of each.
    double low[4] = {qInf(), qInf(), qInf(), qInf()};
    // Starting from opposite infinities lets the first entry set both bounds; the check for an
    // empty list above ensures there is at least one entry.
    double high[4] = {-qInf(), -qInf(), -qInf(), -qInf()};
    for (const QVariant &entry : _preview()->positions()) {
        const QVariantMap map = entry.toMap();
        QVariant point;
        // The canvas's own function does the conversion, so the check follows the mapping the
        // drawing uses. It takes north before east, the reverse of the x, y order of the point it
        // returns.
        if (!QMetaObject::invokeMethod(canvas, "toCanvas", Q_RETURN_ARG(QVariant, point), Q_ARG(QVariant, map.value(QStringLiteral("north"))),
                                       Q_ARG(QVariant, map.value(QStringLiteral("east"))))) {
            return false;
        }
        const QPointF p = point.toPointF();
        if ((p.x() < 0) || (p.y() < 0) || (p.x() > canvas->width()) || (p.y() > canvas->height())) {
            return false;
        }
        const double values[4] = {p.x(), p.y(), map.value(QStringLiteral("east")).toDouble(), map.value(QStringLiteral("north")).toDouble()};
        for (int i = 0; i < 4; ++i) {
            low[i] = std::min(low[i], values[i]);
            high[i] = std::max(high[i], values[i]);
        }
    }
    // Zoomed to the entries: a formation wider than 60 m spans at least half the drawing.
    const bool wide = std::max(high[2] - low[2], high[3] - low[3]) >= 60.0;
    // Half of either dimension is enough, since a column fills only the height and a line only the
    // width. Sixteen aircraft abreast at 30 m span 15 × 30 = 450 m, so that formation counts as
    // wide; a narrower one is exempt because the 60 m minimum view may leave it small.
    return !wide || (high[0] - low[0] >= canvas->width() / 2) || (high[1] - low[1] >= canvas->height() / 2);
}

namespace {

/// The number that follows `prefix` in `text` (NaN when there is none).
double numberAfter(const QString &text, const QString &prefix)
{
    // The prefix is escaped and matched literally, and the number must have a decimal point: with
    // an empty prefix, "1.2 s / 120 s" gives 1.2. The first match wins. The NaN returned otherwise
    // makes the comparisons in the callers false, so a missing number fails the test.
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::escape(prefix) + QStringLiteral("(-?[0-9]+\\.[0-9])")).match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : qQNaN();
}

/// A list held by a QML `var` property.
QVariantList jsList(const QVariant &value)
{
    return (value.metaType() == QMetaType::fromType<QJSValue>()) ? qvariant_cast<QJSValue>(value).toVariant().toList() : value.toList();
}

} // namespace

void tst_DroviRoutePlanningOnScreen::planningPageGeneratesTranslatedRoutes()
{
    // The leader is started first, which the front() lookups below rely on. The aircraft are kept
    // in the member vector, so their links outlive this test.
    for (const uint32_t systemId : {41u, 42u}) {
        auto aircraft = std::make_unique<VehicleTestSupport::LinkedVehicle>();
        ScriptedVehicle::Options options;
        options.systemId = systemId;
        options.heartbeatIntervalMs = 300;
        options.telemetryRateHz = 2;
        QVERIFY(aircraft->start(options, QStringLiteral("Planning link %1").arg(systemId)));
        _aircraft.push_back(std::move(aircraft));
    }
    Vehicle *const leader = _aircraft.front()->vehicle.data();
    (void) ScriptedVehicleMission::install(*_aircraft.front()->scripted);
    for (const auto &aircraft : _aircraft) {
        Vehicle *const vehicle = aircraft->vehicle.data();
        // These values arrive by telemetry some time after the link is up. Home in particular must
        // be valid before the mission below is built from its coordinates.
        QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().isValid() && vehicle->homePosition().isValid() &&
                                     (vehicle->gpsFactGroup()->lock()->rawValue().toInt() >= 3),
                                 10000);
    }
    const QGeoCoordinate home = leader->homePosition();
    QList<MissionItem *> items;
    // Entry 0 carries Home with its absolute altitude, while the others use altitudes relative to
    // Home. The route climbs to 20 m, goes about 222 m north (0.002 degrees of latitude), then
    // east, and lands level with Home but 0.002 degrees of longitude to the east. The follower row
    // further down counts 4 items for these five entries.
    items << new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, home.latitude(), home.longitude(), home.altitude(), true, false);
    items << new MissionItem(1, MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 0, 0, 20, true, false);
    items << new MissionItem(2, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, home.latitude() + 0.002, home.longitude(), 30, true, false);
    items << new MissionItem(3, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, home.latitude() + 0.002, home.longitude() + 0.002, 30, true, false);
    items << new MissionItem(4, MAV_CMD_NAV_LAND, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, home.latitude(), home.longitude() + 0.002, 0, true, false);
    // The spy is attached before the write starts so that the completion signal cannot be missed.
    QSignalSpy written(leader->missionManager(), &PlanManager::sendComplete);
    leader->missionManager()->writeMissionItems(items);
    QVERIFY(written.wait(10000));
    // Receiving the signal only shows that the transfer ended; its flag must be false as well.
    QCOMPARE(written.constFirst().constFirst().toBool(), false);

    // The fleet view from the view selector, then its planning page beside the map.
    QMetaObject::invokeMethod(_window, "showToolSelectDialog");
    QTRY_VERIFY(_item("drovi_fleetMenu"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_fleetMenu"), "clicked"));
    QTRY_VERIFY(_item("drovi_fleetView"));
    QTRY_COMPARE(_item("drovi_fleetLeader")->property("text").toString(), QStringLiteral("Reference leader: 41"));
    // The map draws the aircraft's own missions: the follower has none.
    QTRY_VERIFY(_item("drovi_fleetMapRoute_42"));
    // A path of one point means no route is drawn. The same line is checked for the full number of
    // points once the preview exists, and for one point again after closing.
    QCOMPARE(_item("drovi_fleetMapRoute_42")->property("path").toList().size(), 1);
    _openPlanning();
    QVERIFY(_item("drovi_fleetMap"));
    QVERIFY(!_item("drovi_fleetStatusPanel"));
    QCOMPARE(_text("drovi_fleetMapLegend"), QStringLiteral("Plan: thin lines · Actual track: green · Check issue: red"));
    QTRY_VERIFY(_item("drovi_routeMember_42"));
    // The test never picks a leader on the page; 41 must already be selected.
    QTRY_COMPARE(_item("drovi_routeLeader")->property("displayText").toString(), QStringLiteral("Aircraft 41"));
    _click(_item("drovi_routeMember_42"));
    QTRY_VERIFY(_item("drovi_routeMember_42")->property("checked").toBool());
    QCOMPARE(_item("drovi_routeGenerate")->property("text").toString(), QStringLiteral("Generate translated preview"));
    // The upload is locked until a preview exists. The test later checks that it becomes available
    // but never clicks it, which is why the row still reads as not uploaded.
    QVERIFY(!_item("drovi_routeUpload")->isEnabled());

    _click(_item("drovi_routeGenerate"));
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    DroviRouteController *const routes = plugin->fleetController()->routeController();
    QTRY_VERIFY2(routes->ready(), qPrintable(routes->message() + QLatin1Char('/') + plugin->fleetController()->lastError()));
    QTRY_VERIFY(_item("drovi_routeRowText_42"));
    // The offsets are zero because both scripted aircraft report the same place; the row would
    // show other numbers if their positions differed.
    QCOMPARE(_item("drovi_routeRowText_42")->property("text").toString(),
             QStringLiteral("Aircraft 42: N 0.0 m / E 0.0 m / Alt 0.0 m · 4 items · Preview generated; not uploaded · Slot 1"));
    QVERIFY(_item("drovi_routeMessage")->property("text").toString().startsWith(QStringLiteral("Initial offsets have been frozen")));
    QTRY_VERIFY(_item("drovi_routeUpload")->isEnabled());

    // The fleet map beside the page draws the previewed tracks (the page draws none of its own):
    // each from its start through the placed items, the start and the landing marked.
    QVERIFY(!_item("drovi_routeCanvas"));
    QTRY_COMPARE(_text("drovi_fleetMapLegend"), QStringLiteral("Translated preview · regenerate after changes"));
    const QVariantList tracks = routes->tracks();
    QCOMPARE(tracks.size(), 2);
    for (const QVariant &track : tracks) {
        const int vehicleId = track.toMap().value(QStringLiteral("vehicleId")).toInt();
        const QVariantList points = track.toMap().value(QStringLiteral("points")).toList();
        QVERIFY(points.size() >= 3);
        QQuickItem *line = nullptr;
        // Waits for the point count as well as for the item, because the line for 42 already
        // existed with a single point before the preview was generated.
        QTRY_VERIFY((line = _item(QStringLiteral("drovi_fleetMapRoute_%1").arg(vehicleId))) && (line->property("path").toList().size() == points.size()));
        const QVariantList path = line->property("path").toList();
        for (int i = 0; i < points.size(); ++i) {
            const QVariantMap point = points.at(i).toMap();
            const QGeoCoordinate expected(point.value(QStringLiteral("latitude")).toDouble(), point.value(QStringLiteral("longitude")).toDouble());
            // The tolerance is one centimetre, so the map must draw the controller's coordinates
            // rather than approximate ones.
            QVERIFY2(path.at(i).value<QGeoCoordinate>().distanceTo(expected) < 0.01, qPrintable(QStringLiteral("%1/%2").arg(vehicleId).arg(i)));
        }
        const int land = points.size() - 1;
        QCOMPARE(points.at(land).toMap().value(QStringLiteral("command")).toInt(), int(MAV_CMD_NAV_LAND));
        // The follower stands where the leader does, so its track lies on the leader's: once the
        // labels are placed the follower's start and landing show beside the leader's, or, where
        // there is no room, the leader's tell of them.
        const QString start = QStringLiteral("drovi_fleetMapMarkerText_%1_0").arg(vehicleId);
        const QString landing = QStringLiteral("drovi_fleetMapMarkerText_%1_%2").arg(vehicleId).arg(land);
        if (vehicleId == 41) {
            // Only the beginning is compared, since the leader's label may carry a +1 suffix when
            // it also stands for the follower's.
            QTRY_VERIFY(_text(start).startsWith(QStringLiteral("41 · Start")));
            QTRY_VERIFY(_text(landing).startsWith(QStringLiteral("41 · Land")));
        } else {
            const QString leaderStart = QStringLiteral("drovi_fleetMapMarkerText_41_0");
            QTRY_VERIFY(_item(start) ? _text(start) == QStringLiteral("42 · Start") : _text(leaderStart) == QStringLiteral("41 · Start +1"));
            QTRY_VERIFY(_item(landing) || _text(QStringLiteral("drovi_fleetMapMarkerText_41_%1").arg(land)) == QStringLiteral("41 · Land +1"));
        }
        // The points between the start and the landing must stay without labels.
        for (int i = 1; i < land; ++i) {
            QVERIFY(!_item(QStringLiteral("drovi_fleetMapMarkerText_%1_%2").arg(vehicleId).arg(i)));
        }
    }
    // The map has fitted itself to the fleet: the tracks' aircraft are in view.
    QTRY_VERIFY(_item("drovi_fleetMap")->property("centred").toBool());
    QQuickItem *const mapView = _item("drovi_fleetMapView");
    QVERIFY(mapView);
    for (const auto &aircraft : _aircraft) {
        QPointF point;
        // With true as its second argument, the map's fromCoordinate returns NaN for a coordinate
        // outside the viewport, so the check for NaN is the check that the aircraft is in view.
        QVERIFY(QMetaObject::invokeMethod(mapView, "fromCoordinate", Q_RETURN_ARG(QPointF, point),
                                          Q_ARG(QGeoCoordinate, aircraft->vehicle->coordinate()), Q_ARG(bool, true)));
        QVERIFY(!qIsNaN(point.x()) && !qIsNaN(point.y()));
    }
    _screenshot(QStringLiteral("drovi_route_planning.png"));

    // Back with the independent missions, the map draws the aircraft's own routes again.
    _click(_item("drovi_routePlanningClose"));
    QTRY_VERIFY(!_item("drovi_fleetPlanning"));
    QTRY_COMPARE(_text("drovi_fleetMapLegend"), QStringLiteral("Plan: thin lines · Actual track: green · Check issue: red"));
    QTRY_COMPARE(_item("drovi_fleetMapRoute_42")->property("path").toList().size(), 1);
    QVERIFY(_item("drovi_fleetStatusPanel"));

    // Leaving the fleet view makes the preview stale.
    QMetaObject::invokeMethod(_window, "showFlyView");
    QTRY_VERIFY(!_item("drovi_fleetView"));
    QTRY_VERIFY(!routes->ready());
}

void tst_DroviRoutePlanningOnScreen::formationDemoPlaysPausesAndResets()
{
    _openPlanning();
    DroviFormationPreview *const preview = _preview();
    QVERIFY(preview);

    // Opened: the whole fleet in a line abreast to the right of aircraft 1, standing.
    QTRY_COMPARE(_text("drovi_formationDemoTitle"), QStringLiteral("16-aircraft route translation demo · No flight commands"));
    QCOMPARE(_text("drovi_formationDemoNote"),
             QStringLiteral("Aircraft keep fixed north/east offsets from aircraft 1 and travel in the same direction and distance. Turns do not "
                            "rotate the formation. Determine actual spacing from measured GPS errors."));
    QCOMPARE(_text("drovi_formationDemoElapsed"), QStringLiteral("0.0 s / 120 s"));
    QCOMPARE(_text("drovi_formationDemoPlay"), QStringLiteral("Play preview"));
    QCOMPARE(_text("drovi_formationDemoSlot_2"), QStringLiteral("Slot 2: N 0.0 m · E 30.0 m · Alt 30.0 m · Target speed 3.0 m/s"));
    QVERIFY(_item("drovi_formationDemoSlot_16"));
    QVERIFY(!_item("drovi_formationDemoSlot_17"));
    QVERIFY(_demoFitsCanvas());
    // Kept for the end of the test, where the reset must bring back exactly this row.
    const QString standing = _text("drovi_formationDemoSlot_1");
    QCOMPARE(standing, QStringLiteral("Slot 1: N 0.0 m · E 0.0 m · Alt 30.0 m · Target speed 3.0 m/s"));

    // Playing: time runs, the formation moves north, the inputs are locked.
    _click(_item("drovi_formationDemoPlay"));
    QTRY_VERIFY(preview->running());
    QTRY_COMPARE(_text("drovi_formationDemoPlay"), QStringLiteral("Pause preview"));
    QVERIFY(!_item("drovi_formationDemoCount")->isEnabled());
    QVERIFY(!_item("drovi_formationDemoShape")->isEnabled());
    QTRY_VERIFY(_text("drovi_formationDemoElapsed") != QStringLiteral("0.0 s / 120 s"));
    // Slot 1 starts at N 0.0 and moves at 3 m/s, so 0.6 m is reached after 0.2 s. Polling for it
    // shows that the rows follow the running time and not just the clock text.
    QTRY_VERIFY(numberAfter(_text("drovi_formationDemoSlot_1"), QStringLiteral("N ")) >= 0.6);
    QVERIFY(_demoFitsCanvas());

    // Paused: the time stands and every row shows where the preview stopped.
    _click(_item("drovi_formationDemoPlay"));
    QTRY_VERIFY(!preview->running());
    QTRY_COMPARE(_text("drovi_formationDemoPlay"), QStringLiteral("Play preview"));
    const double stopped = preview->elapsedSeconds();
    QVERIFY(stopped > 0.0);
    QTest::qWait(200);
    QCOMPARE(preview->elapsedSeconds(), stopped);
    // The text has one decimal, so rounding may move it by up to 0.05; the extra 1e-9 absorbs
    // floating-point error at the boundary. A stop at 1.24 s shows as 1.2, which is 0.04 off.
    QTRY_VERIFY(qAbs(numberAfter(_text("drovi_formationDemoElapsed"), QString()) - stopped) <= 0.05 + 1e-9);
    for (int slot = 1; slot <= 16; ++slot) {
        const QString row = _text(QStringLiteral("drovi_formationDemoSlot_%1").arg(slot));
        // Each slot has travelled the same distance north, speed times time: at 1.24 s that is
        // 3.72 m, shown as 3.7. The east offset stays at 30 m per slot, from 0 for slot 1 to 450 m
        // for slot 16.
        QVERIFY2(qAbs(numberAfter(row, QStringLiteral("N ")) - 3.0 * stopped) <= 0.05 + 1e-9, qPrintable(row));
        QVERIFY2(qAbs(numberAfter(row, QStringLiteral("E ")) - 30.0 * (slot - 1)) <= 0.05 + 1e-9, qPrintable(row));
    }
    QVERIFY(_item("drovi_formationDemoCount")->isEnabled());
    QVERIFY(_demoFitsCanvas());
    DroviOnScreenSupport::scrollIntoView(_item("drovi_formationDemoCanvas"));
    QTRY_VERIFY(_item("drovi_fleetMap")->property("centred").toBool());
    (void) QQuickTest::qWaitForPolish(_window);
    _screenshot(QStringLiteral("drovi_formation_demo.png"));

    // Reset: back to the start.
    _click(_item("drovi_formationDemoReset"));
    QTRY_COMPARE(_text("drovi_formationDemoElapsed"), QStringLiteral("0.0 s / 120 s"));
    QTRY_COMPARE(_text("drovi_formationDemoSlot_1"), standing);
    QCOMPARE(preview->elapsedSeconds(), 0.0);
}

void tst_DroviRoutePlanningOnScreen::formationDemoInputs_data()
{
    // Applied one after another, each on top of the rows before it.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<int>("route");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("row");

    QTest::newRow("column") << "drovi_formationDemoShape" << "Column" << 16 << 1 << 30.0 << 0 << 3.0 << 30.0
                            << 2 << "Slot 2: N -30.0 m · E 0.0 m · Alt 30.0 m · Target speed 3.0 m/s";
    QTest::newRow("wedge, left of the pair") << "drovi_formationDemoShape" << "Wedge" << 16 << 2 << 30.0 << 0 << 3.0 << 30.0
                                             << 2 << "Slot 2: N -30.0 m · E -30.0 m · Alt 30.0 m · Target speed 3.0 m/s";
    // In the wedge, even slots go to the left and odd ones to the right, and each pair lies one
    // spacing further back and out. Slot 5 belongs to the second pair, so at 50 m it stands at N
    // -100 and E 100, and slot 4 mirrors it at E -100.
    QTest::newRow("spacing") << "drovi_formationDemoSpacing" << "50" << 16 << 2 << 50.0 << 0 << 3.0 << 30.0
                             << 5 << "Slot 5: N -100.0 m · E 100.0 m · Alt 30.0 m · Target speed 3.0 m/s";
    QTest::newRow("altitude") << "drovi_formationDemoAltitude" << "120" << 16 << 2 << 50.0 << 0 << 3.0 << 120.0
                              << 3 << "Slot 3: N -50.0 m · E 50.0 m · Alt 120.0 m · Target speed 3.0 m/s";
    QTest::newRow("speed") << "drovi_formationDemoSpeed" << "12.5" << 16 << 2 << 50.0 << 0 << 12.5 << 120.0
                           << 1 << "Slot 1: N 0.0 m · E 0.0 m · Alt 120.0 m · Target speed 12.5 m/s";
    QTest::newRow("count") << "drovi_formationDemoCount" << "5" << 5 << 2 << 50.0 << 0 << 12.5 << 120.0
                           << 5 << "Slot 5: N -100.0 m · E 100.0 m · Alt 120.0 m · Target speed 12.5 m/s";
    QTest::newRow("arc turn") << "drovi_formationDemoRoute" << "Arc turn" << 5 << 2 << 50.0 << 1 << 12.5 << 120.0
                              << 4 << "Slot 4: N -100.0 m · E -100.0 m · Alt 120.0 m · Target speed 12.5 m/s";
    // Slot 5 is four spacings from slot 1, which gives E 4 × 50 = 200 m with no offset to the
    // north.
    QTest::newRow("line abreast, close") << "drovi_formationDemoShape" << "Line abreast" << 5 << 0 << 50.0 << 1 << 12.5 << 120.0
                                         << 5 << "Slot 5: N 0.0 m · E 200.0 m · Alt 120.0 m · Target speed 12.5 m/s";
    // Last: a count the field holds but the preview cannot take leaves the preview as it was.
    QTest::newRow("count below two is not taken") << "drovi_formationDemoCount" << "1" << 5 << 0 << 50.0 << 1 << 12.5 << 120.0
                                                  << 5 << "Slot 5: N 0.0 m · E 200.0 m · Alt 120.0 m · Target speed 12.5 m/s";
}

void tst_DroviRoutePlanningOnScreen::formationDemoInputs()
{
    QFETCH(QString, input);
    QFETCH(QString, value);
    QFETCH(int, count);
    QFETCH(int, shape);
    QFETCH(double, spacing);
    QFETCH(int, route);
    QFETCH(double, speed);
    QFETCH(double, altitude);
    QFETCH(int, slot);
    QFETCH(QString, row);

    _openPlanning();
    DroviFormationPreview *const preview = _preview();
    QVERIFY(preview);
    QTRY_VERIFY(!preview->running());
    // Played a little first: every accepted change starts the preview again from 0 s.
    _click(_item("drovi_formationDemoPlay"));
    QTRY_VERIFY(preview->elapsedSeconds() > 0.1);
    _click(_item("drovi_formationDemoPlay"));
    QTRY_VERIFY(!preview->running());

    // Combo boxes have a popup property and the plain fields do not, so this picks between
    // choosing an entry and typing without an extra data column.
    if (_item(input)->property("popup").isValid()) {
        _choose(input, value);
    } else {
        _type(input, value);
    }
    QTRY_COMPARE(preview->count(), count);
    QCOMPARE(preview->shape(), shape);
    QCOMPARE(preview->spacing(), spacing);
    QCOMPARE(preview->route(), route);
    QCOMPARE(preview->speed(), speed);
    QCOMPARE(preview->altitude(), altitude);
    // The outcome is read from the row's name: a row whose tag contains "not taken" is expected to
    // be refused, so renaming such a row changes what is checked.
    const bool taken = !QByteArray(QTest::currentDataTag()).contains("not taken");
    if (taken) {
        QTRY_COMPARE(preview->elapsedSeconds(), 0.0);
        QTRY_COMPARE(_text("drovi_formationDemoElapsed"), QStringLiteral("0.0 s / 120 s"));
    } else {
        QVERIFY(preview->elapsedSeconds() > 0.0);
    }
    QTRY_COMPARE(_text("drovi_formationDemoTitle"), QStringLiteral("%1-aircraft route translation demo · No flight commands").arg(count));
    // The expected text describes the formation at 0 s. After a refused input the preview keeps
    // its time, and the slot has already moved away from that position.
    if (taken) {
        QTRY_COMPARE(_text(QStringLiteral("drovi_formationDemoSlot_%1").arg(slot)), row);
    }
    QTRY_VERIFY(_item(QStringLiteral("drovi_formationDemoSlot_%1").arg(count)));
    // Together with the line above, this shows that the list ends exactly at the count: with 5
    // aircraft there is a row 5 and no row 6.
    QVERIFY(!_item(QStringLiteral("drovi_formationDemoSlot_%1").arg(count + 1)));
    QVERIFY(_demoFitsCanvas());
}

void tst_DroviRoutePlanningOnScreen::leavingThePlanningPausesTheDemo()
{
    _openPlanning();
    DroviFormationPreview *const preview = _preview();
    QVERIFY(preview);

    // Back to the independent missions while it plays.
    _click(_item("drovi_formationDemoPlay"));
    QTRY_VERIFY(preview->running());
    _click(_item("drovi_fleetIndependentMissions"));
    QTRY_VERIFY(!_item("drovi_fleetPlanning"));
    // Checked without polling: by the time the page has disappeared, the preview must already be
    // paused.
    QVERIFY(!preview->running());
    const double stopped = preview->elapsedSeconds();
    QVERIFY(stopped > 0.0);

    // Opening the planning again configures it anew; leaving the fleet view while it plays.
    _openPlanning();
    QTRY_COMPARE(preview->elapsedSeconds(), 0.0);
    // The input rows before this test left the count at 5, so 16 shows that reopening the page
    // restores its starting inputs rather than the last ones used.
    QCOMPARE(preview->count(), 16);
    _click(_item("drovi_formationDemoPlay"));
    QTRY_VERIFY(preview->running());
    QMetaObject::invokeMethod(_window, "showFlyView");
    QTRY_VERIFY(!_item("drovi_fleetView"));
    QVERIFY(!preview->running());
}

int main(int argc, char **argv)
{
    // This comes before the QGuiApplication because the Qt platform is chosen when that object is
    // constructed. A result of zero or more is the exit code of the finished rerun and is passed
    // on; a negative one means that this process runs the tests itself.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    // Declared after the application, so it is destroyed before it, along with whatever its
    // members still hold.
    tst_DroviRoutePlanningOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DroviRoutePlanningOnScreen.moc"
