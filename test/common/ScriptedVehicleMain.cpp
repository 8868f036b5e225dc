// scripted_vehicle: a stand-alone MAVLink vehicle for running the station against it by hand or
// under Xvfb for screenshots. It is a test tool and is not installed with the product.
//
//   scripted_vehicle --udp 14550 --flavour ardupilot --type quad --flying
//
// sends a plausible moving vehicle (heartbeat, attitude, position, GPS, battery, status, radio
// channels, servo outputs) to the station's UDP port on 127.0.0.1, or listens with --tcp PORT, and
// answers commands, message requests, parameters and the mission protocol. In its mission mode it
// flies the stored mission as the firmware does (ScriptedVehicleMissionFlight): ArduPilot once
// started (or switched to AUTO in the air), PX4 once armed. The stored mission (--mission N items)
// is one a planner makes: ArduPilot's Home at item 0, a takeoff, waypoints. A multirotor landed by
// its landing or return mode disarms by itself after the firmware's delay. Optional protocols:
//   --ftp                 MAVLink FTP server with sample files (a tar archive of logs, a script; ArduPilot's SCR_ENABLE on)
//                         and the parameter pack, so the Files page and the parameter download
//                         over FTP can be tried
//   --signing             answers SETUP_SIGNING; --signing-key HEX starts signed with that key
//   --events              announces its events metadata and sends an event every 10 s
//   --flow-images         sends an optical-flow picture (image transmission protocol) every 2 s
//   --shell               bridges SERIAL_CONTROL device 10 to /bin/sh in a pseudo-terminal, so
//                         the MAVLink Console page can be tried
//   --fleet-spot          with --flying: circling 15 m around a spot of its own by --sysid, as
//                         --fleet-ready places it (a fleet spread out)
//   --fleet-ready         a multirotor ready for a fleet takeoff: disarmed on the ground in a spot
//                         of its own by --sysid (40 m apart, 16 to a line) with Home there, pre-arm
//                         checks passed; a mission start climbs to the takeoff item in Auto
//   --bridged-sysid ID    a second vehicle of that system id behind the same UDP source port,
//                         as two aircraft behind one radio bridge (commands, parameters, mission)
//   --actuators           (PX4) publishes actuator metadata (a quadrotor X with two servos, or
//                         the file of --actuators-file) over component information and MAVLink
//                         FTP with the parameters it names, and accepts actuator test and
//                         configuration commands, so the Actuators setup page can be tried
// An ArduPilot vehicle also plays the sensor calibrations (ScriptedVehicleCalibration).

#include "ScriptedVehicle.h"
#include "ScriptedVehicleActuators.h"
#include "ScriptedVehicleAutopilot.h"
#include "ScriptedVehicleCalibration.h"
#include "ScriptedVehicleCamera.h"
#include "ScriptedVehicleCameraParams.h"
#include "ScriptedVehicleGimbal.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleTerrain.h"
#include "ScriptedVehicleParameters.h"
#include "../Custom/DroneCan/DroneCanBusEmulation.h"
#include "ScriptedVehicleEvents.h"
#include "ScriptedVehicleFleetReady.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptedVehicleLogs.h"
#include "ScriptedVehicleSamples.h"
#include "ScriptedVehicleSerialControl.h"
#include "ScriptedVehicleSharedLink.h"
#include "ScriptedVehicleSigning.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>
#include <memory>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("scripted_vehicle"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A scripted MAVLink vehicle for testing the station."));
    parser.addHelpOption();
    const QCommandLineOption udpOption(QStringLiteral("udp"), QStringLiteral("Send to the station's UDP port on 127.0.0.1."), QStringLiteral("port"));
    const QCommandLineOption tcpOption(QStringLiteral("tcp"), QStringLiteral("Listen on this TCP port of 127.0.0.1."), QStringLiteral("port"));
    const QCommandLineOption flavourOption(QStringLiteral("flavour"), QStringLiteral("ardupilot or px4."), QStringLiteral("name"),
                                           QStringLiteral("ardupilot"));
    const QCommandLineOption typeOption(QStringLiteral("type"), QStringLiteral("quad, plane, rover, sub or vtol."), QStringLiteral("type"),
                                        QStringLiteral("quad"));
    const QCommandLineOption sysidOption(QStringLiteral("sysid"), QStringLiteral("System id."), QStringLiteral("id"), QStringLiteral("1"));
    const QCommandLineOption rateOption(QStringLiteral("rate"), QStringLiteral("Telemetry rate in Hz."), QStringLiteral("hz"), QStringLiteral("10"));
    const QCommandLineOption paramsOption(QStringLiteral("params"), QStringLiteral("Number of parameters."), QStringLiteral("count"),
                                          QStringLiteral("60"));
    const QCommandLineOption paramsFileOption(QStringLiteral("params-file"),
                                              QStringLiteral("Also serve every parameter of this parameter file (as the station saves one; "
                                                             "test/LayoutSweep/data has whole sets of real vehicles)."),
                                              QStringLiteral("path"));
    const QCommandLineOption missionOption(QStringLiteral("mission"),
                                           QStringLiteral("Number of mission items stored: ArduPilot's Home first, then (for an aircraft) a "
                                                          "takeoff, then waypoints."),
                                           QStringLiteral("count"), QStringLiteral("5"));
    const QCommandLineOption surveyOption(QStringLiteral("survey"),
                                          QStringLiteral("With --mission: the waypoints on a survey's grid 40 m apart north and east of the "
                                                         "vehicle, row by row, instead of a line away from it."));
    const QCommandLineOption flyingOption(QStringLiteral("flying"), QStringLiteral("Start armed and circling at 30 m."));
    const QCommandLineOption terrainOption(QStringLiteral("terrain"), QStringLiteral("Ask the station for terrain as a terrain-following autopilot does."));
    const QCommandLineOption ftpOption(QStringLiteral("ftp"), QStringLiteral("Serve files and the parameter pack over MAVLink FTP."));
    const QCommandLineOption signingOption(QStringLiteral("signing"), QStringLiteral("Answer SETUP_SIGNING (MAVLink 2 signing)."));
    const QCommandLineOption signingKeyOption(QStringLiteral("signing-key"), QStringLiteral("Start signed with this 32-byte key (64 hex digits)."),
                                              QStringLiteral("hex"));
    const QCommandLineOption eventsOption(QStringLiteral("events"), QStringLiteral("Announce events metadata and send events."));
    const QCommandLineOption flowImagesOption(QStringLiteral("flow-images"), QStringLiteral("Send optical-flow pictures."));
    const QCommandLineOption cameraDefinitionOption(QStringLiteral("camera-definition"),
                                                    QStringLiteral("The camera's definition file address (http, https or mftp)."), QStringLiteral("uri"));
    const QCommandLineOption cameraSettingsOption(QStringLiteral("camera-settings"),
                                                  QStringLiteral("A camera definition file whose settings the camera holds (at their defaults) and "
                                                                 "serves over MAVLink extended parameters."),
                                                  QStringLiteral("file"));
    // A plain switch: an option with a value would take the next argument ("--camera --gimbal")
    // as its value. The stream has an option of its own.
    const QCommandLineOption cameraOption(QStringLiteral("camera"), QStringLiteral("A MAVLink camera at component 100."));
    const QCommandLineOption cameraStreamOption(QStringLiteral("camera-stream"),
                                                QStringLiteral("A MAVLink camera at component 100 announcing this RTSP stream."), QStringLiteral("rtsp-url"));
    const QCommandLineOption gimbalOption(QStringLiteral("gimbal"), QStringLiteral("A gimbal manager at component 1 with gimbal device 154."));
    const QCommandLineOption actuatorsOption(QStringLiteral("actuators"),
                                             QStringLiteral("PX4: publish actuator metadata (a quadrotor X with two servos) and accept actuator tests."));
    const QCommandLineOption actuatorsFileOption(QStringLiteral("actuators-file"), QStringLiteral("PX4: publish this actuator metadata instead (implies --actuators)."),
                                                 QStringLiteral("file"));
    const QCommandLineOption logsOption(QStringLiteral("logs"),
                                        QStringLiteral("Offer onboard logs of 0, 200,000 and 1,000,000 bytes over the log messages (lossy: 10 % of LOG_DATA dropped)."));
    parser.addOption(logsOption);
    const QCommandLineOption shellOption(QStringLiteral("shell"), QStringLiteral("Bridge SERIAL_CONTROL device 10 to /bin/sh in a pseudo-terminal."));
    parser.addOption(shellOption);
    // As a simulator does once its first serial port listens (a stand-in for simulated aircraft).
    const QCommandLineOption announceOption(QStringLiteral("announce"), QStringLiteral("With --tcp: print \"SERIAL0 on TCP port N\" once listening."));
    parser.addOption(announceOption);
    const QCommandLineOption droneCanOption(QStringLiteral("dronecan"),
                                            QStringLiteral("ArduPilot: CAN ports 1 and 3 with DroneCAN drivers; CAN forwarding is accepted and "
                                                           "bridged to emulated DroneCAN modules 125-127 (needs node)."));
    parser.addOption(droneCanOption);
    const QCommandLineOption gnssInstallationOption(QStringLiteral("gnss-installation"),
                                                    QStringLiteral("ArduPilot: a second GNSS receiver fitted, the antennas' offsets measured and the first one's dual-antenna baseline custom."));
    parser.addOption(gnssInstallationOption);
    const QCommandLineOption fleetReadyOption(
        QStringLiteral("fleet-ready"),
        QStringLiteral("Stand ready for a fleet takeoff: on the ground in a spot of its own by system id (Home there), pre-arm checks passed."));
    parser.addOption(fleetReadyOption);
    const QCommandLineOption fleetSpotOption(
        QStringLiteral("fleet-spot"),
        QStringLiteral("With --flying: circle 15 m around a spot of its own by system id (Home there), as --fleet-ready places it."));
    parser.addOption(fleetSpotOption);
    const QCommandLineOption bridgedOption(QStringLiteral("bridged-sysid"),
                                           QStringLiteral("With UDP: a second vehicle of this system id behind the same source port (a radio bridge)."),
                                           QStringLiteral("id"));
    parser.addOption(bridgedOption);
    parser.addOptions({udpOption, tcpOption, flavourOption, typeOption, sysidOption, rateOption, paramsOption, paramsFileOption, missionOption, surveyOption, flyingOption, terrainOption,
                       ftpOption, signingOption, signingKeyOption, eventsOption, flowImagesOption, cameraOption, cameraStreamOption, cameraDefinitionOption, cameraSettingsOption, gimbalOption,
                       actuatorsOption, actuatorsFileOption});
    parser.process(app);

    QTextStream err(stderr);
    ScriptedVehicle::Options options;
    bool ok = false;
    options.systemId = parser.value(sysidOption).toUInt(&ok);
    if (!ok || options.systemId == 0) {
        err << "scripted_vehicle: --sysid must be a positive number\n";
        return 1;
    }
    const QString flavour = parser.value(flavourOption).toLower();
    if (flavour == QLatin1String("px4")) {
        options.autopilot = MAV_AUTOPILOT_PX4;
    } else if (flavour == QLatin1String("ardupilot")) {
        options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    } else {
        err << "scripted_vehicle: unknown flavour " << flavour << " (ardupilot or px4)\n";
        return 1;
    }
    const QString type = parser.value(typeOption).toLower();
    static const QHash<QString, uint8_t> types = {{QStringLiteral("quad"), MAV_TYPE_QUADROTOR},
                                                  {QStringLiteral("plane"), MAV_TYPE_FIXED_WING},
                                                  {QStringLiteral("rover"), MAV_TYPE_GROUND_ROVER},
                                                  {QStringLiteral("sub"), MAV_TYPE_SUBMARINE},
                                                  {QStringLiteral("vtol"), MAV_TYPE_VTOL_TAILSITTER_QUADROTOR}};
    if (!types.contains(type)) {
        err << "scripted_vehicle: unknown type " << type << "\n";
        return 1;
    }
    options.mavType = types.value(type);
    options.telemetryRateHz = qBound(1, parser.value(rateOption).toInt(), 100);

    QByteArray signingKey;
    if (parser.isSet(signingKeyOption)) {
        signingKey = QByteArray::fromHex(parser.value(signingKeyOption).toLatin1());
        if (signingKey.size() != 32) {
            err << "scripted_vehicle: --signing-key must be 64 hexadecimal digits\n";
            return 1;
        }
    }

    ScriptedVehicle vehicle(options);
    (void) ScriptedVehicleCommands::install(vehicle);
    (void) ScriptedVehicleMessages::install(vehicle);
    ScriptedVehicleAutopilot *autopilot = ScriptedVehicleAutopilot::install(vehicle);
    ScriptedVehicleParameters *parameters = ScriptedVehicleParameters::install(vehicle);
    // The rate gains the tuning page offers (its sliders show only gains the vehicle has).
    const QStringList rateGains = vehicle.isPX4()
        ? QStringList{QStringLiteral("MC_ROLLRATE_P"), QStringLiteral("MC_ROLLRATE_I"), QStringLiteral("MC_ROLLRATE_D"), QStringLiteral("MC_PITCHRATE_P"),
                      QStringLiteral("MC_PITCHRATE_I"), QStringLiteral("MC_PITCHRATE_D"), QStringLiteral("MC_YAWRATE_P"), QStringLiteral("MC_YAWRATE_I")}
        : QStringList{QStringLiteral("ATC_RAT_RLL_P"), QStringLiteral("ATC_RAT_RLL_I"), QStringLiteral("ATC_RAT_RLL_D"), QStringLiteral("ATC_RAT_PIT_P"),
                      QStringLiteral("ATC_RAT_PIT_I"), QStringLiteral("ATC_RAT_PIT_D"), QStringLiteral("ATC_RAT_YAW_P"), QStringLiteral("ATC_RAT_YAW_I")};
    if ((options.mavType == MAV_TYPE_QUADROTOR) || (options.mavType == MAV_TYPE_VTOL_TAILSITTER_QUADROTOR)) {
        for (const QString &gain : rateGains) {
            parameters->addParameter(gain, MAV_PARAM_TYPE_REAL32, gain.endsWith(QLatin1Char('D')) ? 0.004f : 0.15f);
        }
    }
    if (options.mavType == MAV_TYPE_SUBMARINE) {
        parameters->addParameter(QStringLiteral("FRAME_CONFIG"), MAV_PARAM_TYPE_INT8, 1);
    }
    if (vehicle.isArduPilot()) {
        (void) ScriptedVehicleCalibration::install(vehicle, *parameters);
        // Every ArduPilot firmware has the channel options; a copter also its six flight mode
        // slots on channel 5 (Stabilize, AltHold, Loiter, RTL, Land, PosHold), the throttle and
        // battery failsafes, the arming checks, its frame type and the fence, so the summaries
        // and the frame page show values.
        for (int channel = 1; channel <= 16; ++channel) {
            parameters->addParameter(QStringLiteral("RC%1_OPTION").arg(channel), MAV_PARAM_TYPE_INT16, 0);
        }
        // The onboard logging settings at the firmware's defaults (file backend, the vehicle's
        // default groups, nothing logged while disarmed), so the Logging page shows its rows.
        const bool copter = (options.mavType == MAV_TYPE_QUADROTOR);
        const QList<std::tuple<const char *, MAV_PARAM_TYPE, QVariant>> logging = {
            {"LOG_BACKEND_TYPE", MAV_PARAM_TYPE_INT8, 1},   {"LOG_BITMASK", MAV_PARAM_TYPE_INT32, copter ? 176126 : 65535},
            {"LOG_DISARMED", MAV_PARAM_TYPE_INT8, 0},       {"LOG_FILE_DSRMROT", MAV_PARAM_TYPE_INT8, 0},
            {"LOG_REPLAY", MAV_PARAM_TYPE_INT8, 0},         {"LOG_MAX_FILES", MAV_PARAM_TYPE_INT16, 500},
            {"LOG_FILE_MB_FREE", MAV_PARAM_TYPE_INT16, 500}, {"LOG_FILE_RATEMAX", MAV_PARAM_TYPE_REAL32, QVariant(0.0f)},
            {"LOG_MAV_RATEMAX", MAV_PARAM_TYPE_REAL32, QVariant(0.0f)},  {"LOG_BLK_RATEMAX", MAV_PARAM_TYPE_REAL32, QVariant(0.0f)}};
        for (const auto &[name, type, value] : logging) {
            parameters->addParameter(QString::fromLatin1(name), type, value);
        }
        // Lua scripting, off as the firmware ships it; on where the vehicle serves its files, so
        // the Scripting page lists the sample script.
        parameters->addParameter(QStringLiteral("SCR_ENABLE"), MAV_PARAM_TYPE_INT8, parser.isSet(ftpOption) ? 1 : 0);
        parameters->addArduPilotGnssParameters(parser.isSet(gnssInstallationOption));
        parameters->addArduPilotMountParameters(parser.isSet(gimbalOption));
        if (options.mavType == MAV_TYPE_QUADROTOR) {
            const int modes[] = {0, 2, 5, 6, 9, 16};
            for (int slot = 1; slot <= 6; ++slot) {
                parameters->addParameter(QStringLiteral("FLTMODE%1").arg(slot), MAV_PARAM_TYPE_INT8, modes[slot - 1]);
            }
            parameters->addParameter(QStringLiteral("FLTMODE_CH"), MAV_PARAM_TYPE_INT8, 5);
            parameters->addParameter(QStringLiteral("FS_THR_ENABLE"), MAV_PARAM_TYPE_INT8, 1);
            parameters->addParameter(QStringLiteral("BATT_FS_LOW_ACT"), MAV_PARAM_TYPE_INT8, 2);
            parameters->addParameter(QStringLiteral("ARMING_CHECK"), MAV_PARAM_TYPE_INT32, 1);
            // An X quad's frame type and the fence at the firmware's defaults (off; altitude,
            // circle and polygon; return or land on a breach).
            parameters->addParameter(QStringLiteral("FRAME_TYPE"), MAV_PARAM_TYPE_INT8, 1);
            parameters->addParameter(QStringLiteral("FENCE_ENABLE"), MAV_PARAM_TYPE_INT8, 0);
            parameters->addParameter(QStringLiteral("FENCE_TYPE"), MAV_PARAM_TYPE_INT8, 7);
            parameters->addParameter(QStringLiteral("FENCE_ACTION"), MAV_PARAM_TYPE_INT8, 1);
        }
    } else if (vehicle.isPX4()) {
        // PX4 accepts the transmitter calibration's start (param 4 = 1), which the radio page
        // sends when it opens, and the all-zero cancel it sends when it closes; the sensor
        // calibrations are not played.
        vehicle.setCommandHandler(MAV_CMD_PREFLIGHT_CALIBRATION, [](ScriptedVehicle &, const ScriptedVehicle::Command &command) {
            const bool cancel = std::all_of(std::begin(command.params), std::end(command.params), [](float value) { return value == 0.0f; });
            const bool radio = (command.params[3] == 1.0f);
            return ScriptedVehicle::CommandReply{(cancel || radio) ? MAV_RESULT_ACCEPTED : MAV_RESULT_UNSUPPORTED};
        });
        // The device ids of a calibrated gyroscope, accelerometer and compass, as a PX4 autopilot
        // reports them, so the sensors page shows its calibration rows.
        parameters->addParameter(QStringLiteral("CAL_GYRO0_ID"), MAV_PARAM_TYPE_INT32, 2293768);
        parameters->addParameter(QStringLiteral("CAL_ACC0_ID"), MAV_PARAM_TYPE_INT32, 1310988);
        parameters->addParameter(QStringLiteral("CAL_MAG0_ID"), MAV_PARAM_TYPE_INT32, 396825);
        parameters->addParameter(QStringLiteral("SYS_HAS_MAG"), MAV_PARAM_TYPE_INT32, 1);
        // The first battery on the power module's analog inputs, the second switched off, as a
        // PX4 autopilot with a power module reports them, so the battery page is offered.
        const QList<QPair<const char *, int>> batteryInts = {{"BAT1_SOURCE", 0}, {"BAT1_N_CELLS", 4}, {"BAT2_SOURCE", -1}};
        for (const auto &[name, value] : batteryInts) {
            parameters->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
        }
        const QList<QPair<const char *, float>> batteryFloats = {{"BAT1_V_CHARGED", 4.05f}, {"BAT1_V_EMPTY", 3.5f}, {"BAT1_CAPACITY", 5200.0f},
                                                                 {"BAT1_V_DIV", 10.1f},     {"BAT1_A_PER_V", 36.4f}, {"BAT_LOW_THR", 0.15f},
                                                                 {"BAT_CRIT_THR", 0.07f},   {"BAT_EMERGEN_THR", 0.05f}};
        for (const auto &[name, value] : batteryFloats) {
            parameters->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_REAL32, value);
        }
        if (options.mavType == MAV_TYPE_QUADROTOR) {
            // PX4's rate controller also has an overall multiplier per axis.
            for (const char *gain : {"MC_ROLLRATE_K", "MC_PITCHRATE_K", "MC_YAWRATE_K"}) {
                parameters->addParameter(QString::fromLatin1(gain), MAV_PARAM_TYPE_REAL32, 1.0f);
            }
        }
        if (options.mavType == MAV_TYPE_FIXED_WING) {
            // A PX4 plane's rate, attitude and total energy controller gains at the firmware's defaults.
            const QList<QPair<const char *, float>> planeGains = {
                {"FW_RR_P", 0.05f},       {"FW_RR_I", 0.1f},          {"FW_RR_D", 0.003f},       {"FW_RR_FF", 0.5f},      {"FW_PR_P", 0.08f},
                {"FW_PR_I", 0.1f},        {"FW_PR_D", 0.0f},          {"FW_PR_FF", 0.5f},        {"FW_YR_P", 0.05f},      {"FW_YR_I", 0.1f},
                {"FW_YR_D", 0.0f},        {"FW_YR_FF", 0.3f},         {"FW_RLL_TO_YAW_FF", 0.0f}, {"FW_R_TC", 0.4f},      {"FW_P_TC", 0.4f},
                {"FW_T_ALT_TC", 5.0f},    {"FW_T_TAS_TC", 5.0f},      {"FW_T_HRATE_FF", 0.3f},   {"FW_T_PTCH_DAMP", 0.1f}, {"FW_T_I_GAIN_PIT", 0.1f},
                {"FW_T_THR_DAMPING", 0.1f}, {"FW_T_THR_INTEG", 0.02f}, {"FW_T_SPDWEIGHT", 1.0f}, {"FW_T_RLL2THR", 15.0f}, {"FW_T_CLMB_MAX", 5.0f},
                {"FW_T_SINK_MIN", 2.0f},  {"FW_T_SINK_MAX", 5.0f},    {"FW_T_VERT_ACC", 7.0f},   {"FW_AIRSPD_MIN", 10.0f}, {"FW_AIRSPD_MAX", 20.0f},
                {"FW_AIRSPD_TRIM", 15.0f}};
            for (const auto &[name, value] : planeGains) {
                parameters->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_REAL32, value);
            }
        }
    }
    parameters->addDefaultParameters(qMax(4, parser.value(paramsOption).toInt()) + int(parameters->count()));
    if (parser.isSet(paramsFileOption) && parameters->addParameterFile(parser.value(paramsFileOption)) < 0) {
        err << "scripted_vehicle: cannot read " << parser.value(paramsFileOption) << "\n";
        return 1;
    }
    if (vehicle.isPX4() && (options.mavType == MAV_TYPE_FIXED_WING)) {
        // The generic standard plane airframe.
        parameters->addParameter(QStringLiteral("SYS_AUTOSTART"), MAV_PARAM_TYPE_INT32, 2100);
    }
    const auto addMission = [&parser, &missionOption, &surveyOption](ScriptedVehicle &scripted) {
        ScriptedVehicleMission *mission = ScriptedVehicleMission::install(scripted);
        const int count = qMax(0, parser.value(missionOption).toInt());
        if (parser.isSet(surveyOption)) {
            mission->addSurvey(count);
        } else {
            mission->addWaypoints(count);
        }
    };
    addMission(vehicle);

    if (parser.isSet(cameraOption) || parser.isSet(cameraStreamOption)) {
        ScriptedVehicleCamera *camera = ScriptedVehicleCamera::install(vehicle);
        const QByteArray url = parser.value(cameraStreamOption).toUtf8();
        if (url.startsWith("rtsp://")) {
            camera->setIdentity("Aerivon", "Scripted Camera", camera->information().flags | CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM);
            camera->addStream("Main", url.constData(), false);
        }
        ScriptedVehicleCameraParams *cameraParams = ScriptedVehicleCameraParams::install(*camera);
        if (parser.isSet(cameraSettingsOption)) {
            QFile definition(parser.value(cameraSettingsOption));
            if (!definition.open(QIODevice::ReadOnly) || (cameraParams->addDefinitionDefaults(definition.readAll()) == 0)) {
                err << "No camera settings read from " << definition.fileName() << "\n";
            }
        }
        if (parser.isSet(cameraDefinitionOption)) {
            camera->information().cam_definition_version = 1;
            qstrncpy(camera->information().cam_definition_uri, parser.value(cameraDefinitionOption).toUtf8().constData(),
                     sizeof(camera->information().cam_definition_uri));
        }
    }
    if (parser.isSet(gimbalOption)) {
        ScriptedVehicleGimbal::install(vehicle)->setStreamInterval(200);
    }

    if (parser.isSet(logsOption)) {
        ScriptedVehicleLogs *logs = ScriptedVehicleLogs::install(vehicle);
        logs->addStandardLogs();
        logs->dropRatio = 0.1;
        logs->reorderWindow = 8;
    }

    if (parser.isSet(ftpOption)) {
        ScriptedVehicleSamples::addSampleFiles(*ScriptedVehicleFtp::install(vehicle));
        autopilot->capabilities |= MAV_PROTOCOL_CAPABILITY_FTP;
    }

    if (parser.isSet(shellOption)) {
        (void) ScriptedVehicleSerialControl::install(vehicle);
    }

    std::unique_ptr<ScriptedVehicleSigning> signing;
    if (parser.isSet(signingOption) || !signingKey.isEmpty()) {
        signing = std::make_unique<ScriptedVehicleSigning>(vehicle);
        if (!signingKey.isEmpty()) {
            signing->install(signingKey);
        }
    }

    // Events: the metadata goes to a temporary folder and is announced as a file:// address.
    QTemporaryDir eventsDir;
    std::unique_ptr<ScriptedVehicleEvents> events;
    QTimer eventTimer;
    if (parser.isSet(eventsOption)) {
        const QString metadataPath = eventsDir.filePath(QStringLiteral("events_metadata.json"));
        if (!QFile::copy(QStringLiteral(":/scripted_vehicle/events_metadata.json"), metadataPath)) {
            err << "scripted_vehicle: could not write the events metadata\n";
            return 1;
        }
        events = std::make_unique<ScriptedVehicleEvents>(vehicle, metadataPath, false);
        autopilot->metadataUri = QUrl::fromLocalFile(events->generalMetadataPath()).toString();
        QObject::connect(&eventTimer, &QTimer::timeout, [&events]() {
            // "Ready, altitude {1}m": the events metadata's event 100 with a float argument.
            QByteArray arguments;
            ScriptedEventArgs::put<float>(arguments, 2.5f);
            events->sendEvent(ScriptedEventArgs::eventId(100), ScriptedEventArgs::logLevels(6), arguments);
            events->sendCurrentSequence();
        });
        eventTimer.start(10000);
    }

    // Actuators: announced after the events so that one general metadata file names both.
    if (parser.isSet(actuatorsOption) || parser.isSet(actuatorsFileOption)) {
        if (!vehicle.isPX4()) {
            err << "scripted_vehicle: --actuators needs --flavour px4\n";
            return 1;
        }
        QFile file(parser.isSet(actuatorsFileOption) ? parser.value(actuatorsFileOption) : QStringLiteral(":/scripted_vehicle/actuators_quad.json"));
        const QByteArray metadata = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QJsonArray otherTypes;
        if (events) {
            otherTypes.append(QJsonObject{{QStringLiteral("type"), int(COMP_METADATA_TYPE_EVENTS)},
                                          {QStringLiteral("uri"), QUrl::fromLocalFile(eventsDir.filePath(QStringLiteral("events_metadata.json"))).toString()}});
        }
        ScriptedVehicleActuators *actuators = ScriptedVehicleActuators::install(vehicle, metadata, otherTypes);
        if (!actuators) {
            err << "scripted_vehicle: no actuator metadata (a JSON object) in " << file.fileName() << "\n";
            return 1;
        }
        const int added = actuators->addReferencedParameters(*parameters);
        err << "scripted_vehicle: actuator metadata from " << file.fileName() << " with " << added << " parameters\n";
        QObject::connect(actuators, &ScriptedVehicleActuators::commandReceived, [&err](const ScriptedVehicle::Command &command) {
            err << "scripted_vehicle: command " << command.command << " (" << command.params[0] << ", " << command.params[1] << ", "
                << command.params[4] << ") accepted\n";
            err.flush();
        });
    }

    QTimer flowTimer;
    int flowFrame = 0;
    if (parser.isSet(flowImagesOption)) {
        QObject::connect(&flowTimer, &QTimer::timeout, [&vehicle, &flowFrame]() {
            constexpr int width = 64;
            constexpr int height = 48;
            vehicle.sendImage(MAVLINK_DATA_STREAM_IMG_RAW8U, width, height, ScriptedVehicleSamples::flowImage(width, height, flowFrame++));
        });
        flowTimer.start(2000);
    }

    ScriptedVehicleTerrain terrain(vehicle);
    if (parser.isSet(terrainOption)) {
        terrain.startRequesting(2000);
    }

    if (parser.isSet(fleetReadyOption)) {
        if (parser.isSet(flyingOption)) {
            err << "scripted_vehicle: --fleet-ready and --flying exclude each other\n";
            return 1;
        }
        (void) ScriptedVehicleFleetReady::install(vehicle);
    }
    if (parser.isSet(flyingOption)) {
        vehicle.setArmed(true);
        vehicle.flightState().targetRelativeAltitude = 30.0;
        vehicle.flightState().orbitRadius = 60.0;
        if (parser.isSet(fleetSpotOption)) {
            // A fleet spread out: each aircraft over a spot of its own.
            ScriptedVehicle::FlightState &f = vehicle.flightState();
            const QGeoCoordinate at = ScriptedVehicleFleetReady::spot(vehicle.options().systemId);
            f.latitude = f.homeLatitude = at.latitude();
            f.longitude = f.homeLongitude = at.longitude();
            f.orbitRadius = 15.0;
        }
    }

    DroneCanBusEmulation::EmulatedBus droneCanBus;
    if (parser.isSet(droneCanOption)) {
        parameters->addParameter(QStringLiteral("CAN_P1_DRIVER"), MAV_PARAM_TYPE_INT8, 1);
        parameters->addParameter(QStringLiteral("CAN_P2_DRIVER"), MAV_PARAM_TYPE_INT8, 0);
        parameters->addParameter(QStringLiteral("CAN_P3_DRIVER"), MAV_PARAM_TYPE_INT8, 2);
        parameters->addParameter(QStringLiteral("CAN_D1_PROTOCOL"), MAV_PARAM_TYPE_INT8, 1);
        parameters->addParameter(QStringLiteral("CAN_D2_PROTOCOL"), MAV_PARAM_TYPE_INT8, 1);
        parameters->addParameter(QStringLiteral("BATT_MONITOR"), MAV_PARAM_TYPE_INT8, 4);
        vehicle.setCommandHandler(MAV_CMD_CAN_FORWARD, [](ScriptedVehicle &, const ScriptedVehicle::Command &) {
            ScriptedVehicle::CommandReply reply;
            reply.result = MAV_RESULT_ACCEPTED;
            return reply;
        });
        if (!droneCanBus.start()) {
            err << "scripted_vehicle: the DroneCAN bus emulator (node) did not start\n";
            return 1;
        }
        droneCanBus.bridge(vehicle);
    }

    // The bridged vehicle: the same kind of aircraft 20 m east, with the common protocols.
    std::unique_ptr<ScriptedVehicleSharedLink> bridge;
    std::unique_ptr<ScriptedVehicle> bridged;
    if (parser.isSet(bridgedOption)) {
        ScriptedVehicle::Options bridgedOptions = options;
        bridgedOptions.systemId = parser.value(bridgedOption).toUInt(&ok);
        if (!ok || (bridgedOptions.systemId == 0) || (bridgedOptions.systemId == options.systemId) || parser.isSet(tcpOption)) {
            err << "scripted_vehicle: --bridged-sysid needs UDP and a positive system id other than --sysid\n";
            return 1;
        }
        bridged = std::make_unique<ScriptedVehicle>(bridgedOptions);
        (void) ScriptedVehicleCommands::install(*bridged);
        (void) ScriptedVehicleMessages::install(*bridged);
        (void) ScriptedVehicleAutopilot::install(*bridged);
        ScriptedVehicleParameters::install(*bridged)->addDefaultParameters(qMax(4, parser.value(paramsOption).toInt()));
        addMission(*bridged);
        bridged->flightState() = vehicle.flightState();
        bridged->flightState().longitude += 20.0 / (111319.49 * std::cos(qDegreesToRadians(bridged->flightState().latitude)));
        bridged->setArmed(vehicle.armed());
    }

    bool started = false;
    if (parser.isSet(tcpOption)) {
        started = vehicle.startTcpServer(static_cast<quint16>(parser.value(tcpOption).toUInt()));
    } else if (bridged) {
        bridge = std::make_unique<ScriptedVehicleSharedLink>();
        started = bridge->start(static_cast<quint16>(parser.value(udpOption).isEmpty() ? 14550 : parser.value(udpOption).toUInt())) &&
                  vehicle.startUdp(bridge->vehiclePort()) && bridged->startUdp(bridge->vehiclePort());
    } else {
        started = vehicle.startUdp(static_cast<quint16>(parser.value(udpOption).isEmpty() ? 14550 : parser.value(udpOption).toUInt()));
    }
    if (!started) {
        err << "scripted_vehicle: could not open the socket\n";
        return 1;
    }
    if (parser.isSet(tcpOption) && parser.isSet(announceOption)) {
        QTextStream out(stdout);
        out << "SERIAL0 on TCP port " << vehicle.localPort() << "\n";
        out.flush();
    }
    err << "scripted_vehicle: system " << options.systemId << " (" << flavour << ", " << type << ") on port "
        << (bridge ? bridge->localPort() : vehicle.localPort()) << "\n";
    if (bridged) {
        err << "scripted_vehicle: system " << bridged->options().systemId << " behind the same port\n";
    }
    err.flush();
    return app.exec();
}
