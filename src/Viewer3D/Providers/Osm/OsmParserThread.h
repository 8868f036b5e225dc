#pragma once

#include <QtCore/QObject>
#include <QtCore/QThread>

#include <atomic>

#include "MOXLoggingCategory.h"
#include "OsmBuildingCollector.h"
#include "OsmBuildingRecord.h"

MOX_DECLARE_LOGGING_CATEGORY(OsmParserThreadLog)

// The parse worker: lives on a thread of its own, takes parse requests in order through the
// queued startThread and answers each parse of a non-empty path with fileParsed, which carries
// the whole result as a copy of its own.
class OsmParserThread : public QObject
{
    Q_OBJECT

public:
    OsmParserThread();
    ~OsmParserThread() override;

    // Thread-safe: makes a running parse give up at its next block and later requests end at
    // once. Used before the thread is stopped, so that closing the viewer stays quick.
    void requestStop();

signals:
    void startThread(const QString &filePath, quint64 requestId);
    void fileParsed(bool isValid, const OsmParseResult &result);

private slots:
    void _runParse(const QString &filePath, quint64 requestId);

private:
    void _finish(bool isValid, quint64 requestId, OsmParseResult result = {});
    void _fail(quint64 requestId, const QString &error);

    QThread *_parseThread = nullptr;
    std::atomic_bool _stopRequested{false};
    bool _mapLoaded = false;

public:
    // For tests: the limits of the next parses (see OsmBuildingCollector::Limits).
    void setLimits(const OsmBuildingCollector::Limits &limits) { _limits = limits; }

private:
    OsmBuildingCollector::Limits _limits;
};
