#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

/// Map markers placed one after another on the screen, each only where it covers none placed
/// before it: far out, of thousands of numbered markers only those that can be read are drawn.
/// The placed markers are kept by grid cell as large as the largest marker, so that one a new
/// marker would cover lies in the new one's cell or a neighbouring one: a marker looks at a few
/// others, not at every one.
class MapMarkerSpacing
{
public:
    /// `largest`: no marker taken is wider or taller. Without a valid size every marker is taken.
    explicit MapMarkerSpacing(const QSizeF &largest);

    /// Takes the marker covering `rect` when it covers none taken before; whether it was taken.
    /// Touching edges do not cover. A marker too far out to be kept by cell is always taken.
    bool take(const QRectF &rect);
    /// The same for a marker of the largest size centred on `point`.
    bool take(const QPointF &point);

private:
    using Cell = QPair<qint64, qint64>;

    QSizeF _cell;
    bool _spaced = false;
    QHash<Cell, QList<QRectF>> _taken;
};
