/*
 * Declares the VTOL variant of the landing pattern on top of LandingComplexItem. Code that works
 * through the base class reaches this pattern's settings by the overridden Fact getters, which
 * hand out addresses of members stored here. The variant brings its own test for the land command,
 * its own land item and its own saving and loading.
 */
#pragma once

// The VTOL landing pattern: an approach at the final approach altitude, the transition to hover
// over the landing distance (by default the plan view's transition distance setting) and a
// vertical descent with NAV_VTOL_LAND.

#include "LandingComplexItem.h"

class FactMetaData;

class VTOLLandingComplexItem : public LandingComplexItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    static constexpr const char *jsonComplexItemTypeValue = "vtolLandingPattern";

    VTOLLandingComplexItem(PlanMasterController *masterController, bool flyView);

    /// NAV_VTOL_LAND in a relative or absolute frame with params 1 to 3 of 0 and no yaw.
    static bool matchesLandItem(const MissionItem &item);
    static LandingComplexItem *createForScan(PlanMasterController *masterController, bool flyView);

    QString patternName() const override;
    QString mapVisualQML() const override { return QStringLiteral("VTOLLandingPatternMapVisual.qml"); }
    QString geoMapVisualQML() const override { return QStringLiteral("GeoMapVTOLLandingPatternVisual.qml"); }
    void save(QJsonArray &missionItems) override;
    bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) override;

    // The pointers lead to members, so the item stays the owner: they are never null, must not be
    // deleted and end with the item.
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
    // Does nothing because the descent is vertical: a change of distance or altitude leaves no
    // slope to work out again.
    void _recalcGlideSlope() override {}
    // The altitude means nothing without altitudesAreRelative: 40 is a height above home when it
    // is true and an absolute altitude when it is false.
    MissionItem *_makeLandItem(int sequenceNumber, bool altitudesAreRelative, double latitude, double longitude, double altitude,
                               QObject *parent) override;

private:
    Fact _landingDistanceFact;
    Fact _finalApproachAltitudeFact;
    Fact _useDoChangeSpeedFact;
    Fact _finalApproachSpeedFact;
    Fact _loiterRadiusFact;
    Fact _loiterClockwiseFact;
    Fact _landingHeadingFact;
    Fact _landingAltitudeFact;
    Fact _useLoiterToAltFact;
    Fact _stopTakingPhotosFact;
    Fact _stopTakingVideoFact;
    // Null until it is set, so code that uses it has to run after that.
    FactMetaData *_landingDistanceMetaData = nullptr;
};
