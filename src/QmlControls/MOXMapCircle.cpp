/*
 * Implements the map circle and the fence circle built on it. Changes of centre or radius reach
 * the dirty flag through connections made in _init(), and the fence circle adds one for its
 * inclusion flag. Loading checks the JSON from the outside in and assigns values after the checks
 * have passed, so a rejected document leaves the circle as it was.
 */
#include "MOXMapCircle.h"
#include "MOXFenceCircle.h"

#include "GeoJsonHelper.h"
#include "JsonParsing.h"
#include "MOXMapShapeSupport.h"

#include <QtCore/QJsonArray>

MOXMapCircle::MOXMapCircle(QObject *parent)
    : QObject(parent)
    , _radius(this)
{
    _init();
}

MOXMapCircle::MOXMapCircle(const QGeoCoordinate &center, double radius, bool showRotation, bool clockwiseRotation, QObject *parent)
    : QObject(parent)
    , _center(center)
    , _radius(-1, QStringLiteral("Radius"), FactMetaData::valueTypeDouble, this)
    , _showRotation(showRotation)
    , _clockwiseRotation(clockwiseRotation)
{
    // Set before _init() connects the radius to the dirty flag, so a newly built circle starts out
    // not dirty.
    _radius.setRawValue(radius);
    _init();
}

// The copy gets its own radius fact with the same raw value. The dirty and interactive flags are
// not copied and start as false.
MOXMapCircle::MOXMapCircle(const MOXMapCircle &other, QObject *parent)
    : QObject(parent)
    , _center(other._center)
    , _radius(-1, QStringLiteral("Radius"), FactMetaData::valueTypeDouble, this)
    , _showRotation(other._showRotation)
    , _clockwiseRotation(other._clockwiseRotation)
{
    _radius.setRawValue(other._radius.rawValue());
    _init();
}

void MOXMapCircle::_init()
{
    _nameToMetaDataMap = FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/MOXMapCircle.Facts.json"), this);
    // The lookup gives null when the map has no "Radius" entry, and the fact then keeps the
    // metadata it was constructed with.
    if (FactMetaData *const metaData = _nameToMetaDataMap.value(QStringLiteral("Radius"))) {
        _radius.setMetaData(metaData);
    }
    connect(this, &MOXMapCircle::centerChanged, this, &MOXMapCircle::_setDirty);
    connect(&_radius, &Fact::rawValueChanged, this, &MOXMapCircle::_setDirty);
}

void MOXMapCircle::setDirty(bool dirty)
{
    if (dirty != _dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

// Takes no arguments so that signals with different parameters can all connect to it. Repeated
// changes emit dirtyChanged once, until the flag is cleared.
void MOXMapCircle::_setDirty()
{
    if (!_dirty) {
        _dirty = true;
        emit dirtyChanged(true);
    }
}

void MOXMapCircle::setCenter(const QGeoCoordinate &newCenter)
{
    if (newCenter == _center) {
        return;
    }
    _center = newCenter;
    // Marked before the signal goes out, so that a listener of centerChanged already finds the
    // circle dirty. The connection from _init() then has nothing left to do.
    _setDirty();
    emit centerChanged(newCenter);
}

void MOXMapCircle::setInteractive(bool interactive)
{
    if (interactive != _interactive) {
        _interactive = interactive;
        emit interactiveChanged(interactive);
    }
}

// The rotation and interactive flags are not part of the saved JSON, so their setters leave the
// dirty flag alone.
void MOXMapCircle::setShowRotation(bool showRotation)
{
    if (showRotation != _showRotation) {
        _showRotation = showRotation;
        emit showRotationChanged(showRotation);
    }
}

void MOXMapCircle::setClockwiseRotation(bool clockwiseRotation)
{
    if (clockwiseRotation != _clockwiseRotation) {
        _clockwiseRotation = clockwiseRotation;
        emit clockwiseRotationChanged(clockwiseRotation);
    }
}

// Leaves the dirty flag unchanged; whoever stores the document clears it.
void MOXMapCircle::saveToJson(QJsonObject &json)
{
    QJsonValue centerValue;
    GeoJsonHelper::saveGeoJsonCoordinate(_center, false, centerValue);
    QJsonObject circle;
    circle.insert(QStringLiteral("center"), centerValue);
    circle.insert(QStringLiteral("radius"), _radius.rawValue().toDouble());
    json.insert(QStringLiteral("circle"), circle);
}

bool MOXMapCircle::loadFromJson(const QJsonObject &json, QString &errorString)
{
    errorString.clear();
    if (!JsonParsing::validateKeys(json, {{"circle", QJsonValue::Object, true}}, errorString)) {
        return false;
    }
    // The outer check has established that "circle" is an object, so its own members can be
    // checked next.
    const QJsonObject circle = json.value(QStringLiteral("circle")).toObject();
    const QList<JsonParsing::KeyValidateInfo> circleKeys = {
        {"center", QJsonValue::Array, true},
        {"radius", QJsonValue::Double, true},
    };
    if (!JsonParsing::validateKeys(circle, circleKeys, errorString)) {
        return false;
    }
    QGeoCoordinate center;
    if (!GeoJsonHelper::loadGeoJsonCoordinate(circle.value(QStringLiteral("center")), false, center, errorString)) {
        return false;
    }
    // Nothing has been assigned before this point. The setter marks the circle dirty if the centre
    // differs, so a caller that wants a loaded circle to count as saved clears the flag
    // afterwards.
    setCenter(center);
    _radius.setRawValue(circle.value(QStringLiteral("radius")).toDouble());
    _interactive = false;
    _showRotation = false;
    _clockwiseRotation = true;
    return true;
}

// ---------------------------------------------------------------------------------------------

MOXFenceCircle::MOXFenceCircle(QObject *parent)
    : MOXMapCircle(parent)
{
    // Made in each constructor because the base class knows nothing of the inclusion flag. The
    // flag already has its starting value, so this does not mark the circle dirty.
    connect(this, &MOXFenceCircle::inclusionChanged, this, &MOXFenceCircle::_setDirty);
}

MOXFenceCircle::MOXFenceCircle(const QGeoCoordinate &center, double radius, bool inclusion, QObject *parent)
    : MOXMapCircle(center, radius, false, true, parent)
    , _inclusion(inclusion)
{
    connect(this, &MOXFenceCircle::inclusionChanged, this, &MOXFenceCircle::_setDirty);
}

MOXFenceCircle::MOXFenceCircle(const MOXFenceCircle &other, QObject *parent)
    : MOXMapCircle(other, parent)
    , _inclusion(other._inclusion)
{
    connect(this, &MOXFenceCircle::inclusionChanged, this, &MOXFenceCircle::_setDirty);
}

const MOXFenceCircle &MOXFenceCircle::operator=(const MOXFenceCircle &other)
{
    setCenter(other.center());
    // radius() is not a const method, hence the cast; the other circle is just read.
    radius()->setRawValue(const_cast<MOXFenceCircle &>(other).radius()->rawValue());
    // Marks the circle dirty even when the assigned values equal the present ones and no change
    // signal fires.
    setDirty(true);
    setInclusion(other._inclusion);
    return *this;
}

void MOXFenceCircle::_setDirty()
{
    if (!dirty()) {
        setDirty(true);
    }
}

void MOXFenceCircle::setInclusion(bool inclusion)
{
    if (inclusion != _inclusion) {
        _inclusion = inclusion;
        emit inclusionChanged(inclusion);
    }
}

bool MOXFenceCircle::loadFromJson(const QJsonObject &json, QString &errorString)
{
    errorString.clear();
    // Checked before the base class reads the circle, so an unsupported version changes nothing.
    if (!MOXFenceJson::validateHeader(json, kJsonCurrentVersion,
                                      tr("GeoFence Circle only supports version %1").arg(kJsonCurrentVersion), errorString)) {
        return false;
    }
    if (!MOXMapCircle::loadFromJson(json, errorString)) {
        return false;
    }
    // Reached once the circle itself has loaded. A changed flag also marks the shape dirty,
    // through inclusionChanged.
    setInclusion(json.value(QStringLiteral("inclusion")).toBool());
    return true;
}
