// The PX4 setup pages in the running station with a scripted PX4 copter over UDP loopback, under
// a virtual X server and driven by pointer clicks: the failsafes page shows the rows the vehicle
// has, marks the active ones and their action severities, filters to the active ones and marks a
// changed reboot-needing setting; the return and collision pages show their rows (the landing
// rate read-only while the overall vertical limit is on); the airframe page shows the vehicle's airframe,
// its category filter and frame-type cards narrow the choice, a picked airframe offers "Apply and
// Restart", and the confirmation dialog's Apply writes SYS_AUTOSTART and SYS_AUTOCONFIG (checked
// on the vehicle's side) and then restarts the vehicle, whose link the station closes. The
// battery page asks for the settings the vehicle left out of its list once each and opens on the
// batteries in use, and its calculators show the new value before writing it and refuse a
// vehicle reading below the minimum; the flight modes page follows the transmitter's channels (active slot,
// switch positions, cleared after two seconds of silence), marks a channel shared by overlapping
// switches and turns the mode channel off when buttons are chosen; the ESC calibration dialog
// follows the vehicle's calibration texts to the end; the sensors page runs an accelerometer
// calibration through its panel side by side, blocks leaving the page meanwhile and offers the
// level calibration only once the gyroscope and accelerometer are calibrated. Pictures of the pages in both palettes are
// kept in <build>/screenshots.

#include "QuickItemProperty.h"
#include "QuickSettledClick.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "MainWindowTestSupport.h"
#include "MOXPalette.h"
#include "MOXTileNetworkAvailability.h"
#include "Fact.h"
#include "ParameterManager.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <cstring>
#include <functional>
#include <memory>

class tst_PX4SetupPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void failsafesPageRowsAndFilter();
    void rebootChipFollowsTheValue();
    void returnLandAndCollisionPages();
    void serialPortsPage();
    void flightBehaviorPage();
    void pidTuningTabs();
    void failureInjectionPage();
    void batteryPageFetchesAndFilters();
    void rowPagesKeepTextsAndCardsInsideTheirRows();
    void batteryCalculatorShowsThenWrites();
    void flightModesPageFollowsTheTransmitter();
    void escCalibrationDialog();
    void sensorsAccelerometerRunThroughThePanel();
    void airframePageShowsTheVehicle();
    void filterAndCardsNarrowTheChoice();
    void applyWritesAndRestarts();
    void planeTuningTabs();

private:
    QQuickItem *_find(const std::function<bool(QQuickItem *)> &match, QQuickItem *root = nullptr) const;
    QQuickItem *_item(const QString &name, const QString &within = QString()) const;
    bool _click(const QString &name, const QString &within = QString());
    void _screenshot(const QString &name);
    QString _text(const QString &name) const;
    QList<QQuickItem *> _findAll(const std::function<bool(QQuickItem *)> &match, QQuickItem *root) const;
    QStringList _rowLayoutFaults(const QString &rowPrefix) const;
    QStringList _tuningControlsOutsideTheWindow() const;
    int _setsOf(const QString &name, float value) const;
    /// "_software" on the software renderer, else empty: the pictures of both renderers are kept.
    static QString _rendererSuffix()
    {
        return qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software") ? QStringLiteral("_software") : QString();
    }

    QString _outputDir;
    QTemporaryDir _home;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleParameters *_params = nullptr;
    ScriptedVehicleCommands *_commands = nullptr;
};

QQuickItem *tst_PX4SetupPages::_find(const std::function<bool(QQuickItem *)> &match, QQuickItem *root) const
{
    std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *item) -> QQuickItem * {
        if (!item->isVisible()) {
            return nullptr;
        }
        if (match(item)) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = search(child)) {
                return found;
            }
        }
        return nullptr;
    };
    return search(root ? root : _window->contentItem());
}

QQuickItem *tst_PX4SetupPages::_item(const QString &name, const QString &within) const
{
    QQuickItem *root = nullptr;
    if (!within.isEmpty() && !(root = _item(within))) {
        return nullptr;
    }
    return _find([&name](QQuickItem *item) { return item->objectName() == name; }, root);
}

QList<QQuickItem *> tst_PX4SetupPages::_findAll(const std::function<bool(QQuickItem *)> &match, QQuickItem *root) const
{
    QList<QQuickItem *> found;
    std::function<void(QQuickItem *)> search = [&](QQuickItem *item) {
        if (!item->isVisible()) {
            return;
        }
        if (match(item)) {
            found << item;
        }
        for (QQuickItem *child : item->childItems()) {
            search(child);
        }
    };
    search(root);
    return found;
}

// What is wrong with the rows of a row page (rows named <rowPrefix><id>): a text of a row's left
// column shorter than its wrapped lines, drawn over another text or out of its row, or a card
// out of its row.
QStringList tst_PX4SetupPages::_rowLayoutFaults(const QString &rowPrefix) const
{
    constexpr qreal slack = 0.5;
    const auto sceneRect = [](const QQuickItem *item, qreal height) {
        return QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), height));
    };
    const auto inside = [](const QRectF &inner, const QRectF &outer) {
        return inner.left() >= outer.left() - slack && inner.right() <= outer.right() + slack && inner.top() >= outer.top() - slack
               && inner.bottom() <= outer.bottom() + slack;
    };
    const auto describe = [](const QRectF &rect) {
        return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    };
    QStringList faults;
    const QList<QQuickItem *> rows = _findAll([&rowPrefix](QQuickItem *item) { return item->objectName().startsWith(rowPrefix); },
                                              _window->contentItem());
    if (rows.isEmpty()) {
        return {QStringLiteral("no row named %1*").arg(rowPrefix)};
    }
    for (QQuickItem *row : rows) {
        const QString rowName = row->objectName();
        const QRectF rowRect = sceneRect(row, row->height());
        const QList<QQuickItem *> identities = _findAll([](QQuickItem *item) { return item->objectName() == QLatin1String("configRowIdentity"); }, row);
        const QList<QQuickItem *> cellFlows = _findAll([](QQuickItem *item) { return item->objectName() == QLatin1String("configRowCells"); }, row);
        if (identities.size() != 1 || cellFlows.size() != 1) {
            faults << QStringLiteral("%1: no left column or no cells").arg(rowName);
            continue;
        }
        // The texts take the height of their wrapped lines, lie inside the row and one under the other.
        QList<QPair<QQuickItem *, QRectF>> drawn;
        for (QQuickItem *text : _findAll([](QQuickItem *item) { return item->inherits("QQuickText") && !item->property("text").toString().isEmpty(); },
                                         identities.first())) {
            const qreal contentHeight = text->property("contentHeight").toReal();
            const QRectF rect = sceneRect(text, qMax(text->height(), contentHeight));
            const QString textName = QStringLiteral("%1: \"%2\"").arg(rowName, text->property("text").toString().left(40));
            if (text->height() + slack < contentHeight) {
                faults << QStringLiteral("%1 is %2 high for %3 of lines").arg(textName).arg(text->height()).arg(contentHeight);
            }
            if (!inside(rect, rowRect)) {
                faults << QStringLiteral("%1 %2 outside its row %3").arg(textName, describe(rect), describe(rowRect));
            }
            for (const auto &[other, otherRect] : std::as_const(drawn)) {
                const QRectF common = rect.intersected(otherRect);
                if (common.width() > slack && common.height() > slack) {
                    faults << QStringLiteral("%1 %2 over \"%3\" %4")
                                  .arg(textName, describe(rect), other->property("text").toString().left(40), describe(otherRect));
                }
            }
            drawn.append({text, rect});
        }
        // The cards lie inside the row, and their texts' lines inside the card.
        for (QQuickItem *card : cellFlows.first()->childItems()) {
            if (!card->isVisible() || card->width() <= 0) {
                continue;
            }
            const QRectF cardRect = sceneRect(card, card->height());
            const QString cardName = QStringLiteral("%1: card \"%2\"").arg(rowName, card->property("caption").toString());
            if (!inside(cardRect, rowRect)) {
                faults << QStringLiteral("%1 %2 outside its row %3").arg(cardName, describe(cardRect), describe(rowRect));
            }
            for (QQuickItem *text : _findAll([](QQuickItem *item) { return item->inherits("QQuickText") && !item->property("text").toString().isEmpty(); },
                                             card)) {
                const QRectF rect = sceneRect(text, qMax(text->height(), text->property("contentHeight").toReal()));
                if (rect.top() < cardRect.top() - slack || rect.bottom() > cardRect.bottom() + slack) {
                    faults << QStringLiteral("%1: \"%2\" %3 outside the card %4")
                                  .arg(cardName, text->property("text").toString().left(40), describe(rect), describe(cardRect));
                }
            }
        }
    }
    return faults;
}

QString tst_PX4SetupPages::_text(const QString &name) const
{
    const QQuickItem *item = _item(name);
    return item ? item->property("text").toString() : QString();
}

// The tuning page's controls that are not drawn wholly inside the window, or that only a scroll
// of the page brings there.
QStringList tst_PX4SetupPages::_tuningControlsOutsideTheWindow() const
{
    QStringList faults;
    const QRectF windowRect(0, 0, _window->width(), _window->height());
    const QList<QQuickItem *> controls = _findAll(
        [](QQuickItem *item) {
            const QString name = item->objectName();
            return name == QLatin1String("pidTuning_clear") || name == QLatin1String("pidTuning_startStop")
                   || name == QLatin1String("pidTuning_saveToClipboard") || name == QLatin1String("pidTuning_restoreFromClipboard")
                   || name.startsWith(QLatin1String("pidTuning_slider_")) || name.startsWith(QLatin1String("pidTuning_axisButton_"))
                   || name.startsWith(QLatin1String("pidTuning_tab_"));
        },
        _window->contentItem());
    if (controls.isEmpty()) {
        return {QStringLiteral("no tuning controls shown")};
    }
    for (const QQuickItem *control : controls) {
        const QRectF rect(control->mapToScene(QPointF(0, 0)), QSizeF(control->width(), control->height()));
        if (!windowRect.contains(rect)) {
            faults << QStringLiteral("%1 at (%2,%3 %4x%5) outside the %6x%7 window")
                          .arg(control->objectName())
                          .arg(rect.x())
                          .arg(rect.y())
                          .arg(rect.width())
                          .arg(rect.height())
                          .arg(windowRect.width())
                          .arg(windowRect.height());
        }
    }
    // A page taller than its frame would only show the rest by scrolling.
    for (const QQuickItem *flickable :
         _findAll([](QQuickItem *item) { return item->objectName() == QLatin1String("setupPage_flickable"); }, _window->contentItem())) {
        const qreal overflow = flickable->property("contentHeight").toReal() - flickable->height();
        if (overflow > 0.5) {
            faults << QStringLiteral("the page is %1 px taller than its frame").arg(overflow);
        }
    }
    return faults;
}

bool tst_PX4SetupPages::_click(const QString &name, const QString &within)
{
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&]() { return (item = _item(name, within)) && item->isEnabled() && item->width() > 0; }, 10000)) {
        qWarning() << "nothing enabled to click:" << name;
        return false;
    }
    // Click where the item is drawn, not where it was before the last change (the sidebar is
    // rebuilt when the active vehicle changes; rows come and go with their parameters).
    QuickSettledClick::clickCentre(_window, item);
    return true;
}

void tst_PX4SetupPages::_screenshot(const QString &name)
{
    for (const MOXPalette::Theme theme : {MOXPalette::Dark, MOXPalette::Light}) {
        MOXPalette::setGlobalTheme(theme);
        QTest::qWait(200);  // one frame in the new colours
        const QImage image = _window->grabWindow();
        QVERIFY(image.save(_outputDir + QStringLiteral("/px4_setup_%1_%2.png")
                                            .arg(name, theme == MOXPalette::Dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        QVERIFY(ScreenshotTestSupport::distinctColors(image) > 20);
    }
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
}

int tst_PX4SetupPages::_setsOf(const QString &name, float value) const
{
    int count = 0;
    for (const ScriptedVehicleParameters::ReceivedSet &set : _params->receivedSets) {
        if (set.name == name && set.type == MAV_PARAM_TYPE_INT32) {
            // PX4 carries integers byte-wise in the float field.
            int32_t wire = 0;
            std::memcpy(&wire, &set.wireValue, sizeof wire);
            count += (wire == int32_t(value)) ? 1 : 0;
        }
    }
    return count;
}

void tst_PX4SetupPages::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_PX4SetupPages");
    MOXTileNetworkAvailability::setForced(false);
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_home.path());
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->resize(1500, 950);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    ScriptedVehicle::Options options;
    options.systemId = 82;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("PX4 setup pages link")));
    _commands = ScriptedVehicleCommands::install(*_linked.scripted);
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    // Set up (airframe, sticks), so that no "configuration tasks remain" message covers the pages.
    const QList<QPair<const char *, int>> ints = {{"SYS_AUTOSTART", 4001}, {"SYS_AUTOCONFIG", 0}, {"MAV_SYS_ID", 82}, {"COM_RC_IN_MODE", 1},
                                                  {"RC_MAP_ROLL", 1},        {"RC_MAP_PITCH", 2},  {"RC_MAP_YAW", 4},  {"RC_MAP_THROTTLE", 3}};
    for (const auto &[name, value] : ints) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
    }
    // Failsafes: low battery returns, manual control loss does nothing (grey), the geofence holds,
    // the imbalanced-propeller check is switched off by its action; collision off; return rows.
    const QList<QPair<const char *, int>> failsafeInts = {{"COM_LOW_BAT_ACT", 1}, {"NAV_RCL_ACT", 0}, {"GF_ACTION", 2},
                                                          {"COM_IMB_PROP_ACT", -1}, {"FD_IMB_PROP_THR", 30}, {"FD_ACT_EN", 1},
                                                          {"RTL_TYPE", 0}};
    for (const auto &[name, value] : failsafeInts) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
    }
    const QList<QPair<const char *, float>> failsafeFloats = {{"BAT_LOW_THR", 0.15f}, {"BAT_CRIT_THR", 0.07f}, {"BAT_EMERGEN_THR", 0.05f},
                                                              {"COM_RC_LOSS_T", 0.5f}, {"CP_DIST", -1.0f}, {"CP_DELAY", 0.4f},
                                                              {"RTL_RETURN_ALT", 60.0f}, {"RTL_DESCEND_ALT", 30.0f}, {"MPC_LAND_SPEED", 0.7f},
                                                              {"MPC_Z_VEL_ALL", 3.0f}, {"MPC_LAND_ALT1", 10.0f}, {"RTL_LAND_DELAY", -1.0f}};
    for (const auto &[name, value] : failsafeFloats) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_REAL32, value);
    }
    // Serial ports: MAVLink on TEL1, the GPS on GPS1, RC input on its own port; failure injection
    // on; the flight behaviour limits.
    const QList<QPair<const char *, int>> portInts = {{"MAV_0_CONFIG", 101},    {"MAV_1_CONFIG", 0},      {"GPS_1_CONFIG", 201},
                                                      {"RC_PORT_CONFIG", 0},    {"SER_TEL1_BAUD", 57600}, {"SER_TEL2_BAUD", 921600},
                                                      {"SER_GPS1_BAUD", 0},     {"MAV_0_MODE", 0},        {"MAV_0_RATE", 1200},
                                                      {"MAV_0_FORWARD", 1},     {"MAV_0_FLOW_CTRL", 2},   {"GPS_1_PROTOCOL", 1},
                                                      {"SYS_FAILURE_EN", 1}};
    for (const auto &[name, value] : portInts) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
    }
    const QList<QPair<const char *, float>> behaviourFloats = {{"SYS_VEHICLE_RESP", -0.4f}, {"MPC_XY_VEL_ALL", -10.0f}, {"NAV_ACC_RAD", 2.0f}};
    for (const auto &[name, value] : behaviourFloats) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_REAL32, value);
    }
    // Battery 1 a power module, battery 2 off; the analog settings are left out of the list
    // download, as PX4 does for modules that are not running.
    const QList<QPair<const char *, int>> batteryInts = {{"BAT1_SOURCE", 0}, {"BAT1_N_CELLS", 4}, {"BAT2_SOURCE", -1}};
    for (const auto &[name, value] : batteryInts) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
    }
    const QList<QPair<const char *, float>> batteryFloats = {{"BAT1_V_CHARGED", 4.05f}, {"BAT1_V_EMPTY", 3.5f}, {"BAT1_V_DIV", 10.1f},
                                                             {"BAT1_A_PER_V", 36.4f}};
    for (const auto &[name, value] : batteryFloats) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_REAL32, value);
    }
    _params->unlisted = {QStringLiteral("BAT1_V_DIV"), QStringLiteral("BAT1_A_PER_V")};
    // Flight modes: a mode channel (5), a kill and a return switch sharing channel 7 with
    // overlapping thresholds, and mode buttons available.
    const QList<QPair<const char *, int>> modeInts = {{"RC_MAP_FLTMODE", 5},  {"RC_MAP_FLTM_BTN", 0}, {"COM_FLTMODE1", 2},  {"COM_FLTMODE2", 1},
                                                      {"COM_FLTMODE3", 0},    {"COM_FLTMODE4", 4},    {"COM_FLTMODE5", 5},  {"COM_FLTMODE6", 3},
                                                      {"RC_MAP_KILL_SW", 7},  {"RC_MAP_RETURN_SW", 7}, {"RC5_MIN", 1000},   {"RC5_TRIM", 1500},
                                                      {"RC5_MAX", 2000},      {"RC7_MIN", 1000},      {"RC7_TRIM", 1500},   {"RC7_MAX", 2000}};
    for (const auto &[name, value] : modeInts) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
    }
    _params->addParameter(QStringLiteral("RC_KILLSWITCH_TH"), MAV_PARAM_TYPE_REAL32, 0.75f);
    // Sensors calibrated (the sensors test takes the accelerometer's calibration away first).
    const QList<QPair<const char *, int>> sensorInts = {{"CAL_GYRO0_ID", 2490378}, {"CAL_ACC0_ID", 2490378}, {"CAL_MAG0_ID", 396809},
                                                        {"CAL_MAG0_ROT", -1}, {"CAL_MAG0_PRIO", 75}, {"SENS_BOARD_ROT", 0}};
    for (const auto &[name, value] : sensorInts) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
    }
    _params->addParameter(QStringLiteral("SENS_BOARD_X_OFF"), MAV_PARAM_TYPE_REAL32, 0.0f);
    _params->addParameter(QStringLiteral("SENS_BOARD_Y_OFF"), MAV_PARAM_TYPE_REAL32, 0.0f);
    _params->addParameter(QStringLiteral("RC_RETURN_TH"), MAV_PARAM_TYPE_REAL32, 0.5f);
    // The copter's rate and attitude gains and the rate page's extra settings, at PX4's defaults.
    const QList<QPair<const char *, float>> copterGains = {{"MC_ROLLRATE_K", 1.0f},  {"MC_ROLLRATE_D", 0.003f},  {"MC_ROLLRATE_I", 0.2f},
                                                           {"MC_PITCHRATE_K", 1.0f}, {"MC_PITCHRATE_D", 0.003f}, {"MC_PITCHRATE_I", 0.2f},
                                                           {"MC_YAWRATE_K", 1.0f},   {"MC_YAWRATE_I", 0.1f},     {"MC_ROLL_P", 6.5f},
                                                           {"MC_PITCH_P", 6.5f},     {"MC_YAW_P", 2.8f},         {"THR_MDL_FAC", 0.0f}};
    for (const auto &[name, value] : copterGains) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_REAL32, value);
    }
    _params->addParameter(QStringLiteral("MC_AIRMODE"), MAV_PARAM_TYPE_INT32, 0);
    _linked.scripted->flightState().rcChannels.clear();
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == _linked.vehicle, 10000);
}

void tst_PX4SetupPages::cleanupTestCase()
{
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
    MOXTileNetworkAvailability::setForced(std::nullopt);
}

void tst_PX4SetupPages::failsafesPageRowsAndFilter()
{
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Failsafes")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("failsafes_row_battery")), 10000);
    const auto dotActive = [this](const char *row) {
        const QQuickItem *dot = _item(QStringLiteral("configRowDot"), QStringLiteral("failsafes_row_") + QLatin1String(row));
        return dot && dot->property("active").toBool();
    };
    // Rows without any parameter on the vehicle are not there; manual control loss shows (source MAVLink only).
    QVERIFY(!_item(QStringLiteral("failsafes_row_traffic")));
    QVERIFY(!_item(QStringLiteral("failsafes_row_quadchute")));
    QVERIFY(dotActive("battery"));
    QVERIFY(dotActive("geofence"));
    QVERIFY(dotActive("manualControl"));
    QVERIFY(!dotActive("imbalancedPropeller"));
    QVERIFY(_item(QStringLiteral("failsafes_severity_NAV_RCL_ACT")));
    QCOMPARE(_item(QStringLiteral("failsafes_severity_NAV_RCL_ACT"))->property("severity").toString(), QStringLiteral("none"));
    QCOMPARE(_item(QStringLiteral("failsafes_severity_COM_LOW_BAT_ACT"))->property("severity").toString(), QStringLiteral("return"));
    QCOMPARE(_item(QStringLiteral("failsafes_severity_GF_ACTION"))->property("severity").toString(), QStringLiteral("hold"));
    _screenshot(QStringLiteral("failsafes"));

    // "Active": the switched-off propeller check goes, the active rows stay.
    QVERIFY(_click(QStringLiteral("radioButtonBar_button1"), QStringLiteral("failsafes_filter")));
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("failsafes_row_imbalancedPropeller")), 10000);
    QVERIFY(_item(QStringLiteral("failsafes_row_battery")));
    QVERIFY(_click(QStringLiteral("radioButtonBar_button0"), QStringLiteral("failsafes_filter")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("failsafes_row_imbalancedPropeller")), 10000);
}

void tst_PX4SetupPages::rebootChipFollowsTheValue()
{
    // FD_ACT_EN needs a reboot: "Applies after reboot" until it differs from the value the page first saw.
    const QString chip = QStringLiteral("failsafes_rebootChip_FD_ACT_EN");
    QTRY_COMPARE_WITH_TIMEOUT(_text(chip), QStringLiteral("Applies after reboot"), 10000);
    Fact *detection = _linked.vehicle->parameterManager()->getParameter(-1, QStringLiteral("FD_ACT_EN"));
    detection->setRawValue(0);
    QTRY_COMPARE_WITH_TIMEOUT(_text(chip), QStringLiteral("Reboot required"), 10000);
    detection->setRawValue(1);
    QTRY_COMPARE_WITH_TIMEOUT(_text(chip), QStringLiteral("Applies after reboot"), 10000);
}

void tst_PX4SetupPages::returnLandAndCollisionPages()
{
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Return & Land")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("returnLand_row_route")), 10000);
    QVERIFY(_item(QStringLiteral("returnLand_row_descent")));
    // The overall vertical velocity limit is on (3 m/s): the landing rate is the firmware's.
    const QQuickItem *landSpeed = _find([](QQuickItem *item) { return item->property("caption").toString() == QLatin1String("Landing descent rate"); });
    QVERIFY(landSpeed);
    QVERIFY(!landSpeed->isEnabled());
    _screenshot(QStringLiteral("return_land"));

    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Collision")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("collision_row_prevention")), 10000);
    QVERIFY(!_item(QStringLiteral("configRowDot"), QStringLiteral("collision_row_prevention"))->property("active").toBool());
    QVERIFY(_item(QStringLiteral("collision_setting_showObstacleDistanceOverlay")));
}

void tst_PX4SetupPages::serialPortsPage()
{
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Ports")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("serialports_row_101")), 10000);
    // The page opens on the ports in use: TEL1, GPS1 and the RC port, not the free TEL2.
    QVERIFY(_item(QStringLiteral("serialports_row_201")));
    QVERIFY(_item(QStringLiteral("serialports_row_300")));
    QVERIFY(!_item(QStringLiteral("serialports_row_102")));
    QVERIFY(_text(QStringLiteral("serialports_count")).startsWith(QStringLiteral("Showing 3 of ")));
    // Each port's function box shows its whole function: the RC port's only function included.
    const QList<QPair<int, QString>> functions = {{101, QStringLiteral("MAVLink (instance 0)")}, {201, QStringLiteral("Main GPS")},
                                                  {300, QStringLiteral("RC Input")}};
    for (const auto &[port, function] : functions) {
        const QString name = QStringLiteral("serialports_function_%1").arg(port);
        QTRY_COMPARE_WITH_TIMEOUT(_item(name) ? _item(name)->property("displayText").toString() : QString(), function, 10000);
        QQuickItem *shown = _item(QStringLiteral("comboBox_text"), name);
        QVERIFY(shown);
        QQuickItem *comboBox = _item(name);
        const auto sizes = [&]() {
            return QStringLiteral("%1: box %2 (implicit %3, largest text %4), text %5 of %6, model %7")
                .arg(name)
                .arg(comboBox->width())
                .arg(comboBox->implicitWidth())
                .arg(comboBox->property("_largestTextWidth").toReal())
                .arg(shown->property("contentWidth").toReal())
                .arg(shown->width())
                .arg(comboBox->property("model").toStringList().join(QLatin1Char('|')));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(!shown->property("truncated").toBool() && shown->property("contentWidth").toReal() > 0, qPrintable(sizes()), 10000);
        // Drawn inside its box.
        QQuickItem *box = _item(name);
        QVERIFY2(box->width() >= shown->property("contentWidth").toReal() + shown->property("rightPadding").toReal(), qPrintable(name));
    }
    _screenshot(QStringLiteral("serial_ports"));
    QVERIFY(_click(QStringLiteral("serialports_filter_all")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("serialports_row_102")), 10000);

    // A baud change marks its port and shows the banner; "Revert Changes" puts the value back.
    Fact *baud = _linked.vehicle->parameterManager()->getParameter(-1, QStringLiteral("SER_TEL2_BAUD"));
    baud->setRawValue(57600);
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("serialports_reboot_text")),
                              QStringLiteral("1 port changed. Changes take effect after the vehicle reboots."), 10000);
    QVERIFY(_item(QStringLiteral("serialports_reboot_chip_102")));
    _screenshot(QStringLiteral("serial_ports_changed"));
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
    QVERIFY(_click(QStringLiteral("serialports_revert")));
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("SER_TEL2_BAUD")).toInt(), 921600, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("serialports_reboot_banner")), 10000);
}

void tst_PX4SetupPages::flightBehaviorPage()
{
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Flight Behavior")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("flightbehavior_enable_MPC_Z_VEL_ALL")), 10000);
    // Switched-off limits keep their magnitude: responsiveness -0.4 shows 0.4 with its slider off.
    QVERIFY(!_item(QStringLiteral("flightbehavior_enable_SYS_VEHICLE_RESP"))->property("checked").toBool());
    QVERIFY(!_item(QStringLiteral("flightbehavior_slider_SYS_VEHICLE_RESP"))->isEnabled());
    QVERIFY(_item(QStringLiteral("flightbehavior_enable_MPC_Z_VEL_ALL"))->property("checked").toBool());
    QVERIFY(_click(QStringLiteral("flightbehavior_enable_MPC_Z_VEL_ALL")));
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("MPC_Z_VEL_ALL")).toFloat(), -3.0f, 10000);
    QVERIFY(_click(QStringLiteral("flightbehavior_enable_MPC_Z_VEL_ALL")));
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("MPC_Z_VEL_ALL")).toFloat(), 3.0f, 10000);
    QVERIFY(_item(QStringLiteral("flightbehavior_turn_radius")));
    _screenshot(QStringLiteral("flight_behavior"));
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
}

void tst_PX4SetupPages::pidTuningTabs()
{
    QStringList warnings;
    const QMetaObject::Connection collect = connect(_engine.get(), &QQmlEngine::warnings, this, [&warnings](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) {
            warnings << error.toString();
        }
    });
    const auto checkWarnings = qScopeGuard([&] { disconnect(collect); });
    QSignalSpy modes(_linked.vehicle.data(), &Vehicle::pidTuningTelemetryModeChanged);
    // On the smallest window the station is made for, every tab's controls are in sight: no
    // scrolling needed to reach Stop or a gain.
    const QSize bigWindow = _window->size();
    _window->resize(1280, 720);
    const auto restoreSize = qScopeGuard([&] { _window->resize(bigWindow); });
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_PID Tuning")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("pidTuning_CopterRate")), 10000);
    QCOMPARE(_linked.vehicle->pidTuningTelemetryMode(), Vehicle::ModeRateAndAttitude);
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("pidTuning_slider_MC_ROLLRATE_K")), 10000);
    _screenshot(QStringLiteral("pid_tuning_rate_1280x720"));
    QTRY_VERIFY2_WITH_TIMEOUT(_tuningControlsOutsideTheWindow().isEmpty(), qPrintable(_tuningControlsOutsideTheWindow().join(QLatin1Char('\n'))), 10000);

    // Each switch takes the page of the tab left away and leaves the tuning telemetry in the mode
    // of the tab chosen, never off, whether the two tabs share their mode or not.
    struct TabCase {
        const char *tab;
        const char *page;
        Vehicle::PIDTuningTelemetryMode mode;
        bool vehicleHasGains;  // the copter has no velocity or position gains
    };
    const TabCase switches[] = {{"VelocityController", "CopterVelocity", Vehicle::ModeVelocityAndPosition, false},
                                {"PositionController", "CopterPosition", Vehicle::ModeVelocityAndPosition, false},
                                {"AttitudeController", "CopterAttitude", Vehicle::ModeRateAndAttitude, true},
                                {"RateController", "CopterRate", Vehicle::ModeRateAndAttitude, true}};
    QString shownPage = QStringLiteral("pidTuning_CopterRate");
    for (const TabCase &step : switches) {
        const QPointer<QQuickItem> leftPage = _item(shownPage);
        QVERIFY(leftPage);
        modes.clear();
        QVERIFY(_click(QStringLiteral("pidTuning_tab_") + QLatin1String(step.tab)));
        shownPage = QStringLiteral("pidTuning_") + QLatin1String(step.page);
        QTRY_VERIFY_WITH_TIMEOUT(leftPage.isNull() && _item(shownPage), 10000);
        QVERIFY2(_linked.vehicle->pidTuningTelemetryMode() == step.mode, step.tab);
        // A tab without any of its gains on the vehicle says so instead of showing no sliders.
        QTRY_COMPARE_WITH_TIMEOUT(_item(QStringLiteral("pidTuning_noGains")) != nullptr, !step.vehicleHasGains, 10000);
        if (!modes.isEmpty()) {
            QVERIFY2(modes.constLast().at(0).value<Vehicle::PIDTuningTelemetryMode>() == step.mode, step.tab);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(_tuningControlsOutsideTheWindow().isEmpty(), qPrintable(_tuningControlsOutsideTheWindow().join(QLatin1Char('\n'))), 10000);
        if (step.mode == Vehicle::ModeVelocityAndPosition && qstrcmp(step.page, "CopterVelocity") == 0) {
            _screenshot(QStringLiteral("pid_tuning_velocity"));
        }
    }

    // Leaving the page switches the tuning telemetry off (the default rates come back).
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Failsafes")));
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("pidTuning_CopterRate")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_linked.vehicle->pidTuningTelemetryMode(), Vehicle::ModeDisabled, 10000);
    // The page and its tabs load without a script error.
    const QStringList pageWarnings = warnings.filter(QStringLiteral("PX4Tuning"));
    QVERIFY2(pageWarnings.isEmpty(), qPrintable(pageWarnings.join(QLatin1Char('\n'))));
}

void tst_PX4SetupPages::failureInjectionPage()
{
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Failure Injection")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("failureinjection_inject")), 10000);
    QCOMPARE(_text(QStringLiteral("failureinjection_preview")),
             QStringLiteral("MAV_CMD_INJECT_FAILURE  param1=4  param2=1  param3=1  param4=0  (i=1)"));
    QVERIFY(_click(QStringLiteral("failureinjection_instance_3")));
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("failureinjection_preview")),
                              QStringLiteral("MAV_CMD_INJECT_FAILURE  param1=4  param2=1  param3=NaN  param4=5  (i=1, 3)"), 10000);
    QVERIFY(_click(QStringLiteral("failureinjection_inject")));
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(420), 1, 10000);
    // The scripted vehicle has no answer of its own for the command: the row shows the refusal.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("failureinjection_row_0")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_text(QStringLiteral("failureinjection_result")) != QStringLiteral("…"), 15000);
    _screenshot(QStringLiteral("failure_injection"));
}

void tst_PX4SetupPages::batteryPageFetchesAndFilters()
{
    QStringList warnings;
    const QMetaObject::Connection collect = connect(_engine.get(), &QQmlEngine::warnings, this, [&warnings](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) {
            warnings << error.toString();
        }
    });
    const auto stopCollecting = qScopeGuard([&] { disconnect(collect); });
    QVERIFY(!_linked.vehicle->parameterManager()->parameterExists(-1, QStringLiteral("BAT1_V_DIV")));
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Battery")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("battery_row_battery1")), 10000);
    // The left-out settings are asked for by name, once each, and appear on the battery's row.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("battery_calc_BAT1_V_DIV")), 15000);
    QCOMPARE(_params->readNames.count(QStringLiteral("BAT1_V_DIV")), 1);
    QCOMPARE(_params->readNames.count(QStringLiteral("BAT1_SOURCE")), 0);
    // Once loaded, the page shows the batteries in use: battery 2 (off) is hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("battery_loading")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("battery_row_battery2")), 10000);
    QVERIFY(_item(QStringLiteral("battery_row_levels")));
    QVERIFY(_click(QStringLiteral("radioButtonBar_button0"), QStringLiteral("battery_filter")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("battery_row_battery2")), 10000);
    // Without telemetry from the vehicle the calculators are off.
    QVERIFY(!_item(QStringLiteral("battery_calc_BAT1_V_DIV"))->isEnabled());
    _screenshot(QStringLiteral("battery"));
    const QStringList pageWarnings = warnings.filter(QStringLiteral("Battery"));
    QVERIFY2(pageWarnings.isEmpty(), qPrintable(pageWarnings.join(QLatin1Char('\n'))));
}

void tst_PX4SetupPages::rowPagesKeepTextsAndCardsInsideTheirRows()
{
    // On a narrow and a wide window, every row grows with its wrapped texts and its cards.
    struct PageCase {
        const char *component;
        const char *firstRow;
        const char *rowPrefix;
    };
    const PageCase pages[] = {{"Battery", "battery_row_battery1", "battery_row_"},
                              {"Failsafes", "failsafes_row_battery", "failsafes_row_"},
                              {"Return & Land", "returnLand_row_route", "returnLand_row_"},
                              {"Collision", "collision_row_prevention", "collision_row_"}};
    const QSize initialSize = _window->size();
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    for (const int width : {900, 1580}) {
        _window->resize(width, initialSize.height());
        for (const PageCase &page : pages) {
            QVERIFY(_click(QStringLiteral("vehicleConfig_component_") + QLatin1String(page.component)));
            QTRY_VERIFY_WITH_TIMEOUT(_item(QLatin1String(page.firstRow)), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("battery_loading")), 30000);
            if (qstrcmp(page.component, "Battery") == 0) {
                QVERIFY(_click(QStringLiteral("radioButtonBar_button0"), QStringLiteral("battery_filter")));
                QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("battery_row_battery2")), 10000);
            }
            QStringList faults;
            QTRY_VERIFY2_WITH_TIMEOUT((faults = _rowLayoutFaults(QLatin1String(page.rowPrefix))).isEmpty(),
                                      qPrintable(QStringLiteral("at %1 px:\n").arg(width) + faults.join(QLatin1Char('\n'))), 10000);
            const QString pageName = QString::fromLatin1(page.component).toLower().remove(QLatin1Char(' ')).replace(QLatin1Char('&'), QLatin1Char('_'));
            _screenshot(QStringLiteral("rows_%1_%2").arg(pageName).arg(width));
        }
    }
    _window->resize(initialSize);
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Battery")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("battery_calc_BAT1_V_DIV")), 15000);
}

void tst_PX4SetupPages::batteryCalculatorShowsThenWrites()
{
    // Battery 1 reports 16.4 V.
    _linked.scripted->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("battery_calc_BAT1_V_DIV")) && QuickItemProperty::of(_item(QStringLiteral("battery_calc_BAT1_V_DIV")), "enabled").toBool(), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(_text(QStringLiteral("battery_telemetry_battery1")).startsWith(QStringLiteral("16.4")),
                              qPrintable(_text(QStringLiteral("battery_telemetry_battery1"))), 10000);

    // A reading below 0.5 V (a bench supply left off) is refused; nothing is written.
    const int setsBefore = int(_params->receivedSets.count());
    _linked.scripted->flightState().batteryVoltage = 0.3;
    _linked.scripted->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(_text(QStringLiteral("battery_telemetry_battery1")).startsWith(QStringLiteral("0.3")), 10000);
    QVERIFY(_click(QStringLiteral("battery_calc_BAT1_V_DIV")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("batteryCalc_measured")), 10000);
    _item(QStringLiteral("batteryCalc_measured"))->setProperty("text", QStringLiteral("12"));
    QVERIFY(_click(QStringLiteral("batteryCalc_calculate")));
    QTRY_VERIFY_WITH_TIMEOUT(_text(QStringLiteral("batteryCalc_refusal")).contains(QStringLiteral("0.5 V")), 10000);
    QVERIFY(!_item(QStringLiteral("batteryCalc_set")));
    _screenshot(QStringLiteral("battery_divider_refused"));
    QVERIFY(_click(QStringLiteral("popupDialog_rejectButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("batteryCalc_measured")), 10000);
    _linked.scripted->flightState().batteryVoltage = 16.4;
    _linked.scripted->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(_text(QStringLiteral("battery_telemetry_battery1")).startsWith(QStringLiteral("16.4")), 10000);

    // Voltage divider: the new value is shown beside the old one, and written only on "Set".
    QVERIFY(_click(QStringLiteral("battery_calc_BAT1_V_DIV")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("batteryCalc_measured")), 10000);
    _item(QStringLiteral("batteryCalc_measured"))->setProperty("text", QStringLiteral("16.6"));
    QVERIFY(_click(QStringLiteral("batteryCalc_calculate")));
    const double expected = 10.1 * 16.6 / 16.4;
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("batteryCalc_proposal")),
                              QStringLiteral("Voltage divider: %1 → %2").arg(10.1, 0, 'f', 4).arg(expected, 0, 'f', 4), 10000);
    QCOMPARE(int(_params->receivedSets.count()), setsBefore);
    _screenshot(QStringLiteral("battery_divider"));
    QVERIFY(_click(QStringLiteral("batteryCalc_set")));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(_params->value(QStringLiteral("BAT1_V_DIV")).toDouble() - expected) < 1e-3, 10000);
    QVERIFY(_click(QStringLiteral("popupDialog_rejectButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("batteryCalc_measured")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
}

void tst_PX4SetupPages::flightModesPageFollowsTheTransmitter()
{
    QStringList warnings;
    const QMetaObject::Connection collect = connect(_engine.get(), &QQmlEngine::warnings, this, [&warnings](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) {
            warnings << error.toString();
        }
    });
    const auto stopCollecting = qScopeGuard([&] { disconnect(collect); });
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Flight Modes")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("flightModes_row_selection")), 10000);
    QVERIFY(_item(QStringLiteral("flightModes_row_kill")));
    // Kill (on above 0.75) and Return (above 0.5) share channel 7.
    QCOMPARE(_text(QStringLiteral("flightModes_conflict_7")),
             QStringLiteral("Channel 7: Return, Kill can be on at the same time. Use separate channels, or thresholds that do not overlap."));
    QVERIFY(_text(QStringLiteral("flightModes_inputSource")).endsWith(QStringLiteral("RC input is not used, so the mode channel and switches have no effect.")));
    QCOMPARE(_text(QStringLiteral("flightModes_live_kill")), QStringLiteral("No RC input"));
    QVERIFY(!_item(QStringLiteral("flightModes_stripMarker")));

    // The transmitter: mode channel high (slot 6), channel 7 fully on.
    _linked.scripted->flightState().rcChannels = {1500, 1500, 1100, 1500, 1900, 1000, 2000, 1500};
    _linked.scripted->sendRcChannels();
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("flightModes_live_kill")), QStringLiteral("On · 2000 µs"), 10000);
    QVERIFY(_item(QStringLiteral("flightModes_stripMarker")));
    QCOMPARE(_item(QStringLiteral("flightModes_slotActive_6"))->opacity(), 1.0);
    QCOMPARE(_item(QStringLiteral("flightModes_slotActive_1"))->opacity(), 0.0);
    _screenshot(QStringLiteral("flight_modes"));
    // Two seconds of silence: the live display clears.
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("flightModes_live_kill")), QStringLiteral("No RC input"), 10000);
    QVERIFY(!_item(QStringLiteral("flightModes_stripMarker")));

    // Choosing buttons turns the mode channel off on the vehicle.
    QVERIFY(_click(QStringLiteral("radioButtonBar_button1"), QStringLiteral("flightModes_method")));
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("RC_MAP_FLTMODE")).toInt(), 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("flightModes_button_3")), 10000);
    QVERIFY(_click(QStringLiteral("flightModes_button_3")));
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("RC_MAP_FLTM_BTN")).toInt(), 4, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
    const QStringList pageWarnings = warnings.filter(QStringLiteral("PX4FlightModes"));
    QVERIFY2(pageWarnings.isEmpty(), qPrintable(pageWarnings.join(QLatin1Char('\n'))));
}

void tst_PX4SetupPages::escCalibrationDialog()
{
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_ESC")));
    // No output protocol parameters: the PWM calibration is offered, no DShot rows.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("esc_row_calibration")), 10000);
    QVERIFY(!_item(QStringLiteral("esc_row_dshotOutput")));
    const int before = _commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION);
    QVERIFY(_click(QStringLiteral("esc_calibrateButton")));
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("escCalibration_text")), QStringLiteral("Starting ESC calibration..."), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION), before + 1, 10000);
    QCOMPARE(_commands->received().constLast().params[6], 1.0f);
    QVERIFY(!_item(QStringLiteral("popupDialog_acceptButton"))->isEnabled());
    _linked.scripted->sendStatusText(QStringLiteral("[cal] calibration started: 2 esc"));
    _linked.scripted->sendStatusText(QStringLiteral("[cal] Connect battery now"));
    QTRY_VERIFY_WITH_TIMEOUT(_text(QStringLiteral("escCalibration_text")).contains(QStringLiteral("Connect the battery now and calibration will begin.")), 10000);
    _screenshot(QStringLiteral("esc_calibration"));
    _linked.scripted->sendStatusText(QStringLiteral("[cal] Battery connected"));
    _linked.scripted->sendStatusText(QStringLiteral("[cal] calibration done: esc"));
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("escCalibration_text")),
                              QStringLiteral("Calibration complete. You can disconnect your battery now if you like."), 10000);
    QVERIFY(_click(QStringLiteral("popupDialog_acceptButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("escCalibration_text")), 10000);
}

void tst_PX4SetupPages::sensorsAccelerometerRunThroughThePanel()
{
    QObject *globals = _window->findChild<QObject *>(QStringLiteral("globals"));
    QVERIFY(globals);
    const auto navigationBlocked = [globals]() { return !globals->property("navigationBlockedReason").toString().isEmpty(); };
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Sensors")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("px4Sensors_cal_accel")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("px4Sensors_bannerText")), QStringLiteral("Sensors are ready"), 10000);
    QVERIFY(_item(QStringLiteral("px4Sensors_calibrate_level"))->isEnabled());
    // The stage draws the 3D vehicle, or its still picture on the software renderer.
    const bool software = !_rendererSuffix().isEmpty();

    // Without an accelerometer calibration the level calibration waits for it.
    Fact *accelId = _linked.vehicle->parameterManager()->getParameter(-1, QStringLiteral("CAL_ACC0_ID"));
    accelId->setRawValue(0);
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("CAL_ACC0_ID")).toInt(), 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("px4Sensors_calibrate_level")), "enabled") == QVariant(false), 10000);
    QVERIFY(_text(QStringLiteral("px4Sensors_bannerText")).endsWith(QStringLiteral("need calibration before flight: Accelerometer")));
    QCOMPARE(_text(QStringLiteral("px4Sensors_calStatus_accel")), QStringLiteral("Needs calibration"));

    // The panel opens ready on all six sides; Start sends the accelerometer calibration.
    QVERIFY(_click(QStringLiteral("px4Sensors_calibrate_accel")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("sensorsPanel_start")), 10000);
    QCOMPARE(_text(QStringLiteral("sensorsPanel_chip")), QStringLiteral("6 sides"));
    QCOMPARE(_text(QStringLiteral("sensorsPanel_large")), QStringLiteral("Ready to calibrate"));
    const int before = _commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION);
    QVERIFY(_click(QStringLiteral("sensorsPanel_start")));
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION), before + 1, 10000);
    QCOMPARE(_commands->received().constLast().params[4], 1.0f);
    QTRY_VERIFY_WITH_TIMEOUT(navigationBlocked(), 10000);
    QCOMPARE(_text(QStringLiteral("sensorsPanel_large")), QStringLiteral("Starting…"));

    // The vehicle's side sequence: level first, then the suggestion follows the route.
    _linked.scripted->sendStatusText(QStringLiteral("[cal] calibration started: 2 accel"));
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("sensorsPanel_chip")), QStringLiteral("0 of 6 sides done"), 10000);
    QCOMPARE(_text(QStringLiteral("sensorsPanel_large")), QStringLiteral("Next: Level"));
    const QList<QPair<const char *, const char *>> sides = {{"down", "Level"},  {"front", "Nose down"}, {"left", "Left side"},
                                                            {"back", "Tail down"}, {"right", "Right side"}, {"up", "Upside down"}};
    int done = 0;
    for (const auto &[word, name] : sides) {
        _linked.scripted->sendStatusText(QStringLiteral("[cal] %1 orientation detected").arg(QLatin1String(word)));
        QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("sensorsPanel_large")), QStringLiteral("Hold still"), 10000);
        QCOMPARE(_text(QStringLiteral("sensorsStage_caption")), QStringLiteral("%1 - Hold still").arg(QLatin1String(name)));
        _linked.scripted->sendStatusText(QStringLiteral("[cal] progress <%1>").arg(done * 16 + 8));
        if (done == 1) {
            QTRY_VERIFY_WITH_TIMEOUT(_item(software ? QStringLiteral("sensorsStage_still") : QStringLiteral("sensorsStage_view")), 10000);
            QVERIFY(!_item(software ? QStringLiteral("sensorsStage_view") : QStringLiteral("sensorsStage_still")));
            _screenshot(QStringLiteral("sensors_accel_running") + _rendererSuffix());
        }
        _linked.scripted->sendStatusText(QStringLiteral("[cal] %1 side done, rotate to a different side").arg(QLatin1String(word)));
        ++done;
        QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("sensorsPanel_chip")), QStringLiteral("%1 of 6 sides done").arg(done), 10000);
        QCOMPARE(_text(QStringLiteral("sensorsPanel_large")), QStringLiteral("%1 done").arg(QLatin1String(name)));
        QCOMPARE(_text(QStringLiteral("sensorsPanel_small")), done < 6 ? QStringLiteral("Now place it on another side.") : QString());
        if (done < 6) {
            // The stage shows the side to use next, which is the next of the sequence.
            QCOMPARE(_text(QStringLiteral("sensorsStage_caption")), QLatin1String(sides.at(done).second));
        }
    }
    QVERIFY(navigationBlocked());

    // The firmware stores the calibration; the station reads it back after the run.
    _params->setValue(QStringLiteral("CAL_ACC0_ID"), 2490378);
    _linked.scripted->sendStatusText(QStringLiteral("[cal] calibration done: accel"));
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("sensorsPanel_large")), QStringLiteral("Accelerometer calibrated"), 10000);
    QCOMPARE(_text(QStringLiteral("sensorsPanel_chip")), QStringLiteral("Calibrated"));
    QCOMPARE(_text(QStringLiteral("sensorsStage_caption")), QStringLiteral("All sides done"));
    QTRY_VERIFY_WITH_TIMEOUT(!navigationBlocked(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(accelId->rawValue().toInt(), 2490378, 15000);
    _screenshot(QStringLiteral("sensors_accel_done") + _rendererSuffix());
    QVERIFY(_click(QStringLiteral("sensorsPanel_done")));
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("sensorsPanel_start")) && !_item(QStringLiteral("sensorsPanel_done")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("px4Sensors_calibrate_level")), "enabled").toBool(), 10000);
    QCOMPARE(_text(QStringLiteral("px4Sensors_bannerText")), QStringLiteral("Sensors are ready"));
}

void tst_PX4SetupPages::airframePageShowsTheVehicle()
{
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Airframe")));
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("airframe_currentName")), QStringLiteral("Generic Quadcopter"), 10000);
    // The vehicle's own frame type is selected and its airframe marked; nothing to apply yet.
    QVERIFY(_item(QStringLiteral("airframe_card_Quadrotorx")));
    QVERIFY(_item(QStringLiteral("airframe_row_4001")));
    QCOMPARE(_text(QStringLiteral("airframe_hint")), QStringLiteral("Choose an airframe, then click 'Apply and Restart'."));
    QVERIFY(!_item(QStringLiteral("airframe_apply")));
    // The frame type cards wrap into rows inside the window; none runs past its right edge.
    QStringList cutCards;
    int cards = 0;
    const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        if (!item->isVisible()) {
            return;
        }
        if (item->objectName().startsWith(QLatin1String("airframe_card_"))) {
            const QRectF box = item->mapRectToScene(item->boundingRect());
            if (box.right() > _window->width()) {
                cutCards << QStringLiteral("%1 ends at %2").arg(item->objectName()).arg(box.right());
            }
            ++cards;
        }
        for (QQuickItem *child : item->childItems()) {
            visit(child);
        }
    };
    visit(_window->contentItem());
    QVERIFY2(cards >= 8, qPrintable(QString::number(cards)));
    QVERIFY2(cutCards.isEmpty(), qPrintable(cutCards.join(QStringLiteral(", ")) + QStringLiteral(" in a window of %1").arg(_window->width())));
    _screenshot(QStringLiteral("airframe"));
}

void tst_PX4SetupPages::filterAndCardsNarrowTheChoice()
{
    // The filter starts on the vehicle's category: copters only.
    QVERIFY(!_item(QStringLiteral("airframe_card_StandardPlane")));
    QVERIFY(_click(QStringLiteral("radioButtonBar_button2"), QStringLiteral("airframe_filter"))); // "Plane"
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("airframe_card_StandardPlane")), 10000);
    QVERIFY(!_item(QStringLiteral("airframe_card_Quadrotorx")));
    QVERIFY(_click(QStringLiteral("airframe_card_StandardPlane")));
    QVERIFY(_click(QStringLiteral("airframe_row_2100")));
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("airframe_hint")),
                              QStringLiteral("Selected: Generic Standard Plane (2100). Click 'Apply and Restart' to change the airframe."), 10000);
    // Discard drops the choice; picking again brings it back.
    QVERIFY(_click(QStringLiteral("airframe_discard")));
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("airframe_apply")), 10000);
    QVERIFY(_click(QStringLiteral("airframe_row_2100")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("airframe_apply")), 10000);
    _screenshot(QStringLiteral("airframe_choice"));
}

void tst_PX4SetupPages::applyWritesAndRestarts()
{
    QVERIFY(_click(QStringLiteral("airframe_apply")));
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("popupDialog_title")), QStringLiteral("Apply and Restart"), 10000);
    _screenshot(QStringLiteral("airframe_apply_dialog"));
    QVERIFY(_click(QStringLiteral("popupDialog_acceptButton")));
    QTRY_VERIFY_WITH_TIMEOUT(_setsOf(QStringLiteral("SYS_AUTOSTART"), 2100) >= 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(_setsOf(QStringLiteral("SYS_AUTOCONFIG"), 1) >= 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle.isNull(), 30000);
}

void tst_PX4SetupPages::planeTuningTabs()
{
    // A PX4 plane (the copter is gone after its restart) with its rate, attitude and some of its
    // total energy controller gains: no throttle integrator, no roll feedforward, no climb and
    // sink limits.
    VehicleTestSupport::LinkedVehicle plane;
    ScriptedVehicle::Options options;
    options.systemId = 83;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_FIXED_WING;
    QVERIFY(plane.start(options, QStringLiteral("PX4 plane tuning link")));
    const auto stopPlane = qScopeGuard([&] { plane.scripted->stop(); });
    ScriptedVehicleParameters *params = ScriptedVehicleParameters::install(*plane.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*plane.scripted);
    {
        const QList<QPair<const char *, int>> ints = {{"SYS_AUTOSTART", 2100}, {"SYS_AUTOCONFIG", 0}, {"MAV_SYS_ID", 83}, {"COM_RC_IN_MODE", 1},
                                                      {"CAL_GYRO0_ID", 2490378}, {"CAL_ACC0_ID", 2490378}, {"CAL_MAG0_ID", 396809}};
        for (const auto &[name, value] : ints) {
            params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
        }
        const QList<QPair<const char *, float>> gains = {{"FW_RR_P", 0.05f},       {"FW_RR_I", 0.1f},        {"FW_RR_D", 0.003f},
                                                         {"FW_RR_FF", 0.5f},       {"FW_PR_P", 0.08f},       {"FW_PR_I", 0.1f},
                                                         {"FW_PR_D", 0.0f},        {"FW_PR_FF", 0.5f},       {"FW_YR_P", 0.05f},
                                                         {"FW_YR_I", 0.1f},        {"FW_YR_D", 0.0f},        {"FW_YR_FF", 0.3f},
                                                         {"FW_R_TC", 0.4f},        {"FW_P_TC", 0.4f},        {"FW_T_ALT_TC", 5.0f},
                                                         {"FW_T_HRATE_FF", 0.3f},  {"FW_T_PTCH_DAMP", 0.1f}, {"FW_T_I_GAIN_PIT", 0.1f},
                                                         {"FW_T_TAS_TC", 5.0f},    {"FW_T_THR_DAMPING", 0.1f}, {"FW_T_SPDWEIGHT", 1.0f}};
        for (const auto &[name, value] : gains) {
            params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_REAL32, value);
        }
    }
    plane.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(plane.vehicle->parameterManager()->parametersReady(), 45000);
    MultiVehicleManager::instance()->setActiveVehicle(plane.vehicle);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == plane.vehicle, 10000);

    const QSize bigWindow = _window->size();
    _window->resize(1280, 720);
    const auto restoreSize = qScopeGuard([&] { _window->resize(bigWindow); });
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_PID Tuning")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("pidTuning_PlaneRate")), 10000);
    QVERIFY(_item(QStringLiteral("pidTuning_tab_AttitudeController")));

    // The total energy controller's tab: altitude and airspeed charted, and only the gains the
    // plane has; the axis without any is not offered.
    QVERIFY(_click(QStringLiteral("pidTuning_tab_TECS")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("pidTuning_PlaneTECS")), 10000);
    QCOMPARE(plane.vehicle->pidTuningTelemetryMode(), Vehicle::ModeAltitudeAndAirspeed);
    QVERIFY(_item(QStringLiteral("pidTuning_axisButton_Altitude")));
    QVERIFY(_item(QStringLiteral("pidTuning_axisButton_Airspeed")));
    QVERIFY(!_item(QStringLiteral("pidTuning_axisButton_ClimbandSink")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("pidTuning_slider_FW_T_ALT_TC")), 10000);
    QObject *valueAxis = _item(QStringLiteral("pidTuning_PlaneTECS"))->property("valueAxis").value<QObject *>();
    QVERIFY(valueAxis);
    QCOMPARE(valueAxis->property("titleText").toString(), QStringLiteral("m"));
    QTRY_VERIFY2_WITH_TIMEOUT(_tuningControlsOutsideTheWindow().isEmpty(), qPrintable(_tuningControlsOutsideTheWindow().join(QLatin1Char('\n'))), 10000);

    QVERIFY(_click(QStringLiteral("pidTuning_axisButton_Airspeed")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("pidTuning_slider_FW_T_TAS_TC")), 10000);
    QVERIFY(_item(QStringLiteral("pidTuning_slider_FW_T_THR_DAMPING")));
    QVERIFY(!_item(QStringLiteral("pidTuning_slider_FW_T_THR_INTEG")));
    QVERIFY(!_item(QStringLiteral("pidTuning_slider_FW_T_ALT_TC")));
    QCOMPARE(valueAxis->property("titleText").toString(), QStringLiteral("m/s"));
    QCOMPARE(_text(QStringLiteral("pidTuning_chartTitle")), QStringLiteral("Airspeed TECS"));
    QTRY_VERIFY2_WITH_TIMEOUT(_tuningControlsOutsideTheWindow().isEmpty(), qPrintable(_tuningControlsOutsideTheWindow().join(QLatin1Char('\n'))), 10000);
    _screenshot(QStringLiteral("pid_tuning_tecs_1280x720"));

    // Back to the rate tab: the rate telemetry, not none.
    QVERIFY(_click(QStringLiteral("pidTuning_tab_RateController")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("pidTuning_PlaneRate")) && !_item(QStringLiteral("pidTuning_PlaneTECS")), 10000);
    QCOMPARE(plane.vehicle->pidTuningTelemetryMode(), Vehicle::ModeRateAndAttitude);
}

int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_PX4SetupPages"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_PX4SetupPages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PX4SetupPages.moc"
