/*
 * Files taken markers in a hash grid by centre and tests a new one against the nine cells around
 * its own, so earlier calls win.
 */
#include "MapMarkerSpacing.h"

#include <cmath>

MapMarkerSpacing::MapMarkerSpacing(const QSizeF &largest)
    : _cell(largest)
    , _spaced(std::isfinite(largest.width()) && std::isfinite(largest.height()) && (largest.width() > 0) && (largest.height() > 0))
{
}

bool MapMarkerSpacing::take(const QPointF &point)
{
    return take(QRectF(point - QPointF(_cell.width() / 2, _cell.height() / 2), _cell));
}

bool MapMarkerSpacing::take(const QRectF &rect)
{
    if (!_spaced) {
        return true;
    }
    const QPointF center = rect.center();
    // Rounds down, not towards zero: with cells 40 wide, x = -10 gives column -1, not 0.
    const double column = std::floor(center.x() / _cell.width());
    const double row = std::floor(center.y() / _cell.height());
    // Written negated so that NaN also lands here, before the casts to qint64.
    if (!(std::abs(column) < 1e15) || !(std::abs(row) < 1e15)) {
        return true;
    }
    const Cell home{qint64(column), qint64(row)};
    for (qint64 dx = -1; dx <= 1; ++dx) {
        for (qint64 dy = -1; dy <= 1; ++dy) {
            const auto cell = _taken.constFind(Cell(home.first + dx, home.second + dy));
            if (cell == _taken.cend()) {
                continue;
            }
            for (const QRectF &other : cell.value()) {
                if (other.intersects(rect)) {
                    return false;
                }
            }
        }
    }
    // Reached only once no neighbour overlaps, so refused markers block nothing later.
    _taken[home].append(rect);
    return true;
}
