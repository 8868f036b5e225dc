#pragma once

// One known camera and lens for survey planning: sensor and image size, focal length, how it is
// mounted and the shortest time between two triggers. The records come from the shipped database
// ":/json/CameraMetaData.json" and are never changed once made.

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(CameraMetaDataLog)

class CameraMetaData
{
public:
    CameraMetaData(const QString &canonicalName, const QString &brand, const QString &model, double sensorWidth, double sensorHeight,
                   double imageWidth, double imageHeight, double focalLength, bool landscape, bool fixedOrientation,
                   double minTriggerInterval, const QString &deprecatedTranslatedName);

    /// Reads and checks the shipped database; one new record per entry, in file order. The caller
    /// owns the records. Every call reads the file again; problems are logged and give an empty
    /// or shortened list.
    static QList<CameraMetaData *> parseCameraMetaData();
    /// As above for another file in the same format.
    static QList<CameraMetaData *> parseCameraMetaData(const QString &fileName);

    const QString canonicalName;            ///< name of the camera and lens, unique in the database
    const QString brand;
    const QString model;
    const double sensorWidth;               ///< mm
    const double sensorHeight;              ///< mm
    const double imageWidth;                ///< pixels
    const double imageHeight;               ///< pixels
    const double focalLength;               ///< mm
    const bool landscape;                   ///< mounted in landscape orientation
    const bool fixedOrientation;            ///< the orientation cannot be changed
    const double minTriggerInterval;        ///< seconds, 0 where none is known
    const QString deprecatedTranslatedName; ///< an older name stored plans may carry (may be empty)
};

Q_DECLARE_METATYPE(CameraMetaData *)
