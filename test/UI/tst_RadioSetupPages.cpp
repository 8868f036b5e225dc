// The radio calibration, flight modes and airspeed pages of an ArduPilot copter in the main
// window under a virtual X server, driven by pointer clicks and keys: the "Not Ready" refusal
// without RC, the "Zero Trims" question, a whole stick calibration from the vehicle's RC_CHANNELS
// (the sticks are held until the page moves on) ending in the PARAM_SETs the vehicle receives;
// the active flight-mode slot following live RC and the simple mode chosen with the keyboard;
// the airspeed page of an analog sensor. Pictures of every page in both palettes are kept in the
// build folder ("screenshots").

#include "QuickItemProperty.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "MainWindowTestSupport.h"
#include "MOXPalette.h"
#include "MOXTileNetworkAvailability.h"
#include "ParameterManager.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <memory>

// Starts one main window and one simulated ArduPilot quadrotor in initTestCase, then lets the page
// tests share them through _window, _linked and _params. Each test finds items by object name,
// clicks or types as an operator would, and waits for the page to react; results that must reach
// the vehicle are read from _params, the vehicle's own side. Qt Test runs the private slots in the
// order they are declared, and radioCalibration expects a vehicle that has sent no RC yet, so it
// has to stay ahead of flightModes, which sends RC.
class tst_RadioSetupPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void radioCalibration();
    void flightModes();
    void airspeed();

private:
    QQuickItem *_item(const QString &name) const;
    bool _click(const QString &name);
    bool _openComponent(const QString &name);
    void _screenshot(const QString &name);
    QString _status() const;
    /// The vehicle sends these RC values until the calibration's instruction changes.
    bool _holdUntilNextStep(const QList<uint16_t> &values);
    bool _sendRc(const QList<uint16_t> &values);

    QString _outputDir;
    // Save path of the station during the run; the folder is deleted together with the test
    // object.
    QTemporaryDir _home;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    // Not owned: the window belongs to _engine and is gone once that is reset.
    QQuickWindow *_window = nullptr;
    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleParameters *_params = nullptr;
};

// Searches depth first from the window's content item and returns the first match in child order.
// Null means "absent" as well as "present but hidden", which is why the tests can use !_item(...)
// to see that a dialog has closed. Pages create and destroy their items, so look an item up again
// by name rather than keep the pointer across a page change.
QQuickItem *tst_RadioSetupPages::_item(const QString &name) const
{
    // A std::function because the search calls itself, which a lambda stored in an auto variable
    // cannot do by name.
    std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *item) -> QQuickItem * {
        // A hidden item ends the search of its whole branch, so nothing inside a closed page is
        // found.
        if (!item->isVisible()) {
            return nullptr;
        }
        if (item->objectName() == name) {
            return item;
        }
        // The visual children, not the QObject children: delegates of a Repeater are found only
        // this way.
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = search(child)) {
                return found;
            }
        }
        return nullptr;
    };
    return search(_window->contentItem());
}

// Returns false after 10 s instead of failing the test itself, so callers wrap it in QVERIFY. True
// means that the click was sent, not that the page has acted on it; callers wait for the effect.
bool tst_RadioSetupPages::_click(const QString &name)
{
    QQuickItem *item = nullptr;
    // The item is looked up afresh at each poll. The width test keeps out an item that has not
    // been laid out yet, whose computed centre would lie on its edge.
    if (!QTest::qWaitFor([&]() { return (item = _item(name)) && item->isEnabled() && item->width() > 0; }, 10000)) {
        qWarning() << "nothing enabled to click:" << name;
        return false;
    }
    // Scene coordinates are the window's coordinates. An item 100 by 40 at (200, 100) is clicked
    // at (250, 120).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

// The name is the component's title, spaces included: "Flight Modes" looks for
// "vehicleConfig_component_Flight Modes". The wait in _click covers the time the view needs to
// show its entries.
bool tst_RadioSetupPages::_openComponent(const QString &name)
{
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    return _click(QStringLiteral("vehicleConfig_component_") + name);
}

void tst_RadioSetupPages::_screenshot(const QString &name)
{
    for (const MOXPalette::Theme theme : {MOXPalette::Dark, MOXPalette::Light}) {
        MOXPalette::setGlobalTheme(theme);
        QTest::qWait(200);  // one frame in the new colours
        const QImage image = _window->grabWindow();
        // "radio_idle" gives radio_setup_radio_idle_dark.png and radio_setup_radio_idle_light.png.
        QVERIFY(image.save(_outputDir + QStringLiteral("/radio_setup_%1_%2.png").arg(name, theme == MOXPalette::Dark ? QStringLiteral("dark")
                                                                                                                        : QStringLiteral("light"))));
        // A window that painted nothing has hardly more than one colour, so a blank picture fails
        // here.
        QVERIFY(ScreenshotTestSupport::distinctColors(image) > 20);
    }
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
}

// Empty when the status is not shown, so for _holdUntilNextStep a vanished status counts as a
// changed one.
QString tst_RadioSetupPages::_status() const
{
    QQuickItem *status = _item(QStringLiteral("rcCalibration_status"));
    return status ? status->property("text").toString() : QString();
}

bool tst_RadioSetupPages::_sendRc(const QList<uint16_t> &values)
{
    // The spy exists before the message goes out, so an early signal is not missed.
    QSignalSpy received(_linked.vehicle.data(), &Vehicle::rcChannelsClampedChanged);
    // sendRcChannels takes no values; it is the flight state that carries them.
    _linked.scripted->flightState().rcChannels = values;
    _linked.scripted->sendRcChannels();
    // wait() counts only signals that arrive while it runs; the second test accepts one that was
    // delivered before it began.
    return received.wait(10000) || !received.isEmpty();
}

bool tst_RadioSetupPages::_holdUntilNextStep(const QList<uint16_t> &values)
{
    const QString before = _status();
    // The condition itself sends, so every poll repeats the stick position, and the text is
    // compared only after the station has taken the values in.
    return QTest::qWaitFor([&] { return _sendRc(values) && _status() != before; }, 30000);
}

void tst_RadioSetupPages::initTestCase()
{
    // A failure in initTestCase keeps Qt Test from running the page tests at all.
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_RadioSetupPages");
    MOXTileNetworkAvailability::setForced(false);
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_home.path());
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->resize(1500, 1000);
    // Clicks and window grabs need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    ScriptedVehicle::Options options;
    options.systemId = 66;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_QUADROTOR;
    options.heartbeatIntervalMs = 500;
    QVERIFY(_linked.start(options, QStringLiteral("Radio pages link")));
    (void) ScriptedVehicleCommands::install(*_linked.scripted);
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    _params->addParameter(QStringLiteral("FRAME_CLASS"), MAV_PARAM_TYPE_INT8, 1);
    // In channel order: maps[channel - 1] puts roll on 1, pitch on 2, throttle on 3 and yaw on 4.
    // The stick positions in radioCalibration rely on this.
    const char *maps[] = {"RCMAP_ROLL", "RCMAP_PITCH", "RCMAP_THROTTLE", "RCMAP_YAW"};
    for (int channel = 1; channel <= 8; ++channel) {
        if (channel <= 4) {
            _params->addParameter(QString::fromLatin1(maps[channel - 1]), MAV_PARAM_TYPE_INT8, channel);
        }
        // The starting ranges differ from what the calibration ends with (RC3_MAX goes from 1900
        // to 2000, RC4_MIN from 1100 to 1005), so an untouched parameter cannot pass the checks.
        _params->addParameter(QStringLiteral("RC%1_MIN").arg(channel), MAV_PARAM_TYPE_INT16, 1100);
        _params->addParameter(QStringLiteral("RC%1_MAX").arg(channel), MAV_PARAM_TYPE_INT16, 1900);
        _params->addParameter(QStringLiteral("RC%1_TRIM").arg(channel), MAV_PARAM_TYPE_INT16, 1500);
        _params->addParameter(QStringLiteral("RC%1_REVERSED").arg(channel), MAV_PARAM_TYPE_INT8, 0);
        if (channel >= 6) {
            _params->addParameter(QStringLiteral("RC%1_OPTION").arg(channel), MAV_PARAM_TYPE_INT16, 0);
        }
    }
    // FLTMODE1 to FLTMODE6 get the values 0 to 5, a different mode for each slot.
    for (int slot = 1; slot <= 6; ++slot) {
        _params->addParameter(QStringLiteral("FLTMODE%1").arg(slot), MAV_PARAM_TYPE_INT8, slot - 1);
    }
    _params->addParameter(QStringLiteral("FLTMODE_CH"), MAV_PARAM_TYPE_INT8, 5);
    _params->addParameter(QStringLiteral("SIMPLE"), MAV_PARAM_TYPE_INT8, 0);
    _params->addParameter(QStringLiteral("SUPER_SIMPLE"), MAV_PARAM_TYPE_INT8, 0);
    _params->addParameter(QStringLiteral("ARSPD_TYPE"), MAV_PARAM_TYPE_INT8, 2);
    _params->addParameter(QStringLiteral("ARSPD_USE"), MAV_PARAM_TYPE_INT8, 1);
    _params->addParameter(QStringLiteral("ARSPD_PIN"), MAV_PARAM_TYPE_INT8, 15);
    _params->addParameter(QStringLiteral("ARSPD_RATIO"), MAV_PARAM_TYPE_REAL32, 2.0f);
    _params->addParameter(QStringLiteral("ARSPD_BUS"), MAV_PARAM_TYPE_INT8, 1);
    // The parameters were added after the link had started, so the whole list is asked for now.
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
    // The pages show the active vehicle, so its own parameters being ready is not enough: the
    // manager must have made it active and announced it as ready.
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == _linked.vehicle
                                 && MultiVehicleManager::instance()->parameterReadyVehicleAvailable(), 10000);
}

void tst_RadioSetupPages::cleanupTestCase()
{
    // Null when initTestCase ended before the vehicle was created; the clean-up runs even then.
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
    MOXTileNetworkAvailability::setForced(std::nullopt);
}

void tst_RadioSetupPages::radioCalibration()
{
    QVERIFY(_openComponent(QStringLiteral("Radio")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("rcCalibration_next")), 10000);
    _screenshot(QStringLiteral("radio_idle"));

    // No RC yet: refused with the reason.
    QVERIFY(_click(QStringLiteral("rcCalibration_next")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("simpleMessageDialog_text")), 10000);
    // The refusal and the later question use the same object name, so only the text tells them
    // apart.
    QCOMPARE(_item(QStringLiteral("simpleMessageDialog_text"))->property("text").toString(), QStringLiteral("Please turn on RC transmitter."));
    QVERIFY(_click(QStringLiteral("popupDialog_acceptButton")));
    // The old dialog must be gone, or the wait for the next one would find this one.
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("simpleMessageDialog_text")), 10000);

    // Sticks centred, throttle low: the monitor shows eight channels.
    const QList<uint16_t> rest{1500, 1500, 1000, 1500, 1500, 1500, 1500, 1500};
    QVERIFY(_sendRc(rest));
    // Rows count from 0, so row 7 is the eighth channel.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("channelMonitor_row7")), 10000);
    QVERIFY(_click(QStringLiteral("rcCalibration_next")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("simpleMessageDialog_text")), 10000);
    QVERIFY(_item(QStringLiteral("simpleMessageDialog_text"))->property("text").toString().contains(QStringLiteral("props are removed")));
    _screenshot(QStringLiteral("radio_zero_trims"));
    QVERIFY(_click(QStringLiteral("popupDialog_acceptButton")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("rcCalibration_cancel")) && QuickItemProperty::of(_item(QStringLiteral("rcCalibration_cancel")), "enabled").toBool(), 10000);
    QVERIFY(!_item(QStringLiteral("rcCalibration_mode"))->isEnabled());
    _screenshot(QStringLiteral("radio_calibrating"));

    // Centre the sticks and go on: the trims are taken.
    QVERIFY(_sendRc(rest));
    QVERIFY(_click(QStringLiteral("rcCalibration_next")));
    // Works on a copy and counts channels from 0: with(rest, 2, 2000) gives 1500, 1500, 2000, 1500
    // and so on, while rest keeps its throttle of 1000.
    const auto with = [](QList<uint16_t> values, int channel, uint16_t value) {
        values[channel] = value;
        return values;
    };
    // 1010 and not the 1000 of rest, so that RC3_TRIM shows the value came from the throttle-down
    // step.
    QList<uint16_t> idle = with(rest, 2, 1010);
    // The holds must follow the order of the page's instructions. Each uses a different end value,
    // so a mixed-up channel or side shows in the stored ranges.
    QVERIFY(_holdUntilNextStep(with(rest, 2, 2000))); // throttle up
    QVERIFY(_holdUntilNextStep(idle));                 // throttle down
    QVERIFY(_holdUntilNextStep(with(idle, 3, 1990)));  // yaw right
    QVERIFY(_holdUntilNextStep(with(idle, 3, 1005)));  // yaw left
    QVERIFY(_holdUntilNextStep(with(idle, 0, 1995)));  // roll right
    QVERIFY(_holdUntilNextStep(with(idle, 0, 1002)));  // roll left
    QVERIFY(_holdUntilNextStep(with(idle, 1, 1980)));  // pitch up
    QVERIFY(_holdUntilNextStep(with(idle, 1, 1020)));  // pitch down
    QVERIFY(_click(QStringLiteral("rcCalibration_next"))); // switches moved
    QVERIFY(_click(QStringLiteral("rcCalibration_next"))); // done
    // Compared with QVariant(false) because an invalid variant would also convert to false.
    QTRY_VERIFY_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("rcCalibration_cancel")), "enabled") == QVariant(false), 10000);

    // Stored on the vehicle: ranges, the throttle's trim at its low end, pitch stored reversed.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("RC3_MAX")).toInt(), 2000, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("RC3_TRIM")).toInt(), 1010, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("RC4_MIN")).toInt(), 1005, 10000);
    // Pitch up was held at the high end (1980), which is stored as reversed; roll right was high
    // too (1995) and stays normal.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("RC2_REVERSED")).toInt(), 1, 10000);
    // No wait: it was 0 from the start, so waiting for 0 would show nothing.
    QCOMPARE(_params->value(QStringLiteral("RC1_REVERSED")).toInt(), 0);
    _screenshot(QStringLiteral("radio_done"));
}

void tst_RadioSetupPages::flightModes()
{
    QVERIFY(_openComponent(QStringLiteral("Flight Modes")));
    // Slot labels count from 0 (label 5 is slot 6), while the option labels and fields below carry
    // the channel number itself.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("flightModes_slotLabel5")), 10000);
    // Channel 5 at 1800 selects slot 6, channel 7 high switches its option.
    QVERIFY(_sendRc({1500, 1500, 1000, 1500, 1800, 1000, 1900, 1000}));
    // Compares two labels with each other instead of with a fixed colour, so the check does not
    // depend on the palette.
    QTRY_VERIFY_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("flightModes_slotLabel5")), "color")
                                 != _item(QStringLiteral("flightModes_slotLabel0"))->property("color"), 10000);
    // Channel 7 is at 1900 and channel 8 at 1000 in the same message, so their labels have to
    // differ.
    QVERIFY(_item(QStringLiteral("flightModes_optionLabel7"))->property("color") != _item(QStringLiteral("flightModes_optionLabel8"))->property("color"));
    // This vehicle gives no list of channel options: the option's number is shown to edit, not an
    // empty list.
    QQuickItem *optionField = _item(QStringLiteral("flightModes_optionField7"));
    QVERIFY(optionField);
    QVERIFY(!_item(QStringLiteral("flightModes_optionCombo7")));
    QVERIFY(!optionField->property("text").toString().isEmpty());

    // "Simple Mode" chosen with the keyboard: Off -> Simple writes 63 to SIMPLE.
    QVERIFY(_click(QStringLiteral("flightModes_simpleMode")));
    QQuickItem *combo = _item(QStringLiteral("flightModes_simpleMode"));
    // The keys are meant for the open list, so they wait until the popup has finished opening.
    QTRY_VERIFY_WITH_TIMEOUT(combo->property("popup").value<QObject *>()->property("opened").toBool(), 10000);
    QTest::keyClick(_window, Qt::Key_Down);
    QTest::keyClick(_window, Qt::Key_Return);
    // 63 is binary 111111: six bits, as many as there are flight-mode slots.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("SIMPLE")).toInt(), 63, 10000);
    QCOMPARE(_params->value(QStringLiteral("SUPER_SIMPLE")).toInt(), 0);
    _screenshot(QStringLiteral("flight_modes"));
}

void tst_RadioSetupPages::airspeed()
{
    QVERIFY(_openComponent(QStringLiteral("Airspeed")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("airspeed_basicTab")), 10000);
    _screenshot(QStringLiteral("airspeed_basic"));
    QVERIFY(_click(QStringLiteral("airspeed_advancedTab")));
    _screenshot(QStringLiteral("airspeed_advanced"));
}

int main(int argc, char **argv)
{
    // Zero or more is the exit code of the run under Xvfb and ends this process; a negative value
    // means to carry on here. This comes before QApplication, which picks its display when it is
    // constructed.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QApplication app(argc, argv);
    // The names decide where QSettings stores its values, so the test keeps settings of its own.
    QCoreApplication::setApplicationName(QStringLiteral("tst_RadioSetupPages"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    // Declared after app, so it is destroyed first, while the application still exists.
    tst_RadioSetupPages test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_RadioSetupPages.moc"
