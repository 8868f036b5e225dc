#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

/// Groups map markers that lie too close together on screen to be clicked apart. Stateless QML
/// singleton.
class MapMarkerGrouping : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MapMarkerGrouping(QObject *parent = nullptr);

    /// For every point, the index of the point that represents it. Greedy, in the order given:
    /// a point within `distance` pixels of an earlier representative joins the first such
    /// representative; otherwise it represents itself. Points that are not finite always
    /// represent themselves; a negative or non-finite distance groups nothing.
    static QList<int> representatives(const QList<QPointF> &points, double distance);

    /// The same for QML: `points` holds QPointF values (or objects with x and y); the result
    /// is a list of indices as numbers.
    Q_INVOKABLE QVariantList representatives(const QVariantList &points, double distance) const;
};
