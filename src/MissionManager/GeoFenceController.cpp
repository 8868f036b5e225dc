/*
 * Holds the plan's geofence while it is edited, as a list of polygons, a list of circles and a
 * breach return point, and moves it between the map, the plan file and the vehicle's fence
 * manager. data() and setData() convert between the editable objects and a plain copy; saving and
 * sending start from data(), and a finished load ends in setData(). Edits raise the dirty flag,
 * and a successful send or an accepted load lowers it. A separate flag, _itemsRequested, remembers
 * that the user asked for the vehicle's fence, and decides whether a finished load may replace
 * shapes already in the plan. The controller also reports the circular fence that the vehicle's
 * parameters define, which is not part of the plan.
 */
#include "GeoFenceController.h"

#include "GeoJsonHelper.h"
#include "MOXAppMessage.h"
#include "MOXFenceCircle.h"
#include "MOXFencePolygon.h"
#include "Fact.h"
#include "ParameterManager.h"
#include "PlanFileReader.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"

#include <QtCore/QJsonArray>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(GeoFenceControllerLog, "PlanManager.GeoFenceController")

GeoFenceController::GeoFenceController(PlanMasterController *masterController)
    : QObject(masterController)
    , _masterController(masterController)
    , _polygons(new QmlObjectListModel(this))
    , _circles(new QmlObjectListModel(this))
{
    (void) connect(_polygons, &QmlObjectListModel::countChanged, this, &GeoFenceController::containsItemsChanged);
    (void) connect(_circles, &QmlObjectListModel::countChanged, this, &GeoFenceController::containsItemsChanged);
    // A moved vertex, a new radius or a shape that comes or goes makes the fence dirty.
    (void) connect(_polygons, &QmlObjectListModel::dirtyChanged, this, &GeoFenceController::_fenceListDirtyChanged);
    (void) connect(_circles, &QmlObjectListModel::dirtyChanged, this, &GeoFenceController::_fenceListDirtyChanged);
}

void GeoFenceController::_fenceListDirtyChanged(bool dirty)
{
    // A list that turns clean is ignored, since the other list may still hold edits. It also means
    // that setDirty(false), which cleans both lists, does not call back into itself.
    if (dirty) {
        setDirty(true);
    }
}

namespace GeoFenceEditingDetail {

/// The centre and half extents (metres) of the visible map given by two corners.
void viewGeometry(const QGeoCoordinate &topLeft, const QGeoCoordinate &bottomRight, QGeoCoordinate &center, double &halfWidth, double &halfHeight)
{
    const QGeoCoordinate topRight(topLeft.latitude(), bottomRight.longitude());
    const QGeoCoordinate bottomLeft(bottomRight.latitude(), topLeft.longitude());
    // Width is measured along the top edge and height along the left edge, then halved. A view
    // 2000 m wide and 1000 m high gives 1000 and 500.
    halfWidth = topLeft.distanceTo(topRight) * 0.5;
    halfHeight = topLeft.distanceTo(bottomLeft) * 0.5;
    const QGeoCoordinate leftCenter = topLeft.atDistanceAndAzimuth(halfHeight, 180);
    const QGeoCoordinate topCenter = topLeft.atDistanceAndAzimuth(halfWidth, 90);
    // The centre is reached by distance from the top left corner instead of by averaging
    // longitudes. A small view from 179 to -179 degrees then has its centre near 180, where an
    // average would give 0.
    center = QGeoCoordinate(leftCenter.latitude(), topCenter.longitude());
}

} // namespace GeoFenceEditingDetail

using namespace GeoFenceEditingDetail;

void GeoFenceController::addInclusionPolygon(const QGeoCoordinate &topLeft, const QGeoCoordinate &bottomRight)
{
    if (!topLeft.isValid() || !bottomRight.isValid()) {
        qCWarning(GeoFenceControllerLog) << "addInclusionPolygon: invalid corners";
        return;
    }
    QGeoCoordinate center;
    double halfWidth = 0;
    double halfHeight = 0;
    viewGeometry(topLeft, bottomRight, center, halfWidth, halfHeight);
    // These are half sides: the rectangle covers three quarters of the view in each direction and
    // is at most 3000 m long on a side. Half a view of 1000 m gives 750 m, while 5000 m would give
    // 3750 m and is held to 1500 m.
    const double insetWidth = std::min(halfWidth * 0.75, 1500.0);
    const double insetHeight = std::min(halfHeight * 0.75, 1500.0);
    const auto corner = [&](double horizontalAzimuth, double verticalAzimuth) {
        return center.atDistanceAndAzimuth(insetWidth, horizontalAzimuth).atDistanceAndAzimuth(insetHeight, verticalAzimuth);
    };
    auto *polygon = new MOXFencePolygon(true /* inclusion */, this);
    // The corners run clockwise from the top left. Azimuth -90 is west and 90 is east; 0 is north
    // and 180 is south.
    polygon->setPath(QList<QGeoCoordinate>{corner(-90, 0), corner(90, 0), corner(90, 180), corner(-90, 180)});
    _polygons->append(polygon);
    // The new polygon is already in the list and is switched off with the rest, so it has to be
    // made interactive after this call. That leaves it as the one shape with editing on.
    clearAllInteractive();
    polygon->setInteractive(true);
}

void GeoFenceController::addInclusionCircle(const QGeoCoordinate &topLeft, const QGeoCoordinate &bottomRight)
{
    if (!topLeft.isValid() || !bottomRight.isValid()) {
        qCWarning(GeoFenceControllerLog) << "addInclusionCircle: invalid corners";
        return;
    }
    QGeoCoordinate center;
    double halfWidth = 0;
    double halfHeight = 0;
    viewGeometry(topLeft, bottomRight, center, halfWidth, halfHeight);
    // The shorter half of the view sets the radius, so that the circle fits in both directions.
    // Halves of 1000 m and 500 m give 375 m.
    const double radius = std::min(std::min(halfWidth, halfHeight) * 0.75, 1500.0);
    auto *circle = new MOXFenceCircle(center, radius, true /* inclusion */, this);
    _circles->append(circle);
    clearAllInteractive();
    circle->setInteractive(true);
}

void GeoFenceController::deletePolygon(int index)
{
    if ((index < 0) || (index >= _polygons->count())) {
        return;
    }
    // removeAt() hands the object back without deleting it. Deletion waits for the event loop,
    // because the map may still be using the shape in the event that asked for its removal.
    _polygons->removeAt(index)->deleteLater();
    setDirty(true);
}

void GeoFenceController::deleteCircle(int index)
{
    if ((index < 0) || (index >= _circles->count())) {
        return;
    }
    _circles->removeAt(index)->deleteLater();
    setDirty(true);
}

void GeoFenceController::clearAllInteractive()
{
    for (int i = 0; i < _polygons->count(); i++) {
        _polygons->value<MOXFencePolygon *>(i)->setInteractive(false);
    }
    for (int i = 0; i < _circles->count(); i++) {
        _circles->value<MOXFenceCircle *>(i)->setInteractive(false);
    }
}

// The lists are children of this object and are deleted by QObject's destructor, when the members
// of this class are already gone. A signal from them must not reach its slots by then.
GeoFenceController::~GeoFenceController()
{
    // The lists die with this controller; their last changes are nobody's edits.
    (void) _polygons->disconnect(this);
    (void) _circles->disconnect(this);
}

void GeoFenceController::setBreachReturnPoint(const QGeoCoordinate &point)
{
    // An invalid coordinate means that the fence has no return point, so passing one removes the
    // point and counts as an edit too.
    if (_breachReturnPoint != point) {
        _breachReturnPoint = point;
        setDirty(true);
        emit breachReturnPointChanged(point);
    }
}

bool GeoFenceController::supported() const
{
    const Vehicle *vehicle = _masterController->managerVehicle();
    // Asks the master controller for its vehicle each time instead of using the one stored here,
    // and is false while there is none.
    return vehicle && (vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_MISSION_FENCE);
}

bool GeoFenceController::containsItems() const
{
    // A breach return point on its own does not count as an item.
    return (_polygons->count() > 0) || (_circles->count() > 0);
}

bool GeoFenceController::syncInProgress() const
{
    return _manager && _manager->inProgress();
}

void GeoFenceController::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        // The lists have to become clean together with the controller. A list left dirty would not
        // announce its next edit as a change, and the controller would then stay clean after it.
        if (!dirty) {
            _polygons->setDirty(false);
            _circles->setDirty(false);
        }
        emit dirtyChanged(dirty);
    }
}

GeoFencePlanData GeoFenceController::data() const
{
    // The copy is independent of the editable objects, so later edits do not alter a fence that is
    // being saved or sent.
    GeoFencePlanData data;
    for (int i = 0; i < _polygons->count(); i++) {
        const auto *polygon = _polygons->value<MOXFencePolygon *>(i);
        data.polygons.append({polygon->coordinateList(), polygon->inclusion()});
    }
    for (int i = 0; i < _circles->count(); i++) {
        auto *circle = _circles->value<MOXFenceCircle *>(i);
        data.circles.append({circle->center(), circle->radius()->rawValue().toDouble(), circle->inclusion()});
    }
    data.breachReturn = _breachReturnPoint;
    return data;
}

// Replaces the whole fence. The new shapes can raise the dirty flag through their lists, so a
// caller that loads a fence instead of editing one has to call setDirty(false) afterwards, as
// _managerLoadComplete does.
void GeoFenceController::setData(const GeoFencePlanData &data)
{
    _polygons->clearAndDeleteContents();
    _circles->clearAndDeleteContents();
    for (const GeoFencePolygonEntry &entry : data.polygons) {
        auto *polygon = new MOXFencePolygon(entry.inclusion, this);
        polygon->setPath(entry.vertices);
        _polygons->append(polygon);
    }
    for (const GeoFenceCircleEntry &entry : data.circles) {
        _circles->append(new MOXFenceCircle(entry.center, entry.radius, entry.inclusion, this));
    }
    if (_breachReturnPoint != data.breachReturn) {
        // Assigned directly and not through setBreachReturnPoint, which would mark the plan as
        // edited.
        _breachReturnPoint = data.breachReturn;
        emit breachReturnPointChanged(_breachReturnPoint);
    }
    // Sent once more after everything is in place, so that a listener which reacted while the
    // lists were being filled sees the final state.
    emit containsItemsChanged();
}

void GeoFenceController::save(QJsonObject &json) const
{
    const GeoFencePlanData fence = data();
    // The version of the whole fence section; each polygon and circle below carries a version of
    // its own.
    json[QStringLiteral("version")] = PlanFileReader::geoFenceVersion;
    QJsonArray polygons;
    for (const GeoFencePolygonEntry &polygon : fence.polygons) {
        QJsonArray vertices;
        for (const QGeoCoordinate &vertex : polygon.vertices) {
            QJsonValue value;
            GeoJsonHelper::saveGeoJsonCoordinate(vertex, false, value);
            vertices.append(value);
        }
        polygons.append(QJsonObject{{"version", 1}, {"inclusion", polygon.inclusion}, {"polygon", vertices}});
    }
    json[QStringLiteral("polygons")] = polygons;
    QJsonArray circles;
    for (const GeoFenceCircleEntry &circle : fence.circles) {
        QJsonValue center;
        GeoJsonHelper::saveGeoJsonCoordinate(circle.center, false, center);
        circles.append(QJsonObject{{"version", 1}, {"inclusion", circle.inclusion}, {"circle", QJsonObject{{"center", center}, {"radius", circle.radius}}}});
    }
    json[QStringLiteral("circles")] = circles;
    // Without a valid return point the key is left out. The polygon and circle arrays are written
    // even when they are empty.
    if (fence.breachReturn.isValid()) {
        QJsonValue point;
        GeoJsonHelper::saveGeoJsonCoordinate(fence.breachReturn, true, point);
        json[QStringLiteral("breachReturn")] = point;
    }
}

void GeoFenceController::managerVehicleChanged(Vehicle *managerVehicle)
{
    // The old vehicle is cut off before the new one is connected, so that a transfer still running
    // on the old one cannot finish into this plan. A null vehicle leaves the controller without a
    // manager, and the calls that need one then refuse.
    for (const QMetaObject::Connection &connection : std::as_const(_managerConnections)) {
        (void) disconnect(connection);
    }
    _managerConnections.clear();
    _manager = managerVehicle ? managerVehicle->geoFenceManager() : nullptr;
    if (_manager) {
        _managerConnections = {
            connect(_manager, &PlanManager::loadComplete, this, &GeoFenceController::_managerLoadComplete),
            connect(_manager, &PlanManager::sendComplete, this, &GeoFenceController::_managerSendComplete),
            connect(_manager, &PlanManager::removeAllComplete, this, &GeoFenceController::_managerRemoveAllComplete),
            connect(_manager, &PlanManager::inProgressChanged, this, &GeoFenceController::syncInProgressChanged),
            connect(managerVehicle, &Vehicle::capabilityBitsChanged, this, [this]() { emit supportedChanged(supported()); }),
        };
    }
    // supported() reads the master controller's vehicle, not the argument, so the master
    // controller must already have switched when it calls this method.
    emit supportedChanged(supported());

    (void) disconnect(_parametersReadyConnection);
    // Has to be stored before _parametersReady() runs below, which reads it.
    _managerVehicle = managerVehicle;
    if (managerVehicle && managerVehicle->parameterManager()) {
        _parametersReadyConnection = connect(managerVehicle->parameterManager(), &ParameterManager::parametersReadyChanged, this,
                                             &GeoFenceController::_parametersReady);
    }
    // Called directly as well, because the parameters may have been ready before the connection
    // was made and the signal would then not come.
    _parametersReady();
}

namespace {

const QString kPx4CircleRadius = QStringLiteral("GF_MAX_HOR_DIST");
const QString kApmCircleRadius = QStringLiteral("FENCE_RADIUS");
const QString kApmFenceEnable = QStringLiteral("FENCE_ENABLE");
const QString kApmFenceType = QStringLiteral("FENCE_TYPE");
constexpr unsigned kApmFenceTypeCircle = 2;

bool hasParameters(ParameterManager *parameters, const QStringList &names)
{
    // Lets callers check before getParameter(), so that a parameter which the vehicle does not
    // have is not asked for.
    return std::all_of(names.cbegin(), names.cend(), [parameters](const QString &name) {
        return parameters->parameterExists(ParameterManager::defaultComponentId, name);
    });
}

} // namespace

// The radius of the circular fence set by the vehicle's own parameters, or 0.0 when there is none:
// no vehicle, an offline editing vehicle, missing parameters or a fence that is switched off.
double GeoFenceController::paramCircularFence() const
{
    Vehicle *vehicle = _managerVehicle;
    if (!vehicle || vehicle->isOfflineEditingVehicle() || !vehicle->parameterManager()) {
        return 0.0;
    }
    ParameterManager *parameters = vehicle->parameterManager();
    const int component = ParameterManager::defaultComponentId;
    if (vehicle->px4Firmware()) {
        // On PX4 the one parameter is the whole answer, so a radius of 0 passes through and reads
        // as no fence.
        return hasParameters(parameters, {kPx4CircleRadius}) ? parameters->getParameter(component, kPx4CircleRadius)->rawValue().toDouble()
                                                             : 0.0;
    }
    if (vehicle->apmFirmware() && hasParameters(parameters, {kApmCircleRadius, kApmFenceEnable, kApmFenceType})) {
        const bool enabled = parameters->getParameter(component, kApmFenceEnable)->rawValue().toBool();
        const unsigned types = parameters->getParameter(component, kApmFenceType)->rawValue().toUInt();
        // The type parameter is a bit mask and its circle bit must be set. A value of 7 contains 2
        // and passes; a value of 5 does not, and the result is 0.0 even with a radius set.
        if (enabled && (types & kApmFenceTypeCircle)) {
            return parameters->getParameter(component, kApmCircleRadius)->rawValue().toDouble();
        }
    }
    return 0.0;
}

// Follows the parameters that paramCircularFence() reads. The two methods must choose the same
// names, or the radius would change without a signal. The connections are built anew on each call,
// so repeated ready signals do not stack them up.
void GeoFenceController::_parametersReady()
{
    for (const QMetaObject::Connection &connection : std::as_const(_circularFenceParamConnections)) {
        (void) disconnect(connection);
    }
    _circularFenceParamConnections.clear();

    Vehicle *vehicle = _managerVehicle;
    if (vehicle && !vehicle->isOfflineEditingVehicle() && vehicle->parameterManager()) {
        ParameterManager *parameters = vehicle->parameterManager();
        QStringList watched;
        if (vehicle->px4Firmware() && hasParameters(parameters, {kPx4CircleRadius})) {
            watched = {kPx4CircleRadius};
        } else if (vehicle->apmFirmware() && hasParameters(parameters, {kApmCircleRadius, kApmFenceEnable, kApmFenceType})) {
            watched = {kApmCircleRadius, kApmFenceEnable, kApmFenceType};
        }
        for (const QString &name : std::as_const(watched)) {
            _circularFenceParamConnections.append(connect(parameters->getParameter(ParameterManager::defaultComponentId, name),
                                                          &Fact::rawValueChanged, this, &GeoFenceController::paramCircularFenceChanged));
        }
    }
    // Sent even when nothing is watched, because a change of vehicle can end the previous circle.
    emit paramCircularFenceChanged();
}

void GeoFenceController::loadFromVehicle()
{
    if (_masterController->offline() || !_manager) {
        qCCritical(GeoFenceControllerLog) << "GeoFenceController::loadFromVehicle called while offline";
        return;
    }
    if (syncInProgress()) {
        qCCritical(GeoFenceControllerLog) << "GeoFenceController::loadFromVehicle called while syncInProgress";
        return;
    }
    // Set before the request, so that _managerLoadComplete() knows that this load may replace the
    // shapes in the plan.
    _itemsRequested = true;
    _manager->loadFromVehicle();
}

void GeoFenceController::sendToVehicle()
{
    if (_masterController->offline() || !_manager) {
        qCCritical(GeoFenceControllerLog) << "GeoFenceController::sendToVehicle called while offline";
        return;
    }
    if (syncInProgress()) {
        qCCritical(GeoFenceControllerLog) << "GeoFenceController::sendToVehicle called while syncInProgress";
        return;
    }
    const GeoFencePlanData fence = data();
    // A coordinate with latitude and longitude alone is valid but has NaN as its altitude, so the
    // altitude needs a check of its own.
    if (fence.breachReturn.isValid() && !std::isfinite(fence.breachReturn.altitude())) {
        // A return point without a height would send the vehicle to an undefined altitude: the
        // fence is not sent until the point has one.
        const QString text = tr("The geofence was not sent: its breach return point has no altitude.");
        qCWarning(GeoFenceControllerLog).noquote() << text;
        MOX::showAppMessage(text);
        // Reported as a failed send, so that whoever waits for the result is not left waiting. The
        // dirty flag stays as it is, since the vehicle did not get the fence.
        emit sendComplete(true);
        return;
    }
    _manager->sendToVehicle(fence.breachReturn, fence.polygons, fence.circles);
}

void GeoFenceController::removeAll()
{
    // Empties the plan only; the vehicle keeps its fence until removeAllFromVehicle() or a send.
    setData(GeoFencePlanData());
}

void GeoFenceController::removeAllFromVehicle()
{
    if (_masterController->offline() || !_manager) {
        qCCritical(GeoFenceControllerLog) << "GeoFenceController::removeAllFromVehicle called while offline";
        return;
    }
    if (syncInProgress()) {
        qCCritical(GeoFenceControllerLog) << "GeoFenceController::removeAllFromVehicle called while syncInProgress";
        return;
    }
    // Stays set until _managerRemoveAllComplete() lowers it, whether the removal succeeded or not.
    _itemsRequested = true;
    _manager->removeAll();
}

// Takes over the fence that the manager already holds, without a transfer. Returns false when that
// was done, and true when it was not possible because the vehicle is offline or a transfer is
// running.
bool GeoFenceController::showPlanFromManagerVehicle()
{
    if (!_manager || _masterController->offline()) {
        return true;
    }
    if (syncInProgress()) {
        return true;
    }
    _itemsRequested = true;
    // Runs the same path as a finished load, so the plan ends up clean and loadComplete is
    // emitted.
    _managerLoadComplete();
    return false;
}

void GeoFenceController::_managerLoadComplete()
{
    // A fence read that nobody asked for does not replace a plan being edited.
    if (!_masterController->flyView() && !_itemsRequested && containsItems()) {
        // The load is still reported as complete, since a caller that runs several loads in turn
        // may be waiting for it. The plan and its dirty flag are left alone.
        emit loadComplete();
        return;
    }
    // One request covers one load. The next one that arrives unasked is checked against the plan
    // again.
    _itemsRequested = false;
    setData({_manager->polygons(), _manager->circles(), _manager->breachReturnPoint()});
    // Comes after setData(), whose new shapes can mark the plan dirty although it now equals the
    // vehicle's fence.
    setDirty(false);
    emit loadComplete();
}

void GeoFenceController::_managerSendComplete(bool error)
{
    // After a failed send the plan stays dirty, because its edits are not known to be on the
    // vehicle.
    if (!error) {
        setDirty(false);
    }
    emit sendComplete(error);
}

void GeoFenceController::_managerRemoveAllComplete(bool error)
{
    _itemsRequested = false;
    emit removeAllComplete(error);
}
