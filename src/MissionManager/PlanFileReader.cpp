/*
 * Checks a plan document from the outside in and fills a PlanFileData: size, JSON syntax and
 * top-level keys first, then the mission, geofence and rally sections in that order. The first
 * problem ends the read with false and a text in errorString, while a fence or rally section in
 * the dropped version 1 format returns true and at most leaves a warning. The mission is checked
 * but kept as JSON, whereas fence and rally points become plain entries. read sets data.root last;
 * after a failure the other fields may be partly filled and must not be used.
 */
#include "PlanFileReader.h"

#include "GeoJsonHelper.h"
#include "PatternFileReader.h"
#include "JsonParsing.h"
#include "MOXNumberText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cmath>

namespace PlanFileReaderDetail {

// Free functions have no tr() of their own, so the text is looked up under a fixed context. The
// lookup needs the text as it stands in the source: placeholders such as %1 are filled in after
// this call, not before.
QString readerText(const char *text)
{
    return QCoreApplication::translate("PlanFileReader", text);
}

// The finite test is needed because the floor of infinity is infinity, which would pass as whole.
// 3.0 and -2.0 pass; 3.5, NaN and infinity do not.
bool wholeNumber(double value)
{
    return std::isfinite(value) && (std::floor(value) == value);
}

// Checks the two keys that polygons and circles share. inclusion is written only on success, and
// kind goes into the message untranslated.
bool readFenceShapeHeader(const QJsonObject &shape, const char *kind, bool &inclusion, QString &errorString)
{
    const QList<JsonParsing::KeyValidateInfo> keys{{"version", QJsonValue::Double, true}, {"inclusion", QJsonValue::Bool, true}};
    if (!JsonParsing::validateKeys(shape, keys, errorString)) {
        return false;
    }
    // Compared as a double, so 1.5 is refused instead of being cut to 1.
    if (shape.value(QStringLiteral("version")).toDouble() != 1) {
        errorString = readerText("GeoFence %1 only supports version %2").arg(QString::fromLatin1(kind)).arg(1);
        return false;
    }
    inclusion = shape.value(QStringLiteral("inclusion")).toBool();
    return true;
}

// The limits themselves are valid: latitude 90 and longitude -180 pass, latitude 90.1 does not.
// The altitude is not looked at, so a coordinate without one passes, while a default-constructed
// coordinate fails on its NaN latitude.
bool finiteCoordinate(const QGeoCoordinate &coordinate)
{
    return std::isfinite(coordinate.latitude()) && std::isfinite(coordinate.longitude()) && (std::abs(coordinate.latitude()) <= 90)
        && (std::abs(coordinate.longitude()) <= 180);
}

} // namespace PlanFileReaderDetail

using namespace PlanFileReaderDetail;

namespace PlanFileReader {

bool read(const QByteArray &jsonBytes, PlanFileData &data, QString &errorString)
{
    // Nothing of an earlier read may survive in data. readMission also relies on this: it leaves
    // vehicleType alone when the file has none, and the -1 set here then stands.
    data = PlanFileData();
    // Tested ahead of the parser, so an oversized file costs no memory for a parsed document. A
    // file of exactly 67108864 bytes still passes, and the message gives the limit as 64 MB.
    if (jsonBytes.size() > maxFileBytes) {
        errorString = readerText("The plan file is larger than %1 MB.").arg(maxFileBytes / (1024 * 1024));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(jsonBytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        errorString = QStringLiteral("%1 (offset %2)").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    // A JSON array also parses without error, but its object() would be empty and the user would
    // be told of a missing key instead of the real cause.
    if (!document.isObject()) {
        errorString = readerText("The plan file does not hold a JSON object.");
        return false;
    }
    const QJsonObject root = document.object();

    // Checked ahead of the other keys, so a file that lacks several of them is reported for this
    // one first.
    if (!JsonParsing::validateKeys(root, {{"groundStation", QJsonValue::String, true}}, errorString)) {
        return false;
    }
    if (!JsonParsing::validateKeys(root, {{"fileType", QJsonValue::String, true}, {"version", QJsonValue::Double, true}}, errorString)) {
        return false;
    }
    const QString fileType = root.value(QStringLiteral("fileType")).toString();
    if (fileType != QStringLiteral("Plan")) {
        errorString = readerText("Incorrect file type key expected:%1 actual:%2").arg(QStringLiteral("Plan"), fileType);
        return false;
    }
    // The version stays a double for both comparisons: 0.9 is too old and 1.5 is too new, where a
    // cast to int would let 1.5 pass as 1.
    const double version = root.value(QStringLiteral("version")).toDouble();
    if (version < planFileVersion) {
        errorString = readerText("File version %1 is no longer supported").arg(MOXNumberText::significant(version, QLocale::FloatingPointShortest));
        return false;
    }
    if (version > planFileVersion) {
        errorString = readerText("File version %1 is newer than current supported version %2").arg(version).arg(planFileVersion);
        return false;
    }
    const QList<JsonParsing::KeyValidateInfo> sections{
        {"mission", QJsonValue::Object, true},
        {"geoFence", QJsonValue::Object, true},
        {"rallyPoints", QJsonValue::Object, true},
    };
    if (!JsonParsing::validateKeys(root, sections, errorString)) {
        return false;
    }

    // The mission texts get their prefix here, hence the separate string. The fence and rally
    // readers write to errorString themselves.
    QString sectionError;
    if (!readMission(root.value(QStringLiteral("mission")).toObject(), data, sectionError)) {
        errorString = readerText("Mission: %1").arg(sectionError);
        return false;
    }
    if (!readGeoFence(root.value(QStringLiteral("geoFence")).toObject(), data.geoFence, data.warnings, errorString)) {
        return false;
    }
    if (!readRallyPoints(root.value(QStringLiteral("rallyPoints")).toObject(), data.rallyPoints, data.warnings, errorString)) {
        return false;
    }
    data.root = root;
    return true;
}

// Checks the mission section down to each item. Parsed simple items are dropped again after the
// check: what is kept is the section's JSON, which the plan's items are built from later.
// data.mission and data.itemCount are set only once the whole section has passed, while the
// firmware and vehicle types are set as soon as they are read.
bool readMission(const QJsonObject &mission, PlanFileData &data, QString &errorString)
{
    // Keys marked false may be missing, which is why the code below asks contains() before it
    // reads one of them.
    const QList<JsonParsing::KeyValidateInfo> keys{
        {"version", QJsonValue::Double, false},
        {"firmwareType", QJsonValue::Double, true},
        {"vehicleType", QJsonValue::Double, false},
        {"cruiseSpeed", QJsonValue::Double, false},
        {"hoverSpeed", QJsonValue::Double, false},
        {"globalPlanAltitudeMode", QJsonValue::Double, false},
        {"plannedHomePosition", QJsonValue::Array, true},
        {"items", QJsonValue::Array, true},
    };
    if (!JsonParsing::validateKeys(mission, keys, errorString)) {
        return false;
    }
    // Only a newer version is refused. A mission with version 1 or with none goes through the same
    // checks as version 2.
    if (mission.contains(QStringLiteral("version")) && (mission.value(QStringLiteral("version")).toDouble() > missionVersion)) {
        errorString = readerText("Mission version %1 is newer than the supported version %2").arg(MOXNumberText::significant(mission.value(QStringLiteral("version")).toDouble(), QLocale::FloatingPointShortest)).arg(missionVersion);
        return false;
    }
    // 0 to 255 is what MAVLink's one-byte type field can carry. The range has to be tested before
    // the cast, since casting a double that does not fit an int is undefined.
    const double firmwareType = mission.value(QStringLiteral("firmwareType")).toDouble();
    if (!wholeNumber(firmwareType) || (firmwareType < 0) || (firmwareType > 255)) {
        errorString = readerText("Value %1 of key %2 is not a MAVLink autopilot type").arg(MOXNumberText::significant(firmwareType, QLocale::FloatingPointShortest)).arg(QStringLiteral("firmwareType"));
        return false;
    }
    data.firmwareType = static_cast<int>(firmwareType);
    if (mission.contains(QStringLiteral("vehicleType"))) {
        const double vehicleType = mission.value(QStringLiteral("vehicleType")).toDouble();
        if (!wholeNumber(vehicleType) || (vehicleType < 0) || (vehicleType > 255)) {
            errorString = readerText("Value %1 of key %2 is not a MAVLink vehicle type").arg(MOXNumberText::significant(vehicleType, QLocale::FloatingPointShortest)).arg(QStringLiteral("vehicleType"));
            return false;
        }
        data.vehicleType = static_cast<int>(vehicleType);
    }
    // The mode is only checked here and gets no field of its own; it stays available in
    // data.mission.
    if (mission.contains(QStringLiteral("globalPlanAltitudeMode"))) {
        const double mode = mission.value(QStringLiteral("globalPlanAltitudeMode")).toDouble();
        if (!wholeNumber(mode) || (mode < 0) || (mode > 5)) {
            errorString = readerText("Value %1 of key %2 is not an altitude frame").arg(MOXNumberText::significant(mode, QLocale::FloatingPointShortest)).arg(QStringLiteral("globalPlanAltitudeMode"));
            return false;
        }
    }
    // Read only to prove that the position can be loaded. The value is not stored apart from the
    // JSON.
    QGeoCoordinate home;
    if (!GeoJsonHelper::loadGeoJsonCoordinate(mission.value(QStringLiteral("plannedHomePosition")), true, home, errorString)) {
        return false;
    }

    const QJsonArray items = mission.value(QStringLiteral("items")).toArray();
    // Refused before the loop, so that a plan with far too many items does not cost the parsing of
    // each one first.
    if (items.count() > maxMissionItems) {
        errorString = tooManyItemsText(items.count());
        return false;
    }
    // Filled with the ids of the simple items as they are read; jump targets are looked up among
    // its keys.
    QHash<int, int> sequenceOfDoJumpId;
    // A jump may point to an item further down the list, whose id is not known yet, so the targets
    // are collected here and looked up after the loop.
    QList<QPair<int, int>> jumps;  // (item index, target do-jump id)
    // A provisional count: a complex item takes one number here, however many mission items it
    // stands for once built. A simple, a complex and another simple item get 1, 2 and 3.
    int nextSequenceNumber = 1;
    for (int i = 0; i < items.count(); i++) {
        if (!items.at(i).isObject()) {
            errorString = readerText("Mission item %1 is not an object").arg(i);
            return false;
        }
        const QJsonObject item = items.at(i).toObject();
        if (!JsonParsing::validateKeys(item, {{"type", QJsonValue::String, true}}, errorString)) {
            return false;
        }
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String(MissionItemParser::typeSimpleItemValue)) {
            MissionItemData itemData;
            if (!MissionItemParser::parseJson(item, nextSequenceNumber, itemData, errorString)) {
                return false;
            }
            // The first item with an id keeps it; a later item with the same id is accepted and
            // does not replace the entry.
            if (!sequenceOfDoJumpId.contains(itemData.doJumpId)) {
                sequenceOfDoJumpId.insert(itemData.doJumpId, nextSequenceNumber);
            }
            if (itemData.command == 177 /* MAV_CMD_DO_JUMP */) {
                // The parameter is a double and may be NaN or huge. The bound of 1e9 keeps the
                // cast below within an int, which ends near 2.1e9, so a target of 5e9 is reported
                // as an id that was not found.
                const double target = itemData.params[0];
                if (!std::isfinite(target) || (std::abs(target) > 1e9)) {
                    errorString = readerText("Could not find doJumpId: %1").arg(MOXNumberText::significant(target, QLocale::FloatingPointShortest));
                    return false;
                }
                jumps.append({i, static_cast<int>(target)});
            }
            nextSequenceNumber++;
        } else if (type == QLatin1String("ComplexItem")) {
            if (!JsonParsing::validateKeys(item, {{"complexItemType", QJsonValue::String, true}}, errorString)) {
                return false;
            }
            // The patterns this program knows are checked whole here; the item takes the values
            // when it is built, and its items are numbered then.
            if (!PatternFileReader::checkComplexItem(item, errorString)) {
                return false;
            }
            nextSequenceNumber++;
        } else {
            errorString = readerText("Unknown item type: %1").arg(type);
            return false;
        }
    }
    // With ids 1, 2 and 3 in the list, a jump to 3 passes wherever it stands, while a jump to 7
    // fails the whole mission.
    for (const auto &jump : std::as_const(jumps)) {
        if (!sequenceOfDoJumpId.contains(jump.second)) {
            errorString = readerText("Could not find doJumpId: %1").arg(jump.second);
            return false;
        }
    }
    data.mission = mission;
    data.itemCount = static_cast<int>(items.count());
    return true;
}

// Works out the memory figure from the two limits: 100000 items of 8192 bytes are 819200000 bytes,
// which whole division turns into 781 MB. The product is formed as qint64 because an int would
// overflow from 262144 items on, should the limit be raised that far.
QString tooManyItemsText(qsizetype itemCount)
{
    return readerText("The plan has %1 mission items; a plan may have at most %2, which take up to %3 MB of memory while it is open.")
        .arg(itemCount)
        .arg(maxMissionItems)
        .arg(qint64(maxMissionItems) * maxBytesPerMissionItem / (1024 * 1024));
}

// Fills the fence from a version 2 section. After a failure it may still hold the shapes read
// before the bad one, so a caller has to drop it when this returns false.
bool readGeoFence(const QJsonObject &geoFence, GeoFencePlanData &fence, QStringList &warnings, QString &errorString)
{
    fence = GeoFencePlanData();
    // A section without a version counts as version 1. An empty section passes without a warning,
    // since there is no fence in it to lose.
    const double version = geoFence.value(QStringLiteral("version")).toDouble(1);
    if (!geoFence.contains(QStringLiteral("version")) || (version == 1)) {
        // The first fence format described the fence through vehicle parameters; nothing of it
        // can be carried over, and the user is told so rather than finding the fence gone.
        if (!geoFence.isEmpty()) {
            warnings.append(readerText("The plan file's geofence is in a format no longer supported (version 1) and was not loaded."));
        }
        return true;
    }
    const QList<JsonParsing::KeyValidateInfo> keys{
        {"version", QJsonValue::Double, true},
        {"polygons", QJsonValue::Array, true},
        {"circles", QJsonValue::Array, true},
        {"breachReturn", QJsonValue::Array, false},
    };
    if (!JsonParsing::validateKeys(geoFence, keys, errorString)) {
        return false;
    }
    // Version 1 has returned above, so this refuses all other versions, 3 as well as 1.5.
    if (version != geoFenceVersion) {
        errorString = readerText("GeoFence supports version %1").arg(geoFenceVersion);
        return false;
    }
    for (const QJsonValue &value : geoFence.value(QStringLiteral("polygons")).toArray()) {
        if (!value.isObject()) {
            errorString = readerText("GeoFence polygon not stored as object");
            return false;
        }
        const QJsonObject shape = value.toObject();
        GeoFencePolygonEntry polygon;
        if (!readFenceShapeHeader(shape, "Polygon", polygon.inclusion, errorString)) {
            return false;
        }
        // The loader hands the vertices over as variants. Each is unpacked and checked for its
        // range before it is kept, so one bad vertex fails the section.
        QVariantList vertices;
        if (!GeoJsonHelper::loadGeoJsonCoordinateArray(shape.value(QStringLiteral("polygon")), vertices, errorString)) {
            return false;
        }
        for (const QVariant &vertex : std::as_const(vertices)) {
            const QGeoCoordinate coordinate = vertex.value<QGeoCoordinate>();
            if (!finiteCoordinate(coordinate)) {
                errorString = readerText("GeoFence polygon has a vertex that is not a valid coordinate");
                return false;
            }
            polygon.vertices.append(coordinate);
        }
        // Fewer than three vertices enclose no area.
        if (polygon.vertices.count() < 3) {
            errorString = readerText("GeoFence polygon needs at least 3 vertices, it has %1").arg(polygon.vertices.count());
            return false;
        }
        fence.polygons.append(polygon);
    }
    for (const QJsonValue &value : geoFence.value(QStringLiteral("circles")).toArray()) {
        if (!value.isObject()) {
            errorString = readerText("GeoFence circle not stored as object");
            return false;
        }
        const QJsonObject shape = value.toObject();
        GeoFenceCircleEntry circle;
        if (!readFenceShapeHeader(shape, "Circle", circle.inclusion, errorString)) {
            return false;
        }
        if (!JsonParsing::validateKeys(shape, {{"circle", QJsonValue::Object, true}}, errorString)) {
            return false;
        }
        // The geometry lies one level below the version and inclusion keys, in an object of its
        // own, and so needs its own key check.
        const QJsonObject circleObject = shape.value(QStringLiteral("circle")).toObject();
        if (!JsonParsing::validateKeys(circleObject, {{"center", QJsonValue::Array, true}, {"radius", QJsonValue::Double, true}}, errorString)) {
            return false;
        }
        if (!GeoJsonHelper::loadGeoJsonCoordinate(circleObject.value(QStringLiteral("center")), false, circle.center, errorString)) {
            return false;
        }
        circle.radius = circleObject.value(QStringLiteral("radius")).toDouble();
        // A NaN radius would slip past the comparison with 0, as comparisons with NaN are false,
        // so it takes the finite test to stop it. A radius of 0 is refused and 0.5 passes.
        if (!finiteCoordinate(circle.center) || !std::isfinite(circle.radius) || (circle.radius <= 0)) {
            errorString = readerText("GeoFence circle needs a valid centre and a radius above 0");
            return false;
        }
        fence.circles.append(circle);
    }
    // Optional: without the key the coordinate stays default-constructed, and so invalid, which
    // tells that the fence has no return point.
    if (geoFence.contains(QStringLiteral("breachReturn"))) {
        if (!GeoJsonHelper::loadGeoJsonCoordinate(geoFence.value(QStringLiteral("breachReturn")), true, fence.breachReturn, errorString)) {
            return false;
        }
    }
    return true;
}

// Reads both supported formats into the same entries: in version 2 a point is a bare coordinate,
// in version 3 an object with a coordinate and a frame.
bool readRallyPoints(const QJsonObject &rallyPoints, QList<RallyPointEntry> &points, QStringList &warnings, QString &errorString)
{
    points.clear();
    // A missing version reads as 0 here, not 1, so unlike the geofence such a section goes on to
    // the key check and is refused there. The warning is given only if there were points to lose.
    if (rallyPoints.value(QStringLiteral("version")).toDouble() == 1) {
        if (!rallyPoints.value(QStringLiteral("points")).toArray().isEmpty()) {
            warnings.append(readerText("The plan file's rally points are in a format no longer supported (version 1) and were not loaded."));
        }
        return true;
    }
    if (!JsonParsing::validateKeys(rallyPoints, {{"version", QJsonValue::Double, true}, {"points", QJsonValue::Array, true}}, errorString)) {
        return false;
    }
    const double version = rallyPoints.value(QStringLiteral("version")).toDouble();
    // The comparison is exact, so a version of 2.5 is refused along with 1.5 and 4.
    if ((version != 2) && (version != rallyPointsVersion)) {
        errorString = readerText("Rally Points supports versions %1 to %2").arg(2).arg(rallyPointsVersion);
        return false;
    }
    // A bad point fails the whole section ("Rally: " and why); no point of it is kept.
    const auto failPoint = [&points, &errorString](const QString &why) {
        points.clear();
        errorString = readerText("Rally: %1").arg(why);
        // The fixed false lets a caller clear the list, set the text and leave in one return
        // statement.
        return false;
    };
    for (const QJsonValue &value : rallyPoints.value(QStringLiteral("points")).toArray()) {
        RallyPointEntry point;
        // Kept apart from errorString so that failPoint can put its prefix in front.
        QString pointError;
        if (version == 2) {
            if (!GeoJsonHelper::loadGeoJsonCoordinate(value, true, point.coordinate, pointError)) {
                return failPoint(pointError);
            }
            // Version 2 stores no frame with a point; its altitude is taken as relative to home.
            point.frame = 3;  // MAV_FRAME_GLOBAL_RELATIVE_ALT
        } else {
            if (!value.isObject()) {
                return failPoint(readerText("Each point must be an object"));
            }
            const QJsonObject object = value.toObject();
            if (!JsonParsing::validateKeys(object, {{"coordinate", QJsonValue::Array, true}, {"frame", QJsonValue::Double, true}}, pointError)) {
                return failPoint(pointError);
            }
            if (!GeoJsonHelper::loadGeoJsonCoordinate(object.value(QStringLiteral("coordinate")), true, point.coordinate, pointError)) {
                return failPoint(pointError);
            }
            // toInt gives the default for a number that is not whole, so 3.5 becomes -1 and is
            // refused instead of passing as 3.
            const int frame = object.value(QStringLiteral("frame")).toInt(-1);
            if ((frame != 0) && (frame != 3) && (frame != 10)) {
                return failPoint(readerText("Unsupported frame %1").arg(frame));
            }
            point.frame = frame;
        }
        // Done after the branches, so points of both versions pass the same range check before
        // they are kept.
        if (!finiteCoordinate(point.coordinate)) {
            return failPoint(readerText("Rally point is not a valid coordinate"));
        }
        points.append(point);
    }
    return true;
}

} // namespace PlanFileReader
