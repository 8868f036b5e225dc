#pragma once

// The model behind the flight-log viewer: reads one ArduPilot DataFlash (.bin, .log) or PX4 ULog
// (.ulg) file, synchronously or on the global thread pool, and publishes its fields, series,
// parameters, events, messages, flight modes, dropouts and GPS track to QML. The parser knows no
// file format itself; parseLogFile picks the reader.

#include "LogParseResult.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(LogFileParserLog)

class LogSeriesIndexCache;

class LogFileParser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool parsing READ parsing NOTIFY parsingChanged)
    Q_PROPERTY(float parseProgress READ parseProgress NOTIFY parseProgressChanged)
    Q_PROPERTY(bool parseComplete READ parseComplete NOTIFY parseCompleteChanged)
    Q_PROPERTY(QString parseError READ parseError NOTIFY parseErrorChanged)
    Q_PROPERTY(QStringList availableFields READ availableFields NOTIFY availableFieldsChanged)
    Q_PROPERTY(QVariantList parameters READ parameters NOTIFY parametersChanged)
    Q_PROPERTY(QVariantList events READ events NOTIFY eventsChanged)
    /// How many events the log holds, and their types in order of first appearance (read without
    /// handing QML the whole list).
    Q_PROPERTY(int eventCount READ eventCount NOTIFY eventsChanged)
    Q_PROPERTY(QStringList eventTypes READ eventTypes NOTIFY eventsChanged)
    Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(QStringList plottableFields READ plottableFields NOTIFY plottableFieldsChanged)
    Q_PROPERTY(QVariantList modeSegments READ modeSegments NOTIFY modeSegmentsChanged)
    Q_PROPERTY(QStringList modeNames READ modeNames NOTIFY modeNamesChanged)
    Q_PROPERTY(QVariantList dropouts READ dropouts NOTIFY dropoutsChanged)
    Q_PROPERTY(QString detectedVehicleType READ detectedVehicleType NOTIFY detectedVehicleTypeChanged)
    Q_PROPERTY(double minTimestamp READ minTimestamp NOTIFY timeRangeChanged)
    Q_PROPERTY(double maxTimestamp READ maxTimestamp NOTIFY timeRangeChanged)
    Q_PROPERTY(int sampleCount READ sampleCount NOTIFY sampleCountChanged)
    Q_PROPERTY(QDateTime startTime READ startTime NOTIFY startTimeChanged)

public:
    explicit LogFileParser(QObject *parent = nullptr);
    ~LogFileParser() override;

    bool parsing() const { return _parsing; }
    float parseProgress() const { return _parseProgress; }
    bool parseComplete() const { return _parseComplete; }
    QString parseError() const { return _parseError; }
    QStringList availableFields() const { return _availableFields; }
    QVariantList parameters() const { return _parameters; }
    QVariantList events() const { return _events; }
    int eventCount() const { return int(_events.size()); }
    QStringList eventTypes() const { return _eventTimeline.keys; }
    QVariantList messages() const { return _messages; }
    QStringList plottableFields() const { return _plottableFields; }
    QVariantList modeSegments() const { return _modeSegments; }
    QStringList modeNames() const { return _modeNames; }
    QVariantList dropouts() const { return _dropouts; }
    QString detectedVehicleType() const { return _detectedVehicleType; }
    double minTimestamp() const { return _minTimestamp; }
    double maxTimestamp() const { return _maxTimestamp; }
    int sampleCount() const { return _sampleCount; }
    QDateTime startTime() const { return _startTime; }

    // Publishes a result read elsewhere, as a finished read would; false (nothing changes but the
    // error text) for a failed result.
    bool adoptResult(LogParseResult result);

    Q_INVOKABLE bool parseFile(const QString &filePath);
    Q_INVOKABLE void startParsingAsync(const QString &filePath);
    Q_INVOKABLE void clear();
    // Hands memory the process has freed (a cleared log's series) back to the system; the
    // allocator otherwise keeps it for later use. On the calling thread; the invokable does it on
    // a thread of the pool.
    static void trimFreedMemory();
    // Works out on the calling (reader's) thread what the page asks for first, so that taking
    // the result in on the GUI thread is cheap.
    static void prepareForPage(LogParseResult &result);
    // The modes, dropouts and events of the result in compact form.
    static void prepareTimelines(LogParseResult &result);
    Q_INVOKABLE void releaseFreedMemory() const;
    Q_INVOKABLE QVariantList fieldSamples(const QString &fieldName) const;
    Q_INVOKABLE QVariantList fieldSamplesFiltered(const QString &fieldName, double minX, double maxX,
                                                  int pixelWidth) const;
    Q_INVOKABLE QVariantMap fieldMinMax(const QString &fieldName) const;
    Q_INVOKABLE double fieldValueAt(const QString &fieldName, double timestampSeconds) const;
    Q_INVOKABLE QString modeAt(double timestampSeconds) const;
    Q_INVOKABLE QString modeColor(const QString &modeName) const;
    /// With a `limit` of 0 or more: at most that many, the nearest to the time, in log order.
    Q_INVOKABLE QVariantList eventsNear(double timestampSeconds, double thresholdSeconds, int limit = -1) const;
    /// How many events eventsNear would give without a limit.
    Q_INVOKABLE int eventCountNear(double timestampSeconds, double thresholdSeconds) const;
    /// The GPS track as coordinates, thinned to what a map shows (a few thousand points).
    Q_INVOKABLE QVariantList gpsPath() const;
    Q_INVOKABLE QString gpsAltitudeFieldName() const;
    Q_INVOKABLE QVariantMap gpsCoordAt(double timestampSeconds) const;

    // For the page's native items: the log in compact form, and a field's series (sharing its
    // storage, so that it may be read on another thread while the parser moves on) with the
    // cache of extrema indexes that thins it.
    const LogTimeline &modeTimeline() const { return _modeTimeline; }
    const LogTimeline &dropoutTimeline() const { return _dropoutTimeline; }
    const LogTimeline &eventTimeline() const { return _eventTimeline; }
    LogSeries seriesCopy(const QString &fieldName) const;
    std::shared_ptr<LogSeriesIndexCache> indexCache() const { return _indexCache; }

signals:
    void parseCompleteChanged();
    void parseErrorChanged();
    void availableFieldsChanged();
    void parametersChanged();
    void eventsChanged();
    void messagesChanged();
    void plottableFieldsChanged();
    void modeSegmentsChanged();
    void modeNamesChanged();
    void dropoutsChanged();
    void detectedVehicleTypeChanged();
    void timeRangeChanged();
    void sampleCountChanged();
    void startTimeChanged();
    void parsingChanged();
    void parseProgressChanged();
    void parseFileFinished(const QString &filePath, bool ok, const QString &errorMessage);

private:
    struct ReleasedLog;

    void _adopt(LogParseResult &&result);
    void _setParseError(const QString &error);
    const LogSeries *_series(const QString &fieldName) const;
    std::pair<qsizetype, qsizetype> _eventsWithin(double timestampSeconds, double thresholdSeconds) const;

    bool _parsing = false;
    float _parseProgress = 0.0f;
    bool _parseComplete = false;
    QString _parseError;
    QStringList _availableFields;
    QVariantList _parameters;
    QVariantList _events;
    QVariantList _messages;
    QStringList _plottableFields;
    QVariantList _modeSegments;
    QStringList _modeNames;
    QVariantList _dropouts;
    QString _detectedVehicleType;
    double _minTimestamp = -1;
    double _maxTimestamp = -1;
    int _sampleCount = 0;
    QDateTime _startTime;

    QHash<QString, LogSeries> _samples;
    // Indexes built on the first thinned read of a field; a new cache for every log.
    std::shared_ptr<LogSeriesIndexCache> _indexCache;
    LogTimeline _modeTimeline;
    LogTimeline _dropoutTimeline;
    LogTimeline _eventTimeline;
    std::vector<double> _eventTimes;
    QHash<QString, int> _modeIndex;
    quint64 _parseGeneration = 0;
    LogParseCancelFlag _cancelFlag;
    bool _gpsPathReady = false;
    QVariantList _gpsPath;
    mutable QString _gpsLatField;
    mutable QString _gpsLonField;
    mutable QString _gpsAltField;
};
