#pragma once

#include <QtCore/QPointer>
#include <QtCore/QPointF>

#include "MapItemBase.h"

/// A Qt Quick item shown at a coordinate (QML type MapQuickItem): `sourceItem` is drawn with its
/// `anchorPoint` (in the source item's own pixels) on the coordinate. With a `zoomLevel` other
/// than 0 the item is scaled with the map (its natural size at that zoom level). It keeps its
/// own orientation when the map turns. An invalid coordinate keeps it off the screen.
class MapQuickItem : public MapItemBase
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(QPointF anchorPoint READ anchorPoint WRITE setAnchorPoint NOTIFY anchorPointChanged)
    Q_PROPERTY(double zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(QQuickItem *sourceItem READ sourceItem WRITE setSourceItem NOTIFY sourceItemChanged)

public:
    static constexpr double kOffScreen = -1.0e7;

    explicit MapQuickItem(QQuickItem *parent = nullptr);

    QGeoCoordinate coordinate() const { return _coordinate; }
    void setCoordinate(const QGeoCoordinate &coordinate);
    QPointF anchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const QPointF &anchorPoint);
    double zoomLevel() const { return _zoomLevel; }
    void setZoomLevel(double zoomLevel);
    QQuickItem *sourceItem() const { return _sourceItem; }
    void setSourceItem(QQuickItem *item);

    void updateMapGeometry() override;
    QList<QGeoCoordinate> geoPoints() const override;

signals:
    void coordinateChanged();
    void anchorPointChanged();
    void zoomLevelChanged();
    void sourceItemChanged();

private:
    void _sourceSizeChanged();

    QGeoCoordinate _coordinate;
    QPointF _anchorPoint;
    double _zoomLevel = 0.0;
    QPointer<QQuickItem> _sourceItem;
};
