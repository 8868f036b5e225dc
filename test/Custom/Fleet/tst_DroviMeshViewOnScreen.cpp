// The mesh radio views in the running main window under a virtual X server: the mesh page opened
// from the view selector with the status, one row per node, the topology graph and binding a node
// to an aircraft from the page; the fly view's mesh panel and the mesh drawn on the flight map;
// the fleet map's "Mesh topology" switch and its fit that then takes in the mesh nodes. The
// source radio is a local HTTP server serving one state document (source N1 with nodes 3 and 4);
// aircraft 7 is a scripted aircraft on a loopback UDP link.

#include "../DroviOnScreenSupport.h"
#include "ScreenshotTestSupport.h"
#include "../../UI/MainWindowTestSupport.h"
#include "../../Vehicle/VehicleTestSupport.h"
#include "DroviCorePlugin.h"
#include "DroviSettings.h"
#include "Fleet/DroviMeshController.h"
#include "HttpTestServer.h"

#include <QtCore/QDir>
#include <QtQml/QJSValue>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace {

// Fits one-digit numbers only: the digit completes the last octet, so 3 gives 02:00:00:00:00:03,
// while 10 would give a three-character octet.
QByteArray mac(int n)
{
    return QByteArray("02:00:00:00:00:0") + QByteArray::number(n);
}

QByteArray node(int n)
{
    return "<node><index>" + QByteArray::number(n) + "</index><ip>10.10.10." + QByteArray::number(n + 20) + "</ip><mac>" + mac(n)
           + "</mac><online>1</online><ip_verified>1</ip_verified><age_seconds>0</age_seconds></node>";
}

// One edge is one direction of a link, so a link heard both ways takes two calls with the ends
// swapped. The signal value is passed as raw text so that a value that is no number can be sent
// too.
QByteArray edge(int from, int to, const QByteArray &snr)
{
    return "<edge><from_node>" + QByteArray::number(from) + "</from_node><to_node>" + QByteArray::number(to) + "</to_node><from_mac>"
           + mac(from) + "</from_mac><to_mac>" + mac(to) + "</to_mac><snr>" + snr + "</snr><age_seconds>0</age_seconds></edge>";
}

/// A list held by a QML `var` property.
QVariantList jsList(const QVariant &value)
{
    // A JavaScript array read through property() can arrive wrapped in a QJSValue and is unpacked
    // first; other values are converted directly. A missing property gives an empty list, so a
    // size check fails instead of the test crashing.
    return (value.metaType() == QMetaType::fromType<QJSValue>()) ? qvariant_cast<QJSValue>(value).toVariant().toList() : value.toList();
}

QVariantMap jsMap(const QVariant &value)
{
    return (value.metaType() == QMetaType::fromType<QJSValue>()) ? qvariant_cast<QJSValue>(value).toVariant().toMap() : value.toMap();
}

// The two places lie about 1.3 km apart (0.01 degrees is some 1.1 km north and 0.75 km east).
// fleetMapShowsTheMesh relies on this distance: a map fitted to the aircraft alone must leave the
// ground radio outside.
const QGeoCoordinate kGround(47.39, 8.54);
const QGeoCoordinate kAircraft(47.40, 8.55);

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one window, one radio and
// one set of settings. pageOpensFromTheSelector leaves the mesh page open for the next four tests,
// and bindingFromThePage leaves node 3 bound to aircraft 7, which flyViewPanelAndMap needs. Moving
// a test or running it alone can therefore break it.
class tst_DroviMeshViewOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pageOpensFromTheSelector();
    void nodeRows_data();
    void nodeRows();
    void graphLines_data();
    void graphLines();
    void graphHoverAndFocus();
    void bindingFromThePage();
    void flyViewPanelAndMap();
    void fleetMapShowsTheMesh();
    void disabledHidesThePanel();

private:
    // Finds visible items only, so a negated call means that the item is either absent or hidden.
    QQuickItem *_item(const QString &name) const { return MainWindowTestSupport::findVisibleItem(_window->contentItem(), name); }
    // A missing item yields a placeholder with its name instead of a null dereference.
    // QTRY_COMPARE can thus poll before the item exists, and a failure names what was not found.
    QString _text(const QString &name) const
    {
        QQuickItem *const item = _item(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    /// An item of the mesh page (the fly view's panel below the page has a graph of its own).
    QQuickItem *_onPage(const QString &name) const { return MainWindowTestSupport::findVisibleItem(_item(QStringLiteral("drovi_meshView")), name); }
    QString _pageText(const QString &name) const
    {
        QQuickItem *const item = _onPage(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    void _click(QQuickItem *item);
    void _saveScreenshot(const QString &name);
    /// Where a coordinate lies on the fly view's map, in the coordinates of `item`.
    QPointF _onMap(const QGeoCoordinate &coordinate, QQuickItem *item) const;

    // Owned here until cleanupTestCase releases it to the plugin for deletion.
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    // Stays null if initTestCase stops early, which is why cleanupTestCase tests it before use.
    DroviSettings *_drovi = nullptr;
    DroviMeshController *_mesh = nullptr;
    HttpTestServer _radio;
    VehicleTestSupport::LinkedVehicle _aircraft;
};

void tst_DroviMeshViewOnScreen::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    // Registration comes before the application setup and before the first instance() call here,
    // because the cast below needs the core plugin to be a DroviCorePlugin.
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_DroviMeshViewOnScreen");
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    QVERIFY(plugin);
    _drovi = plugin->droviSettings();
    QVERIFY(_drovi);

    // The radio: source N1 hears N3 both ways (25 dB out, 20 dB back) and N4 both ways (10 dB out,
    // 9 dB back); N3 reports N4 without a usable value, N4 reports nothing back to N3.
    QVERIFY(_radio.listen());
    // Five directed edges form three links (1-3, 1-4 and 3-4), and the source counts as a node
    // beside 3 and 4. That gives the "3 / 16 nodes · 3 radio links" the tests expect. The values
    // 25, 20, 10 and 9 lie on and around the colour limits checked in graphLines.
    const QByteArray state = "<state><mode>MESH</mode><own_node_id>1</own_node_id><own_ip>10.10.10.21</own_ip><own_mac>" + mac(1)
                             + "</own_mac><nodes>" + node(3) + node(4) + "</nodes><topology>" + edge(1, 3, "25") + edge(3, 1, "20")
                             + edge(1, 4, "10") + edge(4, 1, "9") + edge(3, 4, "none") + "</topology></state>";
    // Each request gets the same document, so a refresh does not alter the status or the graph the
    // tests compare with.
    _radio.setRoute(QString::fromLatin1(DroviMeshController::kStatePath), HttpTestServer::Response::ok(state, "text/xml"));

    ScriptedVehicle::Options options;
    options.systemId = 7;
    QVERIFY(_aircraft.start(options, QStringLiteral("Mesh aircraft link")));
    // The position is set before the telemetry rate, so that the stream started below reports
    // kAircraft. The marker checks compare node 3 with exactly this coordinate.
    _aircraft.scripted->flightState().latitude = kAircraft.latitude();
    _aircraft.scripted->flightState().longitude = kAircraft.longitude();
    _aircraft.scripted->setTelemetryRate(4);

    // Starts with no bindings whatever was stored before; nodeRows expects 0 in the binding fields
    // it checks.
    _drovi->meshBindings()->setRawValue(QStringLiteral("{}"));
    // The ground node is also the source node, hence "N1 · Ground" in its row and "Ground N1" on
    // the map.
    _drovi->meshGroundNode()->setRawValue(1);
    _drovi->meshGroundPosition()->setRawValue(QStringLiteral("%1,%2").arg(kGround.latitude()).arg(kGround.longitude()));
    _drovi->meshMapLinks()->setRawValue(true);
    _drovi->meshShowTopology()->setRawValue(true);
    _drovi->meshEndpoint()->setRawValue(_radio.url(QStringLiteral("/")).toString());
    // Mesh mode is switched on last, when the endpoint, the bindings and the ground position are
    // already in place.
    _drovi->networkMode()->setRawValue(DroviSettings::NetworkMesh);
    _mesh = qobject_cast<DroviMeshController *>(plugin->property("meshController").value<QObject *>());
    QVERIFY(_mesh);

    _window = DroviOnScreenSupport::openMainWindow(plugin, _engine);
    QVERIFY(_window);
    // Mouse events and window grabs in the tests need a window that is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(_window));
}

// Qt Test calls this even when initTestCase has failed, so whatever may not have been created is
// checked first. Mesh mode and telemetry are stopped before the station is reset, and the QML
// engine goes last.
void tst_DroviMeshViewOnScreen::cleanupTestCase()
{
    if (_drovi) {
        _drovi->networkMode()->setRawValue(DroviSettings::NetworkApSta);
    }
    if (_aircraft.scripted) {
        _aircraft.scripted->setTelemetryRate(0);
    }
    (void) VehicleTestSupport::resetStation();
    if (auto *const plugin = MOXCorePlugin::instance()) {
        // release() gives up ownership, so the unique_ptr does not delete the engine a second
        // time.
        plugin->deleteQmlEngine(_engine.release());
    }
}

// The item must already exist when it is passed in, since only its visibility and enabled state
// are waited for; callers wait for a late item with QTRY_VERIFY first. A failed check here returns
// from this helper only: the test is marked as failed, but the caller carries on with its next
// line.
void tst_DroviMeshViewOnScreen::_click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    DroviOnScreenSupport::clickCentre(_window, item);
}

void tst_DroviMeshViewOnScreen::_saveScreenshot(const QString &name)
{
    // Without the environment variable the pictures go to a folder below the current directory.
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(_window->grabWindow().save(outputDir + QLatin1Char('/') + name));
}

// Asks the map for the pixel of the coordinate and converts it into the system of `item`. The last
// argument, false, turns off clipping to the viewport, so places outside the visible part also get
// a point, which the in-view checks depend on.
QPointF tst_DroviMeshViewOnScreen::_onMap(const QGeoCoordinate &coordinate, QQuickItem *item) const
{
    QQuickItem *const map = _item(QStringLiteral("flyView_map"));
    if (!map) {
        // Comparisons with NaN are false, so without a map neither the distance check nor the
        // in-view check can pass by accident, and a QTRY loop simply tries again.
        return QPointF(qQNaN(), qQNaN());
    }
    QPointF point;
    QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, point), Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false));
    return item->mapFromItem(map, point);
}

void tst_DroviMeshViewOnScreen::pageOpensFromTheSelector()
{
    // The page from the application button and the view selector, as the operator opens it.
    QMetaObject::invokeMethod(_window, "showFlyView");
    QTRY_VERIFY(_item("toolbar_moxLogo"));
    _click(_item("toolbar_moxLogo"));
    QTRY_VERIFY(_item("drovi_meshMenu"));
    _click(_item("drovi_meshMenu"));
    QTRY_VERIFY(_item("drovi_meshView"));
    // Choosing an entry must also close the selector.
    QVERIFY(!_item("selectViewDropdown"));

    QTRY_COMPARE(_text("drovi_meshStatus"), QStringLiteral("3 / 16 nodes · 3 radio links · Source N1"));
    QCOMPARE(_text("drovi_meshStatus"), _mesh->status());
    QTRY_VERIFY(_item("drovi_meshRefresh")->isEnabled());
    // Earlier requests have already been counted, so the click is judged by an increase over this
    // value and not by an absolute number.
    const int before = _radio.requestCount(QString::fromLatin1(DroviMeshController::kStatePath));
    _click(_item("drovi_meshRefresh"));
    QTRY_VERIFY(_radio.requestCount(QString::fromLatin1(DroviMeshController::kStatePath)) > before);
    // The settings editors work on the Drovi group.
    QCOMPARE(_text("settingsTextField_meshEndpoint"), _radio.url(QStringLiteral("/")).toString());
    QVERIFY(_item("settingsComboBox_networkMode"));
    QVERIFY(_item("settingsCheckBox_meshShowTopology"));
    QVERIFY(_item("settingsCheckBox_meshMapLinks"));
    QCOMPARE(_text("settingsTextField_meshGroundNode"), QStringLiteral("1"));
    QVERIFY(_item("settingsTextField_meshGroundPosition"));
}

// The rows cover the source, whose addresses come from the own_ and not the node fields, nodes
// listed in the state, and numbers up to 16 that the state does not mention. The last kind still
// has a row, but without addresses.
void tst_DroviMeshViewOnScreen::nodeRows_data()
{
    QTest::addColumn<int>("nodeId");
    QTest::addColumn<QString>("text");

    QTest::newRow("source and ground radio") << 1 << QStringLiteral("N1 · Ground · 10.10.10.21 · 02:00:00:00:00:01");
    QTest::newRow("not in the state") << 2 << QStringLiteral("N2 · Not reported");
    QTest::newRow("reported node") << 3 << QStringLiteral("N3 · 10.10.10.23 · 02:00:00:00:00:03");
    QTest::newRow("another reported node") << 4 << QStringLiteral("N4 · 10.10.10.24 · 02:00:00:00:00:04");
    QTest::newRow("last node") << 16 << QStringLiteral("N16 · Not reported");
}

void tst_DroviMeshViewOnScreen::nodeRows()
{
    QFETCH(int, nodeId);
    QFETCH(QString, text);
    QTRY_VERIFY(_item("drovi_meshView"));
    QTRY_COMPARE(_text(QStringLiteral("drovi_meshNodeText_%1").arg(nodeId)), text);
    // 0 stands for "no aircraft". This holds for node 3 only until bindingFromThePage binds it, so
    // this test has to run earlier.
    QCOMPARE(_text(QStringLiteral("drovi_meshBindId_%1").arg(nodeId)), QStringLiteral("0"));
    QVERIFY(_item(QStringLiteral("drovi_meshBind_%1").arg(nodeId)));
}

// Each direction is coloured by its own value, not by the link's better or worse one: 1 to 3 at 25
// dB is green, while 3 to 1 at 20 dB is already yellow. Yellow runs from 10 up to and including
// 20, so 9 turns red. A dashed line marks a direction reported without a usable value.
void tst_DroviMeshViewOnScreen::graphLines_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("dashed");

    QTest::newRow("above 20 dB") << 1 << 3 << QStringLiteral("#32b86b") << false;
    QTest::newRow("20 dB is not above 20") << 3 << 1 << QStringLiteral("#e5b82e") << false;
    QTest::newRow("10 dB") << 1 << 4 << QStringLiteral("#e5b82e") << false;
    QTest::newRow("below 10 dB") << 4 << 1 << QStringLiteral("#df5b5b") << false;
    QTest::newRow("no usable value") << 3 << 4 << QStringLiteral("#8492a2") << true;
}

void tst_DroviMeshViewOnScreen::graphLines()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, color);
    QFETCH(bool, dashed);
    QQuickItem *const graph = _onPage(QStringLiteral("drovi_meshGraph"));
    QVERIFY(graph);
    // One line per reported direction: five, the unreported N4 → N3 has none.
    QTRY_COMPARE(jsList(graph->property("segments")).size(), 5);
    QVariantMap line;
    for (const QVariant &segment : jsList(graph->property("segments"))) {
        const QVariantMap map = segment.toMap();
        if (map.value(QStringLiteral("from")).toInt() == from && map.value(QStringLiteral("to")).toInt() == to) {
            line = map;
        }
    }
    // The map stays empty when no segment matches, which gives a clear message here instead of a
    // puzzling comparison of an empty colour.
    QVERIFY2(!line.isEmpty(), "no line for the direction");
    QCOMPARE(line.value(QStringLiteral("color")).toString(), color);
    QCOMPARE(line.value(QStringLiteral("dashed")).toBool(), dashed);
    // Both ends are nodes of the graph.
    QVERIFY(_onPage(QStringLiteral("drovi_meshGraphNode_%1").arg(from)));
    QVERIFY(_onPage(QStringLiteral("drovi_meshGraphNode_%1").arg(to)));
}

void tst_DroviMeshViewOnScreen::graphHoverAndFocus()
{
    QQuickItem *const graph = _onPage(QStringLiteral("drovi_meshGraph"));
    QVERIFY(graph);
    QCOMPARE(_pageText("drovi_meshGraphNodeRole_1"), QStringLiteral("Ground"));
    // Node 3 has no role yet because it is bound only in the next test.
    QCOMPARE(_pageText("drovi_meshGraphNodeRole_3"), QString());

    // Hovering the middle of a line shows both directions of its link.
    const auto hover = [this, graph](int from, int to) {
        for (const QVariant &segment : jsList(graph->property("segments"))) {
            const QVariantMap map = segment.toMap();
            if (map.value(QStringLiteral("from")).toInt() == from && map.value(QStringLiteral("to")).toInt() == to) {
                // The segment ends are in the graph's own coordinates; the middle is mapped to the
                // scene below, because mouse events are given in window coordinates. If no segment
                // matches, the mouse does not move and the text comparison after the call fails.
                const QPointF middle((map.value(QStringLiteral("x1")).toDouble() + map.value(QStringLiteral("x2")).toDouble()) / 2,
                                     (map.value(QStringLiteral("y1")).toDouble() + map.value(QStringLiteral("y2")).toDouble()) / 2);
                QTest::mouseMove(_window, graph->mapToScene(middle).toPoint());
                return;
            }
        }
    };
    // The two texts differ on purpose: 3 to 4 is reported with "none" as its value and so is
    // unknown, while 4 to 3 has no edge at all and so is not reported.
    hover(3, 4);
    QTRY_COMPARE(_pageText("drovi_meshGraphLinkText"), QStringLiteral("N3 → N4: Unknown\nN4 → N3: Not reported"));
    hover(1, 3);
    QTRY_COMPARE(_pageText("drovi_meshGraphLinkText"), QStringLiteral("N1 → N3: 25 dB\nN3 → N1: 20 dB"));
    // A point near the graph's corner, away from the lines, ends the hover, and the link text must
    // disappear.
    QTest::mouseMove(_window, graph->mapToScene(QPointF(2, 2)).toPoint());
    QTRY_VERIFY(!_onPage("drovi_meshGraphLinkText"));

    // Clicking a node focuses its links.
    _click(_onPage("drovi_meshGraphNodeArea_4"));
    QTRY_COMPARE(graph->property("focusNode").toInt(), 4);
    // The page and the graph each have a focusNode, and the two must agree after a click in the
    // graph.
    QCOMPARE(_item("drovi_meshView")->property("focusNode").toInt(), 4);
    _saveScreenshot(QStringLiteral("drovi_mesh_graph_focus.png"));
    // The focus moves straight from node 4 to node 3 without being cleared in between.
    _click(_onPage("drovi_meshGraphNodeArea_3"));
    QTRY_COMPARE(graph->property("focusNode").toInt(), 3);
}

void tst_DroviMeshViewOnScreen::bindingFromThePage()
{
    // Node 3 carried by aircraft 7, typed into its row.
    QQuickItem *const field = _item("drovi_meshBindId_3");
    QVERIFY(field);
    _click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    // Selecting the old 0 first makes the typed 7 replace it; otherwise the digit would be added
    // to it.
    QTest::keyClick(_window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(_window, '7');
    QTRY_COMPARE(field->property("text").toString(), QStringLiteral("7"));
    _click(_item("drovi_meshBind_3"));
    // The setting stores the bindings as compact JSON with the node as key and the aircraft as
    // value.
    QTRY_COMPARE(_drovi->meshBindings()->rawValue().toString(), QStringLiteral("{\"3\":7}"));
    QTRY_COMPARE(_pageText("drovi_meshGraphNodeRole_3"), QStringLiteral("Aircraft 7"));
    QTRY_COMPARE(_text("drovi_meshBindId_3"), QStringLiteral("7"));
    // Index 1 is N3, not N2: a node missing from the state has no entry in this list, although it
    // has a row on the page.
    QCOMPARE(_mesh->nodes().at(1).toMap().value(QStringLiteral("vehicleId")).toInt(), 7);

    // The same aircraft on node 4 is refused and says where it is bound.
    _item("drovi_meshBindId_4")->setProperty("text", QStringLiteral("7"));
    _click(_item("drovi_meshBind_4"));
    QTRY_COMPARE(_text("drovi_meshStatus"), QStringLiteral("Aircraft 7 is already bound to N3. Remove that binding first"));
    // A refusal leaves the stored bindings as they were, so node 3 keeps its aircraft.
    QCOMPARE(_drovi->meshBindings()->rawValue().toString(), QStringLiteral("{\"3\":7}"));

    // The ground radio takes no aircraft; out-of-range ids are not accepted.
    _item("drovi_meshBindId_1")->setProperty("text", QStringLiteral("5"));
    QTRY_VERIFY(!_item("drovi_meshBind_1")->isEnabled());
    // 0 removes a binding, so it is allowed even on the ground radio.
    _item("drovi_meshBindId_1")->setProperty("text", QStringLiteral("0"));
    QTRY_VERIFY(_item("drovi_meshBind_1")->isEnabled());
    // MAVLink system ids end at 255, so 256 is the first value above the range.
    _item("drovi_meshBindId_2")->setProperty("text", QStringLiteral("256"));
    QTRY_VERIFY(!_item("drovi_meshBind_2")->isEnabled());

    // A successful bind clears the message.
    _item("drovi_meshBindId_4")->setProperty("text", QStringLiteral("0"));
    // Node 4 has no binding to remove, yet binding it to 0 counts as a success and brings the
    // normal status back.
    _click(_item("drovi_meshBind_4"));
    QTRY_COMPARE(_text("drovi_meshStatus"), QStringLiteral("3 / 16 nodes · 3 radio links · Source N1"));
    _saveScreenshot(QStringLiteral("drovi_mesh_page.png"));
}

void tst_DroviMeshViewOnScreen::flyViewPanelAndMap()
{
    QMetaObject::invokeMethod(_window, "showFlyView");
    QTRY_VERIFY(_item("drovi_meshPanel"));
    QQuickItem *const panel = _item("drovi_meshPanel");
    QTRY_COMPARE(_text("drovi_meshPanelStatus"), QStringLiteral("3 / 16 nodes · 3 radio links · Source N1"));
    QQuickItem *const panelGraph = _item("drovi_meshPanelGraph");
    QVERIFY(panelGraph);
    // The panel draws the same five directions as the page's graph.
    QTRY_COMPARE(jsList(panelGraph->property("segments")).size(), 5);
    // The panel is the layer's only occluder.
    QQuickItem *const layer = _item("flyView_customLayer");
    QVERIFY(layer);
    const QVariantList occluders = jsList(layer->property("customOccluders"));
    QCOMPARE(occluders.size(), 1);
    // The occluder is compared with the panel's x and y, which are relative to its parent. Placing
    // the panel in a shifted parent would break this equality.
    QCOMPARE(occluders.first().toRectF(), QRectF(panel->x(), panel->y(), panel->width(), panel->height()));
    // It sits right of the tool strip and below the map scale, never under them.
    const QObject *const widgets = layer->property("occluders").value<QObject *>();
    QVERIFY(widgets);
    QVERIFY(panel->x() > widgets->property("toolStrip").toRectF().right());
    QVERIFY(panel->y() > widgets->property("mapScale").toRectF().bottom());
    QVERIFY(panel->width() > 0 && panel->height() > 0);

    // On the map: the ground radio at its position and node 3 at its aircraft's, joined by the
    // two directions of their link. Node 4 has no aircraft and stays off the map.
    QTRY_VERIFY(_item("drovi_meshMapOverlay"));
    QQuickItem *const overlay = _item("drovi_meshMapOverlay");
    QTRY_VERIFY(_item("drovi_meshMapNode_3"));
    QCOMPARE(_text("drovi_meshMapNode_1"), QStringLiteral("Ground N1"));
    QCOMPARE(_text("drovi_meshMapNode_3"), QStringLiteral("N3 / Aircraft 7"));
    QVERIFY(!_item("drovi_meshMapNode_4"));
    // Compares the centre of the marker, not its corner, with the place of the coordinate,
    // allowing less than two pixels for rounding. The marker is looked up on each call, so a QTRY
    // loop does not hold on to an item from an earlier pass.
    const auto centreOn = [this, overlay](const QString &name, const QGeoCoordinate &coordinate) {
        QQuickItem *const marker = _item(name);
        if (!marker) {
            return false;
        }
        const QPointF centre(marker->x() + marker->width() / 2, marker->y() + marker->height() / 2);
        const QPointF expected = _onMap(coordinate, overlay);
        return QLineF(centre, expected).length() < 2.0;
    };
    QTRY_VERIFY(centreOn(QStringLiteral("drovi_meshMapNode_1"), kGround));
    QTRY_VERIFY(centreOn(QStringLiteral("drovi_meshMapNode_3"), kAircraft));
    // Of the five directions only 1 to 3 and 3 to 1 remain; the other three touch node 4, which
    // has no place on the map.
    QTRY_COMPARE(jsList(overlay->property("segments")).size(), 2);

    // "All aircraft" brings the aircraft and the ground radio into view.
    QQuickItem *const map = _item(QStringLiteral("flyView_map"));
    QVERIFY(map);
    const auto inView = [this, map](const QGeoCoordinate &coordinate) {
        const QPointF point = _onMap(coordinate, map);
        return point.x() >= 0 && point.y() >= 0 && point.x() <= map->width() && point.y() <= map->height();
    };
    // The map is first moved to another continent at a close zoom, so that the fit below has to
    // move it and cannot pass because the places were still in view.
    QVERIFY(map->setProperty("zoomLevel", 16.0));
    QVERIFY(map->setProperty("center", QVariant::fromValue(QGeoCoordinate(-33.0, 151.0))));
    QVERIFY(!inView(kGround));
    _click(_item("drovi_meshFitAircraft"));
    QTRY_VERIFY(inView(kGround) && inView(kAircraft));
    QTRY_VERIFY(centreOn(QStringLiteral("drovi_meshMapNode_3"), kAircraft));
    _saveScreenshot(QStringLiteral("drovi_mesh_fly_view.png"));

    // "Mesh links on map" off takes the drawing away and leaves the panel.
    _drovi->meshMapLinks()->setRawValue(false);
    QTRY_VERIFY(!_item("drovi_meshMapOverlay"));
    QVERIFY(_item("drovi_meshPanel"));
    _drovi->meshMapLinks()->setRawValue(true);
    QTRY_VERIFY(_item("drovi_meshMapOverlay"));

    // Collapsed, the panel keeps its title row only.
    const qreal expandedHeight = panel->height();
    // The expanded height has to be read before this click. Less than half of it is taken as
    // collapsed, so the check does not depend on the exact height of the title row.
    _click(_item("drovi_meshCollapse"));
    QTRY_VERIFY(!_item("drovi_meshPanelGraph"));
    QCOMPARE(_text("drovi_meshCollapse"), QStringLiteral("Expand"));
    QTRY_VERIFY(panel->height() < expandedHeight / 2);
    _click(_item("drovi_meshCollapse"));
    QTRY_VERIFY(_item("drovi_meshPanelGraph"));

    // "Details / Bind" opens the page.
    _click(_item("drovi_openMesh"));
    QTRY_VERIFY(_item("drovi_meshView"));
    QMetaObject::invokeMethod(_window, "showFlyView");
}

void tst_DroviMeshViewOnScreen::fleetMapShowsTheMesh()
{
    // Sets the binding itself, so this test does not depend on the one made through the page.
    _drovi->meshBindings()->setRawValue(QStringLiteral("{\"3\":7}"));
    QMetaObject::invokeMethod(_window, "showToolSelectDialog");
    QTRY_VERIFY(_item("drovi_fleetMenu"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_fleetMenu"), "clicked"));
    QTRY_VERIFY(_item("drovi_fleetMap"));
    QQuickItem *const fleetMap = _item("drovi_fleetMap");
    // The search starts at the fleet map because the fly view uses the same object names for its
    // own mesh overlay and markers.
    QQuickItem *const map = MainWindowTestSupport::findVisibleItem(fleetMap, QStringLiteral("drovi_fleetMapView"));
    QVERIFY(map);
    const auto inFleetMap = [&](const QString &name) { return MainWindowTestSupport::findVisibleItem(fleetMap, name); };
    const auto onFleetMap = [map](const QGeoCoordinate &coordinate) {
        QPointF point;
        QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, point), Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false));
        return point;
    };
    const auto inView = [map, &onFleetMap](const QGeoCoordinate &coordinate) {
        const QPointF point = onFleetMap(coordinate);
        return point.x() >= 0 && point.y() >= 0 && point.x() <= map->width() && point.y() <= map->height();
    };
    // Scrolls the control into view first, since a mouse click lands only on what is inside the
    // visible area.
    const auto click = [this](QQuickItem *item) {
        QVERIFY(item);
        DroviOnScreenSupport::scrollIntoView(item);
        _click(item);
    };

    // Off: no mesh on the map, and the fit takes in the aircraft only.
    QVERIFY(inFleetMap("drovi_fleetMeshSwitch"));
    QCOMPARE(inFleetMap("drovi_fleetMeshSwitch")->property("text").toString(), QStringLiteral("Mesh topology"));
    // The switch is separate from the fly view's setting: the overlay is absent here although
    // meshMapLinks is on.
    QVERIFY(!inFleetMap("drovi_meshMapOverlay"));
    click(inFleetMap("drovi_fleetMapFit"));
    QTRY_VERIFY(inView(kAircraft));
    // This is the counterpart of the later fit: the ground radio must be outside now, or the
    // second fit would prove nothing about the mesh nodes.
    QVERIFY(!inView(kGround));

    // On: the ground radio and node 3 with its aircraft, joined by their link, over the map.
    click(inFleetMap("drovi_fleetMeshSwitch"));
    QTRY_VERIFY(inFleetMap("drovi_meshMapOverlay"));
    QQuickItem *const overlay = inFleetMap("drovi_meshMapOverlay");
    QTRY_VERIFY(inFleetMap("drovi_meshMapNode_1") && inFleetMap("drovi_meshMapNode_3"));
    QCOMPARE(inFleetMap("drovi_meshMapNode_1")->property("text").toString(), QStringLiteral("Ground N1"));
    QCOMPARE(inFleetMap("drovi_meshMapNode_3")->property("text").toString(), QStringLiteral("N3 / Aircraft 7"));
    QVERIFY(!inFleetMap("drovi_meshMapNode_4"));
    QTRY_COMPARE(jsList(overlay->property("segments")).size(), 2);

    // The fit now takes in the mesh nodes too; each node is drawn where it lies.
    click(inFleetMap("drovi_fleetMapFit"));
    QTRY_VERIFY(inView(kGround) && inView(kAircraft));
    const auto centredOn = [&](const QString &name, const QGeoCoordinate &coordinate) {
        QQuickItem *const marker = inFleetMap(name);
        if (!marker) {
            return false;
        }
        const QPointF centre(marker->x() + marker->width() / 2, marker->y() + marker->height() / 2);
        // The coordinate is first turned into a point of the map and then mapped into the overlay,
        // so that both ends of the measured line are in the same system.
        return QLineF(centre, overlay->mapFromItem(map, onFleetMap(coordinate))).length() < 2.0;
    };
    QTRY_VERIFY(centredOn(QStringLiteral("drovi_meshMapNode_1"), kGround));
    QTRY_VERIFY(centredOn(QStringLiteral("drovi_meshMapNode_3"), kAircraft));
    _saveScreenshot(QStringLiteral("drovi_fleet_map_mesh.png"));

    // Off again: the drawing goes.
    click(inFleetMap("drovi_fleetMeshSwitch"));
    QTRY_VERIFY(!inFleetMap("drovi_meshMapOverlay"));
    QMetaObject::invokeMethod(_window, "showFlyView");
    // Waits until the fleet view is gone, so that the next test starts on the fly view with its
    // panel.
    QTRY_VERIFY(!_item("drovi_fleetView"));
}

void tst_DroviMeshViewOnScreen::disabledHidesThePanel()
{
    QTRY_VERIFY(_item("drovi_meshPanel"));
    _drovi->networkMode()->setRawValue(DroviSettings::NetworkApSta);
    QTRY_VERIFY(!_item("drovi_meshPanel"));
    QVERIFY(!_item("drovi_meshMapOverlay"));
    // The hidden panel must also give up the space it had claimed as an occluder.
    QVERIFY(jsList(_item("flyView_customLayer")->property("customOccluders")).isEmpty());
    // The page still opens and says why nothing is shown.
    QMetaObject::invokeMethod(_window, "showTool", Q_ARG(QVariant, QStringLiteral("Mesh")),
                              Q_ARG(QVariant, QStringLiteral("qrc:/Custom/qml/Aerivon/Mesh/DroviMeshView.qml")), Q_ARG(QVariant, QString()));
    QTRY_COMPARE(_text("drovi_meshStatus"), QStringLiteral("Mesh topology is disabled"));
    // There is nothing to fetch while the mesh is off, so the refresh button is disabled and the
    // graph shows its empty notice.
    QVERIFY(!_item("drovi_meshRefresh")->isEnabled());
    QTRY_VERIFY(_onPage("drovi_meshGraphEmpty"));
    QMetaObject::invokeMethod(_window, "showFlyView");
}

// The rerun is tried before QGuiApplication is created, because that object connects to the
// display. A result of 0 or more is the exit code of the finished rerun and is passed on; a
// negative one means that the tests run in this process.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    tst_DroviMeshViewOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DroviMeshViewOnScreen.moc"
