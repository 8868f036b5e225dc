#pragma once

// The known cameras a mapping pattern can be planned with: sensor and image size, lens, mount
// orientation and the shortest trigger interval, read once from ":/json/CameraMetaData.json".

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>

struct CameraMetaData
{
    Q_GADGET
    Q_PROPERTY(QString canonicalName MEMBER canonicalName CONSTANT)
    Q_PROPERTY(QString brand MEMBER brand CONSTANT)
    Q_PROPERTY(QString model MEMBER model CONSTANT)
    Q_PROPERTY(double sensorWidth MEMBER sensorWidth CONSTANT)
    Q_PROPERTY(double sensorHeight MEMBER sensorHeight CONSTANT)
    Q_PROPERTY(double imageWidth MEMBER imageWidth CONSTANT)
    Q_PROPERTY(double imageHeight MEMBER imageHeight CONSTANT)
    Q_PROPERTY(double focalLength MEMBER focalLength CONSTANT)
    Q_PROPERTY(bool landscape MEMBER landscape CONSTANT)
    Q_PROPERTY(bool fixedOrientation MEMBER fixedOrientation CONSTANT)
    Q_PROPERTY(double minTriggerInterval MEMBER minTriggerInterval CONSTANT)

public:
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

Q_DECLARE_METATYPE(CameraMetaData)
