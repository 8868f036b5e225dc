/*
 * Turns a JSON camera database into heap-allocated records, one per entry. The overload without
 * arguments passes the built-in path to the other one, which opens the file, checks the root
 * object, then checks and converts the entries one at a time. Nothing is cached between calls
 * except the two key tables, so two calls give two independent sets of records. Failures are
 * logged, and the caller sees them only as an empty or shorter list.
 */
#include "CameraMetaData.h"

#include "JsonParsing.h"

#include <QtCore/QJsonArray>

MOX_LOGGING_CATEGORY(CameraMetaDataLog, "Camera.CameraMetaData")

namespace {

// Handed to openJsonFile as the expected file type, next to the version it reads.
constexpr const char *cameraMetaDataFileType = "CameraMetaData";

} // namespace

// The members are const, so this initialiser list is the one place where they get their values.
// The trailing underscores keep the parameters apart from the members that the debug line prints.
CameraMetaData::CameraMetaData(const QString &canonicalName_, const QString &brand_, const QString &model_, double sensorWidth_,
                               double sensorHeight_, double imageWidth_, double imageHeight_, double focalLength_, bool landscape_,
                               bool fixedOrientation_, double minTriggerInterval_, const QString &deprecatedTranslatedName_)
    : canonicalName(canonicalName_)
    , brand(brand_)
    , model(model_)
    , sensorWidth(sensorWidth_)
    , sensorHeight(sensorHeight_)
    , imageWidth(imageWidth_)
    , imageHeight(imageHeight_)
    , focalLength(focalLength_)
    , landscape(landscape_)
    , fixedOrientation(fixedOrientation_)
    , minTriggerInterval(minTriggerInterval_)
    , deprecatedTranslatedName(deprecatedTranslatedName_)
{
    qCDebug(CameraMetaDataLog) << "Camera" << canonicalName << brand << model << sensorWidth << "x" << sensorHeight << "mm" << imageWidth << "x"
                               << imageHeight << "px" << focalLength << "mm landscape" << landscape << "fixed" << fixedOrientation << "interval"
                               << minTriggerInterval << "older name" << deprecatedTranslatedName;
}

QList<CameraMetaData *> CameraMetaData::parseCameraMetaData()
{
    // The ":/" prefix addresses Qt's resource system, so this path is not looked up on disk.
    return parseCameraMetaData(QStringLiteral(":/json/CameraMetaData.json"));
}

QList<CameraMetaData *> CameraMetaData::parseCameraMetaData(const QString &fileName)
{
    using JsonParsing::KeyValidateInfo;

    QList<CameraMetaData *> cameraList;
    QString errorString;
    int version = 0;
    const QJsonObject root = JsonParsing::openJsonFile(fileName, QString::fromLatin1(cameraMetaDataFileType), version, errorString);
    // The error text is the signal tested for a failed open; the returned object is not examined
    // until it is empty.
    if (!errorString.isEmpty()) {
        qCWarning(CameraMetaDataLog) << "Internal Error:" << errorString;
        return cameraList;
    }

    // Static, so the table is built on the first call and shared by later ones. The types listed
    // here are what the conversions below rely on.
    static const QList<KeyValidateInfo> rootKeyInfoList = {
        {"fileType", QJsonValue::String, true},
        {"version", QJsonValue::Double, true},
        {"comment", QJsonValue::String, false},
        {"cameraMetaData", QJsonValue::Array, true},
    };
    if (!JsonParsing::validateKeysStrict(root, rootKeyInfoList, errorString)) {
        qCWarning(CameraMetaDataLog) << errorString;
        return cameraList;
    }

    static const QList<KeyValidateInfo> entryKeyInfoList = {
        {"comment", QJsonValue::String, false},
        {"canonicalName", QJsonValue::String, true},
        {"brand", QJsonValue::String, true},
        {"model", QJsonValue::String, true},
        {"sensorWidth", QJsonValue::Double, true},
        {"sensorHeight", QJsonValue::Double, true},
        {"imageWidth", QJsonValue::Double, true},
        {"imageHeight", QJsonValue::Double, true},
        {"focalLength", QJsonValue::Double, true},
        {"landscape", QJsonValue::Bool, true},
        {"fixedOrientation", QJsonValue::Bool, true},
        {"minTriggerInterval", QJsonValue::Double, true},
        {"deprecatedTranslatedName", QJsonValue::String, true},
    };

    const QJsonArray entries = root.value(QStringLiteral("cameraMetaData")).toArray();
    for (const QJsonValue &entryValue : entries) {
        // A bad entry ends the loop but keeps what was read: if the third of ten entries is not an
        // object, the caller gets two records.
        if (!entryValue.isObject()) {
            qCWarning(CameraMetaDataLog) << "Entry in CameraMetaData array is not object";
            break;
        }
        const QJsonObject entry = entryValue.toObject();
        if (!JsonParsing::validateKeysStrict(entry, entryKeyInfoList, errorString)) {
            qCWarning(CameraMetaDataLog) << errorString;
            break;
        }
        // These helpers hold a reference to the entry of this iteration and must not outlive it.
        // Qt's conversions give an empty string, 0 or false on a type mismatch without reporting
        // it, which is why the keys are checked first.
        const auto text = [&entry](const char *key) { return entry.value(QLatin1String(key)).toString(); };
        const auto number = [&entry](const char *key) { return entry.value(QLatin1String(key)).toDouble(); };
        const auto flag = [&entry](const char *key) { return entry.value(QLatin1String(key)).toBool(); };
        // The arguments are matched by position, and six neighbouring ones are doubles or convert
        // to them, so a swapped width and height would still compile. Keep this order in step with
        // the constructor.
        cameraList.append(new CameraMetaData(text("canonicalName"), text("brand"), text("model"), number("sensorWidth"), number("sensorHeight"),
                                             number("imageWidth"), number("imageHeight"), number("focalLength"), flag("landscape"),
                                             flag("fixedOrientation"), number("minTriggerInterval"), text("deprecatedTranslatedName")));
    }
    return cameraList;
}
