"""Parameter documentation shared by every ArduPilot vehicle kind (libraries).

Authored for DroviStation from the public ArduPilot parameter semantics; each entry holds the
name, a short and a long text, units, limits, an increment and enumerations or bit meanings.
"""


def param(name, display, description, units=None, low=None, high=None, increment=None,
          values=None, bitmask=None, user="Standard", reboot=False, read_only=False, volatile=False):
    entry = {"DisplayName": display, "Description": description, "User": user}
    if units:
        entry["Units"] = units
    if low is not None or high is not None:
        entry["Range"] = {"low": str(low if low is not None else ""), "high": str(high if high is not None else "")}
    if increment is not None:
        entry["Increment"] = str(increment)
    if values:
        entry["Values"] = {str(k): v for k, v in values}
    if bitmask:
        entry["Bitmask"] = {str(k): v for k, v in bitmask}
    if reboot:
        entry["RebootRequired"] = "True"
    if read_only:
        entry["ReadOnly"] = "True"
    if volatile:
        entry["Volatile"] = "True"
    return name, entry


DISABLED_ENABLED = [(0, "Disabled"), (1, "Enabled")]

COMPASS_ORIENTATIONS = [(0, "None"), (1, "Yaw45"), (2, "Yaw90"), (3, "Yaw135"), (4, "Yaw180"), (5, "Yaw225"),
                        (6, "Yaw270"), (7, "Yaw315"), (8, "Roll180")]

ARMING_BITS = [(0, "All"), (1, "Barometer"), (2, "Compass"), (3, "GPS lock"), (4, "INS"),
               (5, "Parameters"), (6, "RC Channels"), (7, "Board voltage"), (8, "Battery Level"),
               (10, "Logging Available"), (11, "Hardware safety switch"), (12, "GPS Configuration"),
               (13, "System"), (14, "Mission"), (15, "Rangefinder"), (16, "Camera"),
               (17, "AuxAuth"), (18, "VisualOdometry"), (19, "FFT")]

BATT_MONITOR_VALUES = [(0, "Disabled"), (3, "Analog Voltage Only"), (4, "Analog Voltage and Current"),
                       (5, "Solo"), (6, "Bebop"), (7, "SMBus-Generic"), (8, "DroneCAN-BatteryInfo"),
                       (9, "ESC"), (10, "Sum Of Selected Monitors"), (11, "FuelFlow"),
                       (12, "FuelLevelPWM"), (16, "SMBus-Maxell"), (20, "MPPT"), (24, "Generator-Elec")]

SERIAL_BAUD_VALUES = [(1, "1200"), (2, "2400"), (4, "4800"), (9, "9600"), (19, "19200"), (38, "38400"),
                      (57, "57600"), (111, "111100"), (115, "115200"), (230, "230400"), (256, "256000"),
                      (460, "460800"), (500, "500000"), (921, "921600"), (1500, "1500000")]

SERVO_FUNCTION_VALUES = [(-1, "GPIO"), (0, "Disabled"), (1, "RCPassThru"), (4, "Aileron"), (19, "Elevator"),
                         (21, "Rudder"), (26, "GroundSteering"), (33, "Motor1"), (34, "Motor2"),
                         (35, "Motor3"), (36, "Motor4"), (37, "Motor5"), (38, "Motor6"), (39, "Motor7"),
                         (40, "Motor8"), (70, "Throttle"), (73, "ThrottleLeft"), (74, "ThrottleRight")]

GPS_TYPE_VALUES = [(0, "None"), (1, "AUTO"), (2, "uBlox"), (5, "NMEA"), (6, "SiRF"), (9, "DroneCAN"),
                   (10, "SBF"), (11, "GSOF"), (14, "MAV"), (15, "NOVA"), (17, "uBlox moving baseline base"),
                   (18, "uBlox moving baseline rover")]

RNGFND_TYPE_VALUES = [(0, "None"), (1, "Analog"), (2, "MaxbotixI2C"), (3, "LidarLite-I2C"),
                      (8, "LightWareI2C"), (9, "PX4-PWM"), (10, "MAVLink"), (15, "LidarLiteV3-I2C"),
                      (20, "Benewake-Serial"), (24, "DroneCAN")]

MOUNT_TYPE_VALUES = [(0, "None"), (1, "Servo"), (2, "3DR Solo"), (3, "Alexmos Serial"),
                     (4, "SToRM32 MAVLink"), (5, "SToRM32 Serial"), (6, "MAVLink Gimbal Protocol v2"),
                     (7, "BrushlessPWM"), (8, "Siyi"), (9, "Scripting")]
MOUNT_MODE_VALUES = [(0, "Retracted"), (1, "Neutral"), (2, "MavLink Targeting"), (3, "RC Targeting"),
                     (4, "GPS Point"), (5, "SysID Target"), (6, "Home Location")]


def common_parameters(kind, batt_fs_actions, flow_max_new):
    """The library parameters of every kind; kind names the vehicle in texts."""
    items = [
        param("SYSID_THISMAV", "MAVLink system ID of this vehicle",
              "Allows setting an individual MAVLink system id for this vehicle to distinguish it from others on the same network.",
              low=1, high=255, user="Advanced"),
        param("SYSID_MYGCS", "My ground station number",
              "Allows restricting radio overrides to only come from my ground station.", low=1, high=255, user="Advanced"),
        param("STAT_FLTTIME", "Total FlightTime",
              "Total FlightTime (seconds) of the vehicle, counted while it is flying.", units="s",
              read_only=True, volatile=True),
        param("STAT_RUNTIME", "Total RunTime", "Total time the autopilot has been running (seconds).", units="s",
              read_only=True, volatile=True),
        param("STAT_BOOTCNT", "Boot Count", "Number of times the board has been booted.", read_only=True),
        param("SERIAL0_BAUD", "Serial0 baud rate", "The baud rate used on the USB console.",
              values=SERIAL_BAUD_VALUES),
        param("SERIAL1_BAUD", "Telem1 Baud Rate", "The baud rate used on the Telem1 port.",
              values=SERIAL_BAUD_VALUES),
        param("SERIAL1_PROTOCOL", "Telem1 protocol selection", "Control what protocol to use on the Telem1 port.",
              values=[(-1, "None"), (1, "MAVLink1"), (2, "MAVLink2"), (3, "Frsky D"), (4, "Frsky SPort"),
                      (5, "GPS"), (10, "FrSky SPort Passthrough (OpenTX)"), (23, "RCIN")], reboot=True),
        param("LOG_BITMASK", "Log bitmask", "Bitmap of what on-board log types to enable.",
              bitmask=[(0, "Fast Attitude"), (1, "Medium Attitude"), (2, "GPS"), (3, "System Performance"),
                       (4, "Control Tuning"), (5, "Navigation Tuning"), (6, "RC input"), (7, "IMU"),
                       (8, "Mission Commands"), (9, "Battery Monitor"), (10, "RC output"), (11, "Optical Flow"),
                       (12, "PID"), (13, "Compass"), (15, "Camera"), (17, "Motors"), (18, "Fast IMU"),
                       (19, "Raw IMU")]),
        param("LOG_BACKEND_TYPE", "AP_Logger Backend Storage type", "Bitmap of what Logger backend types to enable.",
              bitmask=[(0, "File"), (1, "MAVLink"), (2, "Block")], user="Standard"),
        param("LOG_DISARMED", "Enable logging while disarmed",
              "If LOG_DISARMED is set to 1 then logging will be enabled at all times including when disarmed. Logging before arming can make for very large logfiles but can help a lot when tracking down startup issues.",
              values=[(0, "Disabled"), (1, "Enabled"), (2, "Disabled on USB connection"),
                      (3, "Discard log on reboot if never armed")]),
        param("LOG_FILE_DSRMROT", "Stop logging to current file on disarm",
              "When set, the current log file is closed when the vehicle is disarmed. If LOG_DISARMED is set then a fresh log will be opened.",
              values=DISABLED_ENABLED),
        param("LOG_REPLAY", "Enable logging of information needed for Replay",
              "If LOG_REPLAY is set to 1 then the EKF2 and EKF3 state estimators will log detailed information needed for diagnosing problems with the Kalman filter.",
              values=DISABLED_ENABLED),
        param("LOG_MAX_FILES", "Maximum number of log files",
              "The maximum number of log files that will be written on dataflash or sd card before starting to rotate log number. Limit is capped at 500 logs.",
              low=2, high=500, increment=1, user="Advanced", reboot=True),
        param("LOG_FILE_MB_FREE", "Old logs on the SD card will be deleted to maintain this amount of free space",
              "Set this such that the free space is larger than your largest typical flight log.", units="MB",
              low=10, high=1000, user="Standard"),
        param("LOG_FILE_RATEMAX", "Maximum logging rate for file backend",
              "This sets the maximum rate that streaming log messages will be logged to the file backend. A value of zero means that rate limiting is disabled.",
              units="Hz", low=0, high=1000, increment=0.1),
        param("LOG_MAV_RATEMAX", "Maximum logging rate for mavlink backend",
              "This sets the maximum rate that streaming log messages will be logged to the mavlink backend. A value of zero means that rate limiting is disabled.",
              units="Hz", low=0, high=1000, increment=0.1),
        param("LOG_BLK_RATEMAX", "Maximum logging rate for block backend",
              "This sets the maximum rate that streaming log messages will be logged to the block backend. A value of zero means that rate limiting is disabled.",
              units="Hz", low=0, high=1000, increment=0.1),
        param("ARMING_REQUIRE", "Require Arming Motors",
              "Arming disabled until some requirements are met. If 0, there are no requirements (arm immediately).",
              values=[(0, "Disabled"), (1, "THR_MIN PWM when disarmed"), (2, "0 PWM when disarmed")], user="Advanced"),
        param("ARMING_ACCTHRESH", "Accelerometer error threshold",
              "Accelerometer error threshold used to determine inconsistent accelerometers.",
              units="m/s/s", low=0.25, high=3.0, user="Advanced"),
        param("BATT_MONITOR", "Battery monitoring",
              "Controls enabling monitoring of the battery's voltage and current.", values=BATT_MONITOR_VALUES,
              reboot=True),
        param("BATT_CAPACITY", "Battery capacity", "Capacity of the battery in mAh when full.", units="mA.h",
              increment=50),
        param("BATT_ARM_VOLT", "Required arming voltage",
              "Battery voltage level which is required to arm the aircraft. Set to 0 to allow arming at any voltage.",
              units="V", increment=0.1, user="Advanced"),
        param("BATT_LOW_VOLT", "Low battery voltage",
              "Battery voltage that triggers a low battery failsafe. Set to 0 to disable.", units="V",
              increment=0.1),
        param("BATT_LOW_MAH", "Low battery capacity",
              "Battery capacity at which the low battery failsafe is triggered. Set to 0 to disable.",
              units="mA.h", increment=50),
        param("BATT_CRT_VOLT", "Critical battery voltage",
              "Battery voltage that triggers a critical battery failsafe. Set to 0 to disable.", units="V",
              increment=0.1),
        param("BATT_CRT_MAH", "Battery critical capacity",
              "Battery capacity at which the critical battery failsafe is triggered. Set to 0 to disable.",
              units="mA.h", increment=50),
        param("BATT_FS_LOW_ACT", "Low battery failsafe action",
              "What action the vehicle should perform if it hits a low battery failsafe.", values=batt_fs_actions),
        param("BATT_FS_CRT_ACT", "Critical battery failsafe action",
              "What action the vehicle should perform if it hits a critical battery failsafe.", values=batt_fs_actions),
        param("BATT_FS_VOLTSRC", "Failsafe voltage source",
              "Voltage type used for detection of low voltage event.",
              values=[(0, "Raw Voltage"), (1, "Sag Compensated Voltage")], user="Advanced"),
        param("BATT_VOLT_PIN", "Battery Voltage sensing pin",
              "Sets the analog input pin that should be used for voltage monitoring.", reboot=True, user="Standard"),
        param("BATT_VOLT_MULT", "Voltage Multiplier",
              "Used to convert the voltage of the voltage sensing pin to the actual battery's voltage.",
              user="Advanced"),
        param("BATT_AMP_PERVLT", "Amps per volt",
              "Number of amps that a 1V reading on the current sensor corresponds to.", units="A/V", user="Standard"),
        param("BATT2_MONITOR", "Second battery monitoring",
              "Controls enabling monitoring of the second battery's voltage and current.",
              values=BATT_MONITOR_VALUES, reboot=True),
        param("BATT2_CAPACITY", "Second battery capacity", "Capacity of the second battery in mAh when full.",
              units="mA.h", increment=50),
        param("COMPASS_USE", "Use compass for yaw", "Enable or disable the use of the compass (instead of the GPS) for determining heading.",
              values=DISABLED_ENABLED, user="Advanced"),
        param("COMPASS_AUTODEC", "Auto Declination",
              "Enable or disable the automatic calculation of the declination based on gps location.",
              values=DISABLED_ENABLED, user="Advanced"),
        param("COMPASS_ORIENT", "Compass orientation",
              "The orientation of the first compass relative to the vehicle frame.",
              values=COMPASS_ORIENTATIONS, user="Advanced"),
        param("COMPASS_ORIENT2", "Compass2 orientation",
              "The orientation of a second external compass relative to the vehicle frame.",
              values=COMPASS_ORIENTATIONS, user="Advanced"),
        param("COMPASS_ORIENT3", "Compass3 orientation",
              "The orientation of a third external compass relative to the vehicle frame.",
              values=COMPASS_ORIENTATIONS, user="Advanced"),
        param("COMPASS_OFS_X", "Compass offsets in milligauss on the X axis",
              "Offset to be added to the compass x-axis values to compensate for metal in the frame.",
              units="mGauss", low=-400, high=400, increment=1, user="Advanced"),
        param("COMPASS_OFS_Y", "Compass offsets in milligauss on the Y axis",
              "Offset to be added to the compass y-axis values to compensate for metal in the frame.",
              units="mGauss", low=-400, high=400, increment=1, user="Advanced"),
        param("COMPASS_OFS_Z", "Compass offsets in milligauss on the Z axis",
              "Offset to be added to the compass z-axis values to compensate for metal in the frame.",
              units="mGauss", low=-400, high=400, increment=1, user="Advanced"),
        param("GPS_TYPE", "1st GPS type", "GPS type of 1st GPS.", values=GPS_TYPE_VALUES, reboot=True,
              user="Advanced"),
        param("GPS_TYPE2", "2nd GPS type", "GPS type of 2nd GPS.", values=GPS_TYPE_VALUES, reboot=True,
              user="Advanced"),
        param("GPS_AUTO_SWITCH", "Automatic Switchover Setting", "Automatic switchover to GPS reporting best lock.",
              values=[(0, "Use primary"), (1, "UseBest"), (2, "Blend"), (4, "Use primary if 3D fix or better")],
              user="Advanced"),
        param("INS_ACCOFFS_X", "Accelerometer offsets of X axis",
              "Accelerometer offsets of X axis. This is setup using the acceleration calibration.",
              units="m/s/s", low=-3.5, high=3.5, user="Advanced"),
        param("INS_ACCOFFS_Y", "Accelerometer offsets of Y axis",
              "Accelerometer offsets of Y axis. This is setup using the acceleration calibration.",
              units="m/s/s", low=-3.5, high=3.5, user="Advanced"),
        param("INS_ACCOFFS_Z", "Accelerometer offsets of Z axis",
              "Accelerometer offsets of Z axis. This is setup using the acceleration calibration.",
              units="m/s/s", low=-3.5, high=3.5, user="Advanced"),
        param("INS_GYRO_FILTER", "Gyro filter cutoff frequency",
              "Filter cutoff frequency for gyroscopes. Set to 0 to use the default.", units="Hz", low=0, high=256,
              user="Advanced"),
        param("AHRS_ORIENTATION", "Board Orientation",
              "Overall board orientation relative to the standard orientation for the board type.",
              values=[(0, "None"), (1, "Yaw45"), (2, "Yaw90"), (3, "Yaw135"), (4, "Yaw180"), (5, "Yaw225"),
                      (6, "Yaw270"), (7, "Yaw315"), (8, "Roll180"), (24, "Pitch90"), (25, "Pitch270")],
              reboot=True, user="Advanced"),
        param("EK3_ENABLE", "Enable EKF3", "This enables EKF3.", values=DISABLED_ENABLED, reboot=True,
              user="Advanced"),
        param("EK3_FLOW_MAX" if flow_max_new else "EK3_MAX_FLOW", "Maximum valid optical flow rate",
              "Sets the magnitude maximum optical flow rate in rad/sec that will be accepted by the filter.",
              units="rad/s", low=1.0, high=4.0, increment=0.1, user="Advanced"),
        param("AHRS_EKF_TYPE", "Use NavEKF Kalman filter for attitude and position estimation",
              "Controls which NavEKF Kalman filter version is used for attitude and position estimation.",
              values=[(0, "Disabled"), (2, "Enable EKF2"), (3, "Enable EKF3"), (11, "ExternalAHRS")],
              user="Advanced"),
        param("FENCE_ENABLE", "Fence enable/disable", "Allows you to enable (1) or disable (0) the fence functionality.",
              values=DISABLED_ENABLED),
        param("FENCE_TYPE", "Fence Type", "Configured fence types held as bitmask.",
              bitmask=[(0, "Max altitude"), (1, "Circle"), (2, "Polygon"), (3, "Min altitude")]),
        param("FENCE_ALT_MAX", "Fence Maximum Altitude", "Maximum altitude allowed before geofence triggers.",
              units="m", low=10, high=1000, increment=1),
        param("FENCE_RADIUS", "Circular Fence Radius",
              "Circle fence radius which when breached will cause an RTL.", units="m", low=30, high=10000),
        param("FENCE_MARGIN", "Fence Margin",
              "Distance that autopilot's should maintain from the fence to avoid a breach.", units="m",
              low=1, high=10),
        param("RNGFND1_TYPE", "Rangefinder type", "Type of connected rangefinder.", values=RNGFND_TYPE_VALUES,
              reboot=True),
        param("MNT1_TYPE", "Mount Type", "Mount Type.", values=MOUNT_TYPE_VALUES, reboot=True),
        param("MNT1_DEFLT_MODE", "Mount default operating mode",
              "Mount default operating mode on startup and after control is returned from autopilot.",
              values=MOUNT_MODE_VALUES),
        param("MNT2_TYPE", "Mount Type", "Mount Type.", values=MOUNT_TYPE_VALUES, reboot=True),
        param("MNT2_DEFLT_MODE", "Mount default operating mode",
              "Mount default operating mode on startup and after control is returned from autopilot.",
              values=MOUNT_MODE_VALUES),
        param("SR0_EXTRA1", "Extra data type1 stream rate",
              "MAVLink Stream rate of ATTITUDE, SIMSTATE, AHRS2, PID_TUNING on the console port.",
              units="Hz", low=0, high=50, increment=1, user="Advanced"),
        param("SR0_POSITION", "Position stream rate",
              "MAVLink Stream rate of GLOBAL_POSITION_INT and LOCAL_POSITION_NED on the console port.",
              units="Hz", low=0, high=50, increment=1, user="Advanced"),
        param("BRD_SAFETY_DEFLT", "Sets default state of the safety switch",
              "This controls the default state of the safety switch at startup.",
              values=[(0, "Disabled"), (1, "Enabled")], reboot=True, user="Standard"),
    ]
    for channel in range(1, 5):
        items += [
            param("RC%d_MIN" % channel, "RC min PWM",
                  "RC minimum PWM pulse width in microseconds.", units="PWM", low=800, high=2200, increment=1,
                  user="Advanced"),
            param("RC%d_TRIM" % channel, "RC trim PWM",
                  "RC trim (neutral) PWM pulse width in microseconds.", units="PWM", low=800, high=2200,
                  increment=1, user="Advanced"),
            param("RC%d_MAX" % channel, "RC max PWM",
                  "RC maximum PWM pulse width in microseconds.", units="PWM", low=800, high=2200, increment=1,
                  user="Advanced"),
            param("RC%d_REVERSED" % channel, "RC reversed",
                  "Reverse channel input. Set to 0 for normal operation. Set to 1 to reverse this input channel.",
                  values=[(0, "Normal"), (1, "Reversed")], user="Advanced"),
            param("RC%d_DZ" % channel, "RC dead-zone", "PWM dead zone in microseconds around trim or bottom.",
                  units="PWM", low=0, high=200, user="Advanced"),
        ]
    for output in range(1, 9):
        items += [
            param("SERVO%d_FUNCTION" % output, "Servo output function",
                  "Function assigned to this servo. Setting this to Disabled(0) will setup this output for control by auto missions or MAVLink servo set commands.",
                  values=SERVO_FUNCTION_VALUES, reboot=True),
            param("SERVO%d_MIN" % output, "Minimum PWM",
                  "Minimum PWM pulse width in microseconds. Typically 1000 is lower limit, 1500 is neutral and 2000 is upper limit.",
                  units="PWM", low=800, high=2200, increment=1),
            param("SERVO%d_MAX" % output, "Maximum PWM",
                  "Maximum PWM pulse width in microseconds. Typically 1000 is lower limit, 1500 is neutral and 2000 is upper limit.",
                  units="PWM", low=800, high=2200, increment=1),
        ]
    return items
