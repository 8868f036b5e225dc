#pragma once

// The parameters of one vehicle, as facts by component and name, and their transfer with the
// MAVLink parameter protocol: the whole list is downloaded with PARAM_REQUEST_LIST, indices that
// did not arrive are asked for one by one with PARAM_REQUEST_READ, and a changed fact is written
// with PARAM_SET and confirmed by the vehicle's PARAM_VALUE echo.
//
// Every wait is bounded: a vehicle that never answers, or whose default component never answers
// while other components do, ends the initial load with initialParametersRequestFailed instead
// of leaving the connect sequence waiting for good.

#include "FactMetaData.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class Fact;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(ParameterManagerLog)

class ParameterManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool parametersReady READ parametersReady NOTIFY parametersReadyChanged)
    Q_PROPERTY(bool missingParameters READ missingParameters NOTIFY missingParametersChanged)
    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY loadProgressChanged)
    Q_PROPERTY(bool parameterDownloadSkipped READ parameterDownloadSkipped NOTIFY parameterDownloadSkippedChanged)
    Q_PROPERTY(bool pendingWrites READ pendingWrites NOTIFY pendingWritesChanged)

public:
    static constexpr int defaultComponentId = -1;  ///< stands for the vehicle's default component
    static constexpr int initialRequestTimeoutMs = 5000;
    static constexpr int initialRequestRetries = 4;
    static constexpr int waitingParamTimeoutMs = 3000;
    static constexpr int maxOutstandingReads = 10;
    static constexpr int maxReadRetriesPerIndex = 5;
    static constexpr int writeTimeoutMs = 1000;
    static constexpr int writeSends = 3;

    explicit ParameterManager(Vehicle *vehicle);
    ~ParameterManager() override;

    bool parametersReady() const { return _parametersReady; }
    bool missingParameters() const { return _missingParameters; }
    double loadProgress() const { return _loadProgress; }
    bool parameterDownloadSkipped() const { return _parameterDownloadSkipped; }
    void setParameterDownloadSkipped(bool skipped);
    bool pendingWrites() const { return !_pendingWrites.isEmpty(); }

    /// Component -1 is the vehicle's default component. Silent when the parameter is missing.
    Q_INVOKABLE bool parameterExists(int componentId, const QString &name) const;
    /// Never null: a missing parameter is reported and a placeholder fact is returned.
    Q_INVOKABLE Fact *getParameter(int componentId, const QString &name);
    QList<int> componentIds() const { return _params.keys(); }
    QStringList parameterNames(int componentId) const;

    /// Downloads every parameter of the component (MAV_COMP_ID_ALL: all components).
    Q_INVOKABLE void refreshAllParameters(uint8_t componentId = MAV_COMP_ID_ALL);
    /// Asks for one parameter again.
    Q_INVOKABLE void refreshParameter(int componentId, const QString &name);
    /// Loads from the local parameter cache only when its hash matches; there is no cache yet, so
    /// this reports cacheCheckOnlyFailed.
    void tryHashCheckCacheLoad();

    /// Every message of the vehicle.
    void mavlinkMessageReceived(const mavlink_message_t &message);

    /// Test seam: shorter waits.
    void setTiming(int initialRequestTimeout, int waitingParamTimeout, int writeTimeout);

    static FactMetaData::ValueType_t mavTypeToFactType(MAV_PARAM_TYPE mavType);
    static MAV_PARAM_TYPE factTypeToMavType(FactMetaData::ValueType_t factType);

signals:
    void parametersReadyChanged(bool parametersReady);
    void missingParametersChanged(bool missingParameters);
    void loadProgressChanged(float value);
    void parameterDownloadSkippedChanged(bool skipped);
    void pendingWritesChanged(bool pendingWrites);
    void initialParametersRequestFailed();
    void cacheCheckOnlyFailed();
    void factAdded(int componentId, Fact *fact);
    /// A write ended: success when the vehicle echoed the value.
    void parameterWriteResult(int componentId, const QString &name, bool success);

private slots:
    void _initialRequestTimeout();
    void _waitingParamTimeout();
    void _writeTimeout();

private:
    struct ComponentState {
        int count = -1;
        QSet<int> received;
        QHash<int, int> readRetries;  ///< index -> reads sent
        bool givenUp = false;
    };
    struct PendingWrite {
        int componentId = 0;
        QString name;
        QVariant value;
        MAV_PARAM_TYPE mavType = MAV_PARAM_TYPE_REAL32;
        int sends = 0;
    };

    int _resolveComponent(int componentId) const;
    void _handleParamValue(const mavlink_message_t &message);
    void _sendRequestList(uint8_t componentId);
    void _sendRequestRead(int componentId, const QString &name, int index);
    void _sendParamSet(const PendingWrite &write);
    void _factContainerRawValueChanged(const QVariant &value);
    void _updateProgressAndReadiness();
    void _setParametersReady(bool missing);
    void _setLoadProgress(double progress);
    static QString _pendingKey(int componentId, const QString &name) { return QString::number(componentId) + QLatin1Char(':') + name; }

    Vehicle *_vehicle = nullptr;
    QMap<int, QMap<QString, Fact *>> _params;
    QMap<int, ComponentState> _components;
    QHash<Fact *, MAV_PARAM_TYPE> _wireTypes;
    QHash<QString, PendingWrite> _pendingWrites;
    Fact *_placeholderFact = nullptr;

    bool _parametersReady = false;
    bool _missingParameters = false;
    bool _loadActive = false;
    bool _initialLoadDone = false;
    bool _parameterDownloadSkipped = false;
    double _loadProgress = 0.0;
    int _initialRequestSends = 0;
    uint8_t _requestedComponent = MAV_COMP_ID_ALL;

    QTimer _initialRequestTimer;
    QTimer _waitingParamTimer;
    QTimer _writeTimer;
    int _waitingParamTimeoutMs = waitingParamTimeoutMs;
    int _writeTimeoutMs = writeTimeoutMs;
};
