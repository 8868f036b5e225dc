/*
 * Holds one coordinate and its dirty flag; both setters stop at an equal value, so an unchanged
 * write emits nothing.
 */
#include "MOXQGeoCoordinate.h"

#include <QtQml/QQmlEngine>

MOXQGeoCoordinate::MOXQGeoCoordinate(const QGeoCoordinate &coordinate, QObject *parent)
    : QObject(parent)
    , _coordinate(coordinate)
{
    // Without this the QML engine could garbage-collect a parentless vertex.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

void MOXQGeoCoordinate::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate == _coordinate) {
        return;
    }
    _coordinate = coordinate;
    emit coordinateChanged(_coordinate);
    setDirty(true);
}

void MOXQGeoCoordinate::setDirty(bool dirty)
{
    if (dirty == _dirty) {
        return;
    }
    _dirty = dirty;
    emit dirtyChanged(_dirty);
}
