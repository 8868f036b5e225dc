// The actuator model of a PX4 vehicle with 16 motors and 8 servos on 24 outputs: one full
// re-derivation of the model (notes, test list, required functions, function texts, actions,
// geometry picture list), and how many re-derivations a 500-parameter download sets off when
// every actuator parameter arrives with a new value. The vehicle is the scripted test vehicle on
// UDP loopback in the same process.

#include "Actuators.h"
#include "BenchLoopbackStation.h"
#include "BenchVehicleMain.h"
#include "LinkManager.h"
#include "MultiVehicleManager.h"
#include "ParameterManager.h"
#include "ScriptedVehicle.h"
#include "ScriptedVehicleParameters.h"
#include "Vehicle.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <memory>

namespace bench_Actuators_detail {

using BenchLoopback::waitFor;

constexpr int motorCount = 16;
constexpr int servoCount = 8;
constexpr int outputCount = motorCount + servoCount;
constexpr int parameterCount = 500;

/// The metadata of a geometry with `motorCount` motors and `servoCount` servos on one output.
QJsonDocument metadata()
{
    QJsonArray channels;
    for (int i = 1; i <= outputCount; ++i) {
        channels.append(QJsonObject{{"label", QStringLiteral("MAIN %1").arg(i)}, {"param-index", i}});
    }
    const QJsonObject subgroup{{"supported-actions", QJsonObject{{"beep", QJsonObject{}}}},
                               {"per-channel-parameters",
                                QJsonArray{QJsonObject{{"label", "Function"}, {"name", "PWM_MAIN_FUNC${i}"}, {"function", "function"}},
                                           QJsonObject{{"label", "Disarmed"}, {"name", "PWM_MAIN_DIS${i}"}, {"function", "disarmed"}}}},
                               {"channels", channels}};
    QJsonObject functions{{"0", QJsonObject{{"label", "Disabled"}}}};
    for (int i = 1; i <= motorCount; ++i) {
        functions.insert(QString::number(100 + i), QJsonObject{{"label", QStringLiteral("Motor %1").arg(i)}});
    }
    for (int i = 1; i <= servoCount; ++i) {
        functions.insert(QString::number(200 + i), QJsonObject{{"label", QStringLiteral("Servo %1").arg(i)}});
    }
    const QJsonObject types{
        {"DEFAULT", QJsonObject{{"values", QJsonObject{{"min", -1}, {"max", 1}, {"default", 0}}}}},
        {"motor", QJsonObject{{"function-min", 101}, {"function-max", 100 + motorCount}, {"values", QJsonObject{{"min", 0}, {"max", 1}, {"default-is-nan", true}}}}},
        {"servo", QJsonObject{{"function-min", 201},
                              {"function-max", 200 + servoCount},
                              {"values", QJsonObject{{"min", -1}, {"max", 1}, {"default", 0}}},
                              {"per-item-parameters", QJsonArray{QJsonObject{{"label", "Trim"}, {"name", "CA_SV${i}_TRIM"}}}}}}};
    const QJsonObject motors{{"group-label", "Motors"},
                             {"count", "CA_ROTOR_COUNT"},
                             {"actuator-type", "motor"},
                             {"required", true},
                             {"per-item-parameters",
                              QJsonArray{QJsonObject{{"label", "X"}, {"name", "CA_ROTOR${i}_PX"}, {"function", "posx"}},
                                         QJsonObject{{"label", "Y"}, {"name", "CA_ROTOR${i}_PY"}, {"function", "posy"}},
                                         QJsonObject{{"label", "Z"}, {"name", "CA_ROTOR${i}_PZ"}, {"function", "posz"}},
                                         QJsonObject{{"label", "CCW"}, {"name", "CA_ROTOR${i}_KM"}, {"show-as", "true-if-positive"}, {"function", "spin-dir"}}}}};
    const QJsonObject servos{{"group-label", "Servos"}, {"count", servoCount}, {"actuator-type", "servo"}, {"item-label-prefix", "Servo ${i}"}};
    const QJsonObject geometry{{"option", "CA_AIRFRAME==0"}, {"type", "multirotor"}, {"title", "Multirotor"}, {"actuators", QJsonArray{motors, servos}}};
    return QJsonDocument(QJsonObject{{"version", 1},
                                     {"outputs_v1", QJsonArray{QJsonObject{{"label", "PWM MAIN"}, {"subgroups", QJsonArray{subgroup}}}}},
                                     {"functions_v1", functions},
                                     {"mixer_v1", QJsonObject{{"actuator-types", types}, {"config", QJsonArray{geometry}}}}});
}

struct Setup {
    BenchLoopback::StationLink link;
    std::unique_ptr<ScriptedVehicle> scripted;
    ScriptedVehicleParameters *params = nullptr;
    Vehicle *vehicle = nullptr;
    std::unique_ptr<Actuators> actuators;

    bool start(uint8_t systemId)
    {
        if (!link.start()) {
            return false;
        }
        ScriptedVehicle::Options options;
        options.systemId = systemId;
        options.autopilot = MAV_AUTOPILOT_PX4;
        options.mavType = MAV_TYPE_QUADROTOR;
        options.heartbeatIntervalMs = 500;
        scripted = std::make_unique<ScriptedVehicle>(options);
        params = ScriptedVehicleParameters::install(*scripted);
        params->listBurst = 50;
        params->listIntervalMs = 1;
        params->addParameter(QStringLiteral("CA_AIRFRAME"), MAV_PARAM_TYPE_INT32, 0);
        params->addParameter(QStringLiteral("CA_ROTOR_COUNT"), MAV_PARAM_TYPE_INT32, motorCount);
        for (int i = 0; i < motorCount; ++i) {
            const double angle = 2. * M_PI * i / motorCount;
            params->addParameter(QStringLiteral("CA_ROTOR%1_PX").arg(i), MAV_PARAM_TYPE_REAL32, float(0.5 * std::cos(angle)));
            params->addParameter(QStringLiteral("CA_ROTOR%1_PY").arg(i), MAV_PARAM_TYPE_REAL32, float(0.5 * std::sin(angle)));
            params->addParameter(QStringLiteral("CA_ROTOR%1_PZ").arg(i), MAV_PARAM_TYPE_REAL32, 0.f);
            params->addParameter(QStringLiteral("CA_ROTOR%1_KM").arg(i), MAV_PARAM_TYPE_REAL32, i % 2 ? 0.05f : -0.05f);
        }
        for (int i = 0; i < servoCount; ++i) {
            params->addParameter(QStringLiteral("CA_SV%1_TRIM").arg(i), MAV_PARAM_TYPE_REAL32, 0.f);
        }
        for (int i = 1; i <= outputCount; ++i) {
            params->addParameter(QStringLiteral("PWM_MAIN_FUNC%1").arg(i), MAV_PARAM_TYPE_INT32, 0);
            params->addParameter(QStringLiteral("PWM_MAIN_DIS%1").arg(i), MAV_PARAM_TYPE_INT32, 900);
        }
        params->addDefaultParameters(parameterCount - params->count());
        if (!scripted->startUdp(link.port)) {
            return false;
        }
        scripted->sendHeartbeat();
        if (!waitFor([systemId]() { return MultiVehicleManager::instance()->getVehicleById(systemId) != nullptr; }, 10000)) {
            return false;
        }
        vehicle = MultiVehicleManager::instance()->getVehicleById(systemId);
        ParameterManager *manager = vehicle->parameterManager();
        manager->refreshAllParameters();
        if (!waitFor([manager]() { return manager->parametersReady(); }, 60000)) {
            return false;
        }
        actuators = std::make_unique<Actuators>(nullptr, vehicle);
        actuators->load(QStringLiteral("bench.json"), metadata());
        actuators->init();
        return actuators->initialized();
    }

    void stop()
    {
        actuators.reset();
        BenchLoopback::StationLink::stop();
        scripted.reset();
    }
};

void BM_ActuatorsRederive(benchmark::State &state)
{
    Setup setup;
    if (!setup.start(31)) {
        state.SkipWithError("vehicle did not start");
        setup.stop();
        return;
    }
    for (int i = 1; i <= outputCount; ++i) {
        setup.vehicle->parameterManager()->getParameter(-1, QStringLiteral("PWM_MAIN_FUNC%1").arg(i))->setRawValue(i <= motorCount ? 100 + i : 200 + i - motorCount);
    }
    for (auto _ : state) {
        setup.actuators->parametersChanged();
        // The replaced objects go at the next turn of the event loop; that is part of the cost.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["testActuators"] = setup.actuators->actuatorTest()->actuators()->count();
    state.counters["pictureActuators"] = double(setup.actuators->geometryImage()->actuators().size());
    setup.stop();
}

void BM_RederivationsDuringDownload(benchmark::State &state)
{
    Setup setup;
    if (!setup.start(32)) {
        state.SkipWithError("vehicle did not start");
        setup.stop();
        return;
    }
    ParameterManager *manager = setup.vehicle->parameterManager();
    int round = 0;
    for (auto _ : state) {
        // Every output gets another function and every rotor another position on the vehicle;
        // a new download brings them all in.
        ++round;
        for (int i = 1; i <= outputCount; ++i) {
            setup.params->setValue(QStringLiteral("PWM_MAIN_FUNC%1").arg(i), (round % 2) ? (i <= motorCount ? 100 + i : 200 + i - motorCount) : 0);
        }
        for (int i = 0; i < motorCount; ++i) {
            setup.params->setValue(QStringLiteral("CA_ROTOR%1_PZ").arg(i), float(round) * 0.01f);
        }
        int rederivations = 0;
        const QMetaObject::Connection counting = QObject::connect(setup.actuators.get(), &Actuators::hasUnsetRequiredFunctionsChanged,
                                                                  [&rederivations]() { ++rederivations; });
        Fact *last = manager->getParameter(-1, QStringLiteral("CA_ROTOR%1_PZ").arg(motorCount - 1));
        Fact *lastFunction = manager->getParameter(-1, QStringLiteral("PWM_MAIN_FUNC%1").arg(outputCount));
        const int expectedFunction = setup.params->value(QStringLiteral("PWM_MAIN_FUNC%1").arg(outputCount)).toInt();
        QElapsedTimer timer;
        timer.start();
        manager->refreshAllParameters();
        const bool arrived = waitFor([&]() {
            return qFuzzyCompare(last->rawValue().toFloat(), float(round) * 0.01f) && lastFunction->rawValue().toInt() == expectedFunction;
        }, 60000);
        (void) waitFor([]() { return false; }, 100, true); // the rest of the download
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        QObject::disconnect(counting);
        if (!arrived) {
            state.SkipWithError("download incomplete");
            break;
        }
        state.counters["rederivations"] = rederivations;
    }
    state.counters["changedParameters"] = outputCount + motorCount;
    setup.stop();
}

} // namespace bench_Actuators_detail

BENCHMARK(bench_Actuators_detail::BM_ActuatorsRederive)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_Actuators_detail::BM_RederivationsDuringDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    return BenchVehicle::runMain(argc, argv, QStringLiteral("bench_Actuators"));
}
