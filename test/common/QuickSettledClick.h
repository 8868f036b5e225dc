#pragma once

// A click on a Qt Quick item where the window draws it.
//
// An item that has just been shown (or whose neighbours have) is placed by the window's next
// layout pass, and with the threaded render loop a frame already on its way to the screen can be
// swapped before that pass runs: a click aimed after waiting for "a frame" can still land where the
// item was, or on whatever stood there. The click is aimed once no layout pass is pending and a
// frame has been made with the settled layout. Links Qt6::QuickTest.

#include <QtCore/QPointF>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

namespace QuickSettledClick {

/// Scrolls every view around `item`, innermost first, until the item shows in each, as a user
/// scrolls to what they want to click.
inline void scrollIntoView(QQuickItem *item)
{
    for (QQuickItem *view = item ? item->parentItem() : nullptr; view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable")) {
            continue;
        }
        const QRectF viewRect = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        const QRectF itemRect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        qreal shift = 0;
        if (itemRect.bottom() > viewRect.bottom()) {
            shift = itemRect.bottom() - viewRect.bottom() + 8;
        }
        if (itemRect.top() - shift < viewRect.top()) {
            shift = itemRect.top() - viewRect.top() - 8;
        }
        if (shift != 0) {
            view->setProperty("contentY", view->property("contentY").toReal() + shift);
        }
    }
}

/// Waits until `window` has no layout pass pending, with a frame made after it.
inline void settle(QQuickWindow *window)
{
    (void) QQuickTest::qWaitForPolish(window, 10000);
    (void) window->grabWindow();  // polishes, synchronises and renders at once
    (void) QQuickTest::qWaitForPolish(window, 10000);
}

/// Clicks the centre of `item` once its window's layout has settled.
inline void clickCentre(QQuickWindow *window, QQuickItem *item)
{
    settle(window);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

} // namespace QuickSettledClick
