/*
 * Turns a packed device id into text such as "QMC5883L (I2C1)". The parameter's name selects one
 * of four lookup tables, because the same type number means a different chip for each kind of
 * sensor; the bus part is read from the id alone.
 */
#include "APMSensorIds.h"

#include <QtCore/QHash>

namespace {

using NameTable = QHash<quint32, QString>;

NameTable table(std::initializer_list<std::pair<quint32, const char *>> entries)
{
    NameTable names;
    for (const auto &[type, name] : entries) {
        names.insert(type, QString::fromLatin1(name));
    }
    return names;
}

const NameTable &compassNames()
{
    // Built on the first call and shared from then on, so the returned reference stays valid. The
    // numbers hold for compasses only: 0x01 is HMC5883_OLD here but SITL among the barometers.
    static const NameTable names = table({
        {0x01, "HMC5883_OLD"}, {0x07, "HMC5883"}, {0x02, "LSM303D"}, {0x04, "AK8963"}, {0x05, "BMM150"}, {0x06, "LSM9DS1"},
        {0x08, "LIS3MDL"}, {0x09, "AK09916"}, {0x0A, "IST8310"}, {0x0B, "ICM20948"}, {0x0C, "MMC3416"}, {0x0D, "QMC5883L"},
        {0x0E, "MAG3110"}, {0x0F, "SITL"}, {0x10, "IST8308"}, {0x11, "RM3100"}, {0x12, "RM3100_2"}, {0x13, "MMC5983"},
        {0x14, "AK09918"}, {0x15, "AK09915"}, {0x16, "QMC5883P"}, {0x17, "BMM350"}, {0x18, "IIS2MDC"}, {0x1A, "AF9838"},
    });
    return names;
}

const NameTable &imuNames()
{
    // Accelerometers and gyros share this table, since both kinds of parameter start with "INS".
    static const NameTable names = table({
        {0x09, "BMI160"}, {0x10, "L3G4200D"}, {0x11, "ACC_LSM303D"}, {0x12, "ACC_BMA180"}, {0x13, "ACC_MPU6000"},
        {0x16, "ACC_MPU9250"}, {0x17, "ACC_IIS328DQ"}, {0x18, "ACC_LSM9DS1"}, {0x21, "GYR_MPU6000"}, {0x22, "GYR_L3GD20"},
        {0x24, "GYR_MPU9250"}, {0x25, "GYR_I3G4250D"}, {0x26, "GYR_LSM9DS1"}, {0x27, "INS_ICM20789"}, {0x28, "INS_ICM20689"},
        {0x29, "INS_BMI055"}, {0x2A, "SITL"}, {0x2B, "INS_BMI088"}, {0x2C, "INS_ICM20948"}, {0x2D, "INS_ICM20648"},
        {0x2E, "INS_ICM20649"}, {0x2F, "INS_ICM20602"}, {0x30, "INS_ICM20601"}, {0x31, "INS_ADIS1647X"}, {0x32, "SERIAL"},
        {0x33, "INS_ICM40609"}, {0x34, "INS_ICM42688"}, {0x35, "INS_ICM42605"}, {0x36, "INS_ICM40605"}, {0x37, "INS_IIM42652"},
        {0x38, "BMI270"}, {0x39, "INS_BMI085"}, {0x3A, "INS_ICM42670"}, {0x3B, "INS_ICM45686"}, {0x3C, "INS_SCHA63T"},
        {0x3D, "INS_IIM42653"}, {0x3E, "INS_LSM6DSV16X"}, {0x3F, "INS_ASM330"}, {0x40, "INS_ADIS16607"},
        {0x41, "INS_ZEROONE_FPGA_SCH16T"}, {0x42, "INS_LSM6DSV32X"}, {0x43, "INS_LSM6DSK320X"}, {0x44, "INS_ICM56686"},
    });
    return names;
}

const NameTable &baroNames()
{
    static const NameTable names = table({
        {0x01, "SITL"}, {0x02, "BMP085"}, {0x03, "BMP280"}, {0x04, "BMP388"}, {0x05, "DPS280"}, {0x06, "DPS310"}, {0x07, "FBM320"},
        {0x08, "ICM20789"}, {0x09, "KELLERLD"}, {0x0A, "LPS2XH"}, {0x0B, "MS5611"}, {0x0C, "SPL06"}, {0x0D, "UAVCAN"}, {0x0E, "MSP"},
        {0x0F, "ICP101XX"}, {0x10, "ICP201XX"}, {0x11, "MS5607"}, {0x12, "MS5837_30BA"}, {0x13, "MS5637"}, {0x14, "BMP390"},
        {0x15, "BMP581"}, {0x16, "SPA06"}, {0x17, "AUAV"}, {0x18, "MS5837_02BA"},
    });
    return names;
}

const NameTable &airspeedNames()
{
    static const NameTable names = table({
        {0x01, "SITL"}, {0x02, "MS4525"}, {0x03, "MS5525"}, {0x04, "DLVR"}, {0x05, "MSP"}, {0x06, "SDP3X"}, {0x07, "UAVCAN"},
        {0x08, "ANALOG"}, {0x09, "NMEA"}, {0x0A, "ASP5033"},
    });
    return names;
}

} // namespace

QString APMSensorIds::busTypeName(int busType)
{
    static const char *const names[] = {"-", "I2C", "SPI", "UAVCAN", "SITL", "MSP", "EAHRS"};
    // The bound must match the length of the array above. A three-bit field can also hold 7, which
    // has no name and gives "?".
    return busType >= 0 && busType < 7 ? QString::fromLatin1(names[busType]) : QStringLiteral("?");
}

QString APMSensorIds::decode(const QString &parameterName, const QVariant &deviceId)
{
    bool ok = false;
    const qlonglong id = deviceId.toString().trimmed().toLongLong(&ok);
    // Zero, negative numbers and numbers above 32 bits are refused before the cast, which would
    // otherwise wrap them into a plausible id.
    if (!ok || id <= 0 || id > 0xFFFFFFFFLL) {
        return QString();
    }
    const auto raw = static_cast<quint32>(id);
    // The id 0x0D0D09 gives bus type 1 (I2C), bus 1 and device type 0x0D, so a compass reads
    // "QMC5883L (I2C1)". The address in bits 8 to 15 is not shown.
    const int busType = static_cast<int>(raw & 0x7);
    const int bus = static_cast<int>((raw >> 3) & 0x1F);
    const quint32 deviceType = raw >> 16;
    const QString busName = busTypeName(busType);

    QString device = QStringLiteral("?");
    const NameTable *names = nullptr;
    if (parameterName.startsWith(QLatin1String("COMPASS"))) {
        // On these two buses the device type is not looked up; the bus name stands for the device,
        // as in "UAVCAN (UAVCAN0)".
        if (busName == QLatin1String("UAVCAN") || busName == QLatin1String("EAHRS")) {
            device = busName;
        } else {
            names = &compassNames();
        }
    }
    if (parameterName.startsWith(QLatin1String("INS"))) {
        names = &imuNames();
    }
    if (parameterName.startsWith(QLatin1String("GND_BARO")) || parameterName.startsWith(QLatin1String("BARO"))) {
        names = &baroNames();
    }
    if (parameterName.startsWith(QLatin1String("ARSP"))) {
        names = &airspeedNames();
    }
    // A parameter with none of the known prefixes keeps "?" as its device but still shows its bus,
    // as in "? (SPI2)".
    if (names) {
        device = names->value(deviceType, QStringLiteral("?"));
    }
    // The first call fills both texts in one pass, and the second puts the bus number into the
    // marker that is left.
    return QStringLiteral("%1 (%2%3)").arg(device, busName).arg(bus);
}
