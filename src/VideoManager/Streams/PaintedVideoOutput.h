#pragma once

#include <QtCore/QRectF>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtQmlIntegration/QtQmlIntegration>
#include <QtQuick/QQuickItem>


/// A video output for Qt Quick's software scene graph, where Qt's VideoOutput draws nothing, and
/// for OpenGL on a CPU rasteriser, where its plain texture is far cheaper than VideoOutput's
/// shader: the newest frame of its sink shown as a texture, fitted by fillMode. It takes frames of
/// packed 32-bit RGB (the receiver's sink offers only those there).
class PaintedVideoOutput : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVideoSink *videoSink READ videoSink CONSTANT)
    Q_PROPERTY(int fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(QRectF contentRect READ contentRect NOTIFY contentRectChanged)
    /// The picture's own rectangle in frame pixels (empty before the first frame), as VideoOutput's.
    Q_PROPERTY(QRectF sourceRect READ sourceRect NOTIFY sourceRectChanged)

public:
    enum FillMode { Stretch = 0, PreserveAspectFit = 1, PreserveAspectCrop = 2 };
    Q_ENUM(FillMode)

    explicit PaintedVideoOutput(QQuickItem *parent = nullptr);
    ~PaintedVideoOutput() override;

    QVideoSink *videoSink() const { return _sink; }
    int fillMode() const { return _fillMode; }
    void setFillMode(int mode);
    QRectF contentRect() const { return _contentRect; }
    QRectF sourceRect() const { return QRectF(QPointF(0, 0), QSizeF(_frameSize)); }

    /// Where a frame of this size lies in a box by the fill mode (crop overflows the box).
    static QRectF fittedRect(const QSizeF &box, const QSize &frame, int fillMode);

signals:
    void fillModeChanged();
    void contentRectChanged();
    void sourceRectChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void _onFrame(const QVideoFrame &frame);
    void _updateContentRect();
    /// On OpenGL: one texture for the stream, updated in place from the mapped frame.
    QSGNode *_updateTextureNode(QSGNode *oldNode);
    /// Elsewhere (the software scene graph): a new image of each frame.
    QSGNode *_updateImageNode(QSGNode *oldNode);

    QVideoSink *_sink = nullptr;
    QVideoFrame _frame;
    QSize _frameSize;
    bool _frameChanged = false;
    int _fillMode = PreserveAspectFit;
    QRectF _contentRect;
};
