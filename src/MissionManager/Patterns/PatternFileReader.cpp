/*
 * Turns the JSON of survey, corridor scan, structure scan and landing pattern items from a plan
 * file into plain data structures, rejecting malformed input with a translated message. Each
 * public reader checks required keys and value types first, then the item type, finiteness and
 * version or range limits, and only afterwards copies values out. Shared sections sit below the
 * items: the survey and corridor readers go through readTransectStyle, which calls readCameraCalc,
 * which calls readCameraSpec. Older layouts are rewritten on a local copy into the newer key names
 * before the normal checks run. A false return means errorString explains why and the data may be
 * partly filled, so callers must use it only after true.
 */
#include "PatternFileReader.h"

#include "GeoJsonHelper.h"
#include "JsonParsing.h"
#include "MOXAltitudeFrame.h"
#include "MOXNumberText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>

#include <algorithm>
#include <cmath>

namespace PatternFileReaderDetail {

using JsonParsing::KeyValidateInfo;

// Takes the translation context as a parameter so that each message is looked up under the item
// class named by the caller, such as CameraCalc or SurveyComplexItem. These free functions have no
// tr() of their own to supply one.
QString translate(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

/// Every listed member that is a number must be finite.
bool finiteNumbers(const QJsonObject &object, std::initializer_list<const char *> keys, QString &errorString)
{
    // A key that is absent or holds another type is passed over here. Optional keys can therefore
    // be listed without being required, while presence and type remain the job of validateKeys,
    // which callers run first.
    for (const char *key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isDouble() && !std::isfinite(value.toDouble())) {
            errorString = translate("PatternFileReader", "The value of %1 is not a finite number").arg(QLatin1String(key));
            return false;
        }
    }
    return true;
}

// Accepts the limits themselves, so latitude 90 and longitude -180 pass, while 90.5 fails. A
// coordinate with no latitude or longitude holds NaN and fails too. Altitude is not looked at, so
// callers that need one must test it separately.
bool onEarth(const QGeoCoordinate &coordinate)
{
    return std::isfinite(coordinate.latitude()) && std::isfinite(coordinate.longitude()) && (std::abs(coordinate.latitude()) <= 90.0)
        && (std::abs(coordinate.longitude()) <= 180.0);
}

/// An array of [latitude, longitude] positions, each on Earth.
bool readPositions(const QJsonValue &value, QList<QGeoCoordinate> &positions, QString &errorString)
{
    // The points go into a temporary list first, so a value that cannot be parsed as a coordinate
    // array leaves the caller's positions unchanged.
    QVariantList points;
    if (!GeoJsonHelper::loadGeoJsonCoordinateArray(value, points, errorString)) {
        return false;
    }
    // Old entries are dropped only once parsing has succeeded. If a vertex is rejected further
    // down, the list holds just the vertices before it: with a bad third vertex it has two
    // entries.
    positions.clear();
    positions.reserve(points.count());
    for (const QVariant &point : std::as_const(points)) {
        // A variant that does not hold a coordinate converts to a default QGeoCoordinate, whose
        // latitude and longitude are NaN, so the position check below rejects it as well.
        const QGeoCoordinate coordinate = point.value<QGeoCoordinate>();
        if (!onEarth(coordinate)) {
            // The shortest round-trip precision is requested so that a value barely out of range,
            // such as 90.0000001, is not rounded in the message to a 90 that would look valid.
            errorString = translate("PatternFileReader", "A vertex has no position on Earth (latitude %1, longitude %2)")
                              .arg(MOXNumberText::significant(coordinate.latitude(), QLocale::FloatingPointShortest))
                              .arg(MOXNumberText::significant(coordinate.longitude(), QLocale::FloatingPointShortest));
            return false;
        }
        positions.append(coordinate);
    }
    return true;
}

// Both keys must match: "type" has to be the general "ComplexItem" and "complexItemType" the
// specific name the calling reader handles. A missing key reads as an empty string and so fails
// the match on "type".
bool checkTypes(const QJsonObject &complexObject, const char *expectedType, const char *context, QString &errorString)
{
    const QString type = complexObject.value(QStringLiteral("type")).toString();
    const QString complexType = complexObject.value(QStringLiteral("complexItemType")).toString();
    if ((type != QLatin1String("ComplexItem")) || (complexType != QLatin1String(expectedType))) {
        // The three texts are given to a single arg() call, which substitutes them all at once.
        // Chained calls would let a type string from the file that contains "%3" be treated as a
        // placeholder.
        errorString = translate(context, "%1 does not support loading this complex mission item type: %2:%3")
                          .arg(QCoreApplication::applicationName(), type, complexType);
        return false;
    }
    return true;
}

// Compares with both the plain name and its translation in the running language, because a camera
// name in a file may be in either form. The result decides whether readCameraCalc goes on to
// demand the overlap and sensor keys.
bool isManualCameraName(const QString &name)
{
    return (name == QLatin1String(PatternFileReader::manualCameraName))
        || (name == QCoreApplication::translate("CameraCalc", PatternFileReader::manualCameraName));
}

} // namespace PatternFileReaderDetail

using namespace PatternFileReaderDetail;

namespace PatternFileReader {

// Reads the sensor and lens values from whatever object it is given. In readCameraCalc that is the
// camera section itself, since these keys lie beside the footprint keys and not in a nested
// object.
bool readCameraSpec(const QJsonObject &json, CameraSpecData &data, QString &errorString)
{
    const QList<KeyValidateInfo> keys = {
        {"SensorWidth", QJsonValue::Double, true},  {"SensorHeight", QJsonValue::Double, true},   {"ImageWidth", QJsonValue::Double, true},
        {"ImageHeight", QJsonValue::Double, true},  {"FocalLength", QJsonValue::Double, true},    {"Landscape", QJsonValue::Bool, true},
        {"FixedOrientation", QJsonValue::Bool, true}, {"MinTriggerInterval", QJsonValue::Double, true},
    };
    // The order matters: validateKeys proves that every key exists with the right type, so the
    // finiteness test then covers all six numbers. The first failure stops the chain and keeps its
    // own message in errorString.
    if (!JsonParsing::validateKeys(json, keys, errorString)
        || !finiteNumbers(json, {"SensorWidth", "SensorHeight", "ImageWidth", "ImageHeight", "FocalLength", "MinTriggerInterval"}, errorString)) {
        return false;
    }
    data.sensorWidth = json.value(QStringLiteral("SensorWidth")).toDouble();
    data.sensorHeight = json.value(QStringLiteral("SensorHeight")).toDouble();
    data.imageWidth = json.value(QStringLiteral("ImageWidth")).toInt();
    data.imageHeight = json.value(QStringLiteral("ImageHeight")).toInt();
    data.focalLength = json.value(QStringLiteral("FocalLength")).toDouble();
    data.landscape = json.value(QStringLiteral("Landscape")).toBool();
    data.fixedOrientation = json.value(QStringLiteral("FixedOrientation")).toBool();
    data.minTriggerInterval = json.value(QStringLiteral("MinTriggerInterval")).toDouble();
    return true;
}

// Brings camera sections of versions 0 and 1 up to the version 2 layout and then reads them all by
// one path. deprecatedFollowTerrain carries a setting that older transect sections stored outside
// the camera section; callers without such a setting pass false.
bool readCameraCalc(const QJsonObject &json, bool deprecatedFollowTerrain, CameraCalcData &data, QString &errorString)
{
    // Upgrades are made on this copy, because the caller's object is const and the later steps
    // should see only the version 2 key names.
    QJsonObject v2 = json;
    // A section with no version key counts as version 0, the oldest layout, and passes through
    // both upgrade steps below. Version 1 passes only through the second, and version 2 through
    // neither.
    int version = 0;
    if (json.contains(QStringLiteral("version"))) {
        version = json.value(QStringLiteral("version")).toInt();
        if ((version < 0) || (version > 2)) {
            errorString = translate("CameraCalc", "CameraCalc section version %1 not supported").arg(version);
            return false;
        }
    }
    if (version == 0) {
        const QJsonValue specType = v2.value(QStringLiteral("CameraSpecType"));
        // A numeric CameraSpecType replaces the camera name: 0 becomes the manual camera and 1 the
        // custom one. For any other number the CameraName already in the file stays, and the
        // required-key check below still applies to it.
        if (specType.isDouble()) {
            if (specType.toInt() == 1) {
                v2[QStringLiteral("CameraName")] = QString::fromLatin1(customCameraName);
            } else if (specType.toInt() == 0) {
                v2[QStringLiteral("CameraName")] = QString::fromLatin1(manualCameraName);
            }
        }
        v2.remove(QStringLiteral("CameraSpecType"));
    }
    if (version < 2) {
        // Terrain following wins over the old relative flag. With deprecatedFollowTerrain true and
        // DistanceToSurfaceRelative true, the mode becomes AltitudeFrameCalcAboveTerrain, not
        // relative. Without terrain following, a missing flag reads as false and gives the
        // absolute frame.
        if (deprecatedFollowTerrain) {
            v2[QStringLiteral("DistanceMode")] = int(MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain);
        } else {
            v2[QStringLiteral("DistanceMode")] = v2.value(QStringLiteral("DistanceToSurfaceRelative")).toBool() ? int(MOXAltitudeFrame::AltitudeFrameRelative)
                                                                                                               : int(MOXAltitudeFrame::AltitudeFrameAbsolute);
        }
        v2.remove(QStringLiteral("DistanceToSurfaceRelative"));
    }

    // Only the keys shared by manual and real cameras are required at this stage. The rest depend
    // on the camera name, which has to be read first.
    const QList<KeyValidateInfo> keys = {
        {"CameraName", QJsonValue::String, true},
        {"AdjustedFootprintSide", QJsonValue::Double, true},
        {"AdjustedFootprintFrontal", QJsonValue::Double, true},
        {"DistanceToSurface", QJsonValue::Double, true},
        {"DistanceMode", QJsonValue::Double, true},
    };
    if (!JsonParsing::validateKeys(v2, keys, errorString)
        || !finiteNumbers(v2, {"AdjustedFootprintSide", "AdjustedFootprintFrontal", "DistanceToSurface"}, errorString)) {
        return false;
    }
    const int mode = v2.value(QStringLiteral("DistanceMode")).toInt();
    // This range test relies on the order of the altitude frame enum, with AltitudeFrameRelative
    // as the lowest accepted value and AltitudeFrameTerrain as the highest. Adding or reordering
    // frames there changes which files are accepted here.
    if ((mode < MOXAltitudeFrame::AltitudeFrameRelative) || (mode > MOXAltitudeFrame::AltitudeFrameTerrain)) {
        errorString = translate("CameraCalc", "CameraCalc altitude mode %1 not supported").arg(mode);
        return false;
    }
    data.cameraName = v2.value(QStringLiteral("CameraName")).toString();
    data.manual = isManualCameraName(data.cameraName);
    data.distanceMode = mode;
    data.adjustedFootprintSide = v2.value(QStringLiteral("AdjustedFootprintSide")).toDouble();
    data.adjustedFootprintFrontal = v2.value(QStringLiteral("AdjustedFootprintFrontal")).toDouble();
    data.distanceToSurface = v2.value(QStringLiteral("DistanceToSurface")).toDouble();
    // A manual camera has only footprints and a distance, so reading ends here. The density,
    // overlap and spec fields keep whatever the caller's structure held, and code using them must
    // check data.manual first.
    if (data.manual) {
        return true;
    }

    const QList<KeyValidateInfo> cameraKeys = {
        {"ValueSetIsDistance", QJsonValue::Bool, true},
        {"ImageDensity", QJsonValue::Double, true},
        {"FrontalOverlap", QJsonValue::Double, true},
        {"SideOverlap", QJsonValue::Double, true},
    };
    if (!JsonParsing::validateKeys(v2, cameraKeys, errorString) || !finiteNumbers(v2, {"ImageDensity", "FrontalOverlap", "SideOverlap"}, errorString)) {
        return false;
    }
    data.valueSetIsDistance = v2.value(QStringLiteral("ValueSetIsDistance")).toBool();
    data.imageDensity = v2.value(QStringLiteral("ImageDensity")).toDouble();
    data.frontalOverlap = v2.value(QStringLiteral("FrontalOverlap")).toDouble();
    data.sideOverlap = v2.value(QStringLiteral("SideOverlap")).toDouble();
    // The upgraded copy is passed on, and the result of this last step is the result of the whole
    // read: a bad sensor value rejects the section even though the fields above are already set.
    return readCameraSpec(v2, data.spec, errorString);
}

// Reads the section that surveys and corridor scans share. With forPresets set, the stored
// transect points and mission items are neither required nor read, because a preset carries
// settings and not a flown path.
bool readTransectStyle(const QJsonObject &complexObject, bool forPresets, TransectStyleData &data, QString &errorString)
{
    // Checking the wrapper key first gives an error naming the missing section. Without it,
    // toObject() would yield an empty object and the message would be about one of the inner keys.
    if (!JsonParsing::validateKeys(complexObject, {{"TransectStyleComplexItem", QJsonValue::Object, true}}, errorString)) {
        return false;
    }
    QJsonObject object = complexObject.value(QStringLiteral("TransectStyleComplexItem")).toObject();

    bool deprecatedFollowTerrain = false;
    const QJsonValue versionValue = object.value(QStringLiteral("version"));
    // The version is converted only if it is a number, so that the range test below can tell a
    // stored version from a value of another type.
    const int version = versionValue.isDouble() ? versionValue.toInt() : 0;
    if (versionValue.isDouble() && ((version < 0) || (version > 2))) {
        errorString = translate("TransectStyleComplexItem", "TransectStyleComplexItem version %2 not supported").arg(version);
        return false;
    }
    if (!versionValue.isDouble() || (version < 2)) {
        // CameraShots is required further down but may be absent in older sections, so zero is
        // filled in. A count that is already there is kept.
        if (!object.contains(QStringLiteral("CameraShots"))) {
            object[QStringLiteral("CameraShots")] = 0;
        }
        // The old FollowTerrain switch is taken out here and handed to readCameraCalc, which
        // expresses the same choice as a distance mode. It affects only camera sections below
        // version 2, as newer ones store their own mode.
        deprecatedFollowTerrain = object.value(QStringLiteral("FollowTerrain")).toBool(false);
        object.remove(QStringLiteral("FollowTerrain"));
    }

    const QList<KeyValidateInfo> keys = {
        {"version", QJsonValue::Double, true},
        {"TurnAroundDistance", QJsonValue::Double, true},
        {"CameraTriggerInTurnAround", QJsonValue::Bool, true},
        {"HoverAndCapture", QJsonValue::Bool, true},
        {"Refly90Degrees", QJsonValue::Bool, true},
        {"CameraCalc", QJsonValue::Object, true},
        {"CameraShots", QJsonValue::Double, true},
        {"VisualTransectPoints", QJsonValue::Array, !forPresets},
        {"Items", QJsonValue::Array, !forPresets},
    };
    if (!JsonParsing::validateKeys(object, keys, errorString) || !finiteNumbers(object, {"TurnAroundDistance", "CameraShots"}, errorString)) {
        return false;
    }

    // Both lists are emptied in preset mode too, so a structure used for an earlier read does not
    // keep that item's path.
    data.visualTransectPoints.clear();
    data.items.clear();
    if (!forPresets) {
        if (!readPositions(object.value(QStringLiteral("VisualTransectPoints")), data.visualTransectPoints, errorString)) {
            return false;
        }
        // Items are numbered by their place in the array, starting at 0, so three items are parsed
        // with 0, 1 and 2. These numbers are local to the pattern and are not positions in the
        // whole mission.
        int sequenceNumber = 0;
        for (const QJsonValue &value : object.value(QStringLiteral("Items")).toArray()) {
            if (!value.isObject()) {
                errorString = translate("TransectStyleComplexItem", "Mission item is not a JSON object");
                return false;
            }
            MissionItemData item;
            if (!MissionItemParser::parseJson(value.toObject(), sequenceNumber++, item, errorString)) {
                return false;
            }
            data.items.append(item);
        }
    }

    // This must come before the terrain keys, because whether they are needed depends on the
    // distance mode found here, including a mode derived from the old FollowTerrain switch.
    if (!readCameraCalc(object.value(QStringLiteral("CameraCalc")).toObject(), deprecatedFollowTerrain, data.cameraCalc, errorString)) {
        return false;
    }
    data.terrainKeys = data.cameraCalc.distanceMode == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain;
    // The tolerance and climb and descent rates are demanded only when heights are calculated
    // above terrain. In other modes the fields are left untouched, and terrainKeys tells the
    // caller whether they were read.
    if (data.terrainKeys) {
        const QList<KeyValidateInfo> terrainKeys = {
            {"TerrainAdjustTolerance", QJsonValue::Double, true},
            {"TerrainAdjustMaxClimbRate", QJsonValue::Double, true},
            {"TerrainAdjustMaxDescentRate", QJsonValue::Double, true},
            {"TerrainFlightSpeed", QJsonValue::Double, false},
        };
        if (!JsonParsing::validateKeys(object, terrainKeys, errorString)
            || !finiteNumbers(object, {"TerrainAdjustTolerance", "TerrainAdjustMaxClimbRate", "TerrainAdjustMaxDescentRate", "TerrainFlightSpeed"},
                              errorString)) {
            return false;
        }
        data.terrainAdjustTolerance = object.value(QStringLiteral("TerrainAdjustTolerance")).toDouble();
        data.terrainAdjustMaxClimbRate = object.value(QStringLiteral("TerrainAdjustMaxClimbRate")).toDouble();
        data.terrainAdjustMaxDescentRate = object.value(QStringLiteral("TerrainAdjustMaxDescentRate")).toDouble();
        data.hasTerrainFlightSpeed = object.contains(QStringLiteral("TerrainFlightSpeed"));
        data.terrainFlightSpeed = object.value(QStringLiteral("TerrainFlightSpeed")).toDouble();
    }

    data.turnAroundDistance = object.value(QStringLiteral("TurnAroundDistance")).toDouble();
    data.cameraTriggerInTurnAround = object.value(QStringLiteral("CameraTriggerInTurnAround")).toBool();
    data.hoverAndCapture = object.value(QStringLiteral("HoverAndCapture")).toBool();
    data.refly90Degrees = object.value(QStringLiteral("Refly90Degrees")).toBool();
    data.cameraShots = object.value(QStringLiteral("CameraShots")).toInt();
    return true;
}

// Runs ahead of the survey readers because versions 2 and 3 use a different layout from 4 and 5.
// The caller uses the returned number to pick readSurveyV3 or readSurvey; checkComplexItem shows
// the order.
bool readSurveyVersion(const QJsonObject &complexObject, int &version, QString &errorString)
{
    if (!JsonParsing::validateKeys(complexObject, {{"version", QJsonValue::Double, true}}, errorString)) {
        return false;
    }
    version = complexObject.value(QStringLiteral("version")).toInt();
    if ((version < 2) || (version > 5)) {
        errorString = translate("SurveyComplexItem", "Survey items do not support version %1").arg(version);
        return false;
    }
    return true;
}

// Reads the version 4 and 5 layout. The version comes from readSurveyVersion and is not tested
// again here, so it must already have been accepted. For presets the polygon is neither required
// nor read, and data.polygon ends up empty.
bool readSurvey(const QJsonObject &complexObject, int version, bool forPresets, SurveyData &data, QString &errorString)
{
    QList<KeyValidateInfo> keys = {
        {"type", QJsonValue::String, true},
        {"complexItemType", QJsonValue::String, true},
        {"entryLocation", QJsonValue::Double, true},
        {"angle", QJsonValue::Double, true},
        {"flyAlternateTransects", QJsonValue::Bool, false},
    };
    // Version 5 must state how concave polygons are handled. Version 4 may lack the key, and the
    // read at the end then falls back to false.
    if (version == 5) {
        keys.append({"splitConcavePolygons", QJsonValue::Bool, true});
    }
    if (!JsonParsing::validateKeys(complexObject, keys, errorString) || !checkTypes(complexObject, surveyType, "SurveyComplexItem", errorString)
        || !finiteNumbers(complexObject, {"entryLocation", "angle"}, errorString)) {
        return false;
    }
    const int entryLocation = complexObject.value(QStringLiteral("entryLocation")).toInt();
    // An entry location outside 0 to 3 is an error here, whereas readSurveyV3 clamps it into that
    // range. Changing one does not change the other.
    if ((entryLocation < 0) || (entryLocation > 3)) {
        errorString = translate("SurveyComplexItem", "Survey entry location %1 is not one of 0 to 3").arg(entryLocation);
        return false;
    }
    data.polygon.clear();
    if (!forPresets) {
        // The polygon's presence is tested separately from the key list above because it depends
        // on forPresets. readPositions then checks the contents, so a non-array value is caught
        // there.
        if (!JsonParsing::validateRequiredKeys(complexObject, {QStringLiteral("polygon")}, errorString)
            || !readPositions(complexObject.value(QStringLiteral("polygon")), data.polygon, errorString)) {
            return false;
        }
    }
    if (!readTransectStyle(complexObject, forPresets, data.transect, errorString)) {
        return false;
    }
    // The item's own scalar fields are stored only after the polygon and the transect section have
    // been accepted.
    data.version = version;
    data.entryLocation = entryLocation;
    data.angle = complexObject.value(QStringLiteral("angle")).toDouble();
    data.flyAlternateTransects = complexObject.value(QStringLiteral("flyAlternateTransects")).toBool(false);
    data.splitConcavePolygons = complexObject.value(QStringLiteral("splitConcavePolygons")).toBool(false);
    return true;
}

// Reads the layout of versions 2 and 3, in which grid and camera are separate objects and no
// transect section exists. The version range is not checked here; readSurveyVersion has to run
// first.
bool readSurveyV3(const QJsonObject &complexObjectIn, SurveyV3Data &data, QString &errorString)
{
    QJsonObject complexObject = complexObjectIn;
    // Version 2 named the item itself "survey".
    if ((complexObject.value(QStringLiteral("version")).toInt() == 2) && (complexObject.value(QStringLiteral("type")).toString() == QLatin1String("survey"))) {
        // Both keys are rewritten because the required-key check and checkTypes below look for
        // them. After this, a version 2 item is read just like a version 3 one.
        complexObject[QStringLiteral("type")] = QStringLiteral("ComplexItem");
        complexObject[QStringLiteral("complexItemType")] = QString::fromLatin1(surveyType);
    }
    const QList<KeyValidateInfo> keys = {
        {"type", QJsonValue::String, true},
        {"complexItemType", QJsonValue::String, true},
        {"polygon", QJsonValue::Array, true},
        {"grid", QJsonValue::Object, true},
        {"camera", QJsonValue::Object, false},
        {"cameraTriggerDistance", QJsonValue::Double, true},
        {"manualGrid", QJsonValue::Bool, true},
        {"fixedValueIsAltitude", QJsonValue::Bool, true},
        {"hoverAndCapture", QJsonValue::Bool, false},
        {"refly90Degrees", QJsonValue::Bool, false},
        {"cameraTriggerInTurnaround", QJsonValue::Bool, false},
    };
    if (!JsonParsing::validateKeys(complexObject, keys, errorString) || !checkTypes(complexObject, surveyType, "SurveyComplexItem", errorString)
        || !finiteNumbers(complexObject, {"cameraTriggerDistance"}, errorString)) {
        return false;
    }

    // The key checks look at one level only, so the nested grid object needs its own list. The
    // outer check has already ensured that "grid" is an object.
    const QJsonObject grid = complexObject.value(QStringLiteral("grid")).toObject();
    const QList<KeyValidateInfo> gridKeys = {
        {"altitude", QJsonValue::Double, true},   {"relativeAltitude", QJsonValue::Bool, true}, {"angle", QJsonValue::Double, true},
        {"spacing", QJsonValue::Double, true},    {"entryLocation", QJsonValue::Double, false}, {"turnAroundDistance", QJsonValue::Double, true},
    };
    if (!JsonParsing::validateKeys(grid, gridKeys, errorString)
        || !finiteNumbers(grid, {"altitude", "angle", "spacing", "entryLocation", "turnAroundDistance"}, errorString)) {
        return false;
    }

    // This flag is read ahead of the others because it decides whether a camera is needed. With a
    // manual grid the camera object is ignored even if present, and the camera fields in data stay
    // as they were.
    data.manualGrid = complexObject.value(QStringLiteral("manualGrid")).toBool();
    if (!data.manualGrid) {
        // The camera key is optional in the general list, so its absence has to be caught here,
        // where a grid computed from camera values cannot do without it.
        if (!complexObject.contains(QStringLiteral("camera"))) {
            errorString = translate("SurveyComplexItem", "%1 but %2 object is missing").arg(QStringLiteral("manualGrid = false"), QStringLiteral("camera"));
            return false;
        }
        QJsonObject camera = complexObject.value(QStringLiteral("camera")).toObject();
        // Some files carry the side overlap under the key imageSizeOverlap. Its value is moved to
        // imageSideOverlap, replacing any value there, so that the required-key check below finds
        // it.
        if (camera.contains(QStringLiteral("imageSizeOverlap"))) {
            camera[QStringLiteral("imageSideOverlap")] = camera.value(QStringLiteral("imageSizeOverlap"));
            camera.remove(QStringLiteral("imageSizeOverlap"));
        }
        const QList<KeyValidateInfo> cameraKeys = {
            {"groundResolution", QJsonValue::Double, true}, {"imageFrontalOverlap", QJsonValue::Double, true},
            {"imageSideOverlap", QJsonValue::Double, true}, {"sensorWidth", QJsonValue::Double, true},
            {"sensorHeight", QJsonValue::Double, true},     {"resolutionWidth", QJsonValue::Double, true},
            {"resolutionHeight", QJsonValue::Double, true}, {"focalLength", QJsonValue::Double, true},
            {"name", QJsonValue::String, true},             {"orientationLandscape", QJsonValue::Bool, true},
            {"minTriggerInterval", QJsonValue::Double, false},
        };
        if (!JsonParsing::validateKeys(camera, cameraKeys, errorString)
            || !finiteNumbers(camera, {"groundResolution", "imageFrontalOverlap", "imageSideOverlap", "sensorWidth", "sensorHeight", "resolutionWidth",
                                       "resolutionHeight", "focalLength", "minTriggerInterval"},
                              errorString)) {
            return false;
        }
        data.landscape = camera.value(QStringLiteral("orientationLandscape")).toBool();
        data.frontalOverlap = camera.value(QStringLiteral("imageFrontalOverlap")).toInt();
        data.sideOverlap = camera.value(QStringLiteral("imageSideOverlap")).toInt();
        data.sensorWidth = camera.value(QStringLiteral("sensorWidth")).toDouble();
        data.sensorHeight = camera.value(QStringLiteral("sensorHeight")).toDouble();
        data.focalLength = camera.value(QStringLiteral("focalLength")).toDouble();
        data.imageWidth = camera.value(QStringLiteral("resolutionWidth")).toInt();
        data.imageHeight = camera.value(QStringLiteral("resolutionHeight")).toInt();
        // The minimum trigger interval is the one optional camera key, and a file without it
        // yields 0.
        data.minTriggerInterval = camera.value(QStringLiteral("minTriggerInterval")).toDouble(0);
        data.groundResolution = camera.value(QStringLiteral("groundResolution")).toDouble();
        data.cameraName = camera.value(QStringLiteral("name")).toString();
    }
    if (!readPositions(complexObject.value(QStringLiteral("polygon")), data.polygon, errorString)) {
        return false;
    }

    data.hoverAndCapture = complexObject.value(QStringLiteral("hoverAndCapture")).toBool(false);
    data.refly90Degrees = complexObject.value(QStringLiteral("refly90Degrees")).toBool(false);
    // Unlike the two flags above, this one defaults to true: a file that does not mention
    // turnarounds is read as triggering the camera during them.
    data.cameraTriggerInTurnaround = complexObject.value(QStringLiteral("cameraTriggerInTurnaround")).toBool(true);
    data.fixedValueIsAltitude = complexObject.value(QStringLiteral("fixedValueIsAltitude")).toBool();
    data.cameraTriggerDistance = complexObject.value(QStringLiteral("cameraTriggerDistance")).toDouble();
    data.relativeAltitude = grid.value(QStringLiteral("relativeAltitude")).toBool();
    data.angle = grid.value(QStringLiteral("angle")).toDouble();
    data.turnAroundDistance = grid.value(QStringLiteral("turnAroundDistance")).toDouble();
    // A missing entry location becomes 1, and stored numbers are forced into 0 to 3: 7 becomes 3
    // and -2 becomes 0. The later use of this value can therefore count on the range without a
    // check of its own.
    data.entryLocation = std::clamp(grid.value(QStringLiteral("entryLocation")).toInt(1), 0, 3);
    data.altitude = grid.value(QStringLiteral("altitude")).toDouble();
    data.spacing = grid.value(QStringLiteral("spacing")).toDouble();
    return true;
}

// Follows the same scheme as readSurvey, but checks the version itself because there is a single
// layout. For presets the returned polyline is empty.
bool readCorridorScan(const QJsonObject &complexObject, bool forPresets, CorridorScanData &data, QString &errorString)
{
    const QList<KeyValidateInfo> keys = {
        {"version", QJsonValue::Double, true},       {"type", QJsonValue::String, true},       {"complexItemType", QJsonValue::String, true},
        {"CorridorWidth", QJsonValue::Double, true}, {"EntryPoint", QJsonValue::Double, true}, {"polyline", QJsonValue::Array, true},
    };
    if (!JsonParsing::validateKeys(complexObject, keys, errorString)
        || !checkTypes(complexObject, corridorScanType, "CorridorScanComplexItem", errorString)
        || !finiteNumbers(complexObject, {"CorridorWidth", "EntryPoint"}, errorString)) {
        return false;
    }
    const int version = complexObject.value(QStringLiteral("version")).toInt();
    // Exactly version 2 is accepted, with no upgrade of other versions at this level. The nested
    // transect and camera sections have version numbers of their own and can still be older ones.
    if (version != 2) {
        errorString = translate("CorridorScanComplexItem", "%1 complex item version %2 not supported").arg(QLatin1String(corridorScanType)).arg(version);
        return false;
    }
    const int entryPoint = complexObject.value(QStringLiteral("EntryPoint")).toInt();
    if ((entryPoint < 0) || (entryPoint > 3)) {
        errorString = translate("CorridorScanComplexItem", "Corridor entry point %1 is not one of 0 to 3").arg(entryPoint);
        return false;
    }
    data.polyline.clear();
    if (!forPresets && !readPositions(complexObject.value(QStringLiteral("polyline")), data.polyline, errorString)) {
        return false;
    }
    if (!readTransectStyle(complexObject, forPresets, data.transect, errorString)) {
        return false;
    }
    data.corridorWidth = complexObject.value(QStringLiteral("CorridorWidth")).toDouble();
    data.entryPoint = entryPoint;
    return true;
}

// Uses the camera section directly, without a transect section around it. The whole item is always
// read, as there is no preset mode.
bool readStructureScan(const QJsonObject &complexObject, StructureScanData &data, QString &errorString)
{
    const QList<KeyValidateInfo> keys = {
        {"version", QJsonValue::Double, true},        {"type", QJsonValue::String, true},           {"complexItemType", QJsonValue::String, true},
        {"polygon", QJsonValue::Array, true},         {"ScanBottomAlt", QJsonValue::Double, true},  {"StructureHeight", QJsonValue::Double, true},
        {"Layers", QJsonValue::Double, true},         {"CameraCalc", QJsonValue::Object, true},     {"EntranceAltitude", QJsonValue::Double, true},
        {"GimbalPitch", QJsonValue::Double, true},    {"StartFromTop", QJsonValue::Bool, true},
    };
    if (!JsonParsing::validateKeys(complexObject, keys, errorString)
        || !checkTypes(complexObject, structureScanType, "StructureScanComplexItem", errorString)
        || !finiteNumbers(complexObject, {"ScanBottomAlt", "StructureHeight", "Layers", "EntranceAltitude", "GimbalPitch"}, errorString)) {
        return false;
    }
    const int version = complexObject.value(QStringLiteral("version")).toInt();
    if (version != 3) {
        errorString = translate("StructureScanComplexItem", "%1 version %2 not supported").arg(QLatin1String(structureScanType)).arg(version);
        return false;
    }
    // There is no old terrain switch to pass on, hence the false. A camera section below version 2
    // therefore ends up in the relative or absolute frame, according to its old flag.
    if (!readCameraCalc(complexObject.value(QStringLiteral("CameraCalc")).toObject(), false, data.cameraCalc, errorString)
        || !readPositions(complexObject.value(QStringLiteral("polygon")), data.polygon, errorString)) {
        return false;
    }
    data.scanBottomAlt = complexObject.value(QStringLiteral("ScanBottomAlt")).toDouble();
    data.layers = complexObject.value(QStringLiteral("Layers")).toDouble();
    data.structureHeight = complexObject.value(QStringLiteral("StructureHeight")).toDouble();
    data.startFromTop = complexObject.value(QStringLiteral("StartFromTop")).toBool();
    data.entranceAltitude = complexObject.value(QStringLiteral("EntranceAltitude")).toDouble();
    data.gimbalPitch = complexObject.value(QStringLiteral("GimbalPitch")).toDouble();
    return true;
}

namespace {

// Shared by the fixed-wing and VTOL readers, which check the version and tell it which altitude
// keys to expect. useDeprecatedRelAltKeys selects the layout with one relative flag for each of
// the two points instead of one for the pattern.
bool readLandingCommon(const QJsonObject &complexObject, const char *expectedType, bool useDeprecatedRelAltKeys, LandingData &data,
                       QString &errorString)
{
    const QList<KeyValidateInfo> keys = {
        {"version", QJsonValue::Double, true},          {"type", QJsonValue::String, true},
        {"complexItemType", QJsonValue::String, true},  {"loiterCoordinate", QJsonValue::Array, false},
        {"landingApproachCoordinate", QJsonValue::Array, false}, {"useDoChangeSpeed", QJsonValue::Bool, false},
        {"finalApproachSpeed", QJsonValue::Double, false}, {"loiterRadius", QJsonValue::Double, true},
        {"loiterClockwise", QJsonValue::Bool, true},    {"landCoordinate", QJsonValue::Array, true},
        {"stopTakingPhotos", QJsonValue::Bool, false},  {"stopVideoPhotos", QJsonValue::Bool, false},
        {"useLoiterToAlt", QJsonValue::Bool, false},
    };
    if (!JsonParsing::validateKeys(complexObject, keys, errorString)) {
        return false;
    }
    // Either name for the approach point will do, so both are optional in the list above. When
    // neither is present, this second validation with the key marked as required serves to produce
    // the usual missing-key message, naming the newer key.
    if (!complexObject.contains(QStringLiteral("loiterCoordinate")) && !complexObject.contains(QStringLiteral("landingApproachCoordinate"))
        && !JsonParsing::validateKeys(complexObject, {{"landingApproachCoordinate", QJsonValue::Array, true}}, errorString)) {
        return false;
    }
    if (!checkTypes(complexObject, expectedType, "LandingComplexItem", errorString)
        || !finiteNumbers(complexObject, {"finalApproachSpeed", "loiterRadius"}, errorString)) {
        return false;
    }

    // Cleared explicitly because the newer layout has no pair of flags to compare, and a reused
    // structure could still hold true from an earlier read.
    data.mixedRelativeKeys = false;
    if (useDeprecatedRelAltKeys) {
        if (!JsonParsing::validateKeys(complexObject, {{"loiterAltitudeRelative", QJsonValue::Bool, true}, {"landAltitudeRelative", QJsonValue::Bool, true}},
                                       errorString)) {
            return false;
        }
        const bool loiterRelative = complexObject.value(QStringLiteral("loiterAltitudeRelative")).toBool();
        const bool landRelative = complexObject.value(QStringLiteral("landAltitudeRelative")).toBool();
        // The pattern has a single altitude frame, so two flags must become one. Both true gives
        // relative and both false gives absolute. If they differ, for example loiter true and land
        // false, the result is relative and mixedRelativeKeys records that the file disagreed with
        // itself.
        data.mixedRelativeKeys = loiterRelative != landRelative;
        data.altitudesAreRelative = data.mixedRelativeKeys || loiterRelative;
    } else {
        if (!JsonParsing::validateKeys(complexObject, {{"altitudesAreRelative", QJsonValue::Bool, true}}, errorString)) {
            return false;
        }
        data.altitudesAreRelative = complexObject.value(QStringLiteral("altitudesAreRelative")).toBool();
    }

    // If a file has both approach keys, landingApproachCoordinate wins and loiterCoordinate is not
    // read.
    const QJsonValue approachValue = complexObject.contains(QStringLiteral("landingApproachCoordinate"))
                                         ? complexObject.value(QStringLiteral("landingApproachCoordinate"))
                                         : complexObject.value(QStringLiteral("loiterCoordinate"));
    if (!GeoJsonHelper::loadGeoJsonCoordinate(approachValue, true, data.approach, errorString)
        || !GeoJsonHelper::loadGeoJsonCoordinate(complexObject.value(QStringLiteral("landCoordinate")), true, data.landing, errorString)) {
        return false;
    }
    // Altitudes are tested in addition to positions because a QGeoCoordinate without one reports
    // NaN, which would carry through into every height worked out from the approach or landing
    // point.
    if (!onEarth(data.approach) || !onEarth(data.landing) || !std::isfinite(data.approach.altitude()) || !std::isfinite(data.landing.altitude())) {
        errorString = translate("LandingComplexItem", "Landing pattern coordinates are not valid positions.");
        return false;
    }
    data.useDoChangeSpeed = complexObject.value(QStringLiteral("useDoChangeSpeed")).toBool(false);
    // As with the terrain flight speed, the flag separates an approach speed missing from the file
    // from a stored 0.
    data.hasFinalApproachSpeed = complexObject.contains(QStringLiteral("finalApproachSpeed"));
    data.finalApproachSpeed = complexObject.value(QStringLiteral("finalApproachSpeed")).toDouble();
    data.loiterRadius = complexObject.value(QStringLiteral("loiterRadius")).toDouble();
    data.loiterClockwise = complexObject.value(QStringLiteral("loiterClockwise")).toBool();
    // A file without this key is read as having a loiter-to-altitude approach, so only an explicit
    // false selects the plain waypoint.
    data.useLoiterToAlt = complexObject.value(QStringLiteral("useLoiterToAlt")).toBool(true);
    data.stopTakingPhotos = complexObject.value(QStringLiteral("stopTakingPhotos")).toBool(false);
    // The file key is stopVideoPhotos although the field is stopTakingVideo. The key is part of
    // the file format, so renaming it to match the field would make this setting read as false
    // from existing plans.
    data.stopTakingVideo = complexObject.value(QStringLiteral("stopVideoPhotos")).toBool(false);
    return true;
}

} // namespace

// Version 1 has separate relative flags and no valueSetIsDistance key, so that value is set to
// true. Version 2 must supply the key and uses the single altitudesAreRelative flag. Any other
// version is refused.
bool readFixedWingLanding(const QJsonObject &complexObject, LandingData &data, QString &errorString)
{
    if (!JsonParsing::validateKeys(complexObject, {{"version", QJsonValue::Double, true}}, errorString)) {
        return false;
    }
    const int version = complexObject.value(QStringLiteral("version")).toInt();
    if (version == 1) {
        data.valueSetIsDistance = true;
        return readLandingCommon(complexObject, fixedWingLandingType, true, data, errorString);
    }
    if (version == 2) {
        if (!JsonParsing::validateKeys(complexObject, {{"valueSetIsDistance", QJsonValue::Bool, true}}, errorString)) {
            return false;
        }
        data.valueSetIsDistance = complexObject.value(QStringLiteral("valueSetIsDistance")).toBool();
        return readLandingCommon(complexObject, fixedWingLandingType, false, data, errorString);
    }
    errorString = translate("FixedWingLandingComplexItem", "%1 complex item version %2 not supported").arg(QLatin1String(fixedWingLandingType)).arg(version);
    return false;
}

// Version 1 here already uses the single altitudesAreRelative key, unlike version 1 of the
// fixed-wing item, so the version numbers of the two patterns cannot be compared.
// valueSetIsDistance is not set by this reader.
bool readVtolLanding(const QJsonObject &complexObject, LandingData &data, QString &errorString)
{
    if (!JsonParsing::validateKeys(complexObject, {{"version", QJsonValue::Double, true}}, errorString)) {
        return false;
    }
    const int version = complexObject.value(QStringLiteral("version")).toInt();
    if (version == 1) {
        return readLandingCommon(complexObject, vtolLandingType, false, data, errorString);
    }
    errorString = translate("VTOLLandingComplexItem", "%1 complex item version %2 not supported").arg(QLatin1String(vtolLandingType)).arg(version);
    return false;
}

// Checks an item by running its real reader into a local structure that is then discarded, so the
// check and an actual load through these readers accept the same input. Surveys need two steps,
// since the version decides which layout applies.
bool checkComplexItem(const QJsonObject &complexObject, QString &errorString)
{
    const QString type = complexObject.value(QStringLiteral("complexItemType")).toString();
    if (type == QLatin1String(surveyType)) {
        int version = 0;
        if (!readSurveyVersion(complexObject, version, errorString)) {
            return false;
        }
        // Versions 4 and 5 share the transect layout, while 2 and 3 go to the older reader. The
        // false asks for a full item rather than a preset, so polygon, points and items are
        // checked too.
        if (version >= 4) {
            SurveyData data;
            return readSurvey(complexObject, version, false, data, errorString);
        }
        SurveyV3Data data;
        return readSurveyV3(complexObject, data, errorString);
    }
    if (type == QLatin1String(corridorScanType)) {
        CorridorScanData data;
        return readCorridorScan(complexObject, false, data, errorString);
    }
    if (type == QLatin1String(structureScanType)) {
        StructureScanData data;
        return readStructureScan(complexObject, data, errorString);
    }
    if (type == QLatin1String(fixedWingLandingType)) {
        LandingData data;
        return readFixedWingLanding(complexObject, data, errorString);
    }
    if (type == QLatin1String(vtolLandingType)) {
        LandingData data;
        return readVtolLanding(complexObject, data, errorString);
    }
    // A type that none of the branches handles is passed without inspection. True therefore means
    // that no reader objected, not that the type is known.
    return true;
}

} // namespace PatternFileReader
