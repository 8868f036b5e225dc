/*
 * Keeps the typed texts and a snapshot of one plan item, and works out everything else on demand.
 * The target is parsed and projected from the snapshot at each read, and the staleness check
 * compares the snapshot with a fresh one, so stateChanged tells QML to read it all again.
 * captureReference() has to succeed before insert() can, and changing the controller drops the
 * snapshot.
 */
#include "DroviBearingWaypointModel.h"

#include "MissionController.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "VisualMissionItem.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// QString::number ignores the user's locale, so the decimal separator is a point: 47.5 gives
// "47.50000000".
QString degreesText(double value)
{
    return QString::number(value, 'f', 8);
}

} // namespace

bool DroviBearingWaypointModel::Reference::sameAs(const Reference &other) const
{
    // Two invalid references do not count as the same. The item count reveals items added or
    // removed after the reference, which leave its index as it was. Altitude is not compared, so
    // changing it alone does not make the reference differ.
    return isValid() && other.isValid() && item == other.item && index == other.index && itemCount == other.itemCount
           && sequenceNumber == other.sequenceNumber && coordinate.latitude() == other.coordinate.latitude()
           && coordinate.longitude() == other.coordinate.longitude();
}

DroviBearingWaypointModel::DroviBearingWaypointModel(QObject *parent)
    : QObject(parent)
{
}

void DroviBearingWaypointModel::setMissionController(MissionController *missionController)
{
    if (missionController == _missionController) {
        return;
    }
    if (_missionController) {
        _missionController->disconnect(this);
        _missionController->visualItems()->disconnect(this);
    }
    _missionController = missionController;
    if (_missionController) {
        connect(_missionController, &MissionController::planViewStateChanged, this, &DroviBearingWaypointModel::stateChanged);
        connect(_missionController, &MissionController::syncInProgressChanged, this, &DroviBearingWaypointModel::stateChanged);
        connect(_missionController->visualItems(), &QmlObjectListModel::countChanged, this, &DroviBearingWaypointModel::stateChanged);
    }
    // The snapshot belongs to the previous controller's plan, so a new capture is needed before
    // inserting.
    _captured = Reference();
    emit missionControllerChanged();
    emit stateChanged();
}

void DroviBearingWaypointModel::setBearingText(const QString &text)
{
    // Unchanged text emits nothing and keeps the failure message; a real edit clears the message,
    // which was about the old input.
    if (text != _bearingText) {
        _bearingText = text;
        _setFailureText(QString());
        emit stateChanged();
    }
}

void DroviBearingWaypointModel::setDistanceText(const QString &text)
{
    if (text != _distanceText) {
        _distanceText = text;
        _setFailureText(QString());
        emit stateChanged();
    }
}

bool DroviBearingWaypointModel::referenceStale() const
{
    // currentReference() reads the current plan-view item, so selecting another item also makes
    // the capture stale. With nothing captured the answer is false, which is why canInsert() tests
    // validity separately.
    return _captured.isValid() && !_captured.sameAs(currentReference(_missionController));
}

QString DroviBearingWaypointModel::referenceText() const
{
    if (!_captured.isValid()) {
        return QString();
    }
    return tr("Reference item %1: %2, %3")
        .arg(_captured.sequenceNumber)
        .arg(degreesText(_captured.coordinate.latitude()), degreesText(_captured.coordinate.longitude()));
}

QGeoCoordinate DroviBearingWaypointModel::target() const
{
    if (!_captured.isValid()) {
        return QGeoCoordinate();
    }
    // Text that does not parse arrives as NaN, which destination() turns into an invalid
    // coordinate, so no separate input check is needed here.
    return destination(_captured.coordinate, parseValue(_bearingText), parseValue(_distanceText));
}

QString DroviBearingWaypointModel::targetText() const
{
    const QGeoCoordinate point = target();
    if (!point.isValid()) {
        return tr("Enter a valid bearing and a positive distance.");
    }
    return tr("New waypoint: %1, %2").arg(degreesText(point.latitude()), degreesText(point.longitude()));
}

bool DroviBearingWaypointModel::canInsert() const
{
    if (!_missionController || !_captured.isValid() || referenceStale() || !targetValid()) {
        return false;
    }
    return !_missionController->syncInProgress() && _missionController->flyThroughCommandsAllowed();
}

bool DroviBearingWaypointModel::captureReference()
{
    // Without this, capturing the same item twice would emit stateChanged twice for each move, and
    // a previously captured item would go on signalling.
    if (_captured.item) {
        _captured.item->disconnect(this);
    }
    _captured = currentReference(_missionController);
    if (_captured.item) {
        // A dragged reference changes the target and makes the dialog stale.
        connect(_captured.item, &VisualMissionItem::coordinateChanged, this, &DroviBearingWaypointModel::stateChanged);
    }
    _setFailureText(QString());
    emit stateChanged();
    return _captured.isValid();
}

bool DroviBearingWaypointModel::insert()
{
    // Checked again here because the plan may have changed since QML last read canInsert.
    if (!canInsert()) {
        _setFailureText(tr("The reference item, plan, or input changed. Close this dialog and try again."));
        emit stateChanged();
        return false;
    }
    // The altitude is left to the normal waypoint rules: only the horizontal point is given.
    const QGeoCoordinate point = target();
    // A reference at index 0 puts the new waypoint at index 1, directly after it.
    const int insertIndex = _captured.index + 1;
    VisualMissionItem *item = _missionController->insertSimpleMissionItem(QGeoCoordinate(point.latitude(), point.longitude()), insertIndex, true);
    if (!item) {
        _setFailureText(tr("The reference item, plan, or input changed. Close this dialog and try again."));
        emit stateChanged();
        return false;
    }
    if (PlanMasterController *master = _missionController->masterController()) {
        master->setUserSelectedManualCreation(true);
    }
    return true;
}

DroviBearingWaypointModel::Reference DroviBearingWaypointModel::currentReference(const MissionController *missionController)
{
    Reference reference;
    if (!missionController) {
        return reference;
    }
    VisualMissionItem *item = missionController->currentPlanViewItem();
    const int index = missionController->currentPlanViewVIIndex();
    QmlObjectListModel *items = missionController->visualItems();
    // The range test has to come before get(index). Comparing the item at that index with the
    // current item ensures that the pointer and the index describe the same entry, since insert()
    // relies on the index alone.
    if (!item || index < 0 || index >= items->count() || items->get(index) != item || !item->coordinate().isValid()) {
        return reference;
    }
    const bool usableSimpleItem = item->isSimpleItem() && item->specifiesCoordinate() && !item->isStandaloneCoordinate()
                                  && !item->isLandCommand();
    // The item at index 0 is exempt from the simple-item rules, but it still needs the valid
    // coordinate tested above.
    if (index != 0 && !usableSimpleItem) {
        return reference;
    }
    reference.item = item;
    reference.index = index;
    reference.sequenceNumber = item->sequenceNumber();
    reference.itemCount = items->count();
    reference.coordinate = item->coordinate();
    return reference;
}

QGeoCoordinate DroviBearingWaypointModel::destination(const QGeoCoordinate &from, double bearing, double distance)
{
    // Bearing 0 is accepted and 360 is refused. Input is rounded before it gets here, so a typed
    // "359.996" becomes 360 and is refused, as is a distance of "0.004", which becomes 0.
    if (!from.isValid() || !std::isfinite(bearing) || !std::isfinite(distance) || bearing < 0.0 || bearing >= 360.0 || distance <= 0.0) {
        return QGeoCoordinate();
    }
    // Dropping the altitude keeps the resulting point two-dimensional.
    const QGeoCoordinate horizontalFrom(from.latitude(), from.longitude());
    const QGeoCoordinate point = horizontalFrom.atDistanceAndAzimuth(distance, bearing);
    if (!point.isValid()) {
        return QGeoCoordinate();
    }
    // Past half the globe the point comes back towards the start: the distance no longer holds.
    const double tolerance = std::max(0.01, distance * 1e-8);
    // The tolerance is 0.01 m up to 1000 km and grows with distance after that, reaching 0.1 m at
    // 10,000 km. A distance of 30,000 km lands only about 10,000 km away by the shorter way round,
    // so it is refused.
    if (std::fabs(horizontalFrom.distanceTo(point) - distance) > tolerance) {
        return QGeoCoordinate();
    }
    return point;
}

double DroviBearingWaypointModel::parseValue(const QString &text)
{
    // The C locale expects a decimal point, and rejecting group separators makes "1,000" fail
    // instead of being read as 1000.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::round(value * 100.0) / 100.0;
}

// Emits nothing itself; callers emit stateChanged afterwards, once their other changes are in
// place.
void DroviBearingWaypointModel::_setFailureText(const QString &text)
{
    _failureText = text;
}
