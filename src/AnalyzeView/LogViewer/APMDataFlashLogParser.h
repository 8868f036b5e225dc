/*
 * Separates reading from publishing. The static functions build a ParseResult without an object,
 * and the instance takes it over as a whole and serves its properties and queries from it. Between
 * a call to clear and the next successful parse the properties hold their empty values, with -1
 * for both ends of the time range.
 */
#pragma once

// A self-contained reader of ArduPilot DataFlash logs for QML: fields with their series,
// parameters, events from mode changes, errors and event records, messages, flight-mode
// segments, vehicle type and time range. The log viewer pages use LogFileParser; this element
// serves QML that only needs DataFlash.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(APMDataFlashLogParserLog)

class APMDataFlashLogParser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool parseComplete READ parseComplete NOTIFY parseCompleteChanged)
    Q_PROPERTY(QString parseError READ parseError NOTIFY parseErrorChanged)
    Q_PROPERTY(QStringList availableFields READ availableFields NOTIFY availableFieldsChanged)
    Q_PROPERTY(QVariantList parameters READ parameters NOTIFY parametersChanged)
    Q_PROPERTY(QVariantList events READ events NOTIFY eventsChanged)
    Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(QStringList plottableFields READ plottableFields NOTIFY plottableFieldsChanged)
    Q_PROPERTY(QVariantList modeSegments READ modeSegments NOTIFY modeSegmentsChanged)
    Q_PROPERTY(QString detectedVehicleType READ detectedVehicleType NOTIFY detectedVehicleTypeChanged)
    Q_PROPERTY(double minTimestamp READ minTimestamp NOTIFY timeRangeChanged)
    Q_PROPERTY(double maxTimestamp READ maxTimestamp NOTIFY timeRangeChanged)
    Q_PROPERTY(int sampleCount READ sampleCount NOTIFY sampleCountChanged)

public:
    // What one reading produces; moved to the parser's thread and adopted there.
    struct ParseResult
    {
        // Stays false on every early return, in which case errorMessage says why.
        bool ok = false;
        QString errorMessage;
        // Sorted full names of the form message.column, for fields that occur in at least one
        // decoded record.
        QStringList availableFields;
        QStringList plottableFields;
        // Maps with the keys name and value, one per PARM record with a name, in log order; a
        // parameter logged twice appears twice.
        QVariantList parameters;
        QVariantList events;
        // Maps with the keys time and text. The time can be negative for a record that has none.
        QVariantList messages;
        // Maps with the keys mode, start and end. A segment starts where the one before it ended,
        // unless that one was dropped for having no length.
        QVariantList modeSegments;
        // Series by full field name, holding the same names as plottableFields.
        QHash<QString, QList<QPointF>> samples;
        // Both ends stay at -1 when no record has a time, so check for a negative value before
        // using the range.
        double minTimestamp = -1;
        double maxTimestamp = -1;
        // Counts decoded records, not points: a record with five numeric columns adds one here but
        // a point to each of five series.
        int sampleCount = 0;
        QString detectedVehicleType;
    };

    explicit APMDataFlashLogParser(QObject *parent = nullptr);
    ~APMDataFlashLogParser() override;

    bool parseComplete() const { return _parseComplete; }
    QString parseError() const { return _parseError; }
    QStringList availableFields() const { return _result.availableFields; }
    QVariantList parameters() const { return _result.parameters; }
    QVariantList events() const { return _result.events; }
    QVariantList messages() const { return _result.messages; }
    QStringList plottableFields() const { return _result.plottableFields; }
    QVariantList modeSegments() const { return _result.modeSegments; }
    QString detectedVehicleType() const { return _result.detectedVehicleType; }
    double minTimestamp() const { return _result.minTimestamp; }
    double maxTimestamp() const { return _result.maxTimestamp; }
    int sampleCount() const { return _result.sampleCount; }

    // Blocks the caller until the file is read. The outcome is the return value and parseError;
    // parseFileFinished is not emitted.
    Q_INVOKABLE bool parseFile(const QString &filePath);
    // Needs a running event loop in the parser's thread, because the result is delivered there
    // through a watcher.
    Q_INVOKABLE void parseFileAsync(const QString &filePath);
    Q_INVOKABLE void clear();
    Q_INVOKABLE QVariantList fieldSamples(const QString &fieldName) const;
    // Takes the full field name, as listed in plottableFields.
    Q_INVOKABLE double fieldValueAt(const QString &fieldName, double timestampSeconds) const;
    Q_INVOKABLE QString modeAt(double timestampSeconds) const;
    Q_INVOKABLE QVariantList eventsNear(double timestampSeconds, double thresholdSeconds) const;

    // The reading step: touches nothing but its result, so it runs on any thread.
    static ParseResult readFile(const QString &filePath);
    // data must stay valid until the call returns.
    static ParseResult readBuffer(const char *data, qint64 size);

signals:
    void parseCompleteChanged();
    void parseErrorChanged();
    void availableFieldsChanged();
    void parametersChanged();
    void eventsChanged();
    void messagesChanged();
    void plottableFieldsChanged();
    void modeSegmentsChanged();
    void detectedVehicleTypeChanged();
    void timeRangeChanged();
    void sampleCountChanged();
    // Sent only for parseFileAsync, after the properties are up to date; a parse overtaken by a
    // newer one sends nothing.
    void parseFileFinished(const QString &filePath, bool ok, const QString &errorMessage);

private:
    void _adopt(ParseResult &&result);
    void _setError(const QString &error);

    bool _parseComplete = false;
    QString _parseError;
    // Used only in the parser's own thread; a worker fills a separate ParseResult that is then
    // moved in here.
    ParseResult _result;
    // Raised by parseFile and parseFileAsync, but not by clear(), to tell the latest request from
    // older ones.
    quint64 _generation = 0;
};
