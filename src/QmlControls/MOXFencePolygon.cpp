/*
 * Pairs the map polygon's own copying, saving and loading with an inclusion flag, leaving the
 * vertices to the base class. A changed flag is announced by inclusionChanged, which both
 * constructors connect to _setDirty(), so the setter itself does not touch the dirty state.
 */
#include "MOXFencePolygon.h"

#include "MOXMapShapeSupport.h"

MOXFencePolygon::MOXFencePolygon(bool inclusion, QObject *parent)
    : MOXMapPolygon(parent)
    , _inclusion(inclusion)
{
    // Connected once the flag has its starting value, so construction does not count as an edit.
    connect(this, &MOXFencePolygon::inclusionChanged, this, &MOXFencePolygon::_setDirty);
}

MOXFencePolygon::MOXFencePolygon(const MOXFencePolygon &other, QObject *parent)
    : MOXMapPolygon(other, parent)
    , _inclusion(other._inclusion)
{
    connect(this, &MOXFencePolygon::inclusionChanged, this, &MOXFencePolygon::_setDirty);
}

const MOXFencePolygon &MOXFencePolygon::operator=(const MOXFencePolygon &other)
{
    MOXMapPolygon::operator=(other);
    setInclusion(other._inclusion);
    return *this;
}

void MOXFencePolygon::_setDirty()
{
    if (!dirty()) {
        setDirty(true);
    }
}

void MOXFencePolygon::setInclusion(bool inclusion)
{
    if (inclusion != _inclusion) {
        _inclusion = inclusion;
        emit inclusionChanged(inclusion);
    }
}

void MOXFencePolygon::saveToJson(QJsonObject &json)
{
    json.insert(QStringLiteral("version"), kJsonCurrentVersion);
    json.insert(QStringLiteral("inclusion"), _inclusion);
    MOXMapPolygon::saveToJson(json);
}

bool MOXFencePolygon::loadFromJson(const QJsonObject &json, bool required, QString &errorString)
{
    errorString.clear();
    if (!MOXFenceJson::validateHeader(json, kJsonCurrentVersion,
                                      tr("GeoFence Polygon only supports version %1").arg(kJsonCurrentVersion), errorString)) {
        return false;
    }
    if (!MOXMapPolygon::loadFromJson(json, required, errorString)) {
        return false;
    }
    // Set last, so a rejected header or vertex list leaves the flag alone. A non-boolean value
    // reads as false, which means exclusion.
    setInclusion(json.value(QStringLiteral("inclusion")).toBool());
    return true;
}
