// The joystick manager over SDL virtual joysticks (no hardware): discovery and names, the
// stored active joystick and enable list, unplug and replug, gamepad mappings, and manual
// control end to end to the scripted vehicle on UDP loopback.

#include "../Vehicle/VehicleTestSupport.h"
#include "JoystickConfigController.h"
#include "JoystickDeviceWatch.h"
#include "JoystickManager.h"
#include "JoystickManagerSettings.h"
#include "JoystickSDL.h"
#include "SDLJoystick.h"
#include "ScriptedVehicleCamera.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleGimbal.h"
#include "CameraTiming.h"
#include "Gimbal.h"
#include "GimbalController.h"
#include "MOXCameraManager.h"
#include "VehicleCameraControl.h"
#include "SettingsManager.h"
#include "TestLogCapture.h"
#include "VirtualJoystickDevice.h"
#include "VehicleReadiness.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <SDL2/SDL.h>

#include <cmath>
#include <functional>

namespace {

JoystickManagerSettings *managerSettings()
{
    return SettingsManager::instance()->joystickManagerSettings();
}

} // namespace

class tst_JoystickManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sdlFailureLeavesManagerInert();
    void pumpedOnlyWhileListedOrNodesChange();
    void deviceWatchTakesInNewDirectories();
    void namesAndSuffixes();
    void storedActiveJoystickAndReplug();
    void enableList();
    void mappingMakesGamepad();
    void gamepadBindings();
    void deviceFeatures();
    void manualControlEndToEnd();
    void cameraAndGimbalButtons();

private:
    JoystickManager *_manager = nullptr;
    /// Stands for the system's device directories.
    QTemporaryDir _deviceNodes;
};

void tst_JoystickManager::initTestCase()
{
    VehicleTestSupport::initApplication("tst_JoystickManager");
    // Device events only reach the watcher; the virtual devices need no hot-plug thread.
    qputenv("SDL_JOYSTICK_DISABLE_UDEV", "1");
    QVERIFY(_deviceNodes.isValid());
    JoystickManager::setDeviceDirectories({_deviceNodes.path()});
}

void tst_JoystickManager::cleanup()
{
    if (_manager) {
        QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 0, 10000);
    }
    QVERIFY(VehicleTestSupport::resetStation());
}

void tst_JoystickManager::sdlFailureLeavesManagerInert()
{
    // Runs first: SDL has not been started in this process yet.
    SDLJoystick::setSubsystemStarter([](quint32) { return SDL_SetError("no joystick subsystem in this test"); });
    {
        JoystickManager manager;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to initialize SDL:")));
        QVERIFY(!manager.init());
        QVERIFY(!manager.sdlAvailable());
        QCOMPARE(manager.joystickCount(), 0);
        QVERIFY(manager.availableJoystickNames().isEmpty());
        QVERIFY(manager.activeJoystick() == nullptr);
        QMetaObject::invokeMethod(&manager, "_checkForAddedOrRemovedJoysticks");
        QCOMPARE(manager.joystickCount(), 0);
    }
    SDLJoystick::setSubsystemStarter(nullptr);
    _manager = JoystickManager::instance();
    QVERIFY(_manager->init());
}

void tst_JoystickManager::pumpedOnlyWhileListedOrNodesChange()
{
    // The pump empties SDL's event queue: an event of the test's own shows whether it ran.
    const auto push = []() {
        QMutexLocker locker(&SDLJoystick::lock());
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        return SDL_PushEvent(&event) == 1;
    };
    const auto queued = []() {
        QMutexLocker locker(&SDLJoystick::lock());
        SDL_Event event;
        return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT);
    };

    // No joystick listed: nothing pumped while no device node comes or goes.
    QCOMPARE(_manager->joystickCount(), 0);
    QVERIFY(push());
    QTest::qWait(1500);
    QCOMPARE(queued(), 1);

    // A device node appears: pumped (a real device would be found now).
    QFile node(QDir(_deviceNodes.path()).filePath(QStringLiteral("event7")));
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    QTRY_COMPARE_WITH_TIMEOUT(queued(), 0, 5000);
    // The pumps that follow it are over within three seconds.
    QTest::qWait(3500);

    // A joystick listed: pumped twice a second.
    VirtualJoystickDevice stick("Pumped Stick", 2, 2, 0);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 1, 10000);
    QVERIFY(push());
    QTRY_COMPARE_WITH_TIMEOUT(queued(), 0, 2000);
}

void tst_JoystickManager::deviceWatchTakesInNewDirectories()
{
    // The input directory is made after the watch started (a system whose first input device
    // comes later): watched from when its parent shows it, and its nodes are seen.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString input = QDir(root.path()).filePath(QStringLiteral("input"));
    JoystickDeviceWatch watch({root.path(), input});
    QCOMPARE(watch.watched(), QStringList{root.path()});
    QSignalSpy changed(&watch, &JoystickDeviceWatch::changed);
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("input")));
    QTRY_VERIFY_WITH_TIMEOUT(watch.watched().contains(input), 5000);
    const int before = int(changed.count());
    QFile node(QDir(input).filePath(QStringLiteral("event3")));
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() > before, 5000);

    // Nothing that exists: nothing watched (the manager then keeps pumping).
    const JoystickDeviceWatch none({QDir(root.path()).filePath(QStringLiteral("absent"))});
    QVERIFY(none.watched().isEmpty());
}

void tst_JoystickManager::namesAndSuffixes()
{
    managerSettings()->activeJoystickName()->setRawValue(QString());
    VirtualJoystickDevice a("Twin Stick", 4, 4, 0);
    VirtualJoystickDevice b("Twin Stick", 4, 4, 0);
    VirtualJoystickDevice c("Twin Stick", 4, 4, 0);
    VirtualJoystickDevice unnamed("", 2, 2, 0);
    QVERIFY(a.attached() && b.attached() && c.attached() && unnamed.attached());
    QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 4, 10000);
    const QStringList names = _manager->availableJoystickNames();
    QVERIFY2(names.contains(QStringLiteral("Twin Stick")), qPrintable(names.join(QLatin1Char(';'))));
    QVERIFY(names.contains(QStringLiteral("Twin Stick #2")));
    QVERIFY(names.contains(QStringLiteral("Twin Stick #3")));
    QVERIFY(names.contains(QStringLiteral("Joystick %1").arg(unnamed.instanceId())));
    // With no stored choice the first in name order becomes active and is remembered.
    QVERIFY(_manager->activeJoystick());
    QCOMPARE(managerSettings()->activeJoystickName()->rawValue().toString(), names.first());
}

void tst_JoystickManager::storedActiveJoystickAndReplug()
{
    managerSettings()->activeJoystickName()->setRawValue(QStringLiteral("Chosen Stick"));
    auto chosen = std::make_unique<VirtualJoystickDevice>("Chosen Stick", 4, 2, 0);
    VirtualJoystickDevice other("Other Stick", 4, 2, 0);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 2, 10000);
    QVERIFY(_manager->activeJoystick());
    QCOMPARE(_manager->activeJoystick()->name(), QStringLiteral("Chosen Stick"));

    // Unplugged: released, and the other device does not take its place.
    QPointer<Joystick> released = _manager->activeJoystick();
    chosen.reset();
    QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 1, 10000);
    QVERIFY(_manager->activeJoystick() == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(released.isNull(), 10000);
    QCOMPARE(managerSettings()->activeJoystickName()->rawValue().toString(), QStringLiteral("Chosen Stick"));

    // Plugged in again under the same name: active again.
    chosen = std::make_unique<VirtualJoystickDevice>("Chosen Stick", 4, 2, 0);
    QTRY_VERIFY_WITH_TIMEOUT(_manager->activeJoystick() && _manager->activeJoystick()->name() == QStringLiteral("Chosen Stick"), 10000);

    // A stored name that is not connected deactivates the current joystick.
    QSignalSpy changed(_manager, &JoystickManager::activeJoystickChanged);
    managerSettings()->activeJoystickName()->setRawValue(QStringLiteral("Absent Stick"));
    QVERIFY(_manager->activeJoystick() == nullptr);
    QCOMPARE(changed.count(), 1);
}

void tst_JoystickManager::enableList()
{
    ScriptedVehicle::Options options;
    options.systemId = 3;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    managerSettings()->joystickEnabledVehiclesIds()->setRawValue(QStringLiteral("1,,3"));
    QVERIFY(_manager->joystickEnabledForVehicle(linked.vehicle));

    managerSettings()->joystickEnabledVehiclesIds()->setRawValue(QStringLiteral("1"));
    _manager->setJoystickEnabledForVehicle(linked.vehicle, true);
    _manager->setJoystickEnabledForVehicle(linked.vehicle, true);
    QCOMPARE(managerSettings()->joystickEnabledVehiclesIds()->rawValue().toString(), QStringLiteral("1,3"));
    managerSettings()->joystickEnabledVehiclesIds()->setRawValue(QStringLiteral("3,1,3"));
    _manager->setJoystickEnabledForVehicle(linked.vehicle, false);
    QCOMPARE(managerSettings()->joystickEnabledVehiclesIds()->rawValue().toString(), QStringLiteral("1"));
    QVERIFY(!_manager->joystickEnabledForVehicle(linked.vehicle));
}

void tst_JoystickManager::mappingMakesGamepad()
{
    managerSettings()->activeJoystickName()->setRawValue(QString());
    auto device = std::make_unique<VirtualJoystickDevice>("Mapped Pad", 7, 12, 1, 0x045E, 0x02FD);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 1, 10000);
    Joystick *plain = _manager->joystickByName(QStringLiteral("Mapped Pad"));
    QVERIFY(plain);
    QVERIFY(!plain->isGamepad());
    QVERIFY(plain->requiresCalibration());
    QVERIFY(plain->isVirtual());
    QCOMPARE(plain->vendorId(), quint16(0x045E));
    QCOMPARE(plain->productId(), quint16(0x02FD));
    QCOMPARE(plain->axisCount(), 7);

    // Raw axes 0-3 are the sticks, 4 and 5 the triggers; raw axis 6 stays a plain axis.
    const QString mapping = plain->guid() + QStringLiteral(",Mapped Pad,a:b0,b:b1,x:b2,y:b3,back:b4,start:b6,leftx:a0,lefty:a1,"
                                                           "rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,platform:Linux,");
    QVERIFY(plain->addMapping(mapping));
    // The next discovery (a replug) sees the gamepad.
    device.reset();
    QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 0, 10000);
    device = std::make_unique<VirtualJoystickDevice>("Mapped Pad", 7, 12, 1, 0x045E, 0x02FD);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 1, 10000);
    auto *pad = qobject_cast<JoystickSDL *>(_manager->joystickByName(_manager->availableJoystickNames().first()));
    QVERIFY(pad);
    QVERIFY(pad->isGamepad());
    QVERIFY(!pad->requiresCalibration());
    QCOMPARE(pad->gamepadAxes(), (QList<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(pad->nonGamepadAxes(), (QList<int>{6}));
    QCOMPARE(pad->axisCount(), 7);

    // A virtual pad has no touchpad and no motion sensor: every query answers "none".
    QCOMPARE(pad->touchpadCount(), 0);
    QCOMPARE(pad->touchpadFingerCount(0), 0);
    QCOMPARE(pad->getTouchpadFinger(0, 0).value(QStringLiteral("valid")).toBool(), false);
    QVERIFY(!pad->hasGyroscope());
    QVERIFY(!pad->hasAccelerometer());
    QVERIFY(!pad->setGyroscopeEnabled(true));
    QVERIFY(!pad->setAccelerometerEnabled(true));
    QCOMPARE(pad->gyroscopeDataRate(), 0.0f);
    QCOMPARE(pad->gyroscopeData(), QVector3D());
    // Nor haptics: no rumble is started, and stopping one is harmless.
    QVERIFY(!pad->hasHaptic());
    QVERIFY(!pad->hapticRumbleInit());
    QVERIFY(!pad->hapticRumblePlay(0.5f, 100));
    QCOMPARE(pad->hapticEffectsCount(), 0);
    pad->hapticRumbleStop();
}

// What each gamepad element and axis is bound to, over a virtual pad with a mapping of every
// kind of binding (buttons, whole, inverted and half axes, hat directions, an axis driven by a
// button, raw axes the layout leaves out) and a plain stick: one table of queries and answers.
void tst_JoystickManager::gamepadBindings()
{
    managerSettings()->activeJoystickName()->setRawValue(QString());
    auto device = std::make_unique<VirtualJoystickDevice>("Binding Pad", 7, 12, 1, 0x2DC8, 0x3106);
    VirtualJoystickDevice stickDevice("Binding Stick", 3, 4, 0);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 2, 10000);
    Joystick *plain = _manager->joystickByName(QStringLiteral("Binding Pad"));
    QVERIFY(plain);

    // An empty mapping is refused without asking SDL and without a word; a broken one is refused
    // with SDL's reason.
    {
        TestLogCapture log({QStringLiteral("Joystick.JoystickSDL")});
        QVERIFY(!plain->addMapping(QString()));
        QCOMPARE(log.messages().size(), 0);
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to add gamepad mapping: ")));
    QVERIFY(!plain->addMapping(QStringLiteral("not a mapping")));
    const QString mapping = plain->guid() + QStringLiteral(",Binding Pad,a:b0,b:b1,x:b2,y:b3,back:b4,start:b6,dpup:h0.1,dpdown:h0.4,"
                                                           "dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1~,rightx:a2,righty:a3,"
                                                           "lefttrigger:+a4,righttrigger:b7,platform:Linux,");
    QVERIFY(plain->addMapping(mapping));
    device.reset();
    QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 1, 10000);
    device = std::make_unique<VirtualJoystickDevice>("Binding Pad", 7, 12, 1, 0x2DC8, 0x3106);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 2, 10000);
    auto *pad = qobject_cast<JoystickSDL *>(_manager->joystickByName(QStringLiteral("Binding Pad")));
    auto *stick = qobject_cast<JoystickSDL *>(_manager->joystickByName(QStringLiteral("Binding Stick")));
    QVERIFY(pad && stick && pad->isGamepad() && !stick->isGamepad());
    // The six gamepad axes, then raw axes 5 and 6, which the mapping leaves out.
    QCOMPARE(pad->gamepadAxes(), (QList<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(pad->nonGamepadAxes(), (QList<int>{5, 6}));

    const QVariantMap none{{QStringLiteral("valid"), false}};
    // Before the devices are opened the bindings are not known.
    QCOMPARE(pad->getAxisBinding(0), none);
    QCOMPARE(pad->getButtonBinding(0), none);
    for (JoystickSDL *const joystick : {pad, stick}) {
        joystick->startConfiguration();
    }
    for (JoystickSDL *const joystick : {pad, stick}) {
        QTRY_VERIFY_WITH_TIMEOUT(joystick->getAxisInitialState(0).value(QStringLiteral("valid")).toBool(), 10000);
    }

    const auto button = [](int input) {
        return QVariantMap{{QStringLiteral("valid"), true}, {QStringLiteral("inputType"), 1}, {QStringLiteral("inputButton"), input}};
    };
    const auto axis = [](int input, int min, int max) {
        return QVariantMap{{QStringLiteral("valid"), true},
                           {QStringLiteral("inputType"), 2},
                           {QStringLiteral("inputAxis"), input},
                           {QStringLiteral("inputAxisMin"), min},
                           {QStringLiteral("inputAxisMax"), max}};
    };
    const auto direct = [&axis](int input) {
        QVariantMap map = axis(input, -32768, 32767);
        map.insert(QStringLiteral("direct"), true);
        return map;
    };
    const auto hat = [](int input, int mask) {
        return QVariantMap{
            {QStringLiteral("valid"), true}, {QStringLiteral("inputType"), 3}, {QStringLiteral("inputHat"), input}, {QStringLiteral("inputHatMask"), mask}};
    };
    struct Case {
        const char *name;
        std::function<QVariantMap()> call;
        QVariantMap expected;
    };
    const QList<Case> cases{
        {"pad axis 0 (left x, whole axis)", [&] { return pad->getAxisBinding(0); }, axis(0, -32768, 32767)},
        {"pad axis 1 (left y, inverted)", [&] { return pad->getAxisBinding(1); }, axis(1, 32767, -32768)},
        {"pad axis 3 (right y)", [&] { return pad->getAxisBinding(3); }, axis(3, -32768, 32767)},
        {"pad axis 4 (left trigger, upper half)", [&] { return pad->getAxisBinding(4); }, axis(4, 0, 32767)},
        {"pad axis 5 (right trigger, a button)", [&] { return pad->getAxisBinding(5); }, button(7)},
        {"pad axis 6 (raw axis 5)", [&] { return pad->getAxisBinding(6); }, direct(5)},
        {"pad axis 7 (raw axis 6)", [&] { return pad->getAxisBinding(7); }, direct(6)},
        {"pad axis 8 (none)", [&] { return pad->getAxisBinding(8); }, none},
        {"pad axis -1", [&] { return pad->getAxisBinding(-1); }, none},
        {"pad button 0 (a)", [&] { return pad->getButtonBinding(0); }, button(0)},
        {"pad button 6 (start)", [&] { return pad->getButtonBinding(6); }, button(6)},
        {"pad button 5 (guide, unbound)", [&] { return pad->getButtonBinding(5); }, none},
        {"pad button 11 (d-pad up, a hat)", [&] { return pad->getButtonBinding(11); }, hat(0, 1)},
        {"pad button 12 (d-pad down)", [&] { return pad->getButtonBinding(12); }, hat(0, 4)},
        {"pad button 14 (d-pad right)", [&] { return pad->getButtonBinding(14); }, hat(0, 2)},
        {"pad button 25", [&] { return pad->getButtonBinding(25); }, none},
        {"pad button -1", [&] { return pad->getButtonBinding(-1); }, none},
        {"stick axis 0", [&] { return stick->getAxisBinding(0); }, direct(0)},
        {"stick axis 2", [&] { return stick->getAxisBinding(2); }, direct(2)},
        {"stick axis 3 (none)", [&] { return stick->getAxisBinding(3); }, none},
        {"stick button 0 (no gamepad)", [&] { return stick->getButtonBinding(0); }, none},
    };
    for (const Case &testCase : cases) {
        const QVariantMap actual = testCase.call();
        QVERIFY2(actual == testCase.expected,
                 qPrintable(QStringLiteral("%1: got %2, expected %3")
                                .arg(QLatin1String(testCase.name), QDebug::toString(actual), QDebug::toString(testCase.expected))));
    }
    for (JoystickSDL *const joystick : {pad, stick}) {
        joystick->stopConfiguration();
    }
}

// The device features of a plain stick and two gamepads (one PlayStation 4 pad with a colour LED
// and raw effects, one Xbox One pad with neither), open for configuration: one table of queries
// and commands with the answer each device must give.
void tst_JoystickManager::deviceFeatures()
{
    managerSettings()->activeJoystickName()->setRawValue(QString());
    VirtualJoystickDevice stickDevice("Feature Stick", 3, 4, 0);
    VirtualJoystickDevice sonyDevice("Feature Pad", 6, 15, 0, 0x054C, 0x05C4, {.gamepad = true, .led = true, .effects = true});
    VirtualJoystickDevice xboxDevice("Plain Pad", 6, 15, 0, 0x045E, 0x02FD, {.gamepad = true});
    QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 3, 10000);
    auto *const stick = qobject_cast<JoystickSDL *>(_manager->joystickByName(QStringLiteral("Feature Stick")));
    auto *const sony = qobject_cast<JoystickSDL *>(_manager->joystickByName(QStringLiteral("Feature Pad")));
    auto *const xbox = qobject_cast<JoystickSDL *>(_manager->joystickByName(QStringLiteral("Plain Pad")));
    QVERIFY(stick && sony && xbox);
    QVERIFY(!stick->isGamepad() && sony->isGamepad() && xbox->isGamepad());

    // Injection needs the device open: before that it is refused without calling SDL.
    QTest::ignoreMessage(QtWarningMsg, "setVirtualAxis called with null joystick");
    QVERIFY(!stick->setVirtualAxis(0, 1000));
    QTest::ignoreMessage(QtWarningMsg, "setVirtualBall called with null joystick");
    QVERIFY(!stick->setVirtualBall(0, 1, 1));

    const QList<JoystickSDL *> all{stick, sony, xbox};
    for (JoystickSDL *const joystick : all) {
        joystick->startConfiguration();
    }
    for (JoystickSDL *const joystick : all) {
        QTRY_VERIFY_WITH_TIMEOUT(joystick->getAxisInitialState(0).value(QStringLiteral("valid")).toBool(), 10000);
    }
    // The stick drifts on two axes; the Xbox pad rests with its triggers released.
    stickDevice.setAxis(1, 16384);
    stickDevice.setAxis(2, -32768);
    xboxDevice.setAxis(4, -32768);
    xboxDevice.setAxis(5, -32768);
    QTRY_COMPARE_WITH_TIMEOUT(stick->detectAxisDrift().size(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(xbox->detectAxisDrift().isEmpty(), 10000);

    const auto drift = [](int axis, const QString &label, int value, int percentage) {
        return QVariant(QVariantMap{{QStringLiteral("axis"), axis},
                                    {QStringLiteral("label"), label},
                                    {QStringLiteral("value"), value},
                                    {QStringLiteral("percentage"), percentage}});
    };
    const QVariantMap noBall{{QStringLiteral("valid"), false}};
    const QVariantMap noInitialState{{QStringLiteral("valid"), false}, {QStringLiteral("value"), 0}};
    const QVariantMap centredAtOpen{{QStringLiteral("valid"), true}, {QStringLiteral("value"), 0}};
    const QByteArray effect("\x02\x0F\x00\x7F", 4);
    const QString sonyGuid = sony->guid();
    const QString stickGuid = stick->guid();
    // The PlayStation pad's bindings with the face buttons of the standard layout swapped.
    const QString remapped = QStringLiteral("00000000000000000000000000000000,Remapped Pad,a:b1,b:b0,x:b2,y:b3,back:b4,guide:b5,start:b6,"
                                            "leftstick:b7,rightstick:b8,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,"
                                            "dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,"
                                            "righttrigger:a5,platform:Linux,");

    struct Case {
        const char *name;
        std::function<QVariant()> call;
        QVariant expected;
    };
    const QList<Case> cases{
        // Trackballs and initial axis states: SDL's virtual devices have no balls, and every axis
        // starts centred whatever it reads now.
        {"stick ball count", [&] { return stick->ballCount(); }, 0},
        {"stick ball 0", [&] { return stick->getBall(0); }, noBall},
        {"pad ball 0", [&] { return sony->getBall(0); }, noBall},
        {"stick initial state of a moved axis", [&] { return stick->getAxisInitialState(1); }, centredAtOpen},
        {"stick initial state of a missing axis", [&] { return stick->getAxisInitialState(9); }, noInitialState},
        {"stick initial state of axis -1", [&] { return stick->getAxisInitialState(-1); }, noInitialState},
        // Kinds and connection (SDL 2 knows no connection of a virtual device).
        {"stick gamepad type", [&] { return stick->gamepadType(); }, QString()},
        {"stick real gamepad type", [&] { return stick->realGamepadType(); }, QString()},
        {"pad real gamepad type", [&] { return sony->realGamepadType(); }, QStringLiteral("PlayStation 4")},
        {"pad gamepad type", [&] { return sony->gamepadType(); }, QStringLiteral("PlayStation 4")},
        {"xbox real gamepad type", [&] { return xbox->realGamepadType(); }, QStringLiteral("Xbox One")},
        {"stick connection state", [&] { return stick->connectionState(); }, QStringLiteral("Unknown")},
        {"pad connection type", [&] { return sony->connectionType(); }, QStringLiteral("Unknown")},
        // LEDs: a gamepad's colour LED; SDL 2 reports no mono or player LEDs.
        {"pad RGB LED", [&] { return sony->hasRGBLED(); }, true},
        {"pad any LED", [&] { return sony->hasLED(); }, true},
        {"pad mono LED", [&] { return sony->hasMonoLED(); }, false},
        {"pad player LED", [&] { return sony->hasPlayerLED(); }, false},
        {"xbox RGB LED", [&] { return xbox->hasRGBLED(); }, false},
        {"stick RGB LED", [&] { return stick->hasRGBLED(); }, false},
        // Raw effects reach a gamepad that takes them, byte for byte.
        {"pad effect", [&] { return sony->sendEffect(effect) && sonyDevice.lastEffect() == effect; }, true},
        {"pad empty effect", [&] { return sony->sendEffect(QByteArray()); }, false},
        {"xbox effect unsupported", [&] { return xbox->sendEffect(effect); }, false},
        {"stick effect", [&] { return stick->sendEffect(effect); }, false},
        // Labels: the printed face-button names of the pad's kind, else SDL's names.
        {"pad label 0", [&] { return sony->buttonLabelForType(0); }, QStringLiteral("Cross")},
        {"pad label 1", [&] { return sony->buttonLabelForType(1); }, QStringLiteral("Circle")},
        {"pad label 2", [&] { return sony->buttonLabelForType(2); }, QStringLiteral("Square")},
        {"pad label 3", [&] { return sony->buttonLabelForType(3); }, QStringLiteral("Triangle")},
        {"pad label 4", [&] { return sony->buttonLabelForType(4); }, sony->buttonLabel(4)},
        {"pad label 30", [&] { return sony->buttonLabelForType(30); }, QStringLiteral("Button 30")},
        {"xbox label 0", [&] { return xbox->buttonLabelForType(0); }, QStringLiteral("A")},
        {"xbox label 3", [&] { return xbox->buttonLabelForType(3); }, QStringLiteral("Y")},
        {"stick label 3", [&] { return stick->buttonLabelForType(3); }, QStringLiteral("Button 3")},
        {"stick axis 2", [&] { return stick->axisLabel(2); }, QStringLiteral("Axis 2")},
        {"stick axis -1", [&] { return stick->axisLabel(-1); }, QStringLiteral("Axis -1")},
        // Drift: strictly beyond the threshold, with the share of full deflection.
        {"stick drift", [&] { return stick->detectAxisDrift(); },
         QVariantList{drift(1, QStringLiteral("Axis 1"), 16384, 50), drift(2, QStringLiteral("Axis 2"), -32768, 100)}},
        {"stick drift beyond 20000", [&] { return stick->detectAxisDrift(20000); },
         QVariantList{drift(2, QStringLiteral("Axis 2"), -32768, 100)}},
        {"stick drift at the threshold", [&] { return stick->detectAxisDrift(16384).size(); }, 1},
        {"xbox at rest", [&] { return xbox->detectAxisDrift().size(); }, 0},
        // Mappings by GUID, and a new mapping for the open pad under its own GUID.
        {"pad mapping by GUID", [&] { return sony->getMappingForGUID(sonyGuid).section(QLatin1Char(','), 0, 1); },
         QString(sonyGuid + QStringLiteral(",Feature Pad"))},
        {"stick mapping by GUID", [&] { return stick->getMappingForGUID(stickGuid); }, QString()},
        {"mapping by empty GUID", [&] { return stick->getMappingForGUID(QString()); }, QString()},
        {"stick set mapping", [&] { return stick->setMapping(remapped); }, false},
        {"pad set empty mapping", [&] { return sony->setMapping(QString()); }, false},
        {"pad set mapping", [&] { return sony->setMapping(remapped) && sony->getMapping().startsWith(sonyGuid + QStringLiteral(",Remapped Pad,a:b1,b:b0,")); },
         true},
        // Input SDL 2's virtual devices cannot take.
        {"stick virtual ball", [&] { return stick->setVirtualBall(0, 5, -5); }, false},
        {"pad virtual touchpad", [&] { return sony->setVirtualTouchpad(0, 0, true, 0.5f, 0.5f, 1.0f); }, false},
        {"pad virtual sensor", [&] { return sony->sendVirtualSensorData(SDL_SENSOR_GYRO, 0.1f, 0.2f, 0.3f); }, false},
        // Input it can: the axis moves.
        {"stick virtual axis", [&] { return stick->setVirtualAxis(0, -20000); }, true},
    };
    for (const Case &testCase : cases) {
        const QVariant actual = testCase.call();
        QVERIFY2(actual == testCase.expected,
                 qPrintable(QStringLiteral("%1: got %2, expected %3")
                                .arg(QLatin1String(testCase.name), QDebug::toString(actual), QDebug::toString(testCase.expected))));
    }
    QTRY_VERIFY_WITH_TIMEOUT(stick->detectAxisDrift().size() == 3, 10000);

    // Touchpad input outside [0, 1] is clamped (and said so) before it is refused.
    {
        TestLogCapture log({QStringLiteral("Joystick.JoystickSDL")});
        QVERIFY(!sony->setVirtualTouchpad(0, 0, true, 0.5f, 0.25f, 1.0f));
        QCOMPARE(log.count(QStringLiteral("clamped")), 0);
        QVERIFY(!sony->setVirtualTouchpad(0, 0, true, 1.5f, qQNaN(), 0.5f));
        QCOMPARE(log.count(QStringLiteral("Virtual touchpad coordinates clamped: x 1.5->1 y nan->0 pressure 0.5->0.5")), 1);
    }

    for (JoystickSDL *const joystick : all) {
        joystick->stopConfiguration();
    }
}

void tst_JoystickManager::manualControlEndToEnd()
{
    managerSettings()->activeJoystickName()->setRawValue(QString());
    managerSettings()->joystickEnabledVehiclesIds()->setRawValue(QString());
    VirtualJoystickDevice device("Flight Stick", 6, 4, 0);
    QTRY_VERIFY_WITH_TIMEOUT(_manager->activeJoystick() != nullptr, 10000);
    QPointer<Joystick> joystick = _manager->activeJoystick();

    ScriptedVehicle::Options options;
    options.systemId = 7;
    options.heartbeatIntervalMs = 200;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    (void) ScriptedVehicleCommands::install(*linked.scripted);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == linked.vehicle, 10000);

    // Enabling an uncalibrated joystick is refused: nothing polls.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Active joystick not calibrated but enabled")));
    _manager->setActiveJoystickEnabledForActiveVehicle(true);
    QTRY_VERIFY_WITH_TIMEOUT(!_manager->activeJoystickEnabledForActiveVehicle(), 10000);

    // Calibrate (mode 2: axis 0 roll, 1 pitch, 2 yaw, 3 throttle; axis 4 additional axis 1 as RC override).
    joystick->settings()->additionalAxesFunction()->setRawValue(1);
    joystick->settings()->enableAdditionalAxis1()->setRawValue(true);
    joystick->clearAxisFunctions();
    joystick->_setJoystickAxisForAxisFunction(Joystick::rollFunction, 0);
    joystick->_setJoystickAxisForAxisFunction(Joystick::pitchFunction, 1);
    joystick->_setJoystickAxisForAxisFunction(Joystick::yawFunction, 2);
    joystick->_setJoystickAxisForAxisFunction(Joystick::throttleFunction, 3);
    joystick->_setJoystickAxisForAxisFunction(Joystick::additionalAxis1Function, 4);
    joystick->settings()->calibrated()->setRawValue(true);
    joystick->_saveFromCalibrationDataIntoSettings();

    const QStringList modes = linked.vehicle->flightModes();
    QVERIFY(modes.size() > 1);
    const QString targetMode = modes.at(modes.indexOf(linked.vehicle->flightMode()) == 1 ? 2 : 1);
    joystick->setButtonAction(0, targetMode);

    _manager->setActiveJoystickEnabledForActiveVehicle(true);
    QVERIFY(_manager->activeJoystickEnabledForActiveVehicle());
    QTRY_VERIFY_WITH_TIMEOUT(joystick->isRunning(), 10000);

    struct Row { int roll, pitch, yaw, throttle; int x, y, z, r; };
    const Row table[] = {
        {0, 0, 0, 0, 0, 0, 500, 0},
        {16384, -32768, 32767, 32767, -1000, 500, 1000, 1000},
        {-32768, 32767, -16384, -32768, 1000, -1000, 0, -500},
    };
    for (const Row &row : table) {
        device.setAxis(0, row.roll);
        device.setAxis(1, row.pitch);
        device.setAxis(2, row.yaw);
        device.setAxis(3, row.throttle);
        const auto matches = [&]() {
            const QList<mavlink_message_t> &received = linked.scripted->received();
            for (auto it = received.crbegin(); it != received.crend(); ++it) {
                if (it->msgid == MAVLINK_MSG_ID_MANUAL_CONTROL) {
                    mavlink_manual_control_t in;
                    mavlink_msg_manual_control_decode(&*it, &in);
                    return std::abs(in.x - row.x) <= 1 && std::abs(in.y - row.y) <= 1 && std::abs(in.z - row.z) <= 1
                           && std::abs(in.r - row.r) <= 1;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(matches(), 10000);
    }

    // The frames never come faster than the configured rate (25 Hz: 40 ms apart at least).
    linked.scripted->clearReceived();
    QElapsedTimer elapsed;
    elapsed.start();
    QTRY_VERIFY_WITH_TIMEOUT(linked.scripted->receivedCount(MAVLINK_MSG_ID_MANUAL_CONTROL) >= 10, 20000);
    const int frames = linked.scripted->receivedCount(MAVLINK_MSG_ID_MANUAL_CONTROL);
    QVERIFY2(frames <= elapsed.elapsed() / 40 + 3, qPrintable(QStringLiteral("%1 frames in %2 ms").arg(frames).arg(elapsed.elapsed())));

    // Additional axis 1 as RC override on channel 5.
    device.setAxis(4, 32767);
    const auto overrideSeen = [&]() {
        for (const mavlink_message_t &message : linked.scripted->received()) {
            if (message.msgid == MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE) {
                mavlink_rc_channels_override_t in;
                mavlink_msg_rc_channels_override_decode(&message, &in);
                if (in.chan5_raw == 2000 && in.chan6_raw == 0) {
                    return true;
                }
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(overrideSeen(), 10000);

    // While the joystick page calibrates (its controller polls the device for configuration)
    // the vehicle gets no MANUAL_CONTROL although the joystick stays enabled for it; closing the
    // page hands the sticks back to the vehicle.
    {
        int rawFrames = 0;
        auto page = std::make_unique<JoystickConfigController>();
        (void) connect(joystick.data(), &Joystick::rawChannelValuesChanged, page.get(), [&rawFrames]() { ++rawFrames; },
                       Qt::QueuedConnection);
        page->setProperty("joystick", QVariant::fromValue(joystick.data()));
        page->start();
        QTRY_VERIFY_WITH_TIMEOUT(rawFrames > 0, 10000);
        // The second heartbeat from now left the station after the page opened.
        linked.scripted->clearReceived();
        QTRY_VERIFY_WITH_TIMEOUT(linked.scripted->receivedCount(MAVLINK_MSG_ID_HEARTBEAT) >= 2, 10000);
        linked.scripted->clearReceived();
        const int seen = rawFrames;
        QTRY_VERIFY_WITH_TIMEOUT(rawFrames > seen + 10 && linked.scripted->receivedCount(MAVLINK_MSG_ID_HEARTBEAT) > 0, 20000);
        QCOMPARE(linked.scripted->receivedCount(MAVLINK_MSG_ID_MANUAL_CONTROL), 0);
        QVERIFY(_manager->activeJoystickEnabledForActiveVehicle());
        page.reset();
        QVERIFY(joystick->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(linked.scripted->receivedCount(MAVLINK_MSG_ID_MANUAL_CONTROL) > 0, 10000);
    }

    // The button mapped to a flight mode switches the vehicle's mode.
    device.setButton(0, true);
    QTRY_COMPARE_WITH_TIMEOUT(linked.vehicle->flightMode(), targetMode, 15000);
    device.setButton(0, false);

    // Arming while the vehicle still syncs: the operator is told once, nothing is sent; once the
    // sync is over the same button arms.
    joystick->setButtonAction(1, QStringLiteral("Arm"));
    bool syncing = true;
    linked.vehicle->readiness()->setInputSource([&syncing] {
        VehicleReadiness::Inputs inputs;
        inputs.initialConnectComplete = !syncing;
        inputs.setupComplete = true;
        return inputs;
    });
    linked.vehicle->readiness()->update();
    QCOMPARE(linked.vehicle->readiness()->status(), VehicleReadiness::Syncing);
    {
        TestLogCapture log({QStringLiteral("API.MOXApplication.AppMessage")});
        const QString notice = QStringLiteral("Arming is not available until vehicle sync completes.");
        // The button bits of the latest MANUAL_CONTROL tell what the polling has seen.
        const auto lastButtons = [&]() -> int {
            const QList<mavlink_message_t> &received = linked.scripted->received();
            for (auto it = received.crbegin(); it != received.crend(); ++it) {
                if (it->msgid == MAVLINK_MSG_ID_MANUAL_CONTROL) {
                    return mavlink_msg_manual_control_get_buttons(&*it);
                }
            }
            return -1;
        };
        const auto click = [&](int button) {
            device.setButton(button, true);
            QTRY_VERIFY_WITH_TIMEOUT(lastButtons() >= 0 && (lastButtons() & (1 << button)), 10000);
            device.setButton(button, false);
            QTRY_VERIFY_WITH_TIMEOUT(lastButtons() >= 0 && !(lastButtons() & (1 << button)), 10000);
        };
        click(1);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(notice), 1, 10000);
        click(1);
        syncing = false;
        linked.vehicle->readiness()->update();
        QVERIFY(linked.vehicle->readiness()->status() != VehicleReadiness::Syncing);
        click(1);
        // Presses are handled in order: once this one armed, the blocked ones were dropped.
        QTRY_VERIFY_WITH_TIMEOUT(linked.vehicle->armed(), 15000);
        QCOMPARE(log.count(notice), 1);
        int armCommands = 0;
        for (const mavlink_message_t &message : linked.scripted->received()) {
            // First sends only (a resend counts up the confirmation field).
            if (message.msgid == MAVLINK_MSG_ID_COMMAND_LONG && mavlink_msg_command_long_get_command(&message) == MAV_CMD_COMPONENT_ARM_DISARM
                && mavlink_msg_command_long_get_confirmation(&message) == 0) {
                ++armCommands;
            }
        }
        QCOMPARE(armCommands, 1);
    }
    linked.vehicle->readiness()->setInputSource({});

    // Unplugged in flight: polling stops and no more manual control goes out.
    device.detach();
    QTRY_VERIFY_WITH_TIMEOUT(joystick.isNull(), 10000);
    // Station heartbeats travel the same link: once two more arrived, any frame sent before the
    // stop has arrived too. Then nothing may follow.
    linked.scripted->clearReceived();
    QTRY_VERIFY_WITH_TIMEOUT(linked.scripted->receivedCount(MAVLINK_MSG_ID_HEARTBEAT) >= 2, 10000);
    linked.scripted->clearReceived();
    QTRY_VERIFY_WITH_TIMEOUT(linked.scripted->receivedCount(MAVLINK_MSG_ID_HEARTBEAT) >= 2, 10000);
    QCOMPARE(linked.scripted->receivedCount(MAVLINK_MSG_ID_MANUAL_CONTROL), 0);
    managerSettings()->joystickEnabledVehiclesIds()->setRawValue(QString());
}

void tst_JoystickManager::cameraAndGimbalButtons()
{
    CameraTiming::setScale(0.1);
    QVERIFY(_manager);
    // The earlier cases leave their stick remembered as the chosen one: with it stored and absent
    // no other stick would become active.
    managerSettings()->activeJoystickName()->setRawValue(QString());
    managerSettings()->joystickEnabledVehiclesIds()->setRawValue(QString());
    VirtualJoystickDevice device("Camera Stick", 4, 4, 0);
    QTRY_VERIFY_WITH_TIMEOUT(_manager->activeJoystick() != nullptr, 10000);
    QPointer<Joystick> joystick = _manager->activeJoystick();

    ScriptedVehicle::Options options;
    options.systemId = 9;
    options.heartbeatIntervalMs = 200;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    (void) ScriptedVehicleCommands::install(*linked.scripted);
    ScriptedVehicleCamera *camera = ScriptedVehicleCamera::install(*linked.scripted);
    camera->setHeartbeatInterval(100);
    ScriptedVehicleGimbal *gimbal = ScriptedVehicleGimbal::install(*linked.scripted);
    gimbal->setStreamInterval(100);
    VehicleTestSupport::announceConnectComplete(linked.vehicle);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == linked.vehicle, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VehicleCameraControl *>(MOXCameraManager::forVehicle(linked.vehicle)->currentCameraInstance()), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(GimbalController::forVehicle(linked.vehicle)->activeGimbal(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(MOXCameraManager::forVehicle(linked.vehicle)->currentCameraInstance()->cameraMode(), MavlinkCameraControlInterface::CAM_MODE_PHOTO,
                              10000);

    joystick->clearAxisFunctions();
    joystick->_setJoystickAxisForAxisFunction(Joystick::rollFunction, 0);
    joystick->_setJoystickAxisForAxisFunction(Joystick::pitchFunction, 1);
    joystick->_setJoystickAxisForAxisFunction(Joystick::yawFunction, 2);
    joystick->_setJoystickAxisForAxisFunction(Joystick::throttleFunction, 3);
    joystick->settings()->calibrated()->setRawValue(true);
    joystick->_saveFromCalibrationDataIntoSettings();
    joystick->setButtonAction(1, QStringLiteral("Gimbal Up"));
    joystick->setButtonAction(2, QStringLiteral("Trigger Camera"));
    // The vehicle is the active one with its parameters ready: its cameras follow the joystick.
    emit MultiVehicleManager::instance()->parameterReadyVehicleAvailableChanged(true);
    _manager->setActiveJoystickEnabledForActiveVehicle(true);
    QTRY_VERIFY_WITH_TIMEOUT(joystick->isRunning(), 10000);

    device.setButton(2, true);
    QTRY_COMPARE_WITH_TIMEOUT(camera->count(MAV_CMD_IMAGE_START_CAPTURE), 1, 10000);
    device.setButton(2, false);

    device.setButton(1, true);
    QTRY_VERIFY_WITH_TIMEOUT(!gimbal->setAttitudes().isEmpty() && gimbal->setAttitudes().last().params[1] > 0.0f, 10000);
    device.setButton(1, false);
    QTRY_VERIFY_WITH_TIMEOUT(gimbal->setAttitudes().last().params[1] == 0.0f, 10000);

    device.detach();
    QTRY_VERIFY_WITH_TIMEOUT(joystick.isNull(), 10000);
    managerSettings()->joystickEnabledVehiclesIds()->setRawValue(QString());
    CameraTiming::setScale(1.0);
}

QTEST_GUILESS_MAIN(tst_JoystickManager)
#include "tst_JoystickManager.moc"
