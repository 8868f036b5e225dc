// The PX4 battery page opened on a vehicle that, as PX4 does for modules that are not running,
// left its battery and power-monitor settings out of the parameter list: the page asks for each
// of them by name, and the scripted vehicle answers the reads one per turn of its event loop, so
// the settings come in one by one while the page is on screen. Each iteration connects a fresh
// vehicle (the station then knows none of them), opens the page from the vehicle configuration
// view of the main window and waits until every setting has arrived and the program is idle.
//   time               from the click until the last stretch of work of the settled page;
//   row_rebuilds       how often the page made its list of rows again after it first opened;
//   requested          settings asked for by name;
//   gui_cpu_ms         the GUI thread's CPU time until idle;
//   longest_stall_cpu_ms  the longest the GUI thread did not get back to its event loop.

#include "EventLoopWatch.h"
#include "BenchProgramMain.h"
#include "MOXApplication.h"
#include "MainWindowTestSupport.h"
#include "MemoryAllocatorTuning.h"
#include "PX4BatteryController.h"
#include "ParameterManager.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"
#include "SettingsManager.h"
#include "VehicleLinkManager.h"
#include "VehicleTestSupport.h"

#include <benchmark/benchmark.h>

#include <QtCore/QMetaProperty>
#include <QtCore/QQueue>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace bench_PX4BatteryPage_detail {

// A scripted vehicle that answers reads of single parameters one per turn of its event loop, in
// the order they came, instead of all at once as they arrive in one datagram burst.
class OneByOneReadsVehicle : public ScriptedVehicle
{
public:
    using ScriptedVehicle::ScriptedVehicle;

    /// Off while the station downloads the list: its reads are answered at once.
    bool oneByOne = false;

protected:
    void handleMessage(const mavlink_message_t &message) override
    {
        if (!oneByOne || message.msgid != MAVLINK_MSG_ID_PARAM_REQUEST_READ) {
            ScriptedVehicle::handleMessage(message);
            return;
        }
        _reads.enqueue(message);
        if (_reads.size() == 1) {
            _answerNextLater();
        }
    }

private:
    void _answerNextLater()
    {
        QTimer::singleShot(0, this, [this]() {
            if (_reads.isEmpty()) {
                return;
            }
            ScriptedVehicle::handleMessage(_reads.dequeue());
            if (!_reads.isEmpty()) {
                _answerNextLater();
            }
        });
    }

    QQueue<mavlink_message_t> _reads;
};

struct Setting
{
    QString name;
    MAV_PARAM_TYPE type;
    double value;
};

// Every setting of the battery page, with the values of a power-module battery 1 and two batteries
// switched off.
QList<Setting> batteryPageSettings()
{
    QList<Setting> settings;
    const auto i32 = [&settings](const QString &name, int value) { settings.append({name, MAV_PARAM_TYPE_INT32, double(value)}); };
    const auto f32 = [&settings](const QString &name, double value) { settings.append({name, MAV_PARAM_TYPE_REAL32, value}); };
    for (int n = 1; n <= 3; ++n) {
        const QString prefix = QStringLiteral("BAT%1_").arg(n);
        i32(prefix + QStringLiteral("SOURCE"), n == 1 ? 0 : -1);
        i32(prefix + QStringLiteral("N_CELLS"), 4);
        f32(prefix + QStringLiteral("V_EMPTY"), 3.5);
        f32(prefix + QStringLiteral("V_CHARGED"), 4.05);
        f32(prefix + QStringLiteral("CAPACITY"), 5000);
        f32(prefix + QStringLiteral("R_INTERNAL"), -1);
        f32(prefix + QStringLiteral("I_OVERWRITE"), 0);
        f32(prefix + QStringLiteral("V_DIV"), 10.1);
        f32(prefix + QStringLiteral("A_PER_V"), 36.4);
        i32(prefix + QStringLiteral("V_CHANNEL"), -1);
        i32(prefix + QStringLiteral("I_CHANNEL"), -1);
        f32(prefix + QStringLiteral("V_FILT"), 0.1);
        f32(prefix + QStringLiteral("I_FILT"), 0.1);
    }
    i32(QStringLiteral("UAVCAN_ENABLE"), 0);
    i32(QStringLiteral("UAVCAN_SUB_BAT"), 0);
    f32(QStringLiteral("BAT_LOW_THR"), 0.15);
    f32(QStringLiteral("BAT_CRIT_THR"), 0.07);
    f32(QStringLiteral("BAT_EMERGEN_THR"), 0.05);
    f32(QStringLiteral("BAT_AVRG_CURRENT"), 15);
    f32(QStringLiteral("BAT_V_OFFS_CURR"), 0);
    for (const QString &model : {QStringLiteral("INA226"), QStringLiteral("INA228"), QStringLiteral("INA238")}) {
        i32(QStringLiteral("SENS_EN_") + model, 0);
        f32(model + QStringLiteral("_CURRENT"), 164);
        f32(model + QStringLiteral("_SHUNT"), 0.0005);
    }
    i32(QStringLiteral("SENS_EN_INA220"), 0);
    f32(QStringLiteral("INA220_CUR_BAT"), 164);
    f32(QStringLiteral("INA220_SHUNT_BAT"), 0.0005);
    f32(QStringLiteral("INA220_CUR_REG"), 40);
    f32(QStringLiteral("INA220_SHUNT_REG"), 0.0005);
    f32(QStringLiteral("VOXLPM_SHUNT_BAT"), 0.00063);
    f32(QStringLiteral("VOXLPM_SHUNT_REG"), 0.0056);
    return settings;
}

struct Station
{
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QTemporaryDir dir;

    bool start()
    {
        SettingsManager::instance()->appSettings()->savePath()->setRawValue(dir.path());
        engine = MainWindowTestSupport::loadMainWindow();
        window = MainWindowTestSupport::rootWindow(*engine);
        if (!window) {
            return false;
        }
        window->resize(1500, 950);
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }

    QQuickItem *item(const QString &name) const { return MainWindowTestSupport::findVisibleItem(window->contentItem(), name); }

    // Clicks where the item is drawn once a frame has laid it out.
    bool click(const QString &name)
    {
        QQuickItem *target = nullptr;
        if (!QTest::qWaitFor([&]() { return (target = item(name)) && target->isEnabled() && target->width() > 0; }, 10000)) {
            return false;
        }
        QSignalSpy frame(window, &QQuickWindow::frameSwapped);
        window->update();
        (void) frame.wait(5000);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    // The battery page's controller, wherever the configuration view loaded it.
    PX4BatteryController *batteryController() const
    {
        std::function<PX4BatteryController *(QQuickItem *)> search = [&search](QQuickItem *item) -> PX4BatteryController * {
            if (auto *controller = item->findChild<PX4BatteryController *>(QString(), Qt::FindDirectChildrenOnly)) {
                return controller;
            }
            for (QQuickItem *child : item->childItems()) {
                if (PX4BatteryController *found = search(child)) {
                    return found;
                }
            }
            return nullptr;
        };
        return search(window->contentItem());
    }
};

// A PX4 vehicle whose parameter list leaves out every setting of the battery page.
struct BatteryVehicle
{
    SharedLinkConfigurationPtr config;
    std::unique_ptr<OneByOneReadsVehicle> scripted;
    ScriptedVehicleParameters *params = nullptr;
    QPointer<Vehicle> vehicle;

    bool start(uint32_t systemId, const QList<Setting> &settings)
    {
        config = VehicleTestSupport::connectUdp(QStringLiteral("Battery page link %1").arg(systemId));
        if (!config) {
            return false;
        }
        ScriptedVehicle::Options options;
        options.systemId = systemId;
        options.autopilot = MAV_AUTOPILOT_PX4;
        options.mavType = MAV_TYPE_QUADROTOR;
        scripted = std::make_unique<OneByOneReadsVehicle>(options);
        (void) ScriptedVehicleCommands::install(*scripted);
        params = ScriptedVehicleParameters::install(*scripted);
        // Set up (airframe, sticks, sensors), so that the configuration view opens the page itself.
        const QList<QPair<QString, int>> listed = {{QStringLiteral("SYS_AUTOSTART"), 4001}, {QStringLiteral("SYS_AUTOCONFIG"), 0},
                                                   {QStringLiteral("MAV_SYS_ID"), int(systemId)}, {QStringLiteral("COM_RC_IN_MODE"), 1},
                                                   {QStringLiteral("RC_MAP_ROLL"), 1},     {QStringLiteral("RC_MAP_PITCH"), 2},
                                                   {QStringLiteral("RC_MAP_YAW"), 4},      {QStringLiteral("RC_MAP_THROTTLE"), 3},
                                                   {QStringLiteral("CAL_GYRO0_ID"), 2490378}, {QStringLiteral("CAL_ACC0_ID"), 2490378},
                                                   {QStringLiteral("CAL_MAG0_ID"), 396809},   {QStringLiteral("CAL_MAG0_ROT"), -1},
                                                   {QStringLiteral("CAL_MAG0_PRIO"), 75},     {QStringLiteral("SENS_BOARD_ROT"), 0}};
        for (const auto &[name, value] : listed) {
            params->addParameter(name, MAV_PARAM_TYPE_INT32, value);
        }
        // Battery 1 is in the list (the station offers the page for it); everything else on the
        // page has to be asked for.
        const QSet<QString> listedBattery = {QStringLiteral("BAT1_SOURCE"), QStringLiteral("BAT1_N_CELLS"), QStringLiteral("BAT1_V_EMPTY"),
                                             QStringLiteral("BAT1_V_CHARGED")};
        for (const Setting &setting : settings) {
            params->addParameter(setting.name, setting.type,
                                 setting.type == MAV_PARAM_TYPE_INT32 ? QVariant(int(setting.value)) : QVariant(float(setting.value)));
            if (!listedBattery.contains(setting.name)) {
                params->unlisted.insert(setting.name);
            }
        }
        const quint16 stationPort = static_cast<UDPConfiguration *>(config.get())->localPort();
        if ((stationPort == 0) || !scripted->startUdp(stationPort)) {
            return false;
        }
        scripted->sendHeartbeat();
        if (!QTest::qWaitFor([systemId]() { return MultiVehicleManager::instance()->getVehicleById(int(systemId)) != nullptr; }, 10000)) {
            return false;
        }
        vehicle = MultiVehicleManager::instance()->getVehicleById(int(systemId));
        // A loaded machine can hold up the heartbeats for a moment: the vehicle stays anyway.
        vehicle->vehicleLinkManager()->setCommunicationLostEnabled(false);
        vehicle->parameterManager()->refreshAllParameters();
        const bool ready = QTest::qWaitFor([this]() { return vehicle && vehicle->parameterManager()->parametersReady(); }, 45000)
                           && QTest::qWaitFor([this]() { return MultiVehicleManager::instance()->activeVehicle() == vehicle.data(); }, 10000)
                           && QTest::qWaitFor([]() { return MultiVehicleManager::instance()->parameterReadyVehicleAvailable(); }, 10000);
        scripted->oneByOne = true;
        return ready;
    }

    void stop()
    {
        if (scripted) {
            scripted->stop();
        }
        (void) VehicleTestSupport::resetStation();
        scripted.reset();
    }
};

// Counts the notifications of a property of a QML object.
class PropertyChangeCounter : public QObject
{
    Q_OBJECT

public:
    bool watch(QObject *object, const char *property)
    {
        const QMetaObject *meta = object->metaObject();
        const int index = meta->indexOfProperty(property);
        if (index < 0 || !meta->property(index).hasNotifySignal()) {
            return false;
        }
        const int slot = metaObject()->indexOfSlot("count()");
        return QMetaObject::connect(object, meta->property(index).notifySignalIndex(), this, slot);
    }
    int changes = 0;

public slots:
    void count() { ++changes; }
};

Station *station = nullptr;

void BM_PX4BatteryPageOpen(benchmark::State &state)
{
    const QList<Setting> settings = batteryPageSettings();
    EventLoopWatch watch;
    uint32_t systemId = 120;
    double cpuMs = 0;
    double longestCpu = 0;
    double rebuilds = 0;
    double requested = 0;
    for (auto _ : state) {
        BatteryVehicle vehicle;
        if (!vehicle.start(systemId++, settings)) {
            vehicle.stop();
            state.SkipWithError("the scripted vehicle did not connect or load its parameters");
            return;
        }
        QMetaObject::invokeMethod(station->window, "showVehicleConfig");
        if (!QTest::qWaitFor([]() { return station->item(QStringLiteral("vehicleConfig_component_Battery")) != nullptr; }, 10000)
            || station->item(QStringLiteral("battery_row_battery1"))) {
            vehicle.stop();
            state.SkipWithError("the configuration view did not show the component list");
            return;
        }
        watch.start();
        const bool clicked = station->click(QStringLiteral("vehicleConfig_component_Battery"));
        // The page is loaded as the click is taken, before any answer can come in.
        QPointer<PX4BatteryController> controller = clicked ? station->batteryController() : nullptr;
        PropertyChangeCounter rowRebuilds;
        if (!controller || !controller->parent() || !rowRebuilds.watch(controller->parent(), "rows")) {
            watch.stop();
            vehicle.stop();
            state.SkipWithError("the battery page did not open");
            return;
        }
        const int expected = int(settings.size()) - 4;
        const int asked = int(controller->pendingParams().size());
        const bool idle = watch.waitUntilIdle([&controller, expected]() {
            return controller && controller->pendingParams().isEmpty() && controller->addedParamCount() >= expected;
        });
        state.SetIterationTime(watch.busyWallMs() / 1000.0);
        watch.stop();
        if (!idle || !station->item(QStringLiteral("battery_row_battery1"))) {
            vehicle.stop();
            state.SkipWithError("the settings did not all arrive or the page did not settle");
            return;
        }
        cpuMs += watch.busyCpuMs();
        longestCpu = std::max(longestCpu, watch.longestStretchCpuMs());
        rebuilds += rowRebuilds.changes;
        requested += asked;
        vehicle.stop();
    }
    const double iterations = double(state.iterations());
    state.counters["row_rebuilds"] = rebuilds / iterations;
    state.counters["requested"] = requested / iterations;
    state.counters["gui_cpu_ms"] = cpuMs / iterations;
    state.counters["longest_stall_cpu_ms"] = longestCpu;
}

} // namespace bench_PX4BatteryPage_detail

BENCHMARK(bench_PX4BatteryPage_detail::BM_PX4BatteryPageOpen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

int main(int argc, char **argv)
{
    return BenchProgramMain::run(argc, argv, "bench_PX4BatteryPage", [](int &benchArgc, char **benchArgv) {
        bench_PX4BatteryPage_detail::Station station;
        if (!station.start()) {
            qCritical("the main window could not be shown");
            return 1;
        }
        bench_PX4BatteryPage_detail::station = &station;
        BenchProgramMain::runBenchmarks(benchArgc, benchArgv);
        (void) VehicleTestSupport::resetStation();
        return 0;
    });
}

#include "bench_PX4BatteryPage.moc"
