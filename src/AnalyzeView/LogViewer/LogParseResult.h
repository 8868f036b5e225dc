#pragma once

// What every flight-log reader of the log viewer hands back: the catalogue of fields with one
// time series per numeric field, parameters, events, messages, flight-mode segments, dropouts,
// the time range and what is known of the firmware. A plain value, moved from the reader's
// thread to the parser's.

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include "LogSeries.h"
#include "LogTimeline.h"

#include <atomic>
#include <functional>
#include <memory>

struct LogSeriesExtremaIndex;

struct LogParseResult
{
    enum FirmwareKind { FirmwareUnknown = 0, FirmwarePX4 = 1, FirmwareArduPilot = 2 };

    bool ok = false;
    QString errorMessage;
    QStringList availableFields;
    QStringList plottableFields;
    QVariantList parameters;
    QVariantList events;
    QVariantList messages;
    QVariantList modeSegments;
    QVariantList dropouts;
    QHash<QString, LogSeries> samples;
    // Worked out on the reader's thread for the page when `pageReady`: the map's thinned track
    // and the series it comes from, the extrema indexes of the series charted at once, and the
    // modes, dropouts and events in compact form.
    bool pageReady = false;
    LogTimeline modeTimeline;
    LogTimeline dropoutTimeline;
    LogTimeline eventTimeline;
    std::vector<double> eventTimes; // of each event, in the order of `events`
    QVariantList gpsPath;
    QString gpsLatField;
    QString gpsLonField;
    QString gpsAltField;
    QHash<QString, std::shared_ptr<const LogSeriesExtremaIndex>> extremaIndexes;
    double minTimestamp = -1;
    double maxTimestamp = -1;
    int sampleCount = 0;
    QString detectedVehicleType;
    int firmwareKind = FirmwareUnknown;
    int versionMajor = -1;
    int versionMinor = -1;
    QDateTime startTime;
};

using LogParseProgress = std::function<void(float)>;
using LogParseCancelFlag = std::shared_ptr<std::atomic_bool>;

// Chooses the reader by the file's suffix: .bin and .log are DataFlash, .ulg is ULog.
LogParseResult parseLogFile(const QString &filePath, const LogParseProgress &progress = {},
                            const LogParseCancelFlag &cancel = {});

// The PX4 ULog reader of the log viewer.
LogParseResult readULogFile(const QString &filePath, const LogParseProgress &progress = {},
                            const LogParseCancelFlag &cancel = {});

namespace DataFlashParser {
// The ArduPilot DataFlash reader of the log viewer.
LogParseResult parseFile(const QString &filePath, const LogParseProgress &progress = {},
                         const LogParseCancelFlag &cancel = {});
}
