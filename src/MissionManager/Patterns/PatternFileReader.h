#pragma once

// Reads the plan-file objects of the pattern items (survey, corridor scan, structure scan, the
// fixed-wing and VTOL landing patterns, with their camera settings and stored mission items)
// into plain values, checking everything before anything is used: keys and their types,
// versions, every number finite, every position on Earth. The items apply the result only after
// the whole object has passed, so a bad object leaves an item as it was. Nothing here touches a
// vehicle, a fact or a controller; the plan file reader checks a plan's patterns with it before
// anything is built, and the plan fuzz target drives it directly.

#include "MissionItemParser.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

namespace PatternFileReader {

// The "complexItemType" of each pattern.
constexpr const char *surveyType = "survey";
constexpr const char *corridorScanType = "CorridorScan";
constexpr const char *structureScanType = "StructureScan";
constexpr const char *fixedWingLandingType = "fwLandingPattern";
constexpr const char *vtolLandingType = "vtolLandingPattern";

// The camera names that stand for no camera and for a camera described by hand.
constexpr const char *manualCameraName = "Manual (no camera specs)";
constexpr const char *customCameraName = "Custom Camera";

/// The sensor and lens of a camera described in the file.
struct CameraSpecData
{
    double sensorWidth = 0;
    double sensorHeight = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    double focalLength = 0;
    bool landscape = true;
    bool fixedOrientation = false;
    double minTriggerInterval = 0;
};

/// A "CameraCalc" object, upgraded to the current version.
struct CameraCalcData
{
    QString cameraName;        ///< as the file names it (the item maps it to a known camera)
    bool manual = false;       ///< no camera: only the distances below
    int distanceMode = 1;      ///< an altitude frame from Relative (1) to Terrain (4)
    double adjustedFootprintSide = 0;
    double adjustedFootprintFrontal = 0;
    double distanceToSurface = 0;
    // With a camera:
    bool valueSetIsDistance = false;
    double imageDensity = 0;
    double frontalOverlap = 0;
    double sideOverlap = 0;
    CameraSpecData spec;
};

/// The "TransectStyleComplexItem" object shared by surveys and corridor scans.
struct TransectStyleData
{
    double turnAroundDistance = 0;
    bool cameraTriggerInTurnAround = true;
    bool hoverAndCapture = false;
    bool refly90Degrees = false;
    int cameraShots = 0;
    bool terrainKeys = false;  ///< the terrain-following values below are present
    double terrainAdjustTolerance = 0;
    double terrainAdjustMaxClimbRate = 0;
    double terrainAdjustMaxDescentRate = 0;
    bool hasTerrainFlightSpeed = false;
    double terrainFlightSpeed = 0;
    CameraCalcData cameraCalc;
    QList<QGeoCoordinate> visualTransectPoints;  ///< empty for presets
    QList<MissionItemData> items;                 ///< the stored mission items; empty for presets
};

/// A survey of version 4 or 5 (the current form).
struct SurveyData
{
    int version = 5;
    int entryLocation = 0;  ///< 0 to 3
    double angle = 0;
    bool flyAlternateTransects = false;
    bool splitConcavePolygons = false;
    QList<QGeoCoordinate> polygon;  ///< empty for presets
    TransectStyleData transect;
};

/// A survey of versions 2 and 3 (the grid form of older files).
struct SurveyV3Data
{
    bool hoverAndCapture = false;
    bool refly90Degrees = false;
    bool cameraTriggerInTurnaround = true;
    bool fixedValueIsAltitude = false;
    bool relativeAltitude = true;
    double angle = 0;
    double turnAroundDistance = 0;
    int entryLocation = 1;  ///< 0 to 3
    double altitude = 0;
    double spacing = 0;
    double cameraTriggerDistance = 0;
    bool manualGrid = true;
    // With a camera (manualGrid false):
    QString cameraName;
    bool landscape = true;
    int frontalOverlap = 0;
    int sideOverlap = 0;
    double sensorWidth = 0;
    double sensorHeight = 0;
    double focalLength = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    double minTriggerInterval = 0;
    double groundResolution = 0;
    QList<QGeoCoordinate> polygon;
};

struct CorridorScanData
{
    double corridorWidth = 0;
    int entryPoint = 0;  ///< 0 to 3
    QList<QGeoCoordinate> polyline;  ///< empty for presets
    TransectStyleData transect;
};

struct StructureScanData
{
    double scanBottomAlt = 0;
    double structureHeight = 0;
    double layers = 1;
    double entranceAltitude = 0;
    double gimbalPitch = 0;
    bool startFromTop = false;
    CameraCalcData cameraCalc;
    QList<QGeoCoordinate> polygon;
};

/// A fixed-wing (versions 1 and 2) or VTOL (version 1) landing pattern.
struct LandingData
{
    bool valueSetIsDistance = true;  ///< fixed-wing only
    bool altitudesAreRelative = true;
    bool mixedRelativeKeys = false;  ///< version 1 gave loiter and landing different settings (both become relative)
    QGeoCoordinate approach;         ///< with its altitude
    QGeoCoordinate landing;          ///< with its altitude
    bool useDoChangeSpeed = false;
    bool hasFinalApproachSpeed = false;
    double finalApproachSpeed = 0;
    double loiterRadius = 0;
    bool loiterClockwise = true;
    bool useLoiterToAlt = true;
    bool stopTakingPhotos = false;
    bool stopTakingVideo = false;
};

bool readCameraSpec(const QJsonObject &json, CameraSpecData &data, QString &errorString);
/// deprecatedFollowTerrain: the transect object of an older file asked for terrain following.
bool readCameraCalc(const QJsonObject &json, bool deprecatedFollowTerrain, CameraCalcData &data, QString &errorString);
/// The "TransectStyleComplexItem" member of a pattern object; presets hold no area or items.
bool readTransectStyle(const QJsonObject &complexObject, bool forPresets, TransectStyleData &data, QString &errorString);

/// The survey version of the object (from 2 to 5), or false with the message.
bool readSurveyVersion(const QJsonObject &complexObject, int &version, QString &errorString);
/// Versions 4 and 5 (presets are read as version 5, without an area).
bool readSurvey(const QJsonObject &complexObject, int version, bool forPresets, SurveyData &data, QString &errorString);
/// Versions 2 and 3.
bool readSurveyV3(const QJsonObject &complexObject, SurveyV3Data &data, QString &errorString);
bool readCorridorScan(const QJsonObject &complexObject, bool forPresets, CorridorScanData &data, QString &errorString);
bool readStructureScan(const QJsonObject &complexObject, StructureScanData &data, QString &errorString);
bool readFixedWingLanding(const QJsonObject &complexObject, LandingData &data, QString &errorString);
bool readVtolLanding(const QJsonObject &complexObject, LandingData &data, QString &errorString);

/// Checks a pattern object of a plan file by its "complexItemType"; true for a type this reader
/// does not know (the core plugin may offer more).
bool checkComplexItem(const QJsonObject &complexObject, QString &errorString);

} // namespace PatternFileReader
