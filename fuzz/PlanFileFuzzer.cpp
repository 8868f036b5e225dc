// libFuzzer target for the plan file reader: the input is a plan document. Whatever is accepted
// must hold only values the plan can use (whole firmware and vehicle types, fences of at least
// three finite vertices, circles with a positive radius, rally points in one of their three
// frames; patterns - surveys, corridor and structure scans, landing patterns - with finite
// numbers, positions on Earth and their choices in range), and reading never crashes, hangs or
// reads out of bounds.

#include "PatternFileReader.h"
#include "PlanFileReader.h"

#include <QtCore/QJsonArray>

#include <QtCore/QByteArray>

#include <cmath>
#include <cstdlib>

namespace PlanFileFuzzer {

// Calls abort instead of using assert, so the checks also hold in builds that define NDEBUG;
// libFuzzer treats the abort as a crash and keeps the input.
void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Expects a plan that PlanFileReader::read has accepted. Of the mission it sees only the item
// count; the patterns inside go through checkPattern.
void checkData(const PlanFileData &data)
{
    check((data.firmwareType >= 0) && (data.firmwareType <= 255));
    // The lower bound differs from the firmware's: a vehicle type of -1 passes, -2 aborts.
    check((data.vehicleType >= -1) && (data.vehicleType <= 255));
    check(data.itemCount >= 0);
    for (const GeoFencePolygonEntry &polygon : data.geoFence.polygons) {
        check(polygon.vertices.count() >= 3);
        for (const QGeoCoordinate &vertex : polygon.vertices) {
            // Vertices need only be finite here; the latitude and longitude limits of onEarth are
            // applied to pattern positions alone.
            check(std::isfinite(vertex.latitude()) && std::isfinite(vertex.longitude()));
        }
    }
    for (const GeoFenceCircleEntry &circle : data.geoFence.circles) {
        // The comparison alone would stop NaN but let positive infinity through, hence isfinite.
        check(std::isfinite(circle.radius) && (circle.radius > 0));
    }
    for (const RallyPointEntry &point : data.rallyPoints) {
        check((point.frame == 0) || (point.frame == 3) || (point.frame == 10));
    }
}

// The limits are inclusive, so latitude 90 and longitude -180 pass while 90.1 fails. Altitude is
// ignored, and a caller that needs it finite must check it separately.
bool onEarth(const QGeoCoordinate &coordinate)
{
    return std::isfinite(coordinate.latitude()) && std::isfinite(coordinate.longitude()) && (std::abs(coordinate.latitude()) <= 90)
        && (std::abs(coordinate.longitude()) <= 180);
}

// An empty list passes: the checks here ask for valid positions, not for a minimum number of them.
void checkPositions(const QList<QGeoCoordinate> &positions)
{
    for (const QGeoCoordinate &position : positions) {
        check(onEarth(position));
    }
}

// Structure scans come here directly, surveys and corridors through checkTransects. Apart from the
// distance mode the numbers need only be finite, so zero and negative values pass.
void checkCameraCalc(const PatternFileReader::CameraCalcData &calc)
{
    check((calc.distanceMode >= 1) && (calc.distanceMode <= 4));
    for (double value : {calc.adjustedFootprintSide, calc.adjustedFootprintFrontal, calc.distanceToSurface, calc.imageDensity, calc.frontalOverlap,
                         calc.sideOverlap, calc.spec.sensorWidth, calc.spec.sensorHeight, calc.spec.focalLength, calc.spec.minTriggerInterval}) {
        check(std::isfinite(value));
    }
}

void checkTransects(const PatternFileReader::TransectStyleData &transect)
{
    checkCameraCalc(transect.cameraCalc);
    checkPositions(transect.visualTransectPoints);
    for (const MissionItemData &item : transect.items) {
        // The limits are those of MAVLink's mission item fields: 16 bits for the command, 8 bits
        // for the frame.
        check((item.command >= 0) && (item.command <= 65535) && (item.frame >= 0) && (item.frame <= 255));
    }
    for (double value : {transect.turnAroundDistance, transect.terrainAdjustTolerance, transect.terrainAdjustMaxClimbRate,
                         transect.terrainAdjustMaxDescentRate, transect.terrainFlightSpeed}) {
        check(std::isfinite(value));
    }
}

// Every pattern the reader passed reads again, each with the values above.
void checkPattern(const QJsonObject &object)
{
    using namespace PatternFileReader;
    // A missing or non-string type becomes an empty string. An object whose type matches no branch
    // below passes unchecked.
    const QString type = object.value(QStringLiteral("complexItemType")).toString();
    QString error;
    if (type == QLatin1String(surveyType)) {
        int version = 0;
        // The version has to be read first because it selects the reader and the structure to
        // fill: 4 and above use readSurvey, 3 goes to readSurveyV3. A refusal by any reader in
        // this function aborts, since the plan holding the object was already accepted.
        check(readSurveyVersion(object, version, error));
        if (version >= 4) {
            SurveyData survey;
            check(readSurvey(object, version, false, survey, error));
            check((survey.entryLocation >= 0) && (survey.entryLocation <= 3) && std::isfinite(survey.angle));
            checkPositions(survey.polygon);
            checkTransects(survey.transect);
        } else {
            SurveyV3Data survey;
            check(readSurveyV3(object, survey, error));
            check((survey.entryLocation >= 0) && (survey.entryLocation <= 3));
            // This older form has no transect part, so its own numbers are checked here instead of
            // in checkTransects.
            check(std::isfinite(survey.angle) && std::isfinite(survey.altitude) && std::isfinite(survey.spacing) && std::isfinite(survey.turnAroundDistance));
            checkPositions(survey.polygon);
        }
    } else if (type == QLatin1String(corridorScanType)) {
        CorridorScanData corridor;
        check(readCorridorScan(object, false, corridor, error));
        check((corridor.entryPoint >= 0) && (corridor.entryPoint <= 3) && std::isfinite(corridor.corridorWidth));
        checkPositions(corridor.polyline);
        checkTransects(corridor.transect);
    } else if (type == QLatin1String(structureScanType)) {
        StructureScanData scan;
        check(readStructureScan(object, scan, error));
        check(std::isfinite(scan.layers) && std::isfinite(scan.structureHeight) && std::isfinite(scan.scanBottomAlt));
        checkPositions(scan.polygon);
        checkCameraCalc(scan.cameraCalc);
    } else if ((type == QLatin1String(fixedWingLandingType)) || (type == QLatin1String(vtolLandingType))) {
        LandingData landing;
        // Both landing types fill the same structure, so only the reader differs and the checks
        // below serve both.
        check((type == QLatin1String(fixedWingLandingType)) ? readFixedWingLanding(object, landing, error) : readVtolLanding(object, landing, error));
        check(onEarth(landing.approach) && onEarth(landing.landing));
        // The altitudes are tested here because onEarth leaves them out.
        check(std::isfinite(landing.approach.altitude()) && std::isfinite(landing.landing.altitude()) && std::isfinite(landing.loiterRadius));
    }
}

} // namespace PlanFileFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    PlanFileData plan;
    QString error;
    if (PlanFileReader::read(bytes, plan, error)) {
        PlanFileFuzzer::checkData(plan);
        // The patterns are taken from the mission's JSON, as the plan data is checked only for
        // their count. A missing list gives an empty array and no passes; only entries directly in
        // this list are visited.
        for (const QJsonValue &item : plan.mission.value(QStringLiteral("items")).toArray()) {
            // An entry that is not an object converts to an empty one, has no type and is skipped.
            if (item.toObject().value(QStringLiteral("type")).toString() == QLatin1String("ComplexItem")) {
                PlanFileFuzzer::checkPattern(item.toObject());
            }
        }
    } else {
        // A refused plan must come with a message; error starts empty, so the reader has to set
        // it.
        PlanFileFuzzer::check(!error.isEmpty());
    }
    return 0;
}
