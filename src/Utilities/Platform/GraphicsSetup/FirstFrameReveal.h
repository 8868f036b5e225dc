#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QQuickItem;
class QQuickWindow;

// Keeps a window's content out of its first frame and lets it in with the next.
//
// A window's first frame is drawn while its GUI thread waits: the render loop holds that thread
// until the frame is on the screen. It is also the frame in which every pipeline the content
// uses is made, which on a processor rasteriser is a tenth of a second or more of shader
// compiling. Drawn without the content, the first frame is the window's clear colour alone; the
// content then comes in the next frame, drawn like any other while the GUI thread goes on with
// its work (the links, the vehicle, the user's input).
class FirstFrameReveal : public QObject
{
    Q_OBJECT

public:
    /// Hides the window's content until the window's first frame has been swapped. To be called
    /// before the window is first exposed; the helper belongs to the window.
    static void install(QQuickWindow *window);

private:
    explicit FirstFrameReveal(QQuickWindow *window);

    void _reveal();

    QPointer<QQuickItem> _content;
    qreal _contentOpacity = 1.0;
};
