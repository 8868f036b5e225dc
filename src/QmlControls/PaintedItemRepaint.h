#pragma once

// A painted item's repaint of only a part of its picture. The window drawn by the processor keeps
// the item's picture between repaints and paints the changed part into it; a window drawn through
// a graphics API (Qt 6.4) uploads the repainted part into a texture made anew, so whatever lies
// outside that part would be lost: there the whole picture is repainted.

#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtQuick/QQuickPaintedItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

namespace PaintedItemRepaint {

/// Whether `item`'s picture may be repainted in part: it is shown in a window drawn by the
/// processor.
inline bool keepsPicture(const QQuickItem *item)
{
    const QQuickWindow *window = item->window();
    const QSGRendererInterface *renderer = window ? window->rendererInterface() : nullptr;
    return renderer && (renderer->graphicsApi() == QSGRendererInterface::Software);
}

/// The whole pixels of a picture of `size` that a change drawn within `changed` (the picture's
/// units) may touch: with a margin for antialiased edges, within the picture; empty when the
/// change misses the picture.
inline QRect changedPixels(QRectF changed, const QSizeF &size)
{
    // Antialiased edges reach into the pixels beside them.
    constexpr double kEdge = 2.0;
    changed.adjust(-kEdge, -kEdge, kEdge, kEdge);
    changed &= QRectF(QPointF(0, 0), size);
    if (changed.isEmpty()) {
        return {};
    }
    return changed.toAlignedRect();
}

/// Repaints `area` of `item`'s picture where the picture keeps the rest, or the whole picture;
/// nothing for an empty area.
inline void repaint(QQuickPaintedItem *item, const QRect &area)
{
    if (area.isEmpty()) {
        return;
    }
    if (keepsPicture(item)) {
        item->update(area);
    } else {
        item->update();
    }
}

/// For a painted item's updatePaintNode: a picture made anew (the window's scene graph made
/// again) holds nothing yet, so it is painted whole, whatever part was due.
inline void wholeIfNew(QQuickPaintedItem *item, const QSGNode *oldNode)
{
    if (!oldNode) {
        item->update();
    }
}

} // namespace PaintedItemRepaint
