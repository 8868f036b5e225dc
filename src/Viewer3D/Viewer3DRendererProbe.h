#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <atomic>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(Viewer3DRendererProbeLog)

// Tells whether a window's frames are drawn by a software rasteriser (Mesa's llvmpipe and the
// like) rather than a graphics processor. Until the window has drawn a frame it is what the
// process found before its first window (so a view made later starts its first frame with the
// right settings); then the render thread asks the window's graphics context, and the answer
// comes back to this object's thread.
class Viewer3DRendererProbe : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool softwareRasterizer READ softwareRasterizer NOTIFY softwareRasterizerChanged)

public:
    explicit Viewer3DRendererProbe(QObject *parent = nullptr);
    ~Viewer3DRendererProbe() override;

    QQuickWindow *window() const { return _window; }
    void setWindow(QQuickWindow *window);

    bool softwareRasterizer() const { return _softwareRasterizer; }

signals:
    void windowChanged();
    void softwareRasterizerChanged();

private:
    // On the render thread, with the window's graphics context current.
    void _probe(QQuickWindow *window);
    void _setSoftwareRasterizer(bool software);

    QPointer<QQuickWindow> _window;
    QMetaObject::Connection _beforeRendering;
    std::atomic<bool> _probed{false};
    bool _softwareRasterizer;
};
