#pragma once

// Whether points shown on a map lie as a fit of them leaves them: all inside the part of the map
// the panels leave visible, and spread over at least half of its width or height. A map zoomed
// far out has every point inside as well, in one spot, before the fit has run.

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <algorithm>

namespace MapFitCheck {

/// Empty when `shown` (map pixels) fill `visibleArea` so; else what falls short, for a message.
inline QString shortfall(const QRectF &visibleArea, const QList<QPointF> &shown)
{
    if (shown.isEmpty()) {
        return QStringLiteral("no points");
    }
    double left = shown.first().x();
    double right = left;
    double top = shown.first().y();
    double bottom = top;
    for (const QPointF &point : shown) {
        if (!visibleArea.contains(point)) {
            return QStringLiteral("%1,%2 outside %3,%4 %5x%6").arg(point.x()).arg(point.y()).arg(visibleArea.x()).arg(visibleArea.y())
                .arg(visibleArea.width()).arg(visibleArea.height());
        }
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    if ((right - left < visibleArea.width() / 2) && (bottom - top < visibleArea.height() / 2)) {
        return QStringLiteral("the points span %1x%2 of %3x%4").arg(right - left).arg(bottom - top).arg(visibleArea.width())
            .arg(visibleArea.height());
    }
    return QString();
}

} // namespace MapFitCheck
