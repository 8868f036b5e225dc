#pragma once

// The known cameras a mapping pattern can be planned with: sensor and image size, lens, mount
// orientation and the shortest trigger interval, read once from ":/json/CameraMetaData.json".

#include <QtCore/QList>
#include <QtCore/QString>

struct CameraMetaData
{
    QString canonicalName;
    QString brand;
    QString model;
    double sensorWidth = 0;
    double sensorHeight = 0;
    double imageWidth = 0;
    double imageHeight = 0;
    double focalLength = 0;
    bool landscape = true;
    bool fixedOrientation = false;
    double minTriggerInterval = 0;
    /// An older display name that stored plans may still carry.
    QString deprecatedTranslatedName;

    /// The process-wide list, in file order; empty (with a warning) when the file is unusable.
    static const QList<CameraMetaData> &knownCameras();
    /// Parses a camera list document; entries with a missing name or a non-positive size are
    /// skipped. Empty with errorString set when the document itself is not a camera list.
    static QList<CameraMetaData> parse(const QByteArray &bytes, QString &errorString);
};
