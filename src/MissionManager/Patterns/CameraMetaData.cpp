/*
 * Reads the list of known cameras from a JSON resource and checks every entry before offering it.
 * knownCameras loads the resource on its first call and hands the bytes to parse, which reports a
 * bad document through errorString but merely logs and skips a bad entry. Later calls return the
 * same list.
 */
#include "CameraMetaData.h"

#include "MOXLoggingCategory.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>

MOX_LOGGING_CATEGORY(CameraMetaDataLog, "Plan.CameraMetaData")

QList<CameraMetaData> CameraMetaData::parse(const QByteArray &bytes, QString &errorString)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        errorString = QStringLiteral("Camera list is not a JSON object: %1").arg(parseError.errorString());
        return {};
    }
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("fileType")).toString() != QStringLiteral("CameraMetaData") || !root.value(QStringLiteral("cameraMetaData")).isArray()) {
        errorString = QStringLiteral("Not a camera list");
        return {};
    }
    QList<CameraMetaData> cameras;
    for (const QJsonValue &value : root.value(QStringLiteral("cameraMetaData")).toArray()) {
        // An element that is not an object turns into an empty one, so it has no name and is
        // skipped below.
        const QJsonObject o = value.toObject();
        CameraMetaData camera;
        camera.canonicalName = o.value(QStringLiteral("canonicalName")).toString();
        camera.brand = o.value(QStringLiteral("brand")).toString();
        camera.model = o.value(QStringLiteral("model")).toString();
        camera.sensorWidth = o.value(QStringLiteral("sensorWidth")).toDouble();
        camera.sensorHeight = o.value(QStringLiteral("sensorHeight")).toDouble();
        camera.imageWidth = o.value(QStringLiteral("imageWidth")).toDouble();
        camera.imageHeight = o.value(QStringLiteral("imageHeight")).toDouble();
        camera.focalLength = o.value(QStringLiteral("focalLength")).toDouble();
        // Landscape is assumed when the key is absent. Missing numbers read as 0, which rules out
        // an entry for the sizes and focal length but is accepted for the trigger interval.
        camera.landscape = o.value(QStringLiteral("landscape")).toBool(true);
        camera.fixedOrientation = o.value(QStringLiteral("fixedOrientation")).toBool(false);
        camera.minTriggerInterval = o.value(QStringLiteral("minTriggerInterval")).toDouble();
        camera.deprecatedTranslatedName = o.value(QStringLiteral("deprecatedTranslatedName")).toString();
        // The sizes and focal length take part in divisions or footprints later, so a zero must
        // not get through.
        const bool sizesValid = (camera.sensorWidth > 0) && (camera.sensorHeight > 0) && (camera.imageWidth >= 1) && (camera.imageHeight >= 1)
                                && (camera.focalLength > 0) && std::isfinite(camera.minTriggerInterval) && (camera.minTriggerInterval >= 0);
        // The model and the older name may be empty; only the canonical name and brand are
        // required.
        if (camera.canonicalName.isEmpty() || camera.brand.isEmpty() || !sizesValid) {
            qCWarning(CameraMetaDataLog) << "Skipping unusable camera entry" << camera.canonicalName;
            continue;
        }
        cameras.append(camera);
    }
    return cameras;
}

const QList<CameraMetaData> &CameraMetaData::knownCameras()
{
    // Initialised once, even with several threads calling. A failure is kept as well: the list
    // then stays empty until the program restarts.
    static const QList<CameraMetaData> cameras = []() {
        QFile file(QStringLiteral(":/json/CameraMetaData.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(CameraMetaDataLog) << "Unable to open the camera list" << file.errorString();
            return QList<CameraMetaData>();
        }
        // Has to start empty, because parse writes to it only on failure.
        QString errorString;
        QList<CameraMetaData> list = parse(file.readAll(), errorString);
        if (!errorString.isEmpty()) {
            qCWarning(CameraMetaDataLog) << errorString;
        }
        return list;
    }();
    // The list is constant and never rebuilt, so pointers to its entries stay valid while the
    // program runs.
    return cameras;
}
