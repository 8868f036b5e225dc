/*
 * Turns a mission's item list into the markers, labels and legs of the 3D view. Both layout passes
 * walk the list in order, convert each place to metres from the scene reference and then to scene
 * units, ten to the metre, and hand over the finished lists in one go. Nothing is kept between
 * calls, so a changed mission, home, reference or altitude bias needs a new call. Places that
 * cannot be converted are counted as skipped rather than drawn.
 */
#include "Viewer3DMissionLayout.h"

#include "Fact.h"
#include "MOXGeo.h"
#include "QmlObjectListModel.h"
#include "SimpleMissionItem.h"
#include "Viewer3DInstancing.h"
#include "Viewer3DLabelGeometry.h"
#include "VisualMissionItem.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QQuaternion>

#include <cmath>
#include <optional>

namespace {

// MAVLink command numbers, fixed by the protocol and compared with what commandOf() returns.
constexpr int kNavWaypoint = 16;
constexpr int kNavReturnToLaunch = 20;
constexpr int kNavTakeoff = 22;
constexpr int kDoSetRoiLocation = 195;
constexpr int kDoSetRoi = 201;
constexpr float kLegWidth = 8.0f;

// The letters are the 3D view's texts, translated in its own context.
QString letter(const char *text)
{
    return QCoreApplication::translate("Viewer3DVehicleItems", text);
}

// The item's MAVLink command, -1 for an item that has none (a complex item).
int commandOf(QObject *item)
{
    if (auto *simple = qobject_cast<SimpleMissionItem *>(item)) {
        return simple->command();
    }
    // Objects of other classes can still take part through a "command" property. The -1 matches
    // none of the commands above, so such an item gets no marker.
    const QVariant command = item ? item->property("command") : QVariant();
    return command.isValid() ? command.toInt() : -1;
}

// Heights are always metres: the raw value, whatever the units setting shows.
double altitudeOf(QObject *item)
{
    auto *simple = qobject_cast<SimpleMissionItem *>(item);
    Fact *altitude = simple ? simple->altitude() : nullptr;
    // Not-a-number rather than 0 for a missing height: toLocal() then refuses the item instead of
    // placing it at height 0.
    return altitude ? altitude->rawValue().toDouble() : std::nan("");
}

QGeoCoordinate coordinateOf(QObject *item)
{
    auto *visual = qobject_cast<VisualMissionItem *>(item);
    // The fallback reads the property through `item`, which must not be null here; the layout
    // passes drop null items first.
    return visual ? visual->coordinate() : item->property("coordinate").value<QGeoCoordinate>();
}

// The launch item heads the list; it is the mission's settings, not a place to fly to.
bool isLaunchItem(QObject *item, int index)
{
    auto *visual = qobject_cast<VisualMissionItem *>(item);
    return (index == 0) && !(visual && visual->isSimpleItem());
}

bool isTakeoffItem(QObject *item)
{
    auto *visual = qobject_cast<VisualMissionItem *>(item);
    return visual && visual->isTakeoffItem();
}

// East and north of the reference and the height, metres, or nothing when any is not a number.
// As the 3D view's coordinate type gives them (single precision).
struct Local
{
    double x = 0;
    double y = 0;
    double z = 0;
};

std::optional<Local> toLocal(const QGeoCoordinate &coordinate, double altitude, const QGeoCoordinate &gpsRef)
{
    if (!coordinate.isValid() || !std::isfinite(altitude)) {
        return std::nullopt;
    }
    const QVector3D enu = MOXGeo::convertGeoToEnu(QGeoCoordinate(coordinate.latitude(), coordinate.longitude(), altitude), gpsRef);
    if (!std::isfinite(enu.x()) || !std::isfinite(enu.y())) {
        return std::nullopt;
    }
    // The height is the altitude as given, not the converted up component.
    return Local{enu.x(), enu.y(), altitude};
}

QVector3D scenePosition(const Local &local, double altitudeBias)
{
    // The bias is in metres and is added before scaling: altitude 20 with bias 1.5 gives a scene
    // height of 215.
    return QVector3D(float(local.x * 10), float(local.y * 10), float((local.z + altitudeBias) * 10));
}

QGeoCoordinate returnCoordinate(QObject *item, const QGeoCoordinate &home)
{
    return home.isValid() ? home : coordinateOf(item);
}

QmlObjectListModel *listOf(QObject *visualItems)
{
    // An object that is not such a list gives null; the passes then hand over empty lists, which
    // clears what was drawn.
    return qobject_cast<QmlObjectListModel *>(visualItems);
}

} // namespace

Viewer3DMissionLayout::Viewer3DMissionLayout(QObject *parent)
    : QObject(parent)
{
}

QString Viewer3DMissionLayout::itemName(QObject *item)
{
    if (!item) {
        return QStringLiteral("null");
    }
    auto *visual = qobject_cast<VisualMissionItem *>(item);
    const int command = commandOf(item);
    // Tested first, so a return item gets its letter even when it specifies no coordinate; the
    // same holds for the takeoff test below. The abbreviation is compared untranslated, while the
    // result is translated.
    if ((visual && visual->abbreviation() == QLatin1String("L")) || command == kNavReturnToLaunch) {
        return letter("L");
    }
    if (isTakeoffItem(item)) {
        return letter("T");
    }
    if (visual && visual->specifiesCoordinate()) {
        switch (command) {
        case kNavWaypoint:
            return letter("W");
        case kNavTakeoff:
            return letter("T");
        case kDoSetRoiLocation:
        case kDoSetRoi:
            return letter("R");
        default:
            break;
        }
    }
    // The text "null", not a null string. waypointColor() gives it black, and layOutPath() passes
    // over items with this name.
    return QStringLiteral("null");
}

bool Viewer3DMissionLayout::isItemAcceptable(QObject *item)
{
    switch (commandOf(item)) {
    case kNavWaypoint:
    case kNavReturnToLaunch:
    case kNavTakeoff:
    case kDoSetRoiLocation:
    case kDoSetRoi:
        return true;
    default:
        return false;
    }
}

QColor Viewer3DMissionLayout::waypointColor(const QString &name)
{
    // Compared with the translated letters, because itemName() returns them translated.
    if (name == letter("T")) {
        return QColor(QStringLiteral("green"));
    }
    if (name == letter("R")) {
        return QColor(QStringLiteral("red"));
    }
    if (name == letter("L")) {
        return QColor(QStringLiteral("orange"));
    }
    return QColor(QStringLiteral("black"));
}

QVariantMap Viewer3DMissionLayout::layOutMarkers(QObject *visualItems, const QGeoCoordinate &gpsRef, const QGeoCoordinate &home,
                                                 double altitudeBias, Viewer3DInstancing *cones, Viewer3DLabelGeometry *labels) const
{
    QList<Viewer3DInstanceEntry> entries;
    QList<Viewer3DLabelGeometry::Label> texts;
    bool rtlActive = false;
    int skipped = 0;
    double previousAltitude = std::nan("");
    double takeoffAltitude = std::nan("");
    const QString launch = letter("L");
    const QString waypoint = letter("W");
    const QString takeoff = letter("T");
    // A quarter turn about x takes the mesh's y axis to the scene's z axis, which is up here.
    const QQuaternion upright = QQuaternion::fromEulerAngles(90, 0, 0);
    if (QmlObjectListModel *items = listOf(visualItems)) {
        entries.reserve(items->count());
        texts.reserve(items->count());
        for (int i = 0; i < items->count(); ++i) {
            QObject *item = items->get(i);
            if (!item || isLaunchItem(item, i) || !isItemAcceptable(item)) {
                continue;
            }
            const QString name = itemName(item);
            QGeoCoordinate coordinate = coordinateOf(item);
            double altitude = altitudeOf(item);
            if (commandOf(item) == kNavReturnToLaunch) {
                rtlActive = true;
                coordinate = returnCoordinate(item, home);
                // With no waypoint before it: the takeoff's height, else home's (0 above home).
                altitude = std::isfinite(previousAltitude) ? previousAltitude : (std::isfinite(takeoffAltitude) ? takeoffAltitude : 0.0);
            }
            const std::optional<Local> local = toLocal(coordinate, altitude, gpsRef);
            // A skipped item does not reach the height bookkeeping below, so a later return does
            // not take its altitude.
            if (!local) {
                ++skipped;
                continue;
            }
            auto *visual = qobject_cast<VisualMissionItem *>(item);
            const int sequenceNumber = visual ? visual->sequenceNumber() : item->property("sequenceNumber").toInt();
            // The label's height leaves out the bias, since the label geometry adds its own
            // altitude shift, while the cone's position includes it. For altitude 20 and bias 2,
            // the label anchor is at 200 and the cone at 220.
            texts.append({QVector3D(float(local->x * 10), float(local->y * 10), float(local->z * 10)),
                          name == waypoint ? QString::number(sequenceNumber) : name});
            entries.append({scenePosition(*local, altitudeBias), QVector3D(0.1f, 0.1f, 0.1f), upright, waypointColor(name)});
            // Heights remembered for a later return. Takeoff at 10, waypoint at 30, region of
            // interest at 5, then return: the return marker stands at 30, as the region of
            // interest changes neither value.
            if (name == launch || name == waypoint) {
                previousAltitude = altitude;
            } else if (name == takeoff) {
                takeoffAltitude = altitude;
            }
        }
    }
    if (labels) {
        labels->setLabels(texts);
    }
    if (cones) {
        // The selection is an index into the old entries and could point at a different marker in
        // the new ones.
        cones->setSelectedIndex(-1);
        cones->setEntries(entries);
    }
    return {{QStringLiteral("rtlActive"), rtlActive}, {QStringLiteral("skipped"), skipped}};
}

int Viewer3DMissionLayout::layOutPath(QObject *visualItems, const QGeoCoordinate &gpsRef, const QGeoCoordinate &home, double altitudeBias,
                                      Viewer3DInstancing *path) const
{
    QList<Viewer3DInstanceEntry> entries;
    int skipped = 0;
    const QString launch = letter("L");
    const QString waypoint = letter("W");
    const QColor returnColor(QStringLiteral("red"));
    const QColor legColor(QStringLiteral("orange"));
    if (QmlObjectListModel *items = listOf(visualItems)) {
        entries.reserve(items->count());
        QObject *previous = nullptr;
        for (int i = 0; i < items->count(); ++i) {
            QObject *item = items->get(i);
            if (!item || isLaunchItem(item, i)) {
                continue;
            }
            // A takeoff starts the path, or starts it afresh, without a leg leading to it. Until
            // one is found, the other items are passed over.
            if (isTakeoffItem(item)) {
                previous = item;
                continue;
            }
            if (!previous) {
                continue;
            }
            const QString name = itemName(item);
            // Items of other kinds do not break the path: a region of interest between two
            // waypoints leaves one leg joining them.
            if (name != waypoint && name != launch) {
                continue;
            }
            const bool returnToLaunch = commandOf(item) == kNavReturnToLaunch;
            const double previousAltitude = altitudeOf(previous);
            const std::optional<Local> start = toLocal(coordinateOf(previous), previousAltitude, gpsRef);
            // The return leg is level: it ends above home at the altitude of the item it starts
            // from. After a waypoint at 30 it runs from 30 to 30.
            const std::optional<Local> end = returnToLaunch ? toLocal(returnCoordinate(item, home), previousAltitude, gpsRef)
                                                            : toLocal(coordinateOf(item), altitudeOf(item), gpsRef);
            if (!start || !end) {
                ++skipped;
                // A leg that cannot end here leaves the path where it was.
                if (end) {
                    // Here only the start was unusable, so the path goes on from this item;
                    // otherwise each later leg would fail from the same start. With waypoint 2
                    // lacking a position, the leg 1 to 2 is skipped and 1 to 3 is drawn.
                    previous = item;
                }
                continue;
            }
            if (const std::optional<Viewer3DInstanceEntry> leg = Viewer3DInstancing::lineSegmentEntry(
                    scenePosition(*start, altitudeBias), scenePosition(*end, altitudeBias), kLegWidth, returnToLaunch ? returnColor : legColor)) {
                // No entry for a segment is not counted as skipped, and the path still moves on to
                // this item.
                entries.append(*leg);
            }
            previous = item;
        }
    }
    if (path) {
        path->setEntries(entries);
    }
    return skipped;
}
