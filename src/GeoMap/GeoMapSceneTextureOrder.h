#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtQml/qqmlregistration.h>

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

class GeoMapViewWindowFollower;

// Keeps an offscreen 3D view's texture in the window's own pixel order (blue, green, red, alpha).
// Qt Quick 3D draws its scene into a texture of red-first texels, which the window then draws
// again in every frame; a software rasteriser draws a texture of the window's order on a far
// cheaper path than one whose texels it must convert. So, each time the view makes its texture
// (at the start and after a resize), this gives that same texture blue-first storage, its picture
// kept, and the view draws its scene into it from then on: nothing is copied per scene render.
// Only on desktop OpenGL, where such a texture can be drawn into; elsewhere, or where the texture
// cannot take new storage, the view keeps its own.
class GeoMapSceneTextureOrder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    /// True once the view's current texture holds its texels in the window's order.
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    explicit GeoMapSceneTextureOrder(QObject *parent = nullptr);
    ~GeoMapSceneTextureOrder() override;

    QQuickItem *view() const { return _view; }
    void setView(QQuickItem *view);
    bool active() const { return _active; }

signals:
    void viewChanged();
    void activeChanged();

private:
    void _attachWindow(QQuickWindow *window);
    void _beforeRenderPassRecording();
    bool _reorder(unsigned int texture, const QSize &size);
    void _setActive(bool active);

    QPointer<QQuickItem> _view;
    GeoMapViewWindowFollower *_windowFollower = nullptr;
    QPointer<QQuickWindow> _window;
    QList<QMetaObject::Connection> _windowConnections;
    bool _active = false;
    // Render thread: the texture last given new storage (or found unable to take it).
    unsigned int _texture = 0;
    QSize _textureSize;
};
