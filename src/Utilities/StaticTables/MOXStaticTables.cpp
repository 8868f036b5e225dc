#include "MOXStaticTables.h"

#include <QtCore/QCoreApplication>

namespace MOXStaticTables {

const QBluetoothUuid bleNordicUartService(QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e"));
const QBluetoothUuid bleNordicUartRead(QStringLiteral("6e400003-b5a3-f393-e0a9-e50e24dcca9e"));
const QBluetoothUuid bleNordicUartWrite(QStringLiteral("6e400002-b5a3-f393-e0a9-e50e24dcca9e"));
const QBluetoothUuid bleFfe0Service(QStringLiteral("0000ffe0-0000-1000-8000-00805f9b34fb"));
const QBluetoothUuid bleFfe1Characteristic(QStringLiteral("0000ffe1-0000-1000-8000-00805f9b34fb"));
const QSet<QBluetoothUuid> bleSerialUuids = {
    QBluetoothUuid(QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e")),
    QBluetoothUuid(QStringLiteral("6e400003-b5a3-f393-e0a9-e50e24dcca9e")),
    QBluetoothUuid(QStringLiteral("6e400002-b5a3-f393-e0a9-e50e24dcca9e")),
    QBluetoothUuid(QStringLiteral("0000ffe0-0000-1000-8000-00805f9b34fb")),
    QBluetoothUuid(QStringLiteral("0000ffe1-0000-1000-8000-00805f9b34fb")),
};

const QStringList geoTagImageNameFilters = {
    QStringLiteral("*.jpg"), QStringLiteral("*.JPG"), QStringLiteral("*.jpeg"), QStringLiteral("*.JPEG"),
    QStringLiteral("*.tiff"), QStringLiteral("*.TIFF"), QStringLiteral("*.tif"), QStringLiteral("*.TIF"),
    QStringLiteral("*.dng"), QStringLiteral("*.DNG"),
};
const QSet<QString> geoTagRawImageMimeTypes = {
    QStringLiteral("image/jpeg"), QStringLiteral("image/tiff"), QStringLiteral("image/x-adobe-dng"), QStringLiteral("image/x-dcraw"),
};

const QString recentConnectionKey = QStringLiteral("RecentVehicleConnection/v1");
const QString recentConnectionSettingsKey = recentConnectionKey + QStringLiteral("/settings");

const QHostAddress udpMulticastGroup(QStringLiteral("224.0.0.1"));

// Looked up before any translator is installed, so always the source text.
const QString guidedModeNotSupportedText = QCoreApplication::translate("FirmwarePlugin", "Guided mode not supported by Vehicle.");

const QHash<int, QString> mavlinkComponentNames = [] {
    QHash<int, QString> names;
    names.reserve(36);
    const QList<QPair<int, QString>> rows = {
        {1, QStringLiteral("Autopilot")},
        {191, QStringLiteral("Onboard Computer")},
        {100, QStringLiteral("Camera1")},
        {101, QStringLiteral("Camera2")},
        {102, QStringLiteral("Camera3")},
        {103, QStringLiteral("Camera4")},
        {104, QStringLiteral("Camera5")},
        {105, QStringLiteral("Camera6")},
        {140, QStringLiteral("Servo1")},
        {141, QStringLiteral("Servo2")},
        {142, QStringLiteral("Servo3")},
        {143, QStringLiteral("Servo4")},
        {144, QStringLiteral("Servo5")},
        {145, QStringLiteral("Servo6")},
        {146, QStringLiteral("Servo7")},
        {147, QStringLiteral("Servo8")},
        {148, QStringLiteral("Servo9")},
        {149, QStringLiteral("Servo10")},
        {150, QStringLiteral("Servo11")},
        {151, QStringLiteral("Servo12")},
        {152, QStringLiteral("Servo13")},
        {153, QStringLiteral("Servo14")},
        {154, QStringLiteral("Gimbal1")},
        {156, QStringLiteral("ADSB")},
        {157, QStringLiteral("OSD")},
        {160, QStringLiteral("FLARM")},
        {171, QStringLiteral("Gimbal2")},
        {172, QStringLiteral("Gimbal3")},
        {173, QStringLiteral("Gimbal4")},
        {174, QStringLiteral("Gimbal5")},
        {175, QStringLiteral("Gimbal6")},
        {200, QStringLiteral("IMU1")},
        {201, QStringLiteral("IMU2")},
        {202, QStringLiteral("IMU3")},
        {220, QStringLiteral("GPS1")},
        {221, QStringLiteral("GPS2")},
    };
    for (const auto &[id, name] : rows) {
        names.insert(id, name);
    }
    return names;
}();

const QString statusTextBoldOpenMarker = QStringLiteral("<#U>");
const QString statusTextBoldCloseMarker = QStringLiteral("</#U>");

const QString telemetryBarSettingsGroup = QStringLiteral("TelemetryBarUserSettings");
const QString vehicleCardSettingsGroup = QStringLiteral("VehicleCardUserSettings");

const QList<quint16> releasedLanguages = {75, 25, 58, 120, 142, 231, 239};
const QList<quint16> partialLanguages = {303};

// Allocated once and deliberately never released.
const unsigned char *const remoteIdZeroIdOrMac = new unsigned char[remoteIdZeroIdOrMacSize]();

const QHash<int, QString> px4BoardNames = {
    {9, QStringLiteral("px4_fmu-v2_default")},
    {255, QStringLiteral("px4_fmu-v3_default")},
    {11, QStringLiteral("px4_fmu-v4_default")},
    {13, QStringLiteral("px4_fmu-v4pro_default")},
    {20, QStringLiteral("uvify_core_default")},
    {50, QStringLiteral("px4_fmu-v5_default")},
    {51, QStringLiteral("px4_fmu-v5x_default")},
    {52, QStringLiteral("px4_fmu-v6_default")},
    {53, QStringLiteral("px4_fmu-v6x_default")},
    {54, QStringLiteral("px4_fmu-v6u_default")},
    {56, QStringLiteral("px4_fmu-v6c_default")},
    {57, QStringLiteral("ark_fmu-v6x_default")},
    {59, QStringLiteral("ark_fpv_default")},
    {35, QStringLiteral("px4_fmu-v6xrt_default")},
    {55, QStringLiteral("sky-drones_smartap-airlink_default")},
    {88, QStringLiteral("airmind_mindpx-v2_default")},
    {12, QStringLiteral("bitcraze_crazyflie_default")},
    {14, QStringLiteral("bitcraze_crazyflie21_default")},
    {42, QStringLiteral("omnibus_f4sd_default")},
    {33, QStringLiteral("mro_x21_default")},
    {65, QStringLiteral("intel_aerofc-v1_default")},
    {123, QStringLiteral("holybro_kakutef7_default")},
    {41775, QStringLiteral("modalai_fc-v1_default")},
    {41776, QStringLiteral("modalai_fc-v2_default")},
    {78, QStringLiteral("holybro_pix32v5_default")},
    {79, QStringLiteral("holybro_can-gps-v1_default")},
    {28, QStringLiteral("nxp_fmuk66-v3_default")},
    {30, QStringLiteral("nxp_fmuk66-e_default")},
    {31, QStringLiteral("nxp_fmurt1062-v1_default")},
    {37, QStringLiteral("nxp_mr-tropic_default")},
    {85, QStringLiteral("freefly_can-rtk-gps_default")},
    {120, QStringLiteral("cubepilot_cubeyellow_default")},
    {136, QStringLiteral("mro_x21-777_default")},
    {139, QStringLiteral("holybro_durandal-v1_default")},
    {140, QStringLiteral("cubepilot_cubeorange_default")},
    {1063, QStringLiteral("cubepilot_cubeorangeplus_default")},
    {141, QStringLiteral("mro_ctrl-zero-f7_default")},
    {142, QStringLiteral("mro_ctrl-zero-f7-oem_default")},
    {212, QStringLiteral("thepeach_k1_default")},
    {213, QStringLiteral("thepeach_r1_default")},
    {1009, QStringLiteral("cuav_nora_default")},
    {1010, QStringLiteral("cuav_x7pro_default")},
    {1017, QStringLiteral("mro_pixracerpro_default")},
    {1022, QStringLiteral("mro_ctrl-zero-classic_default")},
    {1023, QStringLiteral("mro_ctrl-zero-h7_default")},
    {1024, QStringLiteral("mro_ctrl-zero-h7-oem_default")},
    {1048, QStringLiteral("holybro_kakuteh7_default")},
    {1053, QStringLiteral("holybro_kakuteh7v2_default")},
    {1054, QStringLiteral("holybro_kakuteh7mini_default")},
    {1058, QStringLiteral("holybro_kakuteh7mini_default")},
    {1105, QStringLiteral("holybro_kakuteh7-wing_default")},
    {1110, QStringLiteral("jfb_jfb110_default")},
    {1200, QStringLiteral("jfb_jfb200_default")},
    {1209, QStringLiteral("gearup_airbrainh743_default")},
    {1218, QStringLiteral("amovlab_flycore_default")},
    {1198, QStringLiteral("aedrox_aedroxh7_default")},
    {1123, QStringLiteral("siyi_n7_default")},
    {1124, QStringLiteral("3dr_ctrl-zero-h7-oem-revg_default")},
    {1949, QStringLiteral("agam_fmu-v6xrt_default")},
    {5600, QStringLiteral("zeroone_x6_default")},
    {6110, QStringLiteral("svehicle_e2_default")},
    {7000, QStringLiteral("cuav_7-nano_default")},
    {7001, QStringLiteral("cuav_fmu-v6x_default")},
    {7002, QStringLiteral("cuav_x25-evo_default")},
    {7003, QStringLiteral("cuav_x25-super_default")},
    {7004, QStringLiteral("cuav_x25-mega_default")},
    {7120, QStringLiteral("accton-godwit_ga1_default")},
    {1183, QStringLiteral("narinfc_h7_default")},
};

const QString udpBatchLastBatchKey = QStringLiteral("DroviUdpConnections/lastBatch");
const QString udpBatchBeforeFirstWriteKey = QStringLiteral("DroviUdpConnections/beforeFirstWrite");

} // namespace MOXStaticTables
