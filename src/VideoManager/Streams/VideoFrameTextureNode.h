#pragma once

#include "VideoFrameMaterial.h"

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtQuick/QSGGeometry>
#include <QtQuick/QSGNode>
#include <QtQuick/QSGTextureMaterial>

#include <memory>

class QQuickWindow;
class QVideoFrame;

/// A video frame's picture in an OpenGL scene graph: one texture for the stream, whose pixels
/// each new frame replaces in place, straight from the mapped frame (no copy of the frame on the
/// CPU, no new texture per frame). Takes packed 32-bit RGB; lives and dies on the render thread.
/// A picture without alpha is drawn without blending while nothing above it fades it.
class VideoFrameTextureNode : public QSGGeometryNode
{
public:
    explicit VideoFrameTextureNode(QQuickWindow *window);
    ~VideoFrameTextureNode() override;

    /// Replaces the picture by the frame's. False when the render thread has no OpenGL context or
    /// the frame is not packed RGB that the context takes (the caller then draws it another way).
    bool upload(QVideoFrame &frame);
    /// Where the picture lies in the item; with `parts`, only those parts of it are drawn (item
    /// coordinates; none when the list is empty).
    void setRect(const QRectF &rect, const QList<QRectF> *parts = nullptr);

private:
    QQuickWindow *_window = nullptr;
    QSGGeometry _geometry;
    QSGTextureMaterial _fadedMaterial;
    VideoFrameMaterial _opaqueMaterial;
    std::unique_ptr<QSGTexture> _wrapper;
    QRectF _rect;
    bool _partsOnly = false;
    QList<QRectF> _parts;
    unsigned int _texture = 0;
    QSize _size;
    unsigned int _layoutFormat = 0;
    bool _alpha = false;
};
