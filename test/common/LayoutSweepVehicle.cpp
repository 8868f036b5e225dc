/*
 * Builds the simulated vehicles that a layout sweep runs against, and a matching flight log. A
 * recipe picked by key carries the autopilot, the type, the system id and the parameter file name,
 * and both the vehicle and the log read that same parameter file. Starting a vehicle installs the
 * scripted services, connects the link, makes the vehicle active and waits for its connect
 * sequence before any status text goes out. Stopping drops the scripted side, after which sending
 * texts does nothing.
 */
#include "LayoutSweepVehicle.h"

#include "DataFlashTestLog.h"

#include "ParameterManager.h"
#include "ScriptedVehicleActuators.h"
#include "ScriptedVehicleAutopilot.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"

#include <QtCore/QFile>

#include <cmath>

namespace LayoutSweep {

// The match is exact and case-sensitive, and an unknown name gives a default-constructed recipe
// rather than an error. The key doubles as the file stem: "ardusub" gives "ardusub.params", so
// renaming a key means renaming its data file.
VehicleRecipe recipe(const QString &name)
{
    const struct {
        const char *key;
        const char *title;
        uint8_t autopilot;
        uint8_t mavType;
        uint32_t systemId;
        // Chooses in start() between serving actuator metadata and serving FTP without a parameter
        // pack.
        bool actuators;
    } recipes[] = {
        {"arducopter", "ArduCopter", MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR, 1, false},
        {"arduplane", "ArduPlane", MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING, 2, false},
        {"ardurover", "ArduRover", MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_GROUND_ROVER, 3, false},
        {"ardusub", "ArduSub", MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SUBMARINE, 4, false},
        {"px4_quadrotor", "PX4 quadrotor", MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR, 11, true},
        {"px4_plane", "PX4 plane", MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING, 12, true},
        {"px4_vtol", "PX4 VTOL", MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_FIXEDROTOR, 13, true},
        {"px4_rover", "PX4 rover", MAV_AUTOPILOT_PX4, MAV_TYPE_GROUND_ROVER, 14, true},
    };
    for (const auto &entry : recipes) {
        if (name == QLatin1String(entry.key)) {
            return VehicleRecipe{QString::fromLatin1(entry.title), entry.autopilot, entry.mavType, entry.systemId,
                                 QString::fromLatin1(entry.key) + QStringLiteral(".params"), entry.actuators};
        }
    }
    return VehicleRecipe{};
}

namespace {

// The root comes from the environment at each call. With the variable unset the path starts at
// "/test", so opening the data files fails there unless such a directory exists.
QString dataDir()
{
    return qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/LayoutSweep/data/");
}

} // namespace

// Returns false when the parameter file can't be opened, before the output is touched, or when the
// output can't be opened or takes fewer bytes than were built.
bool writeFlightLog(const QString &path, const VehicleRecipe &recipe)
{
    using namespace DataFlashTestLog;
    QByteArray log;
    // Each declared length counts the 3 header bytes plus the fields of the format string. For
    // PARM, "QNf" is 8 + 16 + 4, and with the header 31. A reader steps by this length, so a
    // changed format needs a new length and the same change where its records are written below.
    appendFormat(log, 0x80, 89, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    appendFormat(log, 1, 31, "PARM", "QNf", "TimeUS,Name,Value");
    appendFormat(log, 2, 75, "MSG", "QZ", "TimeUS,Message");
    appendFormat(log, 3, 13, "MODE", "QBB", "TimeUS,Mode,Rsn");
    appendFormat(log, 4, 27, "ATT", "Qffff", "TimeUS,Roll,Pitch,Yaw,DesRoll");
    appendFormat(log, 5, 25, "GPS", "QBBLLf", "TimeUS,Status,NSats,Lat,Lng,Alt");
    appendFormat(log, 6, 23, "BAT", "Qfff", "TimeUS,Volt,Curr,CurrTot");
    // Starts a record with its type and the TimeUS field that every format below FMT begins with.
    // The caller must then append the remaining fields in format order and at their exact widths.
    const auto header = [&log](uint8_t type, quint64 timeUs) {
        appendHeader(log, type);
        appendLE<quint64>(log, timeUs);
    };
    QFile parameters(dataDir() + recipe.parameterFile);
    if (!parameters.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    quint64 timeUs = 400000;
    while (!parameters.atEnd()) {
        const QList<QByteArray> fields = parameters.readLine().trimmed().split('\t');
        // Skips comments, blank lines and short rows. A row needs five tab-separated fields, of
        // which the third is the name and the fourth the value.
        if (fields.size() < 5 || fields.first().startsWith('#')) {
            continue;
        }
        header(1, timeUs);
        log.append(fixedText(fields.at(2), 16));
        appendLE<float>(log, fields.at(3).toFloat());
        timeUs += 20;
    }
    const QList<QByteArray> texts = {recipe.name.toUtf8() + " V4.5.7 (2a4f6b8c)", "ChibiOS: 6d0c5e16", "CubeOrange 003E002B3130510638363834",
                                     "RCOut: PWM:1-14", "EKF3 IMU0 initialised", "EKF3 IMU1 is using GPS", "Mission: 1 Takeoff",
                                     "Reached command #2", "Battery 1 is low 14.02V used 4212 mAh"};
    for (const QByteArray &text : texts) {
        // The clock moves on before each text, so the nine texts end 1350000 µs after the last
        // parameter step. With 1000 parameters that is 400000 + 20000 + 1350000 = 1770000, still
        // ahead of the flight records that start at 2000000.
        header(2, timeUs += 150000);
        log.append(fixedText(text, 64));
    }
    const uint8_t modes[] = {0, 2, 5, 3, 6, 9};
    for (int second = 0; second < 90; ++second) {
        for (int step = 0; step < 5; ++step) {
            // Five attitude samples a second, 200000 µs apart: second 3, step 2 is stamped
            // 5400000.
            const quint64 t = 2000000ULL + quint64(second) * 1000000ULL + quint64(step) * 200000ULL;
            const double phase = (second * 5 + step) / 25.0;
            header(4, t);
            appendLE<float>(log, float(12.0 * std::sin(phase)));
            appendLE<float>(log, float(-6.0 * std::cos(phase)));
            appendLE<float>(log, float(std::fmod(second * 4.0, 360.0)));
            appendLE<float>(log, float(12.5 * std::sin(phase)));
        }
        header(5, 2000000ULL + quint64(second) * 1000000ULL);
        log.append(char(3));
        log.append(char(14));
        // Degrees times 10^7, as the L format stores them, so 473977420 is 47.3977420. The drift
        // over 90 seconds stays well inside 32 bits.
        appendLE<qint32>(log, qint32(473977420 + second * 900));
        appendLE<qint32>(log, qint32(85455940 + second * 600));
        // Climbs 1.5 a second from 488 and levels off at 518 from second 20.
        appendLE<float>(log, float(488.0 + std::min(second, 20) * 1.5));
        header(6, 2000000ULL + quint64(second) * 1000000ULL);
        appendLE<float>(log, float(16.6 - second * 0.028));
        appendLE<float>(log, float(second < 5 ? 2.1 : 21.4));
        appendLE<float>(log, float(second * 46.8));
        // Falls on seconds 0, 15, 30, 45, 60 and 75, so each of the six modes is logged once.
        if (second % 15 == 0) {
            header(3, 2000000ULL + quint64(second) * 1000000ULL);
            log.append(char(modes[(second / 15) % 6]));
            log.append(char(1));
        }
    }
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(log) == log.size();
}

SweepVehicle::~SweepVehicle()
{
    stop();
}

// Blocks while it spins the event loop. On false the link is left as it stands until stop() or the
// destructor runs.
bool SweepVehicle::start(const VehicleRecipe &recipe)
{
    _recipe = recipe;
    const QString dataDir = LayoutSweep::dataDir();
    ScriptedVehicle::Options options;
    options.systemId = recipe.systemId;
    options.autopilot = recipe.autopilot;
    options.mavType = recipe.mavType;
    options.heartbeatIntervalMs = 1000;
    // Telemetry as a link gives it, slow enough that the values the pages show stay put between
    // two looks at a page.
    options.telemetryRateHz = 1;
    // Set from inside the setup callback, so that a missing or empty parameter file can be told
    // apart from a failed connection in the warning below.
    bool parametersRead = false;
    const bool started = _linked.start(options, recipe.name + QStringLiteral(" link"), [&](ScriptedVehicle &scripted) {
        (void) ScriptedVehicleCommands::install(scripted);
        (void) ScriptedVehicleMessages::install(scripted);
        (void) ScriptedVehicleAutopilot::install(scripted);
        // Installed ahead of the actuators, which add the parameters they refer to into this same
        // set.
        ScriptedVehicleParameters *parameters = ScriptedVehicleParameters::install(scripted);
        parametersRead = parameters->addParameterFile(dataDir + recipe.parameterFile) > 0;
        ScriptedVehicleMission *mission = ScriptedVehicleMission::install(scripted);
        mission->addWaypoints(12);
        mission->setFencePolygon(6);
        mission->setRallyPoints(2);
        if (recipe.actuators) {
            QFile metadata(dataDir + QStringLiteral("actuators_px4.json"));
            if (metadata.open(QIODevice::ReadOnly)) {
                if (ScriptedVehicleActuators *actuators = ScriptedVehicleActuators::install(scripted, metadata.readAll())) {
                    (void) actuators->addReferencedParameters(*parameters);
                }
            }
        } else {
            VehicleTestSupport::serveFtpWithoutParameterPack(scripted);
        }
    });
    if (!started || !parametersRead) {
        qWarning().noquote() << "layout sweep:" << recipe.name << (parametersRead ? "did not connect" : "has no parameter file");
        return false;
    }
    MultiVehicleManager::instance()->setActiveVehicle(_linked.vehicle);
    // The null check comes first because the later conditions dereference the vehicle. All of them
    // must hold at the same moment, within 60 seconds.
    const bool whole = QTest::qWaitFor([this]() {
        return _linked.vehicle && _linked.vehicle->parameterManager()->parametersReady() && _linked.vehicle->isInitialConnectComplete()
            && MultiVehicleManager::instance()->activeVehicle() == _linked.vehicle;
    }, 60000);
    if (!whole) {
        qWarning().noquote() << "layout sweep:" << recipe.name << "did not finish its connect sequence";
        return false;
    }
    sendStatusTexts();
    return true;
}

// Can be called repeatedly, as the destructor does after an explicit stop: the pointer is null
// after the first call.
void SweepVehicle::stop()
{
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    _linked.scripted.reset();
}

void SweepVehicle::sendStatusTexts()
{
    ScriptedVehicle *scripted = _linked.scripted.get();
    if (!scripted) {
        return;
    }
    // The first ArduPilot text is built from the recipe's name, so start() must have stored the
    // recipe before this runs.
    const QStringList texts = scripted->isPX4()
        ? QStringList{QStringLiteral("[logger] /fs/microsd/log/2024-05-11/09_12_33.ulg"), QStringLiteral("Preflight Fail: Accel Sensor 0 missing"),
                      QStringLiteral("Preflight Fail: Compass Sensor 1 uncalibrated"),
                      QStringLiteral("Landing gear not down: check the retraction servo")}
        : QStringList{_recipe.name + QStringLiteral(" V4.5.7 (2a4f6b8c)"), QStringLiteral("ChibiOS: 6d0c5e16"),
                      QStringLiteral("CubeOrange 003E002B3130510638363834"), QStringLiteral("RCOut: PWM:1-14"),
                      QStringLiteral("IMU0: fast sampling enabled 8.0kHz/2.0kHz"),
                      QStringLiteral("u-blox 1 HW: 00190000 SW: EXT CORE 1.00 (61ce84)"), QStringLiteral("EKF3 IMU1 is using GPS")};
    for (const QString &text : texts) {
        scripted->sendStatusText(text, MAV_SEVERITY_INFO);
    }
}

} // namespace LayoutSweep
