#include "VideoOverlap.h"

#include <QtGui/QColor>
#include <QtQml/QJSValue>
#include <QtQuick/QQuickItem>

#include <algorithm>
#include <cmath>

namespace {

/// The children in the order they are painted: by z, and in their list order within one z.
QList<QQuickItem *> paintOrder(const QQuickItem *parent)
{
    QList<QQuickItem *> children = parent->childItems();
    std::stable_sort(children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    return children;
}

/// What a Rectangle without fill draws of its own: its border's ring (Rectangle offers no way to
/// tell the default border, which is not drawn, from one of width 1 that is: the ring is counted).
/// False for any other item, and for a filled Rectangle.
bool unfilledRectangleRing(const QQuickItem *item, const QRectF &rect, QRegion &ring)
{
    if (qstrcmp(item->metaObject()->className(), "QQuickRectangle") != 0) {
        return false;
    }
    if (item->property("color").value<QColor>().alpha() != 0) {
        return false;
    }
    const QVariant gradient = item->property("gradient");
    if (gradient.canConvert<QJSValue>() ? !gradient.value<QJSValue>().isUndefined() : !gradient.isNull()) {
        return false;
    }
    const QObject *border = item->property("border").value<QObject *>();
    if (border && (border->property("color").value<QColor>().alpha() != 0) && (border->property("width").toReal() > 0)) {
        const QRect outer = rect.toAlignedRect();
        const int width = std::max(1, int(std::ceil(border->property("width").toReal())));
        ring = QRegion(outer) - QRegion(outer.adjusted(width, width, -width, -width));
    }
    return true;
}

void collect(const QQuickItem *item, QRectF area, QRegion &covered)
{
    if (!item->isVisible() || (item->opacity() <= 0.0) || area.isEmpty()) {
        return;
    }
    const QRectF rect = item->mapRectToScene(item->boundingRect());
    if (item->flags().testFlag(QQuickItem::ItemHasContents)) {
        QRegion ring;
        if (unfilledRectangleRing(item, rect, ring)) {
            covered += ring & area.toAlignedRect();
        } else if (const QRectF part = rect.intersected(area); !part.isEmpty()) {
            covered += part.toAlignedRect();
        }
    }
    if (item->clip()) {
        area = area.intersected(rect);
    }
    for (const QQuickItem *child : item->childItems()) {
        collect(child, area, covered);
    }
}

} // namespace

namespace VideoOverlap {

QRectF visibleSceneRect(const QQuickItem *item)
{
    QRectF rect = item->mapRectToScene(item->boundingRect());
    for (const QQuickItem *ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (ancestor->clip()) {
            rect = rect.intersected(ancestor->mapRectToScene(ancestor->boundingRect()));
        }
    }
    return rect;
}

QRegion coveredAbove(const QQuickItem *item, const QRectF &area)
{
    QRegion covered;
    // Its own children, but those below it.
    for (const QQuickItem *child : paintOrder(item)) {
        if (child->z() >= 0) {
            collect(child, area, covered);
        }
    }
    // At each level up, the siblings painted after the item's branch.
    const QQuickItem *branch = item;
    for (const QQuickItem *parent = item->parentItem(); parent; branch = parent, parent = parent->parentItem()) {
        const QList<QQuickItem *> siblings = paintOrder(parent);
        const qsizetype at = siblings.indexOf(const_cast<QQuickItem *>(branch));
        for (qsizetype i = at + 1; i < siblings.size(); ++i) {
            collect(siblings.at(i), area, covered);
        }
    }
    return covered;
}

qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1.0;
    for (; item; item = item->parentItem()) {
        opacity *= item->opacity();
    }
    return opacity;
}

} // namespace VideoOverlap
