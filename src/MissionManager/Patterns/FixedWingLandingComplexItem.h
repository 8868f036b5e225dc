/*
 * Supplies the storage that the shared landing code works on: the base class reads and writes its
 * settings through virtual accessors, and this class answers them with Facts it holds by value. It
 * adds a glide slope Fact and a Fact for which of distance and slope is held, along with its own
 * land item, saving and loading. matchesLandItem and createForScan are static and have the shape
 * of the two callbacks that LandingComplexItem::scanForItems takes.
 */
#pragma once

// The fixed-wing landing pattern: a glide slope from the final approach altitude to the landing
// point, with either the landing distance or the glide slope fixed by the operator, ending in
// NAV_LAND.

#include "LandingComplexItem.h"

class FixedWingLandingComplexItem : public LandingComplexItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *valueSetIsDistance READ valueSetIsDistance CONSTANT)
    Q_PROPERTY(Fact *glideSlope READ glideSlope CONSTANT)

public:
    static constexpr const char *jsonComplexItemTypeValue = "fwLandingPattern";

    FixedWingLandingComplexItem(PlanMasterController *masterController, bool flyView);

    Fact *valueSetIsDistance() { return &_valueSetIsDistanceFact; }
    Fact *glideSlope() { return &_glideSlopeFact; }

    /// NAV_LAND in a relative or absolute frame with params 1 to 3 of 0 and param 4 0 or 1.
    static bool matchesLandItem(const MissionItem &item);
    // Returns the base type because scanForItems fills the new pattern through base members and
    // the virtual accessors alone.
    static LandingComplexItem *createForScan(PlanMasterController *masterController, bool flyView);

    QString patternName() const override;
    QString mapVisualQML() const override { return QStringLiteral("FWLandingPatternMapVisual.qml"); }
    QString geoMapVisualQML() const override { return QStringLiteral("GeoMapFWLandingPatternVisual.qml"); }
    void save(QJsonArray &missionItems) override;
    bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) override;

    Fact *finalApproachAltitude() override { return &_finalApproachAltitudeFact; }
    Fact *useDoChangeSpeed() override { return &_useDoChangeSpeedFact; }
    Fact *finalApproachSpeed() override { return &_finalApproachSpeedFact; }
    Fact *loiterRadius() override { return &_loiterRadiusFact; }
    Fact *loiterClockwise() override { return &_loiterClockwiseFact; }
    Fact *landingAltitude() override { return &_landingAltitudeFact; }
    Fact *landingDistance() override { return &_landingDistanceFact; }
    Fact *landingHeading() override { return &_landingHeadingFact; }
    Fact *useLoiterToAlt() override { return &_useLoiterToAltFact; }
    Fact *stopTakingPhotos() override { return &_stopTakingPhotosFact; }
    Fact *stopTakingVideo() override { return &_stopTakingVideoFact; }

protected:
    // The base class calls this while it ignores its own recalc signals, so a Fact written here
    // does not start another geometry update there.
    void _recalcGlideSlope() override;
    MissionItem *_makeLandItem(int sequenceNumber, bool altitudesAreRelative, double latitude, double longitude, double altitude,
                               QObject *parent) override;

private:
    void _glideSlopeChanged();

    // The accessors hand out pointers to these members, so such a pointer is good only while this
    // item lives and must not be deleted by its user.
    Fact _landingDistanceFact;
    Fact _finalApproachAltitudeFact;
    Fact _useDoChangeSpeedFact;
    Fact _finalApproachSpeedFact;
    Fact _loiterRadiusFact;
    Fact _loiterClockwiseFact;
    Fact _landingHeadingFact;
    Fact _landingAltitudeFact;
    Fact _glideSlopeFact;
    Fact _useLoiterToAltFact;
    Fact _stopTakingPhotosFact;
    Fact _stopTakingVideoFact;
    Fact _valueSetIsDistanceFact;
};
