/*
 * Fills in display data for logged parameters: the vehicle name is reduced to a file stem, stem
 * and firmware version select one embedded JSON file, and its facts are merged into the parameter
 * maps. enrichForAPM runs these steps in order and leaves the list unchanged when the vehicle or
 * the file is unknown. No state is kept between calls, so the chosen file is loaded again each
 * time.
 */
#include "LogViewerParamMetaData.h"

#include "APMParameterMetaData.h"
#include "FactMetaData.h"
#include "ParameterMetaData.h"

#include <QtCore/QFile>

#include <memory>

MOX_LOGGING_CATEGORY(LogViewerParamMetaDataLog, "AnalyzeView.LogViewerParamMetaData")

namespace LogViewerParamMetaData {

namespace {

QString apmFileName(const QString &stem, int major, int minor)
{
    return QStringLiteral(":/FirmwarePlugin/APM/APMParameterFactMetaData.%1.%2.%3.json").arg(stem).arg(major).arg(minor);
}

} // namespace

void enrichFromMetaData(QVariantList &parameters, ParameterMetaData *metaData)
{
    if (!metaData) {
        return;
    }
    for (QVariant &entry : parameters) {
        QVariantMap map = entry.toMap();
        const QString name = map.value(QStringLiteral("name")).toString();
        // An entry without the key is looked up as an int32 parameter.
        const bool isFloat = map.value(QStringLiteral("isFloat"), false).toBool();
        const FactMetaData *fact = metaData->getMetaDataForFact(
            name, isFloat ? FactMetaData::valueTypeFloat : FactMetaData::valueTypeInt32);
        if (fact) {
            // Clamped before the cast, since -1 would become 4294967295 as an unsigned count.
            map.insert(QStringLiteral("decimalPlaces"), static_cast<uint>(qMax(0, fact->decimalPlaces())));
            map.insert(QStringLiteral("units"), fact->rawUnits());
            map.insert(QStringLiteral("shortDescription"), fact->shortDescription());
            map.insert(QStringLiteral("enumStrings"), fact->enumStrings());
            map.insert(QStringLiteral("enumValues"), fact->enumValues());
        }
        // toMap() returned a copy, so the changed map has to be written back into the list.
        entry = map;
    }
}

QString apmVehicleStem(const QString &vehicleType)
{
    if (vehicleType == QLatin1String("ArduCopter")) return QStringLiteral("Copter");
    if (vehicleType == QLatin1String("ArduPlane")) return QStringLiteral("Plane");
    if (vehicleType == QLatin1String("ArduRover")) return QStringLiteral("Rover");
    if (vehicleType == QLatin1String("ArduSub")) return QStringLiteral("Sub");
    return QString();
}

QString findAPMMetaDataFile(const QString &stem, int versionMajor, int versionMinor,
                            const std::function<bool(const QString &)> &exists)
{
    const auto present = exists ? exists : [](const QString &path) { return QFile::exists(path); };
    // A major below 4 starts at 9 and a negative minor at 99, so the unknown version -1.-1 begins
    // at 9.99 and meets the newest file first.
    int major = versionMajor >= 4 ? versionMajor : 9;
    int minor = versionMinor >= 0 ? versionMinor : 99;
    while (major >= 4 && minor > 0) {
        const QString path = apmFileName(stem, major, minor);
        if (present(path)) {
            return path;
        }
        // The walk does not try x.0: after 5.1 it goes on at 4.10, and after 4.1 the major drops
        // to 3, which ends it. Version 4.3 thus tries 4.3, 4.2 and 4.1 before the loop below.
        if (--minor == 0) {
            minor = 10;
            --major;
        }
    }
    // A minor version of 0 (or a walk that ran out) ends among the 4.x files: newest first, so a
    // 5.0 log is described by the latest 4.x metadata rather than the oldest.
    for (int m = 9; m >= 0; --m) {
        const QString path = apmFileName(stem, 4, m);
        if (present(path)) {
            return path;
        }
    }
    return QString();
}

void enrichForAPM(QVariantList &parameters, const QString &vehicleType, int versionMajor, int versionMinor)
{
    if (parameters.isEmpty()) {
        return;
    }
    const QString stem = apmVehicleStem(vehicleType);
    if (stem.isEmpty()) {
        qCDebug(LogViewerParamMetaDataLog) << "Unknown APM vehicle type:" << vehicleType;
        return;
    }
    const QString path = findAPMMetaDataFile(stem, versionMajor, versionMinor);
    if (path.isEmpty()) {
        qCDebug(LogViewerParamMetaDataLog).nospace() << "No APM metadata file found for " << vehicleType << " "
                                                     << versionMajor << "." << versionMinor;
        return;
    }
    qCDebug(LogViewerParamMetaDataLog) << "Loading APM metadata:" << path;
    const auto metaData = std::make_unique<APMParameterMetaData>();
    metaData->loadParameterFactMetaDataFile(path);
    enrichFromMetaData(parameters, metaData.get());
}

} // namespace LogViewerParamMetaData
