// The equipment setup pages of ArduPilot vehicles on screen (helicopter, gimbal, follow, lights,
// submarine frame and thruster test) with a scripted helicopter and a scripted submarine over
// UDP loopback, under a virtual X server: each page is opened from its component in the setup
// plug-in's list, builds without a QML warning and shows what the vehicle holds; pictures of each
// page in both palettes are kept in <build>/screenshots. Clicks on the submarine frame tiles are
// checked on the vehicle's side, and the thruster page is shown never to disarm a vehicle by
// being opened.

#include "QuickItemProperty.h"
#include "QuickSettledClick.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "AutoPilotPlugin.h"
#include "Fact.h"
#include "MainWindowTestSupport.h"
#include "MOXPalette.h"
#include "MOXTileNetworkAvailability.h"
#include "ParameterManager.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"
#include "VehicleComponent.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <functional>
#include <memory>

// Runs every case against one main window and two scripted vehicles that initTestCase sets up
// once, so parameter values, firmware version, arming state and the active vehicle carry over from
// case to case. A case first makes its vehicle active, then _openPage finds the page's address in
// that vehicle's component list and loads it over the window, and the case searches the item tree
// for what it expects. Clicks go through the window, and their effect is read back from the
// scripted vehicle's own parameters and command counters, which shows that the change crossed the
// link. The page is dropped after each case, and cleanupTestCase stops the vehicles before the
// station and the engine go.
class tst_APMEquipmentPagesOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void pagesLoadWithoutWarnings_data();
    void pagesLoadWithoutWarnings();
    // Keep this after pagesLoadWithoutWarnings: Qt Test runs the slots in the order of
    // declaration, and the frame summary row there expects the name shown for the initial
    // FRAME_CONFIG of 1, while this case leaves the parameter at 0.
    void subFrameTilesWriteTheFrame();
    void thrusterPageNeverDisarms();

private:
    // One scripted vehicle with its link and the handlers that answer for it. params and commands
    // stay null until initTestCase has installed them, and nothing in this class deletes them.
    struct TestVehicle {
        VehicleTestSupport::LinkedVehicle linked;
        ScriptedVehicleParameters *params = nullptr;
        ScriptedVehicleCommands *commands = nullptr;
    };

    QQuickItem *_find(const std::function<bool(QQuickItem *)> &match) const;
    QQuickItem *_item(const QString &name) const;
    QQuickItem *_itemWithText(const QString &text) const;
    bool _clickItem(QQuickItem *item);
    void _screenshot(const QString &name);
    /// Opens the page of the vehicle's component whose page is `file`, on top of the main window.
    bool _openPage(TestVehicle &vehicle, const QString &file, QStringList *warnings = nullptr);
    static void _activate(TestVehicle &vehicle);

    QString _outputDir;
    // Serves as the program's save path, so the run writes into a directory that QTemporaryDir
    // removes on destruction instead of the user's own.
    QTemporaryDir _home;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    // A root object of _engine and owned by it, so the pointer is usable only while _engine lives.
    QQuickWindow *_window = nullptr;
    // Declared after _engine, so it is also destroyed before it if cleanupTestCase did not get
    // that far; the page's objects were created by that engine.
    std::unique_ptr<QObject> _page;
    TestVehicle _heli;
    TestVehicle _sub;
};

// Walks the tree depth first, testing a parent before its children, and returns the first match. A
// hidden item ends the search of its whole branch, so a null result means "not shown", which is
// what the negative checks in the cases rely on; it does not prove that the item was never
// created.
QQuickItem *tst_APMEquipmentPagesOnScreen::_find(const std::function<bool(QQuickItem *)> &match) const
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
    // (Popups live on the window's overlay, an item of the content item.)
    return search(_window->contentItem());
}

QQuickItem *tst_APMEquipmentPagesOnScreen::_item(const QString &name) const
{
    return _find([&name](QQuickItem *item) { return item->objectName() == name; });
}

QQuickItem *tst_APMEquipmentPagesOnScreen::_itemWithText(const QString &text) const
{
    // The text must match in full. Items without a text property give an invalid QVariant, which
    // would otherwise read as an empty string, and zero-width items are passed over because there
    // is nothing of them to see or click.
    return _find([&text](QQuickItem *item) {
        const QVariant value = item->property("text");
        return value.isValid() && value.toString() == text && item->width() > 0;
    });
}

// Takes a null item and returns false, so a case can pass the result of _item or _itemWithText
// straight in and let one QVERIFY cover both "not found" and "not clicked". True says only that
// the click was sent; its effect has to be waited for separately.
bool tst_APMEquipmentPagesOnScreen::_clickItem(QQuickItem *item)
{
    if (!item) {
        return false;
    }
    // Click where the item is drawn, not where it was before the last change (the sidebar is
    // rebuilt when the active vehicle changes; rows come and go with their parameters).
    QuickSettledClick::clickCentre(_window, item);
    return true;
}

// Saves one picture for each palette; "follow" style names become files such as
// apm_equipment_follow_dark.png and apm_equipment_follow_light.png. The dark palette is set again
// at the end, so the following steps start from the same colours.
void tst_APMEquipmentPagesOnScreen::_screenshot(const QString &name)
{
    for (const MOXPalette::Theme theme : {MOXPalette::Dark, MOXPalette::Light}) {
        MOXPalette::setGlobalTheme(theme);
        QTest::qWait(200);  // one frame in the new colours
        const QImage image = _window->grabWindow();
        QVERIFY(image.save(_outputDir + QStringLiteral("/apm_equipment_%1_%2.png")
                                            .arg(name, theme == MOXPalette::Dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        // A blank or unpainted window would have only a few colours, so the count catches a
        // picture that was saved but shows nothing.
        QVERIFY(ScreenshotTestSupport::distinctColors(image) > 10);
    }
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
}

// Waits for two things: the manager has switched to this vehicle, and it reports a vehicle with
// its parameters ready. The pages read parameters of the active vehicle, so opening one earlier
// could show the previous vehicle or an empty page.
void tst_APMEquipmentPagesOnScreen::_activate(TestVehicle &vehicle)
{
    MultiVehicleManager::instance()->setActiveVehicle(vehicle.linked.vehicle);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == vehicle.linked.vehicle
                                 && MultiVehicleManager::instance()->parameterReadyVehicleAvailable(), 10000);
}

// Returns true once the page's Loader is ready. QML warnings raised from just before the page is
// built until shortly after its first frame are appended to `warnings`; with a null pointer they
// are ignored. The page stays open in _page until the next call or cleanup.
bool tst_APMEquipmentPagesOnScreen::_openPage(TestVehicle &vehicle, const QString &file, QStringList *warnings)
{
    // The old page goes first, since _find would otherwise still see its items under the same
    // window, and its late warnings would count against the new page.
    _page.reset();
    QUrl source;
    for (const QVariant &entry : AutoPilotPlugin::forVehicle(vehicle.linked.vehicle)->vehicleComponents()) {
        auto *component = entry.value<VehicleComponent *>();
        // Setup and summary pages are both looked up by file name alone, so one table of file
        // names can name either kind. A page the vehicle's plug-in does not list is not opened,
        // even if the file exists.
        for (const QUrl &url : {component->setupSource(), component->summaryQmlSource()}) {
            if (url.fileName() == file) {
                source = url;
            }
        }
    }
    if (source.isEmpty()) {
        qWarning() << "no component opens" << file;
        return false;
    }
    // The connection must be cut on each way out after this point: the lambda keeps the caller's
    // `warnings` pointer, which is a local of the test case and does not outlive it.
    const QMetaObject::Connection collect = connect(_engine.get(), &QQmlEngine::warnings, this, [warnings](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) {
            if (warnings) {
                warnings->append(error.toString());
            }
        }
    });
    // The page on an opaque backdrop over the whole window, as the setup view shows it.
    QQmlComponent holder(_engine.get());
    holder.setData(QByteArrayLiteral("import QtQuick\nimport MOX\nRectangle {\n"
                                     "  property alias source: loader.source\n"
                                     "  color: Aerivon.globalPalette.window\n"
                                     "  Loader { id: loader; objectName: \"equipmentPageLoader\"; anchors.fill: parent; anchors.margins: 10 }\n}\n"),
                   QUrl());
    // The size is copied once from the window, with no binding, so the page does not follow a
    // later resize.
    _page.reset(holder.createWithInitialProperties({{QStringLiteral("width"), _window->width()}, {QStringLiteral("height"), _window->height()}}));
    if (!_page) {
        qWarning() << holder.errorString();
        disconnect(collect);
        return false;
    }
    auto *item = qobject_cast<QQuickItem *>(_page.get());
    // The parent item puts the page into the window's scene; ownership stays with _page. The high
    // z value draws it above the main window's own content, so clicks reach the page and not what
    // lies beneath.
    item->setParentItem(_window->contentItem());
    item->setZ(1000);
    // The source is set only now, when the holder has its size and its place in the window, so the
    // page is built under the conditions it is shown in and its warnings reach the connection
    // above.
    item->setProperty("source", source);
    QQuickItem *loader = item->findChild<QQuickItem *>(QStringLiteral("equipmentPageLoader"));
    // A page that fails to load ends in the Loader's error status and never reaches 1, so the wait
    // runs its full 10 seconds and the function returns false.
    const bool loaded = QTest::qWaitFor([loader]() { return loader->property("status").toInt() == 1; }, 10000);  // Loader.Ready
    // The spy exists before the update is requested, so the frame's signal cannot be missed. A
    // frame that does not come within 5 seconds is not a failure here.
    QSignalSpy frame(_window, &QQuickWindow::frameSwapped);
    _window->update();
    (void) frame.wait(5000);
    // Gives bindings and delayed calls that run after the first frame time to report their
    // warnings before collecting ends.
    QTest::qWait(100);
    disconnect(collect);
    return loaded;
}

// The order matters: the network state and save path are fixed before the main window loads, and
// the vehicles get their complete parameter lists before the station is told to read them.
void tst_APMEquipmentPagesOnScreen::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_APMEquipmentPagesOnScreen");
    MOXTileNetworkAvailability::setForced(false);
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_home.path());
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    // _openPage gives each page the window's current size, so this also fixes the size of the
    // pages and pictures.
    _window->resize(1500, 950);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    struct Recipe {
        TestVehicle *vehicle;
        uint32_t systemId;
        uint8_t mavType;
        QList<int> version;
    };
    // The system ids differ so that the station keeps the two vehicles apart, and each id is
    // repeated in the vehicle's SYSID_THISMAV. The submarine's 4.1.0 is the version
    // subFrameTilesWriteTheFrame starts from and returns to.
    for (const Recipe &recipe : {Recipe{&_heli, 91, MAV_TYPE_HELICOPTER, {4, 3, 0}}, Recipe{&_sub, 92, MAV_TYPE_SUBMARINE, {4, 1, 0}}}) {
        ScriptedVehicle::Options options;
        options.systemId = recipe.systemId;
        options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
        options.mavType = recipe.mavType;
        options.heartbeatIntervalMs = 500;
        TestVehicle &vehicle = *recipe.vehicle;
        QVERIFY(vehicle.linked.start(options, QStringLiteral("Equipment link %1").arg(recipe.systemId)));
        vehicle.commands = ScriptedVehicleCommands::install(*vehicle.linked.scripted);
        vehicle.params = ScriptedVehicleParameters::install(*vehicle.linked.scripted);
        VehicleTestSupport::serveFtpWithoutParameterPack(*vehicle.linked.scripted);
        vehicle.params->addParameter(QStringLiteral("SYSID_THISMAV"), MAV_PARAM_TYPE_INT16, int(recipe.systemId));
        for (int channel = 1; channel <= 8; ++channel) {
            vehicle.params->addParameter(QStringLiteral("RC%1_OPTION").arg(channel), MAV_PARAM_TYPE_INT16, channel == 6 ? 213 : 0);
        }
        // Both vehicles get the same 16 outputs. Output 9 carries function 59 and output 10
        // function 7, the rest 0; the two lights rows of the page table look for "Channel 9" on
        // the submarine.
        for (int output = 1; output <= 16; ++output) {
            vehicle.params->addParameter(QStringLiteral("SERVO%1_FUNCTION").arg(output), MAV_PARAM_TYPE_INT16,
                                         output == 9 ? 59 : (output == 10 ? 7 : 0));
            vehicle.params->addParameter(QStringLiteral("SERVO%1_MIN").arg(output), MAV_PARAM_TYPE_INT16, 1100);
            vehicle.params->addParameter(QStringLiteral("SERVO%1_MAX").arg(output), MAV_PARAM_TYPE_INT16, 1900);
            vehicle.params->addParameter(QStringLiteral("SERVO%1_TRIM").arg(output), MAV_PARAM_TYPE_INT16, 1500);
            vehicle.params->addParameter(QStringLiteral("SERVO%1_REVERSED").arg(output), MAV_PARAM_TYPE_INT8, 0);
        }
        // The helicopter's mount: servos; the submarine's: a MAVLink gimbal with the firmware's
        // own mount settings.
        vehicle.params->addArduPilotMountParameters(true);
        // Gives the two gimbal rows different pages: the helicopter must show "Servo Controlled
        // Gimbal", the submarine "MAVLink Gimbal Protocol v2".
        if (recipe.mavType == MAV_TYPE_HELICOPTER) {
            vehicle.params->addParameter(QStringLiteral("MNT1_TYPE"), MAV_PARAM_TYPE_INT8, 1);
        }
        vehicle.linked.vehicle->setFirmwareVersion(recipe.version[0], recipe.version[1], recipe.version[2]);
    }

    // The helicopter: its rotor settings and the follow parameters (X 3, Y 4, Z -5 from this station).
    for (const char *name : {"H_SV_MAN", "H_SW_TYPE", "H_SW_COL_DIR", "H_SW_LIN_SVO", "H_FLYBAR_MODE", "H_RSC_MODE", "H_TAIL_TYPE"}) {
        _heli.params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT8, 0);
    }
    for (const char *name : {"H_CYC_MAX", "H_COL_MAX", "H_COL_ANG_MAX", "H_COL_MIN", "H_COL_ANG_MIN", "H_COL_ZERO_THRST", "H_COL_LAND_MIN",
                             "H_RSC_CRITICAL", "H_RSC_RAMP_TIME", "H_RSC_RUNUP_TIME", "H_RSC_CLDWN_TIME", "H_RSC_SETPOINT", "H_RSC_IDLE",
                             "H_RSC_THRCRV_0", "H_RSC_THRCRV_25", "H_RSC_THRCRV_50", "H_RSC_THRCRV_75", "H_RSC_THRCRV_100", "H_RSC_GOV_COMP",
                             "H_RSC_GOV_DROOP", "H_RSC_GOV_FF", "H_RSC_GOV_RANGE", "H_RSC_GOV_RPM", "H_RSC_GOV_TORQUE", "IM_STB_COL_1",
                             "IM_STB_COL_2", "IM_STB_COL_3", "IM_STB_COL_4", "H_TAIL_SPEED", "H_GYR_GAIN", "H_GYR_GAIN_ACRO", "H_COLYAW"}) {
        _heli.params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_REAL32, 10.0f);
    }
    const struct {
        const char *name;
        MAV_PARAM_TYPE type;
        QVariant value;
    } follow[] = {{"FOLL_ENABLE", MAV_PARAM_TYPE_INT8, 1},       {"FOLL_SYSID", MAV_PARAM_TYPE_INT16, 255},
                  {"FOLL_DIST_MAX", MAV_PARAM_TYPE_REAL32, 100}, {"FOLL_OFS_X", MAV_PARAM_TYPE_REAL32, 3},
                  {"FOLL_OFS_Y", MAV_PARAM_TYPE_REAL32, 4},      {"FOLL_OFS_Z", MAV_PARAM_TYPE_REAL32, -5},
                  {"FOLL_OFS_TYPE", MAV_PARAM_TYPE_INT8, 1},     {"FOLL_ALT_TYPE", MAV_PARAM_TYPE_INT8, 1},
                  {"FOLL_YAW_BEHAVE", MAV_PARAM_TYPE_INT8, 1}};
    for (const auto &param : follow) {
        _heli.params->addParameter(QString::fromLatin1(param.name), param.type, param.value);
    }
    // The submarine: six thrusters of the vectored frame, the second one reversed, newer light steps.
    _sub.params->addParameter(QStringLiteral("FRAME_CONFIG"), MAV_PARAM_TYPE_INT8, 1);
    _sub.params->addParameter(QStringLiteral("JS_LIGHTS_STEPS"), MAV_PARAM_TYPE_INT8, 8);
    for (int motor = 1; motor <= 6; ++motor) {
        _sub.params->addParameter(QStringLiteral("MOT_%1_DIRECTION").arg(motor), MAV_PARAM_TYPE_INT8, motor == 2 ? -1 : 1);
    }
    // The links were started before the parameters were added, so a full refresh makes the station
    // read the finished lists. Both downloads are started first and waited for afterwards, which
    // lets them run side by side.
    for (TestVehicle *vehicle : {&_heli, &_sub}) {
        vehicle->linked.vehicle->parameterManager()->refreshAllParameters();
    }
    for (TestVehicle *vehicle : {&_heli, &_sub}) {
        QTRY_VERIFY_WITH_TIMEOUT(vehicle->linked.vehicle->parameterManager()->parametersReady(), 45000);
    }
}

// Qt Test calls this after each test function and data row, also after a failed one, so no page is
// left covering the window for the next.
void tst_APMEquipmentPagesOnScreen::cleanup()
{
    _page.reset();
}

void tst_APMEquipmentPagesOnScreen::cleanupTestCase()
{
    _page.reset();
    for (TestVehicle *vehicle : {&_heli, &_sub}) {
        // This also runs when initTestCase failed early, and then a vehicle may not have been
        // started.
        if (vehicle->linked.scripted) {
            vehicle->linked.scripted->stop();
        }
    }
    (void) VehicleTestSupport::resetStation();
    // The page was released above and the vehicles are stopped, so nothing here still uses the
    // engine; _window is dangling from this line on.
    _engine.reset();
    MOXTileNetworkAvailability::setForced(std::nullopt);
}

void tst_APMEquipmentPagesOnScreen::pagesLoadWithoutWarnings_data()
{
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<QString>("file");
    // The text has to be one that depends on the vehicle or page, because finding it is the proof
    // that the right page was filled and not merely loaded.
    QTest::addColumn<QString>("shownText"); ///< a text the page shows for this vehicle
    QTest::newRow("helicopter") << "heli" << "APMHeliComponent.qml" << "Governor Settings";
    QTest::newRow("gimbal, servo mount") << "heli" << "APMGimbalComponent.qml" << "Servo Controlled Gimbal";
    QTest::newRow("gimbal, MAVLink mount") << "sub" << "APMGimbalComponent.qml" << "MAVLink Gimbal Protocol v2";
    QTest::newRow("follow") << "heli" << "APMFollowComponent.qml" << "Click in the graphic to change angle";
    QTest::newRow("follow summary") << "heli" << "APMFollowComponentSummary.qml" << "Follow System ID";
    QTest::newRow("lights") << "sub" << "APMLightsComponent.qml" << "Channel 9";
    QTest::newRow("lights summary") << "sub" << "APMLightsComponentSummary.qml" << "Channel 9";
    QTest::newRow("submarine frame") << "sub" << "APMSubFrameComponent.qml" << "Vectored-6DOF";
    QTest::newRow("submarine frame summary") << "sub" << "APMSubFrameComponentSummary.qml" << "Vectored/BlueROV2";
    QTest::newRow("thruster test") << "sub" << "APMSubMotorComponent.qml" << "Reverse Motor Direction";
}

void tst_APMEquipmentPagesOnScreen::pagesLoadWithoutWarnings()
{
    QFETCH(QString, vehicle);
    QFETCH(QString, file);
    QFETCH(QString, shownText);
    TestVehicle &tested = vehicle == QLatin1String("heli") ? _heli : _sub;
    _activate(tested);
    QStringList warnings;
    QVERIFY(_openPage(tested, file, &warnings));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    // The page's items keep their words in different properties, so four are tried. An item
    // lacking one of them yields an empty string, which cannot equal the non-empty text of a row.
    // The wait allows for values that arrive after loading.
    QTRY_VERIFY2_WITH_TIMEOUT(_find([&shownText](QQuickItem *item) {
                                  return item->property("text").toString() == shownText || item->property("valueText").toString() == shownText
                                         || item->property("heading").toString() == shownText || item->property("displayText").toString() == shownText;
                              }),
                              qPrintable(shownText), 10000);
    if (file == QLatin1String("APMFollowComponent.qml")) {
        // X 3, Y 4, Z -5: specified offsets at 5 m, heading 53.13 degrees, 5 m up.
        QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("apmFollow_position")), "currentIndex").toInt(), 1, 10000);
        QCOMPARE(QuickItemProperty::of(_item(QStringLiteral("apmFollow_angle")), "text").toString(), QStringLiteral("53.1"));
        QCOMPARE(QuickItemProperty::of(_item(QStringLiteral("apmFollow_distance")), "text").toString(), QStringLiteral("5.0"));
        QCOMPARE(QuickItemProperty::of(_item(QStringLiteral("apmFollow_height")), "text").toString(), QStringLiteral("5.0"));
    }
    if (file == QLatin1String("APMHeliComponent.qml")) {
        // Every settings row edits its own parameter (10 on the vehicle).
        for (const char *name : {"apmHeli_H_CYC_MAX", "apmHeli_H_RSC_GOV_RPM", "apmHeli_H_COLYAW", "apmHeli_H_RSC_MODE"}) {
            QQuickItem *row = _item(QString::fromLatin1(name));
            QVERIFY2(row, name);
            auto *fact = row->property("fact").value<QObject *>();
            QVERIFY2(fact, name);
            // Of the four rows, H_RSC_MODE belongs to the group created with 0 and the others to
            // the group created with 10, so a row bound to a parameter of the wrong group is
            // noticed.
            QCOMPARE(fact->property("rawValue").toDouble(), name == QLatin1String("apmHeli_H_RSC_MODE") ? 0.0 : 10.0);
        }
    }
    if ((file == QLatin1String("APMGimbalComponent.qml")) && (vehicle == QLatin1String("sub"))) {
        // The firmware's mount settings fill the page: no notice of a missing setting or a reboot,
        // the pitch limits at -90 and 20 degrees.
        QVERIFY(!_item(QStringLiteral("apmGimbal_notAvailable")));
        QVERIFY(!_item(QStringLiteral("apmGimbal_reboot1")));
        QVERIFY(!_item(QStringLiteral("apmGimbal_servoGroup1")));
        for (const QString &shown : {QStringLiteral("-90"), QStringLiteral("20"), QStringLiteral("Axis Constraints")}) {
            QVERIFY2(_find([&shown](QQuickItem *item) { return item->property("text").toString() == shown || item->property("heading").toString() == shown; }),
                     qPrintable(shown));
        }
    }
    // Summaries are checked for warnings and text only; no pictures are taken of them.
    if (file.endsWith(QLatin1String("Summary.qml"))) {
        return;
    }
    // The picture is named after the file without its extension. The gimbal page is opened for
    // both vehicles, so the submarine's becomes APMGimbalComponent_mavlink; without the suffix it
    // would overwrite the helicopter's picture.
    _screenshot(file.section(QLatin1Char('.'), 0, 0) + (vehicle == QLatin1String("sub") && file.startsWith(QLatin1String("APMGimbal")) ? QStringLiteral("_mavlink") : QString()));
}

void tst_APMEquipmentPagesOnScreen::subFrameTilesWriteTheFrame()
{
    _activate(_sub);
    Vehicle *vehicle = _sub.linked.vehicle;
    // A failed check returns from the function at once, so a scope guard puts the version back on
    // that way out too.
    const auto restoreVersion = qScopeGuard([vehicle] { vehicle->setFirmwareVersion(4, 1, 0); });

    // 4.1.0 takes the frame at once.
    QVERIFY(_openPage(_sub, QStringLiteral("APMSubFrameComponent.qml")));
    QVERIFY(_clickItem(_item(QStringLiteral("apmSubFrame_picture_5"))));
    // The value is read from the scripted vehicle and not from the station's copy, so it changes
    // from 1 to 5 only when the write has arrived. The tile's selection, checked next, shows the
    // way back to the page.
    QTRY_COMPARE_WITH_TIMEOUT(_sub.params->value(QStringLiteral("FRAME_CONFIG")).toInt(), 5, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("apmSubFrame_picture_5")), "selected").toBool(), true, 10000);
    QVERIFY(!_item(QStringLiteral("apmSubFrame_frameOnly")) && !_item(QStringLiteral("apmSubFrame_confirm")));

    // Older firmware asks first; a frame with a parameter file offers it, named for the version.
    vehicle->setFirmwareVersion(3, 5, 3);
    QVERIFY(_clickItem(_item(QStringLiteral("apmSubFrame_picture_2"))));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("apmSubFrame_frameOnly")), 10000);
    QVERIFY(_itemWithText(QStringLiteral("Yes, Load default parameter set for Vectored-6DOF")));
    QVERIFY(!_item(QStringLiteral("apmSubFrame_confirm")));
    _screenshot(QStringLiteral("APMSubFrameComponent_dialog"));
    // The vehicle must still hold 5 while the question is open: the click on tile 2 alone may not
    // write anything.
    QCOMPARE(_sub.params->value(QStringLiteral("FRAME_CONFIG")).toInt(), 5);
    QVERIFY(_clickItem(_item(QStringLiteral("apmSubFrame_frameOnly"))));
    QTRY_COMPARE_WITH_TIMEOUT(_sub.params->value(QStringLiteral("FRAME_CONFIG")).toInt(), 2, 10000);
    // The dialog has to be gone before the next tile is clicked, or it would still lie over the
    // tiles and take the click.
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("apmSubFrame_frameOnly")), 10000);

    // A frame without a parameter file only confirms.
    QVERIFY(_clickItem(_item(QStringLiteral("apmSubFrame_picture_0"))));
    QTRY_VERIFY_WITH_TIMEOUT(_itemWithText(QStringLiteral("Confirm frame BlueROV1")), 10000);
    QVERIFY(!_item(QStringLiteral("apmSubFrame_frameOnly")));
    QVERIFY(_clickItem(_itemWithText(QStringLiteral("Confirm frame BlueROV1"))));
    QTRY_COMPARE_WITH_TIMEOUT(_sub.params->value(QStringLiteral("FRAME_CONFIG")).toInt(), 0, 10000);
    // Waiting for the dialog to close shows that the answer was accepted, and not only that the
    // parameter was written.
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("apmSubFrame_confirm")), 10000);
}

// Opening the thruster test on an armed submarine asks before disarming; declined, the vehicle
// stays armed and the sliders stay locked until the operator arms with the page's switch.
void tst_APMEquipmentPagesOnScreen::thrusterPageNeverDisarms()
{
    _activate(_sub);
    // Arms on the vehicle's side, so no arm command from the station is involved; the station has
    // to learn the state from the link, hence the wait.
    _sub.linked.scripted->setArmed(true);
    QTRY_VERIFY_WITH_TIMEOUT(_sub.linked.vehicle->armed(), 10000);
    // Later counts are compared with this number and not with zero, so the check covers just what
    // opening the page and declining the question send.
    const int armCommands = _sub.commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM);

    QVERIFY(_openPage(_sub, QStringLiteral("APMSubMotorComponent.qml")));
    // False when no dialog is shown as well as when another message is, so the same test serves to
    // wait for the question to appear and to go away.
    const auto question = [this]() {
        QQuickItem *text = _item(QStringLiteral("simpleMessageDialog_text"));
        return text && text->property("text").toString().contains(QLatin1String("Disarm the vehicle now?"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(question(), 10000);
    _screenshot(QStringLiteral("APMSubMotorComponent_armed"));
    QVERIFY(_clickItem(_item(QStringLiteral("popupDialog_rejectButton"))));
    QTRY_VERIFY_WITH_TIMEOUT(!question(), 10000);
    // A command sent late would slip past an immediate count; half a second gives it time to reach
    // the vehicle.
    QTest::qWait(500);
    QCOMPARE(_sub.commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM), armCommands);
    QVERIFY(_sub.linked.vehicle->armed());
    // Compared as a QVariant on purpose: an invalid value would also become false through toBool
    // and pass, while here the property has to exist and be false.
    QVERIFY(QuickItemProperty::of(_item(QStringLiteral("apmSubMotor_sliders")), "enabled") == QVariant(false));
    // Counted from the start of the run, so no case may have sent a motor test before this point
    // either.
    QCOMPARE(_sub.commands->receivedCount(MAV_CMD_DO_MOTOR_TEST), 0);

    _sub.linked.scripted->setArmed(false);
    QTRY_VERIFY_WITH_TIMEOUT(!_sub.linked.vehicle->armed(), 10000);
}

int main(int argc, char **argv)
{
    // Comes before QApplication, which connects to the display when it is constructed. A result of
    // 0 or more is the exit code to hand on; a negative one means the tests run in this process.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_APMEquipmentPagesOnScreen"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    // Created after the application and so destroyed before it, since its members hold Qt Quick
    // objects that need a living application.
    tst_APMEquipmentPagesOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_APMEquipmentPagesOnScreen.moc"
