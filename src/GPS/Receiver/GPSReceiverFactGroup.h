#pragma once

#include <QtCore/QVariant>
#include <QtQmlIntegration/QtQmlIntegration>

#include <optional>

#include "Fact.h"
#include "FactGroup.h"

struct GPSSurveyReport;

/// The live status of the station's GNSS receiver as facts: survey-in progress, fix, satellite
/// counts and interference supervision. It also keeps the position a completed survey produced,
/// so the user can store it as the fixed base position. Owned by the receiver controller.
class GPSReceiverFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by GPSReceiver")
    Q_PROPERTY(Fact *currentDuration READ currentDuration CONSTANT)
    Q_PROPERTY(Fact *currentAccuracy READ currentAccuracy CONSTANT)
    Q_PROPERTY(Fact *valid READ valid CONSTANT)
    Q_PROPERTY(Fact *active READ active CONSTANT)
    Q_PROPERTY(Fact *numSatellites READ numSatellites CONSTANT)
    Q_PROPERTY(Fact *numSatellitesUsed READ numSatellitesUsed CONSTANT)
    Q_PROPERTY(Fact *fixType READ fixType CONSTANT)
    Q_PROPERTY(Fact *jammingState READ jammingState CONSTANT)
    Q_PROPERTY(Fact *spoofingState READ spoofingState CONSTANT)
    Q_PROPERTY(Fact *antennaState READ antennaState CONSTANT)
    Q_PROPERTY(bool canSaveCurrentBasePosition READ canSaveCurrentBasePosition NOTIFY currentBasePositionChanged)
    Q_PROPERTY(bool currentBasePositionSaved READ currentBasePositionSaved NOTIFY currentBasePositionChanged)
    Q_PROPERTY(bool receiverWarning READ receiverWarning NOTIFY receiverWarningChanged)

public:
    /// A surveyed position that may be stored as the fixed base.
    struct BasePosition
    {
        double latitude = 0.0;  ///< degrees
        double longitude = 0.0; ///< degrees
        double altitude = 0.0;  ///< metres
        float accuracy = 0.0f;  ///< metres
        bool operator==(const BasePosition &) const = default;
    };

    explicit GPSReceiverFactGroup(QObject *parent = nullptr);

    Fact *currentDuration() { return &_currentDurationFact; }
    Fact *currentAccuracy() { return &_currentAccuracyFact; }
    Fact *valid() { return &_validFact; }
    Fact *active() { return &_activeFact; }
    Fact *numSatellites() { return &_numSatellitesFact; }
    Fact *numSatellitesUsed() { return &_numSatellitesUsedFact; }
    Fact *fixType() { return &_fixTypeFact; }
    Fact *jammingState() { return &_jammingStateFact; }
    Fact *spoofingState() { return &_spoofingStateFact; }
    Fact *antennaState() { return &_antennaStateFact; }

    /// Writes a raw value, skipping the write when both the new and the current value are NaN.
    static void setFactValue(Fact *fact, const QVariant &value);

    /// Takes a survey report: progress facts and the savable base position.
    void updateSurvey(const GPSSurveyReport &report);
    /// Back to the unknown state of a station without a receiver session.
    void reset();

    const std::optional<BasePosition> &currentBasePosition() const { return _currentBasePosition; }
    bool canSaveCurrentBasePosition() const { return _currentBasePosition.has_value(); }
    bool currentBasePositionSaved() const { return _currentBasePositionSaved; }
    void setCurrentBasePositionSaved(bool saved);
    bool receiverWarning() const { return _receiverWarning; }

    /// The receiver controller marks a ready receiver session.
    void setTelemetryAvailable(bool available) { _setTelemetryAvailable(available); }

signals:
    void currentBasePositionChanged();
    void receiverWarningChanged();

private:
    void _updateWarning();
    static std::optional<BasePosition> _baseCandidate(const GPSSurveyReport &report, double accuracy);

    Fact _currentDurationFact;
    Fact _currentAccuracyFact;
    Fact _validFact;
    Fact _activeFact;
    Fact _numSatellitesFact;
    Fact _numSatellitesUsedFact;
    Fact _fixTypeFact;
    Fact _jammingStateFact;
    Fact _spoofingStateFact;
    Fact _antennaStateFact;

    std::optional<BasePosition> _currentBasePosition;
    bool _currentBasePositionSaved = false;
    bool _receiverWarning = false;
};
