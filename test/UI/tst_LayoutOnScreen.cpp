// Layout of the running station's screens on a real X display with a flying scripted vehicle:
// texts are shown whole where they fit (parameter names, action titles, the survey's camera,
// the elevation service row inside its frame), group boxes hold their contents, the mode
// drawer's expand button lies below the toolbar and takes clicks on all of it, sidebar icons
// keep their size when the settings view comes back, and the flown track is drawn in red. The
// pictures are kept in the build folder ("screenshots/layout").

#include "ScreenshotTestSupport.h"
#include "MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "MissionController.h"
#include "ParameterManager.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"
#include "SurveyComplexItem.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <functional>

namespace {

// Depth-first walk that calls `visit` on an item before its children. A hidden item ends its
// branch, so nothing below it is visited. Null is accepted, which lets callers pass in the result
// of a lookup that found nothing. An item with zero opacity still counts as visible here.
void forEachItem(QQuickItem *item, const std::function<void(QQuickItem *)> &visit)
{
    if (!item || !item->isVisible()) {
        return;
    }
    visit(item);
    for (QQuickItem *child : item->childItems()) {
        forEachItem(child, visit);
    }
}

// Gives the first match in walk order, or null. Tests use the null both to wait for an item to
// appear and to wait for it to go away.
QQuickItem *findVisibleItem(QQuickItem *root, const QString &objectName)
{
    QQuickItem *found = nullptr;
    forEachItem(root, [&](QQuickItem *item) {
        // The walk can't be stopped early, so this guard keeps a later item of the same name from
        // replacing the first.
        if (!found && item->objectName() == objectName) {
            found = item;
        }
    });
    return found;
}

// Brings an item's rectangle into the window's scene coordinates, so that items with different
// parents can be compared directly.
QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Whether `upper` is drawn over `lower`: compared where their parent chains meet, by z and then
// by the order of the children.
static bool drawnAbove(QQuickItem *upper, QQuickItem *lower)
{
    // Both chains run from the root down, because each parent is prepended. For root > A > P
    // against root > B > F the shared part ends at depth 1, and A is then compared with B, not P
    // with F.
    QList<QQuickItem *> upperChain;
    for (QQuickItem *item = upper; item; item = item->parentItem()) {
        upperChain.prepend(item);
    }
    QList<QQuickItem *> lowerChain;
    for (QQuickItem *item = lower; item; item = item->parentItem()) {
        lowerChain.prepend(item);
    }
    int depth = 0;
    while (depth < upperChain.size() && depth < lowerChain.size() && upperChain.at(depth) == lowerChain.at(depth)) {
        ++depth;
    }
    // Reached when the chains share no root or when one is a prefix of the other. The result is
    // true if `lower` is an ancestor of `upper` or the same item, and false if `upper` holds
    // `lower` or two non-null items share no root.
    if (depth == 0 || depth >= upperChain.size() || depth >= lowerChain.size()) {
        return depth >= lowerChain.size(); // one holds the other: a child is drawn over its parent
    }
    // These two are siblings under the last shared parent. Only their z values count: z orders
    // items within one parent, so a high z deeper in a chain can't lift an item above its parent's
    // siblings.
    QQuickItem *a = upperChain.at(depth);
    QQuickItem *b = lowerChain.at(depth);
    if (a->z() != b->z()) {
        return a->z() > b->z();
    }
    // With equal z the later child is painted later and so lies on top.
    const QList<QQuickItem *> siblings = a->parentItem()->childItems();
    return siblings.indexOf(a) > siblings.indexOf(b);
}

// The texts under `root` that are cut short ("…").
QStringList truncatedTexts(QQuickItem *root)
{
    QStringList texts;
    forEachItem(root, [&](QQuickItem *item) {
        // The class is matched by name, which needs no private Qt header and takes in types
        // derived from Text, such as Label. `truncated` is set by Text itself when it elides or
        // drops lines.
        if (item->inherits("QQuickText") && item->property("truncated").toBool()) {
            texts.append(item->property("text").toString());
        }
    });
    return texts;
}

} // namespace

class tst_LayoutOnScreen : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared here. They share one window and one vehicle, so
    // each test first switches to the view it needs and closes what it opened over it.
    void initTestCase();
    void cleanupTestCase();
    void parameterNamesFitTheirColumn();
    void flyViewActionsAndTrack();
    void modeDrawerExpandButton();
    void gpsDrawerLeavesNoFragmentsBeside();
    void telemetryEditorBoxesHoldTheirContents();
    void mapsPageElevationRow();
    void sidebarIconsKeepTheirSize();
    void surveyCameraShownWhole();

private:
    // Searches the live item tree at each call, so inside a QTRY macro every retry sees items
    // created since the last one.
    QQuickItem *_item(const QString &objectName) const { return findVisibleItem(_window->contentItem(), objectName); }
    bool _save(const QString &name) { return _window->grabWindow().save(_outputDir + QLatin1Char('/') + name); }
    // Sends a synthetic click straight to the window, at the item's centre unless a point in item
    // coordinates is given. A negative x stands for "no point given". The QVERIFY returns from
    // this helper alone, so callers make sure of the item beforehand.
    void _click(QQuickItem *item, QPointF at = QPointF(-1, -1))
    {
        QVERIFY(item);
        if (at.x() < 0) {
            at = QPointF(item->width() / 2, item->height() / 2);
        }
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, item->mapToScene(at).toPoint());
    }

    QString _outputDir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    // Belongs to the QML engine above and is valid only as long as that engine lives.
    QQuickWindow *_window = nullptr;
    VehicleTestSupport::LinkedVehicle _linked;
    // Both names are near the 16-character limit of a MAVLink parameter id, and W and M make them
    // about as wide as such names get in a proportional font.
    const QString _longName = QStringLiteral("WPNAV_WWWW_MMMM"); // 15 characters, wide letters
    const QString _longestName = QStringLiteral("WWWW_MMMM_WWWW_M"); // 16 characters
};

void tst_LayoutOnScreen::initTestCase()
{
    // A failure in initTestCase keeps Qt Test from running the test functions at all, so none of
    // them meets a platform without a real pointer.
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_LayoutOnScreen");
    Vehicle::setInitialConnectEnabled(true);
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots/layout");
    QVERIFY(QDir().mkpath(_outputDir));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    // The size the tests start from; the GPS drawer test changes it and puts it back.
    QVERIFY(MainWindowTestSupport::placeWindow(_window, QRect(0, 0, 1400, 860)));

    // An ArduPilot copter flying a circle, with two long parameter names.
    ScriptedVehicle::Options options;
    options.systemId = 1;
    options.heartbeatIntervalMs = 500;
    options.telemetryRateHz = 10;
    // The station's link is opened first, because the scripted vehicle needs its local port as the
    // place to send to.
    _linked.config = VehicleTestSupport::connectUdp(QStringLiteral("Layout vehicle"));
    QVERIFY(_linked.config);
    _linked.scripted = std::make_unique<ScriptedVehicle>(options);
    ScriptedVehicle &scripted = *_linked.scripted;
    // Parameters, mission store and file service are all installed before startUdp, so the
    // station's first requests already find something to answer them.
    ScriptedVehicleParameters *parameters = ScriptedVehicleParameters::install(scripted);
    parameters->addDefaultParameters(20);
    // The two values begin with different digits, so the name test can find each by its first five
    // however the decimals are shown. Both are exact in 32-bit floating point.
    parameters->addParameter(_longName, MAV_PARAM_TYPE_REAL32, 12345.5);
    parameters->addParameter(_longestName, MAV_PARAM_TYPE_REAL32, 67890.25);
    // An empty mission store: the connection goes through without waiting out plan transfers.
    (void) ScriptedVehicleMission::install(scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(scripted);
    // The vehicle is put in flight before the link starts. Target and current height are both 30,
    // and the sea-level altitude is raised by the same 30 so that the figures agree. Radius 60 at
    // ground speed 6 gives a lap of about 377 / 6, or 63 seconds.
    scripted.setArmed(true);
    scripted.flightState().customMode = 5; // LOITER
    scripted.flightState().relativeAltitude = 30.0;
    scripted.flightState().targetRelativeAltitude = 30.0;
    scripted.flightState().altitudeAmsl = scripted.flightState().homeAltitudeAmsl + 30.0;
    scripted.flightState().orbitRadius = 60.0;
    scripted.flightState().groundSpeed = 6.0;
    scripted.flightState().systemStatus = MAV_STATE_ACTIVE;
    const quint16 stationPort = static_cast<UDPConfiguration *>(_linked.config.get())->localPort();
    QVERIFY(scripted.startUdp(stationPort));
    // Sent at once rather than at the next 500 ms beat; the station makes a vehicle out of a
    // heartbeat.
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() != nullptr, 10000);
    _linked.vehicle = MultiVehicleManager::instance()->activeVehicle();
    // A short wait for the list request after each round; the other timings as they are.
    _linked.vehicle->parameterManager()->setTiming(1500, ParameterManager::waitingParamTimeoutMs, ParameterManager::paramResponseTimeoutMs);
    // Both waits matter: the parameter page can only list loaded parameters, and the fly view
    // tests start with a vehicle whose connection sequence has finished.
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->isInitialConnectComplete(), 30000);
}

void tst_LayoutOnScreen::cleanupTestCase()
{
    // The scripted vehicle goes first so that it sends nothing more while the station is reset.
    // The engine goes last and takes the window with it, after which `_window` must not be used.
    _linked.scripted.reset();
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
}

// A 15- or 16-character name ends before its value starts.
void tst_LayoutOnScreen::parameterNamesFitTheirColumn()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showVehicleConfigParametersPage"));
    QQuickItem *search = nullptr;
    // The assignment sits inside the waiting macro, so the pointer is looked up afresh at each try
    // and holds the found item afterwards. The other tests wait for their items in the same way.
    QTRY_VERIFY_WITH_TIMEOUT((search = _item(QStringLiteral("parameterEditor_searchField"))) != nullptr, 20000);
    for (const QString &name : {_longName, _longestName}) {
        search->setProperty("text", name);
        QQuickItem *nameLabel = nullptr;
        QQuickItem *valueLabel = nullptr;
        // The lambda is called within the macro's expression, so the whole search is repeated
        // until both labels are there or the time is up.
        QTRY_VERIFY_WITH_TIMEOUT([&]() {
            // Cleared at each try, since filtering can replace the table's rows and a label from
            // an earlier try may be gone.
            nameLabel = valueLabel = nullptr;
            forEachItem(_item(QStringLiteral("parameterEditor_table")), [&](QQuickItem *item) {
                if (!item->inherits("QQuickText")) {
                    return;
                }
                const QString text = item->property("text").toString();
                if (text == name) {
                    nameLabel = item;
                } else if (text.startsWith(name == _longName ? QStringLiteral("12345") : QStringLiteral("67890"))) {
                    valueLabel = item;
                }
            });
            return nameLabel && valueLabel;
        }(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(nameLabel->width() > 0 && valueLabel->width() > 0, 10000);
        // The implicit width is the text's natural width, even where the label is narrower. A
        // label at x 100 that is 120 wide with a text of 150 ends at 250 here, not at 220, so a
        // name running over its column is noticed.
        const qreal nameEnd = sceneRect(nameLabel).x() + nameLabel->implicitWidth();
        QVERIFY2(nameEnd < sceneRect(valueLabel).x(),
                 qPrintable(QStringLiteral("%1 ends at %2, its value starts at %3").arg(name).arg(nameEnd).arg(sceneRect(valueLabel).x())));
    }
    QVERIFY(_save(QStringLiteral("parameters_long_names.png")));
}

// The additional actions show their titles whole; the vehicle's flown track is red.
void tst_LayoutOnScreen::flyViewActionsAndTrack()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showFlyView"));
    QQuickItem *actions = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((actions = _item(QStringLiteral("flyToolStrip_actionsButton"))) != nullptr, 20000);
    _click(actions);
    QQuickItem *speed = nullptr;
    const auto findSpeedButton = [&]() {
        forEachItem(_window->contentItem(), [&](QQuickItem *item) {
            // Matched by the start of the title and by the object name's prefix, so other texts in
            // the window with the same words don't count. Once found, the button is kept over
            // later tries.
            if (!speed && item->objectName().startsWith(QLatin1String("flyAdditionalAction_"))
                && item->property("text").toString().startsWith(QLatin1String("Change Max Ground"))) {
                speed = item;
            }
        });
        return speed != nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(findSpeedButton(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(speed->width() > 0, 10000);
    // The button's parent holds the action buttons, so its texts are checked together; it also
    // carries the `dropPanel` reference used below to close it.
    QQuickItem *panel = speed->parentItem();
    QVERIFY(panel);
    QVERIFY2(truncatedTexts(panel).isEmpty(), qPrintable(truncatedTexts(panel).join(QLatin1String(", "))));
    // The panel is drawn over the map's follow and locate buttons beside the strip, where it opens
    // over them (a flying vehicle's Actions button sits at their height), not under them.
    QQuickItem *followPanel = _item(QStringLiteral("drovi_mapFollowPanel"));
    QVERIFY(followPanel);
    QVERIFY2(drawnAbove(panel, followPanel), "the actions panel is drawn under the follow panel");
    QVERIFY(_save(QStringLiteral("flyview_actions.png")));
    auto *dropPanel = panel->property("dropPanel").value<QObject *>();
    QVERIFY(dropPanel);
    // Closed here so that the open panel doesn't take the clicks of the next test.
    QVERIFY(QMetaObject::invokeMethod(dropPanel, "hide"));

    // findChild follows QObject ownership rather than the visible item tree, so the track is found
    // whether or not it is shown at the moment.
    QObject *track = _window->findChild<QObject *>(QStringLiteral("flyView_track"));
    QVERIFY(track);
    // `line.color` is a grouped property; QQmlProperty resolves the dotted path, which
    // QObject::property does not.
    QCOMPARE(QQmlProperty::read(track, QStringLiteral("line.color")).value<QColor>(), QColor(Qt::red));
}

// The expand button sits on the drawer's corner below the toolbar, and its upper half expands
// the drawer as its lower half does.
void tst_LayoutOnScreen::modeDrawerExpandButton()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showFlyView"));
    QQuickItem *modeText = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((modeText = _item(QStringLiteral("flightModeIndicator_text"))) != nullptr, 20000);
    _click(modeText);
    QQuickItem *expand = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((expand = _item(QStringLiteral("indicatorDrawer_expandButton"))) != nullptr, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(expand->width() > 0, 10000);
    // Saved ahead of the checks, so a failing run still leaves its picture.
    QVERIFY(_save(QStringLiteral("flyview_mode_drawer.png")));
    QObject *drawer = _window->property("indicatorDrawer").value<QObject *>();
    QVERIFY(drawer);
    const qreal toolbarBottom = drawer->property("toolbarHeight").toReal();
    QVERIFY(toolbarBottom > 0);
    // The toolbar's height serves as the scene y of its lower edge, the toolbar being at the top
    // of the window.
    QVERIFY2(sceneRect(expand).y() >= toolbarBottom,
             qPrintable(QStringLiteral("button top %1, toolbar bottom %2").arg(sceneRect(expand).y()).arg(toolbarBottom)));
    // The drawer has to start closed, or the expanded state below would prove nothing about the
    // click.
    QVERIFY(!drawer->property("_expanded").toBool());
    // A real pointer click on the button's upper part.
    const QPointF upper = expand->mapToGlobal(QPointF(expand->width() / 2, expand->height() * 0.25));
    QVERIFY(ScreenshotTestSupport::pointerClick(QPoint(qRound(upper.x()), qRound(upper.y()))));
    QTRY_VERIFY_WITH_TIMEOUT(drawer->property("_expanded").toBool(), 10000);
    QVERIFY(QMetaObject::invokeMethod(_window, "closeIndicatorDrawer"));
}

// At a laptop's width the GPS drawer, closed and expanded, covers each panel of the fly view
// (the top-right panel, the telemetry bar and instrument at the bottom right, the tool strip)
// whole or leaves it whole: no panel shows in part beside it, as fragments of its texts.
void tst_LayoutOnScreen::gpsDrawerLeavesNoFragmentsBeside()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showFlyView"));
    _window->setGeometry(0, 0, 1600, 900);
    // Runs on every way out, including the early return of a failed QVERIFY, so later tests get a
    // closed drawer and the usual window size.
    const auto restore = qScopeGuard([this]() {
        (void) QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");
        _window->setGeometry(0, 0, 1400, 860);
    });
    // The window system applies a resize later; measuring before the content has followed would
    // use the old layout.
    QTRY_COMPARE_WITH_TIMEOUT(_window->contentItem()->width(), 1600.0, 10000);
    QQuickItem *indicator = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((indicator = _item(QStringLiteral("toolbar_gpsIndicator"))) != nullptr && indicator->width() > 0, 20000);
    QQuickItem *layer = _item(QStringLiteral("flyViewWidgetLayer"));
    QVERIFY(layer);
    QObject *drawer = _window->property("indicatorDrawer").value<QObject *>();
    QVERIFY(drawer);
    // Lists the shown panels that the drawer's background covers in part. With a drawer from x 600
    // to 1000 and heights that fit, a panel from 700 to 900 is covered whole and one from 1100 to
    // 1300 is untouched; one from 900 to 1200 is listed. A panel that merely touches the edge does
    // not intersect.
    const auto halfCovered = [&]() {
        const QRectF cover = sceneRect(drawer->property("background").value<QQuickItem *>());
        QStringList panels;
        for (QQuickItem *panel : layer->childItems()) {
            // Panels faded to zero opacity still report themselves visible, so opacity is tested
            // separately; they show nothing and can't leave fragments.
            if (!panel->isVisible() || (panel->opacity() <= 0) || (panel->width() <= 0) || (panel->height() <= 0)) {
                continue;
            }
            const QRectF area = sceneRect(panel);
            if (area.intersects(cover) && !cover.contains(area)) {
                panels.append(QStringLiteral("%1 %2 at %3,%4").arg(QString::fromLatin1(panel->metaObject()->className()), panel->objectName())
                                  .arg(area.x()).arg(area.y()));
            }
        }
        return panels;
    };
    _click(indicator);
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("gpsIndicatorPage")) != nullptr, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(drawer->property("opened").toBool(), 10000);
    QVERIFY2(halfCovered().isEmpty(), qPrintable(halfCovered().join(QLatin1String(", "))));
    QQuickItem *expand = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((expand = _item(QStringLiteral("indicatorDrawer_expandButton"))) != nullptr && expand->width() > 0, 20000);
    _click(expand);
    QTRY_VERIFY_WITH_TIMEOUT(drawer->property("_expanded").toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("gpsReceiverSettings")) != nullptr, 10000);
    // Retried, unlike the check on the closed drawer, because the layout and the panels' opacity
    // may take a moment to settle after expanding.
    QTRY_VERIFY2_WITH_TIMEOUT(halfCovered().isEmpty(), qPrintable(halfCovered().join(QLatin1String(", "))), 5000);
    QVERIFY(_save(QStringLiteral("flyview_gps_drawer_expanded.png")));
    // Remembers the panels that are faded out while the drawer is expanded, to check that these
    // same ones return.
    QList<QQuickItem *> hidden;
    for (QQuickItem *panel : layer->childItems()) {
        if (panel->isVisible() && (panel->opacity() <= 0)) {
            hidden.append(panel);
        }
    }
    // Closed, the panels it hid are back.
    QVERIFY(QMetaObject::invokeMethod(_window, "closeIndicatorDrawer"));
    QTRY_VERIFY_WITH_TIMEOUT(!drawer->property("visible").toBool(), 10000);
    for (QQuickItem *panel : std::as_const(hidden)) {
        // Full opacity is awaited, so a panel that stops partway through fading in fails.
        QTRY_COMPARE_WITH_TIMEOUT(panel->opacity(), 1.0, 5000);
    }
}

// Every control of the value editor lies inside its group box.
void tst_LayoutOnScreen::telemetryEditorBoxesHoldTheirContents()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showFlyView"));
    QQuickItem *grid = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((grid = _item(QStringLiteral("telemetryValuesGrid"))) != nullptr && grid->width() > 0, 20000);
    QVariant editor;
    // Functions written in QML take and return QVariant, so the point is wrapped and the result
    // received as one. In a grid of 600 by 200 the point is (100, 50).
    QVERIFY(QMetaObject::invokeMethod(grid, "openEditorAt", Q_RETURN_ARG(QVariant, editor),
                                      Q_ARG(QVariant, QVariant::fromValue(QPointF(grid->width() / 6, grid->height() / 4)))));
    QQuickItem *dialogContent = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialogContent = _item(QStringLiteral("instrumentValue_factGroup"))) != nullptr, 20000);
    QTest::qWaitForWindowExposed(_window);
    int boxes = 0;
    forEachItem(_window->contentItem(), [&](QQuickItem *box) {
        // A group box is recognised by its two heading properties and its content item, as a QML
        // type has no fixed C++ class name to ask for.
        if (!box->property("heading").isValid() || !box->property("headingDescription").isValid()
            || !findVisibleItem(box, QStringLiteral("groupBox_content"))) {
            return;
        }
        bool inEditor = false;
        // Keeps only boxes that hold an item of the value editor, so group boxes elsewhere in the
        // window are not counted.
        forEachItem(box, [&](QQuickItem *item) { inEditor = inEditor || item->objectName().startsWith(QLatin1String("instrumentValue_")); });
        if (!inEditor) {
            return;
        }
        ++boxes;
        const QRectF frame = sceneRect(box);
        forEachItem(findVisibleItem(box, QStringLiteral("groupBox_content")), [&](QQuickItem *item) {
            if (item->inherits("QQuickControl") && item->width() > 0) {
                const QRectF control = sceneRect(item);
                // The right edges are compared, with half a pixel allowed for rounding: a control
                // ending at 500.4 in a box ending at 500 passes, one ending at 501 fails. The
                // QVERIFY2 leaves just this lambda; the failure is recorded and the walk goes on.
                QVERIFY2(control.right() <= frame.right() + 0.5,
                         qPrintable(QStringLiteral("%1 reaches %2, its box ends at %3").arg(item->objectName()).arg(control.right()).arg(frame.right())));
            }
        });
    });
    // Without a fixed count the test would pass when no box was recognised and nothing was
    // measured.
    QCOMPARE(boxes, 3);
    QVERIFY(_save(QStringLiteral("flyview_value_editor.png")));
    QTest::keyClick(_window, Qt::Key_Escape);
}

// The elevation service row is framed with the providers and its label is whole.
void tst_LayoutOnScreen::mapsPageElevationRow()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showSettingsTool", Q_ARG(QVariant, QStringLiteral("Maps"))));
    QQuickItem *row = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((row = _item(QStringLiteral("settingsRow_elevationServiceUrl"))) != nullptr && row->width() > 0, 20000);
    QQuickItem *providers = _item(QStringLiteral("mapProviderSettings"));
    QVERIFY(providers);
    // One pixel of slack on each side absorbs rounding, and the wait gives the page time to finish
    // its layout.
    QTRY_VERIFY_WITH_TIMEOUT(sceneRect(providers).adjusted(-1, -1, 1, 1).contains(sceneRect(row)), 10000);
    QVERIFY(_save(QStringLiteral("settings_maps.png")));
    QVERIFY2(truncatedTexts(row).isEmpty(), qPrintable(truncatedTexts(row).join(QLatin1String(", "))));
}

// Measures the icons, leaves the settings for the fly view, comes back and measures again; the two
// lists must agree in number, order and size.
void tst_LayoutOnScreen::sidebarIconsKeepTheirSize()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showSettingsTool", Q_ARG(QVariant, QStringLiteral("Maps"))));

    const auto iconSizes = [this]() {
        QList<QSizeF> sizes;
        forEachItem(_item(QStringLiteral("settings_buttonList")), [&](QQuickItem *item) {
            // Images still loading are left out, as they have no final size yet. The painted size
            // is taken rather than the item's, because with a preserved aspect ratio the picture
            // can be smaller than its item.
            if (item->inherits("QQuickImage") && item->width() > 0 && item->property("status").toInt() == 1 /* Ready */) {
                sizes.append(QSizeF(item->property("paintedWidth").toReal(), item->property("paintedHeight").toReal()));
            }
        });
        return sizes;
    };
    QList<QSizeF> first;
    // Waits for at least ten loaded icons, so the comparison below doesn't rest on an empty or
    // barely filled list.
    QTRY_VERIFY_WITH_TIMEOUT((first = iconSizes()).size() >= 10, 20000);
    QVERIFY(QMetaObject::invokeMethod(_window, "showFlyView"));
    // The list must have left the screen first; otherwise the second measurement could read the
    // sidebar that was never taken down.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("settings_buttonList")) == nullptr, 20000);
    QVERIFY(QMetaObject::invokeMethod(_window, "showSettingsTool", Q_ARG(QVariant, QStringLiteral("Maps"))));
    QList<QSizeF> again;
    // (The settings sidebar's icons come back at the size they had.)
    QTRY_VERIFY_WITH_TIMEOUT((again = iconSizes()).size() == first.size() && again == first, 20000);
    QVERIFY(_save(QStringLiteral("settings_sidebar_again.png")));
}

// At the plan panel's default width the survey's camera choice reads whole.
void tst_LayoutOnScreen::surveyCameraShownWhole()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showPlanView"));
    QObject *list = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((list = _window->findChild<QObject *>(QStringLiteral("planView_missionItemList"))) != nullptr, 20000);
    // The plan's controller is read from the QML list, so the survey is added to the very plan the
    // view shows.
    auto *master = qvariant_cast<PlanMasterController *>(QQmlProperty::read(list, QStringLiteral("planMasterController")));
    QVERIFY(master);
    MissionController *mission = master->missionController();
    const QGeoCoordinate centre(47.3977, 8.5456);
    mission->setHomePosition(centre);
    // The cast gives null for any other kind of item, which the next check catches.
    auto *survey = qobject_cast<SurveyComplexItem *>(mission->insertComplexMissionItem(QStringLiteral("Survey"), centre, -1, true));
    QVERIFY(survey);
    QQuickItem *basic = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((basic = _item(QStringLiteral("transectEditor_basicArea"))) != nullptr, 20000);
    // Emits the button's signal directly, without a pointer. Its handler ends the survey's wizard
    // mode, and the camera choice is looked for after that.
    QVERIFY(QMetaObject::invokeMethod(basic, "clicked"));
    QTRY_VERIFY_WITH_TIMEOUT(!survey->wizardMode(), 10000);
    QQuickItem *camera = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((camera = _item(QStringLiteral("cameraCalcEditor_brand"))) != nullptr && camera->width() > 0, 20000);
    // Searched inside the camera's combo box, since other combo boxes can hold an item of the same
    // name.
    QQuickItem *text = findVisibleItem(camera, QStringLiteral("comboBox_text"));
    QVERIFY(text);
    // `text` keeps the full string even when it is drawn cut short, so this checks which choice is
    // selected, and `truncated` below checks how it is drawn.
    QCOMPARE(text->property("text").toString(), QStringLiteral("Manual (no camera specs)"));
    QVERIFY(_save(QStringLiteral("planview_survey_camera.png")));
    QVERIFY2(!text->property("truncated").toBool(), qPrintable(QStringLiteral("combo box %1 px wide").arg(camera->width())));
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    // Comes before the application object, which needs a display to start. A result of zero or
    // more is the exit code of the run under xvfb-run and is passed on; a negative one means that
    // this process should run the tests itself.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    tst_LayoutOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_LayoutOnScreen.moc"
