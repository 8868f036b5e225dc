#pragma once

// The base of every mission-list entry that stands for a pattern and expands into several
// mission items (survey, corridor and structure scans, landing patterns) and of the mission
// settings item. It adds what all of them share: a pattern name, the pattern's own flight
// distance and its lowest and highest altitude above mean sea level. Relative altitudes follow
// the planned home position, so a home move re-announces them.

#include "VisualMissionItem.h"

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

class ComplexMissionItem : public VisualMissionItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString patternName READ patternName NOTIFY patternNameChanged)
    Q_PROPERTY(double complexDistance READ complexDistance NOTIFY complexDistanceChanged)
    Q_PROPERTY(bool presetsSupported READ presetsSupported CONSTANT)
    Q_PROPERTY(bool isIncomplete READ isIncomplete NOTIFY isIncompleteChanged)
    Q_PROPERTY(double minAMSLAltitude READ minAMSLAltitude NOTIFY minAMSLAltitudeChanged)
    Q_PROPERTY(double maxAMSLAltitude READ maxAMSLAltitude NOTIFY maxAMSLAltitudeChanged)
    Q_PROPERTY(bool isSingleItem READ isSingleItem CONSTANT)

public:
    ComplexMissionItem(PlanMasterController *masterController, bool flyView);

    /// User-visible name of the pattern.
    virtual QString patternName() const = 0;
    /// Lowest and highest altitude of the pattern above mean sea level; NaN while unknown.
    virtual double minAMSLAltitude() const = 0;
    virtual double maxAMSLAltitude() const = 0;
    /// Metres flown inside the pattern.
    virtual double complexDistance() const = 0;
    /// Reads the item from its plan-file object; on false errorString says why.
    virtual bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) = 0;
    virtual bool isSingleItem() const { return false; }
    /// Greatest distance from the coordinate to any point of the pattern, metres.
    virtual double greatestDistanceTo(const QGeoCoordinate &other) const = 0;
    /// The settings group of the pattern's presets; empty: no presets.
    virtual QString presetsGroupName() const { return QString(); }

    bool presetsSupported() const { return !presetsGroupName().isEmpty(); }
    bool isIncomplete() const { return _isIncomplete; }

signals:
    void patternNameChanged();
    void complexDistanceChanged();
    void greatestDistanceToChanged();
    void presetNamesChanged();
    void isIncompleteChanged();
    void minAMSLAltitudeChanged();
    void maxAMSLAltitudeChanged();

protected:
    void _setIsIncomplete(bool isIncomplete);

    bool _isIncomplete = true;
};
