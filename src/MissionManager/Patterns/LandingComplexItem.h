#pragma once

// The base of the fixed-wing and VTOL landing patterns: one plan entry that stands for a
// DO_LAND_START marker, an optional speed change, optional camera stops, a final approach item
// (a loiter-to-altitude circle or a waypoint) and the land command. It keeps the landing point,
// the landing heading and distance, the point where the final descent starts ("slope start")
// and the final approach point consistent whichever of them the operator edits, and folds a
// matching run of plain mission items back into a pattern after a plan is loaded.
//
// The flown path (the loiter circle when the approach loiters down, then the descent to the
// landing point) is checked against terrain leg by leg (flightPathSegments); a colliding leg
// sets patternTerrainCollision.
//
// The approach speed goes to the vehicle as set (DO_CHANGE_SPEED takes a float).

#include "ComplexMissionItem.h"
#include "PatternFileReader.h"
#include "Fact.h"
#include "MOXLoggingCategory.h"

#include <QtPositioning/QGeoCoordinate>

class MissionItem;
class QmlObjectListModel;

MOX_DECLARE_LOGGING_CATEGORY(LandingComplexItemLog)

class LandingComplexItem : public ComplexMissionItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *finalApproachAltitude READ finalApproachAltitude CONSTANT)
    Q_PROPERTY(Fact *useDoChangeSpeed READ useDoChangeSpeed CONSTANT)
    Q_PROPERTY(Fact *finalApproachSpeed READ finalApproachSpeed CONSTANT)
    Q_PROPERTY(Fact *loiterRadius READ loiterRadius CONSTANT)
    Q_PROPERTY(Fact *loiterClockwise READ loiterClockwise CONSTANT)
    Q_PROPERTY(Fact *landingAltitude READ landingAltitude CONSTANT)
    Q_PROPERTY(Fact *landingDistance READ landingDistance CONSTANT)
    Q_PROPERTY(Fact *landingHeading READ landingHeading CONSTANT)
    Q_PROPERTY(Fact *useLoiterToAlt READ useLoiterToAlt CONSTANT)
    Q_PROPERTY(Fact *stopTakingPhotos READ stopTakingPhotos CONSTANT)
    Q_PROPERTY(Fact *stopTakingVideo READ stopTakingVideo CONSTANT)
    Q_PROPERTY(QGeoCoordinate finalApproachCoordinate READ finalApproachCoordinate WRITE setFinalApproachCoordinate NOTIFY finalApproachCoordinateChanged)
    Q_PROPERTY(QGeoCoordinate slopeStartCoordinate READ slopeStartCoordinate NOTIFY slopeStartCoordinateChanged)
    Q_PROPERTY(QGeoCoordinate landingCoordinate READ landingCoordinate WRITE setLandingCoordinate NOTIFY landingCoordinateChanged)
    Q_PROPERTY(bool altitudesAreRelative READ altitudesAreRelative WRITE setAltitudesAreRelative NOTIFY altitudesAreRelativeChanged)
    Q_PROPERTY(bool landingCoordSet READ landingCoordSet NOTIFY landingCoordSetChanged)

public:
    /// Chords the loiter circle is checked along.
    static constexpr int loiterCircleLegs = 16;

    LandingComplexItem(PlanMasterController *masterController, bool flyView);

    virtual Fact *finalApproachAltitude() = 0;
    virtual Fact *useDoChangeSpeed() = 0;
    virtual Fact *finalApproachSpeed() = 0;
    virtual Fact *loiterRadius() = 0;
    virtual Fact *loiterClockwise() = 0;
    virtual Fact *landingAltitude() = 0;
    virtual Fact *landingDistance() = 0;
    virtual Fact *landingHeading() = 0;
    virtual Fact *useLoiterToAlt() = 0;
    virtual Fact *stopTakingPhotos() = 0;
    virtual Fact *stopTakingVideo() = 0;

    QGeoCoordinate finalApproachCoordinate() const { return _finalApproachCoordinate; }
    QGeoCoordinate slopeStartCoordinate() const { return _slopeStartCoordinate; }
    QGeoCoordinate landingCoordinate() const { return _landingCoordinate; }
    bool altitudesAreRelative() const { return _altitudesAreRelative; }
    bool landingCoordSet() const { return _landingCoordSet; }

    void setLandingCoordinate(const QGeoCoordinate &coordinate);
    void setFinalApproachCoordinate(const QGeoCoordinate &coordinate);
    void setAltitudesAreRelative(bool altitudesAreRelative);
    Q_INVOKABLE void setLandingHeadingToTakeoffHeading();

    using IsValidLandItem = bool (*)(const MissionItem &);
    using CreateItem = LandingComplexItem *(*)(PlanMasterController *, bool);
    /// Folds landing sequences of plain items (from the end backwards) into patterns; true when
    /// at least one was found.
    static bool scanForItems(QmlObjectListModel *visualItems, bool flyView, PlanMasterController *masterController,
                             IsValidLandItem isValidLandItem, CreateItem createItem);

    // ---- VisualMissionItem / ComplexMissionItem ----
    bool dirty() const override { return _dirty; }
    void setDirty(bool dirty) override;
    bool isSimpleItem() const override { return false; }
    bool isLandCommand() const override { return true; }
    bool isStandaloneCoordinate() const override { return false; }
    bool specifiesCoordinate() const override { return true; }
    bool specifiesAltitudeOnly() const override { return false; }
    bool exitCoordinateSameAsEntry() const override { return false; }
    QString commandDescription() const override { return QStringLiteral("Landing Pattern"); }
    QString commandName() const override { return QStringLiteral("Landing Pattern"); }
    QString abbreviation() const override { return QStringLiteral("L"); }
    QGeoCoordinate coordinate() const override { return _landingCoordinate; }
    QGeoCoordinate entryCoordinate() const override { return _finalApproachCoordinate; }
    QGeoCoordinate exitCoordinate() const override { return _landingCoordinate; }
    double editableAltitude() const override;
    double amslEntryAlt() const override;
    double amslExitAlt() const override;
    double minAMSLAltitude() const override { return amslExitAlt(); }
    double maxAMSLAltitude() const override { return amslEntryAlt(); }
    int sequenceNumber() const override { return _sequenceNumber; }
    void setSequenceNumber(int sequenceNumber) override;
    int lastSequenceNumber() const override;
    double specifiedFlightSpeed() const override { return qQNaN(); }
    double specifiedGimbalYaw() const override { return qQNaN(); }
    double specifiedGimbalPitch() const override { return qQNaN(); }
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    ReadyForSaveState readyForSaveState() const override;
    void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) override;
    void applyNewAltitude(double newAltitude) override;
    bool hasAltitudeFrame(int altitudeFrame) const override;
    double additionalTimeDelay() const override { return 0; }
    double complexDistance() const override;
    double greatestDistanceTo(const QGeoCoordinate &other) const override;

signals:
    void finalApproachCoordinateChanged(const QGeoCoordinate &coordinate);
    void slopeStartCoordinateChanged(const QGeoCoordinate &coordinate);
    void landingCoordinateChanged(const QGeoCoordinate &coordinate);
    void landingCoordSetChanged(bool landingCoordSet);
    void altitudesAreRelativeChanged(bool altitudesAreRelative);

protected:
    virtual void _recalcGlideSlope() = 0;
    virtual MissionItem *_makeLandItem(int sequenceNumber, bool altitudesAreRelative, double latitude, double longitude, double altitude,
                                       QObject *parent) = 0;

    /// Connects the geometry recalculations; run by each subclass once its facts exist.
    void _wireSignals();
    QJsonObject _saveCommon() const;
    /// Takes a checked landing pattern object.
    void _applyLoaded(const PatternFileReader::LandingData &data, int sequenceNumber);
    void _setDirty() { setDirty(true); }
    void _recalcFromHeadingAndDistanceChange();
    void _recalcFromRadiusChange();
    void _recalcFromApproachModeChange();
    void _recalcFromCoordinateChange();
    QGeoCoordinate _finalApproachFromSlopeStart() const;
    void _rebuildFlightPathSegments() override;

    int _sequenceNumber = 0;
    bool _dirty = false;
    bool _ignoreRecalcSignals = false;
    bool _landingCoordSet = false;
    bool _altitudesAreRelative = true;
    QGeoCoordinate _finalApproachCoordinate;
    QGeoCoordinate _slopeStartCoordinate;
    QGeoCoordinate _landingCoordinate;
};
