/*
 * Finds out once per window whether its frames come from a software rasteriser. setWindow hooks
 * the window's beforeRendering signal, _probe runs on the first frame and posts its finding back,
 * and _setSoftwareRasterizer stores it and removes the hook. Only _probed and the posted values
 * cross between the threads.
 */
#include "Viewer3DRendererProbe.h"

#include "GraphicsSetup.h"

#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

MOX_LOGGING_CATEGORY(Viewer3DRendererProbeLog, "Viewer3d.RendererProbe")

Viewer3DRendererProbe::Viewer3DRendererProbe(QObject *parent)
    : QObject(parent)
    , _softwareRasterizer(GraphicsSetup::cpuRasterisedScene())
{
}

Viewer3DRendererProbe::~Viewer3DRendererProbe()
{
    (void) disconnect(_beforeRendering);
}

void Viewer3DRendererProbe::setWindow(QQuickWindow *window)
{
    // The same window again does not restart the probe.
    if (window == _window) {
        return;
    }
    (void) disconnect(_beforeRendering);
    _window = window;
    _probed.store(false);
    if (_window) {
        // The direct connection keeps _probe on the thread that emits beforeRendering. The raw
        // pointer is captured so that _probe need not read _window, which belongs to this object's
        // thread.
        _beforeRendering = connect(_window, &QQuickWindow::beforeRendering, this, [this, window = _window.data()]() { _probe(window); },
                                   Qt::DirectConnection);
        // Asks for a frame, since an idle window would not emit beforeRendering.
        _window->update();
    }
    emit windowChanged();
}

void Viewer3DRendererProbe::_probe(QQuickWindow *window)
{
    // Further frames can start before the queued disconnect runs; the exchange lets one through.
    if (_probed.exchange(true)) {
        return;
    }
    QSGRendererInterface *renderer = window->rendererInterface();
    bool software = false;
    QString name;
    // A graphics API other than these two leaves software false and the name empty.
    if (renderer && (renderer->graphicsApi() == QSGRendererInterface::Software)) {
        software = true;
    } else if (renderer && (renderer->graphicsApi() == QSGRendererInterface::OpenGL)) {
        if (QOpenGLContext *context = QOpenGLContext::currentContext()) {
            name = QString::fromLatin1(reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER)));
            software = GraphicsSetup::isSoftwareRasterizerName(name);
        }
    }
    // Back on this object's thread; dropped if it is gone by then.
    (void) QMetaObject::invokeMethod(this, [this, software, name]() {
        qCDebug(Viewer3DRendererProbeLog) << "Renderer" << name << (software ? "is a software rasteriser" : "is a graphics processor");
        _setSoftwareRasterizer(software);
    }, Qt::QueuedConnection);
}

void Viewer3DRendererProbe::_setSoftwareRasterizer(bool software)
{
    (void) disconnect(_beforeRendering);
    if (software != _softwareRasterizer) {
        _softwareRasterizer = software;
        emit softwareRasterizerChanged();
    }
}
