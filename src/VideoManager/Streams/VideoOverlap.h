#pragma once

#include <QtCore/QRectF>
#include <QtGui/QRegion>

class QQuickItem;

/// What of a Qt Quick item the window draws over it: the items painted after it (its own
/// children, the siblings above it and theirs, up to the window's root) that are visible and
/// draw something.
namespace VideoOverlap {

/// The item's part the user sees, in window coordinates: its rectangle cut to every ancestor
/// that clips.
QRectF visibleSceneRect(const QQuickItem *item);

/// The parts of `area` (window coordinates) that items painted above `item` cover, in window
/// pixels (aligned outwards). Of a Rectangle without fill only its border's ring counts.
QRegion coveredAbove(const QQuickItem *item, const QRectF &area);

/// The item's opacity as drawn: its own times every ancestor's.
qreal effectiveOpacity(const QQuickItem *item);

} // namespace VideoOverlap
