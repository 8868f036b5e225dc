#include "FirstFrameReveal.h"

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

void FirstFrameReveal::install(QQuickWindow *window)
{
    if (window && window->contentItem()) {
        (void) new FirstFrameReveal(window);
    }
}

FirstFrameReveal::FirstFrameReveal(QQuickWindow *window)
    : QObject(window)
    , _content(window->contentItem())
    , _contentOpacity(window->contentItem()->opacity())
{
    _content->setOpacity(0.0);
    // Swapped on the render thread; the content is let in on the GUI thread, which asks for the
    // next frame.
    (void) connect(window, &QQuickWindow::frameSwapped, this, &FirstFrameReveal::_reveal,
                   static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void FirstFrameReveal::_reveal()
{
    // Left as it is where something else has set the content's opacity meanwhile.
    if (_content && qFuzzyIsNull(_content->opacity())) {
        _content->setOpacity(_contentOpacity);
    }
    deleteLater();
}
