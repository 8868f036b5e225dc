#pragma once

// The ULog reading of the log viewer: a handler of the station's ULog reader that turns every
// logged field of every subscribed topic into a named time series and collects parameters (with
// their defaults), logged strings, dropouts, the GNSS start time, flight-mode segments and the
// vehicle type into a LogParseResult. readULogFile (declared in LogParseResult.h) drives it.

#include "LogParseResult.h"
#include "ULogReader.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QSet>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(ULogFullHandlerLog)

// readULogFile over a log already in memory.
LogParseResult readULogBuffer(const char *data, qint64 size, const LogParseProgress &progress = {},
                              const LogParseCancelFlag &cancel = {});

class ULogFullHandler : public ULogDataHandler
{
public:
    explicit ULogFullHandler(LogParseResult *result);

    bool fatalError() const { return _fatalError; }
    bool headerCompleted() const { return _headerComplete; }

    // Builds the derived parts of the result (names, segments, vehicle type, defaults) and
    // marks it successful. Call once after the last byte, when the header was complete.
    void finalize();

    void fileHeader(quint64 timestamp) override;
    void messageFormat(const ULogMessageFormatPtr &format) override;
    void parameter(const QString &key, const QByteArray &value) override;
    void parameterDefault(uint8_t defaultTypes, const QString &key, const QByteArray &value) override;
    void headerComplete() override;
    void addLoggedMessage(const ULogSubscription &subscription) override;
    void logging(uint8_t level, quint64 timestamp, const QString &message) override;
    void data(const ULogData &data) override;
    void dropout(uint16_t durationMs) override;
    void error(const QString &message, bool recoverable) override;

    // "Manual", "Position", … for a PX4 navigation state; "Mode N" for others.
    static QString navigationStateName(int state);

private:
    enum class BasicType { Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float, Double, Bool, Other };

    // One scalar (or listed-only char array) of a subscribed topic, flattened out of arrays and
    // nested types once per subscription.
    struct Leaf
    {
        int offset = 0;
        BasicType type = BasicType::Other; // Other: listed, never sampled
        int nameIndex = -1;
    };

    struct Subscription
    {
        ULogMessageFormatPtr format;
        uint8_t multiId = 0;
        QString messageName;
        QList<Leaf> leaves;
        bool leavesBuilt = false;
        int timestampOffset = -1; // top-level uint64 "timestamp", -1 when absent
    };

    void _buildLeaves(Subscription &subscription);
    void _flatten(const ULogMessageFormat &format, int baseOffset, const QString &prefix, bool topLevel, QList<Leaf> &leaves,
                  int depth);
    void _addLeaf(QList<Leaf> &leaves, int offset, const QString &typeName, const QString &name);
    static BasicType _basicType(const QString &typeName);
    static int _basicSize(BasicType type);
    static double _read(const char *p, BasicType type);
    int _nameIndex(const QString &name);
    void _noteStartTime(const Subscription &subscription, const ULogData &data, double t);

    LogParseResult *_result;
    QHash<QString, ULogMessageFormatPtr> _formats;
    QMap<uint16_t, Subscription> _subscriptions;
    QHash<QString, double> _parameterDefaults;

    // Every field name, with its series and whether it was listed or sampled.
    QStringList _names;
    QHash<QString, int> _nameIndexes;
    QList<LogSeries> _series;
    QList<bool> _listed;

    int _leafCount = 0;
    double _fileStart = 0;
    int _movedSamples = 0;
    double _lastTime = -1;
    bool _fatalError = false;
    bool _headerComplete = false;
};
