#pragma once

// The camera_capture records of a PX4 ULog held in memory, as camera triggers for geotagging.

#include <QtCore/QList>
#include <QtCore/QString>

#include "GeoTagData.h"

namespace ULogParser {

/// Every camera_capture sample (whatever its position or result). False with the reader's text
/// when the log is unreadable, or with "Could not detect camera_capture packets in ULog".
bool getTagsFromLog(const char *data, qint64 size, QList<GeoTagData> &tags, QString &errorMessage);

} // namespace ULogParser
