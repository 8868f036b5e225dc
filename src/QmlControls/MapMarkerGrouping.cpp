#include "MapMarkerGrouping.h"

#include <QtCore/QVariantMap>

#include <cmath>

MapMarkerGrouping::MapMarkerGrouping(QObject *parent)
    : QObject(parent)
{
}

QList<int> MapMarkerGrouping::representatives(const QList<QPointF> &points, double distance)
{
    QList<int> result;
    result.reserve(points.size());
    QList<int> representativeIndices;
    const bool grouping = std::isfinite(distance) && distance >= 0;
    const double distanceSquared = distance * distance;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &point = points.at(i);
        int representative = i;
        if (grouping && std::isfinite(point.x()) && std::isfinite(point.y())) {
            for (int candidate : std::as_const(representativeIndices)) {
                const QPointF delta = points.at(candidate) - point;
                if (delta.x() * delta.x() + delta.y() * delta.y() <= distanceSquared) {
                    representative = candidate;
                    break;
                }
            }
            if (representative == i) {
                representativeIndices.append(i);
            }
        }
        result.append(representative);
    }
    return result;
}

QVariantList MapMarkerGrouping::representatives(const QVariantList &points, double distance) const
{
    QList<QPointF> converted;
    converted.reserve(points.size());
    for (const QVariant &value : points) {
        if (value.canConvert<QPointF>() && value.metaType().id() != QMetaType::QVariantMap) {
            converted.append(value.toPointF());
            continue;
        }
        const QVariantMap map = value.toMap();
        if (map.contains(QStringLiteral("x")) && map.contains(QStringLiteral("y"))) {
            converted.append(QPointF(map.value(QStringLiteral("x")).toDouble(), map.value(QStringLiteral("y")).toDouble()));
        } else {
            converted.append(QPointF(qQNaN(), qQNaN()));
        }
    }
    QVariantList result;
    for (int index : representatives(converted, distance)) {
        result.append(index);
    }
    return result;
}
