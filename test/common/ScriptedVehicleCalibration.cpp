/*
 * Plays the vehicle's side of the accelerometer and compass calibrations. install() adds the
 * sensor parameters and registers handlers that only change state and start or stop timers; the
 * messages to the station mostly follow from those timers. The accelerometer part is a dialogue:
 * _accelPosition holds the side being waited for, 1 to 6, or 0 when idle, and each acknowledgement
 * from the station moves it on. The compass part runs unattended, with a percentage that grows on
 * each timer tick until the reports are sent.
 */
#include "ScriptedVehicleCalibration.h"

#include "ScriptedVehicleParameters.h"

ScriptedVehicleCalibration::ScriptedVehicleCalibration(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
{
    // At 10 percent per tick a full compass run takes ten ticks, or 2.5 seconds.
    _compassTimer.setInterval(250);
    (void) connect(&_compassTimer, &QTimer::timeout, this, &ScriptedVehicleCalibration::_compassTick);
    // While it waits for the vehicle to be placed, the firmware asks for the position again
    // every second: a request lost on the link does not stall the calibration.
    _positionRequestTimer.setInterval(1000);
    (void) connect(&_positionRequestTimer, &QTimer::timeout, this, [this]() {
        // Position 0 means no side is being waited for, so a tick then sends nothing.
        if (_accelPosition != 0) {
            _askPosition(_accelPosition);
        }
    });
}

ScriptedVehicleCalibration *ScriptedVehicleCalibration::install(ScriptedVehicle &vehicle, ScriptedVehicleParameters &parameters)
{
    // The vehicle owns the object as its QObject parent, and the handlers below keep a plain
    // pointer to it. Each call creates a new object and adds the parameters again; unlike the
    // autopilot's install(), it does not look for an existing one.
    auto *calibration = new ScriptedVehicleCalibration(vehicle);
    // Two compasses (a QMC5883L on I2C bus 1 and an external IST8310), both not calibrated yet.
    parameters.addParameter(QStringLiteral("COMPASS_DEV_ID"), MAV_PARAM_TYPE_INT32, 855305);
    parameters.addParameter(QStringLiteral("COMPASS_DEV_ID2"), MAV_PARAM_TYPE_INT32, 658953);
    parameters.addParameter(QStringLiteral("COMPASS_DEV_ID3"), MAV_PARAM_TYPE_INT32, 0);
    parameters.addParameter(QStringLiteral("COMPASS_PRIO1_ID"), MAV_PARAM_TYPE_INT32, 855305);
    parameters.addParameter(QStringLiteral("COMPASS_PRIO2_ID"), MAV_PARAM_TYPE_INT32, 658953);
    parameters.addParameter(QStringLiteral("COMPASS_PRIO3_ID"), MAV_PARAM_TYPE_INT32, 0);
    parameters.addParameter(QStringLiteral("COMPASS_EXTERNAL"), MAV_PARAM_TYPE_INT8, 0);
    parameters.addParameter(QStringLiteral("COMPASS_EXTERN2"), MAV_PARAM_TYPE_INT8, 1);
    parameters.addParameter(QStringLiteral("COMPASS_ORIENT2"), MAV_PARAM_TYPE_INT8, 0);
    parameters.addParameter(QStringLiteral("COMPASS_CAL_FIT"), MAV_PARAM_TYPE_REAL32, 16.0);
    parameters.addParameter(QStringLiteral("AHRS_ORIENTATION"), MAV_PARAM_TYPE_INT8, 0);
    // The parts are packed into separate bit ranges, so they can be combined with OR without
    // disturbing each other: (0x34 << 16) + 8 + 2 gives 3407882.
    parameters.addParameter(QStringLiteral("INS_ACC_ID"), MAV_PARAM_TYPE_INT32, (0x34 << 16) | (1 << 3) | 2);
    parameters.addParameter(QStringLiteral("BARO1_DEVID"), MAV_PARAM_TYPE_INT32, (0x0B << 16) | (0x77 << 8) | (1 << 3) | 1);
    for (const char *name : {"COMPASS_USE", "COMPASS_USE2", "COMPASS_USE3"}) {
        parameters.addParameter(QLatin1String(name), MAV_PARAM_TYPE_INT8, 1);
    }
    for (const char *name : {"COMPASS_OFS_X", "COMPASS_OFS_Y", "COMPASS_OFS_Z", "COMPASS_OFS2_X", "COMPASS_OFS2_Y", "COMPASS_OFS2_Z",
                             "INS_ACCOFFS_X", "INS_ACCOFFS_Y", "INS_ACCOFFS_Z"}) {
        parameters.addParameter(QLatin1String(name), MAV_PARAM_TYPE_REAL32, 0.0);
    }

    vehicle.setCommandHandler(MAV_CMD_PREFLIGHT_CALIBRATION, [calibration](ScriptedVehicle &, const ScriptedVehicle::Command &command) {
        // The params array counts from 0, so params[4] is the command's parameter 5. Requests
        // matching neither branch are simply accepted without changing any state.
        if (command.params[4] == 1.0f) {
            calibration->_accelPosition = 1;
            // The delay lets this handler return its acceptance before the first position is asked
            // for. Using the calibration object as context drops the call if the object is gone by
            // then.
            QTimer::singleShot(200, calibration, [calibration]() {
                calibration->_askPosition(1);
                calibration->_positionRequestTimer.start();
            });
        } else if (command.params[4] == 0.0f && command.params[0] == 0.0f && command.params[2] == 0.0f && command.params[5] == 0.0f
                   && calibration->_accelPosition != 0) {
            // The all-zero command cancels the accelerometer calibration: acknowledged, said in
            // a text, and no failed position follows.
            calibration->_accelPosition = 0;
            // Without this the repeat timer would go on ticking after the cancellation.
            calibration->_positionRequestTimer.stop();
            calibration->_vehicle.sendStatusText(QStringLiteral("Calibration cancelled"), MAV_SEVERITY_CRITICAL);
        }
        return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
    });
    vehicle.setCommandHandler(MAV_CMD_DO_CANCEL_MAG_CAL, [calibration](ScriptedVehicle &, const ScriptedVehicle::Command &) {
        // Only the ticking ends; mask and percentage stay until the next start sets them anew.
        calibration->_compassTimer.stop();
        return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
    });
    vehicle.setCommandHandler(MAV_CMD_DO_START_MAG_CAL, [calibration](ScriptedVehicle &, const ScriptedVehicle::Command &command) {
        // One bit per compass, bit 0 for the first: a value of 3 selects the first two.
        calibration->_compassMask = static_cast<uint8_t>(command.params[0]);
        calibration->_compassPercent = 0;
        calibration->_compassTimer.start();
        return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
    });
    vehicle.setCommandHandler(MAV_CMD_FIXED_MAG_CAL_YAW, [](ScriptedVehicle &, const ScriptedVehicle::Command &) {
        return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
    });
    // The station's Next: the current position is measured, the next one asked for.
    vehicle.addHandler(MAVLINK_MSG_ID_COMMAND_ACK, [calibration](ScriptedVehicle &, const mavlink_message_t &message) {
        mavlink_command_ack_t ack{};
        mavlink_msg_command_ack_decode(&message, &ack);
        // An acknowledgement of command 0 during a calibration stands for Next. Those for real
        // commands must be ignored, or a reply to the position request itself would skip a side.
        if (ack.command != 0 || calibration->_accelPosition == 0) {
            return;
        }
        const int next = calibration->_accelPosition + 1;
        // The state moves on at once, before the delayed message. After side 6 it returns to 0, so
        // further acknowledgements are ignored.
        calibration->_accelPosition = next <= 6 ? next : 0;
        if (next > 6) {
            calibration->_positionRequestTimer.stop();
        }
        // The next side is captured by value and compared again when the delay ends. Going from 2
        // to 3, side 3 is asked for only if 3 is still current, so a cancellation or a quick
        // further Next drops the outdated request. The closing message skips the comparison
        // because the state is already 0.
        QTimer::singleShot(300, calibration, [calibration, next]() {
            // Cancelled while this side was measured: nothing more is asked.
            if (next > 6 || calibration->_accelPosition == next) {
                // After the sixth side this value takes the place of a position. It is 2^24 - 1,
                // which a float parameter still holds exactly.
                calibration->_askPosition(next <= 6 ? next : 16777215);
            }
        });
    });
    return calibration;
}

// The position travels as a float in parameter 1. The station's system id is looked up for each
// request rather than stored.
void ScriptedVehicleCalibration::_askPosition(int position)
{
    const uint8_t station = static_cast<uint8_t>(_vehicle.stationSystemId());
    _vehicle.send([&](uint32_t sys, uint8_t comp, uint8_t chan, mavlink_message_t *message) {
        (void) mavlink_msg_command_long_pack_chan(static_cast<uint8_t>(sys), comp, chan, message, station, MAV_COMP_ID_MISSIONPLANNER,
                                                  MAV_CMD_ACCELCAL_VEHICLE_POS, 0, static_cast<float>(position), 0, 0, 0, 0, 0, 0);
    });
}

void ScriptedVehicleCalibration::_compassTick()
{
    _compassPercent = qMin(100, _compassPercent + 10);
    for (uint8_t compass = 0; compass < 3; ++compass) {
        // Compasses outside the mask send neither progress nor a report.
        if (!(_compassMask & (1 << compass))) {
            continue;
        }
        _vehicle.send([&](uint32_t sys, uint8_t comp, uint8_t chan, mavlink_message_t *message) {
            (void) mavlink_msg_mag_cal_progress_pack_chan(static_cast<uint8_t>(sys), comp, chan, message, compass, _compassMask, 1, 1,
                                                          static_cast<uint8_t>(_compassPercent), nullptr, 0, 0, 0);
        });
        // The report follows the 100 percent progress message of the same compass within the same
        // tick.
        if (_compassPercent == 100) {
            // The first compass gets a worse fitness than the others: 20 lies above the
            // COMPASS_CAL_FIT of 16 set in install(), 6 lies below it.
            const float fitness = compass == 0 ? 20.0f : 6.0f;
            _vehicle.send([&](uint32_t sys, uint8_t comp, uint8_t chan, mavlink_message_t *message) {
                (void) mavlink_msg_mag_cal_report_pack_chan(static_cast<uint8_t>(sys), comp, chan, message, compass, _compassMask, 4, 1, fitness,
                                                            10, -20, 30, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0);
            });
        }
    }
    // Stopped only after the loop, so each selected compass has sent its report; otherwise the
    // next tick would send the reports again.
    if (_compassPercent == 100) {
        _compassTimer.stop();
    }
}
