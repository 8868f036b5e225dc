#pragma once

// The base of every mission-list entry that stands for a pattern and expands into several
// mission items (survey, corridor and structure scans, landing patterns) and of the mission
// settings item. It adds what all of them share: a pattern name, the pattern's own flight
// distance and its lowest and highest altitude above mean sea level. Relative altitudes follow
// the planned home position, so a home move re-announces them.

#include "FlightPathSegment.h"
#include "QmlObjectListModel.h"
#include "VisualMissionItem.h"

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

class PlanKmlDocument;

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
    Q_PROPERTY(QStringList presetNames READ presetNames NOTIFY presetNamesChanged)
    Q_PROPERTY(bool patternTerrainCollision READ patternTerrainCollision NOTIFY patternTerrainCollisionChanged)
    /// The pattern's own flight path, leg by leg (FlightPathSegment), each checked against terrain.
    Q_PROPERTY(QmlObjectListModel *flightPathSegments READ flightPathSegments CONSTANT)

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

    /// The names of the saved presets of this pattern.
    QStringList presetNames() const;
    /// Loads the named preset into the item; patterns without presets say so.
    Q_INVOKABLE virtual void loadPreset(const QString &name);
    /// Saves the item's settings as the named preset; patterns without presets say so.
    Q_INVOKABLE virtual void savePreset(const QString &name);
    /// Removes the named preset (built-in presets stay).
    Q_INVOKABLE void deletePreset(const QString &name);
    /// Empty when the name can be a preset name; otherwise why not (blank, or holding a
    /// character the settings store uses as a separator).
    Q_INVOKABLE static QString presetNameError(const QString &name);

    /// Called on a newly inserted pattern with the altitude frame and altitude of the item before
    /// it, while the mission's altitude frame is mixed.
    virtual void applyPreviousAltitude(int altitudeFrame, double altitude);

    /// Adds the pattern's area to the plan's KML export; patterns without an area add nothing.
    virtual void writeKMLVisuals(PlanKmlDocument &document) const;

    /// Terrain collisions reported for the pattern's own flight path.
    bool patternTerrainCollision() const { return _terrainCollisionSegmentCount != 0; }
    QmlObjectListModel *flightPathSegments() { return &_flightPathSegments; }

signals:
    void patternNameChanged();
    void complexDistanceChanged();
    void greatestDistanceToChanged();
    void presetNamesChanged();
    void isIncompleteChanged();
    void minAMSLAltitudeChanged();
    void maxAMSLAltitudeChanged();
    void patternTerrainCollisionChanged(bool terrainCollision);

protected:
    void _setIsIncomplete(bool isIncomplete);
    /// Counts one collision report of a piece of the pattern's flight path (true: one more).
    virtual void _segmentTerrainCollisionChanged(bool terrainCollision);
    /// Stores the preset (false with errorString when the name is not usable).
    bool _savePresetJson(const QString &name, const QJsonObject &presetObject, QString &errorString);
    /// The stored preset, an empty object when there is none.
    QJsonObject _loadPresetJson(const QString &name) const;

    /// Adds one leg of the pattern's flight path; its terrain collision reports are counted.
    void _appendFlightPathSegment(FlightPathSegment::SegmentType type, const QGeoCoordinate &coord1, double amslAlt1,
                                  const QGeoCoordinate &coord2, double amslAlt2);
    /// Drops every leg (deleted later) and the collisions they reported.
    void _clearFlightPathSegments();
    /// Asks for _rebuildFlightPathSegments() on the next turn of the event loop; a burst of
    /// geometry changes gives one rebuild.
    void _scheduleFlightPathSegmentsRebuild();
    /// Lays the legs out again (patterns that build their legs on demand override it).
    virtual void _rebuildFlightPathSegments() {}

    int _terrainCollisionSegmentCount = 0;
    QmlObjectListModel _flightPathSegments;
    bool _flightPathSegmentsRebuildPending = false;

    bool _isIncomplete = true;
};
