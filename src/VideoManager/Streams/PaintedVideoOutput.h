#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtGui/QRegion>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtQmlIntegration/QtQmlIntegration>
#include <QtQuick/QQuickItem>

class VideoChildWindow;


/// A video output for Qt Quick's software scene graph, where Qt's VideoOutput draws nothing, and
/// for OpenGL on a CPU rasteriser, where its plain texture is far cheaper than VideoOutput's
/// shader: the newest frame of its sink shown as a texture, fitted by fillMode. It takes frames of
/// packed 32-bit RGB (the receiver's sink offers only those there).
///
/// Where the window is a native window of an X server, the frames are shown in a child window of
/// its own (`VideoChildWindow`), which the display server composes: the scene is not drawn again
/// for each video frame, only now and then for what the window draws over the video, which the
/// child window's mask leaves to it.
class PaintedVideoOutput : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVideoSink *videoSink READ videoSink CONSTANT)
    Q_PROPERTY(int fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(QRectF contentRect READ contentRect NOTIFY contentRectChanged)
    /// The picture's own rectangle in frame pixels (empty before the first frame), as VideoOutput's.
    Q_PROPERTY(QRectF sourceRect READ sourceRect NOTIFY sourceRectChanged)
    /// Whether frames may be shown in a native child window (where the platform has them).
    Q_PROPERTY(bool childWindowAllowed READ childWindowAllowed WRITE setChildWindowAllowed NOTIFY childWindowAllowedChanged)
    /// Whether they are now.
    Q_PROPERTY(bool childWindowShown READ childWindowShown NOTIFY childWindowShownChanged)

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
    bool childWindowAllowed() const { return _childWindowAllowed; }
    void setChildWindowAllowed(bool allowed);
    bool childWindowShown() const { return _childShown; }
    /// The child window while there is one (for tests).
    VideoChildWindow *childWindow() const;
    /// How often the scene draws the frames again under what covers them, while the child
    /// window shows them: at most once in this many milliseconds.
    static constexpr int coveredRefreshMs = 200;

    /// Where a frame of this size lies in a box by the fill mode (crop overflows the box).
    static QRectF fittedRect(const QSizeF &box, const QSize &frame, int fillMode);

signals:
    void fillModeChanged();
    void contentRectChanged();
    void sourceRectChanged();
    void childWindowAllowedChanged();
    void childWindowShownChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void _onFrame(const QVideoFrame &frame);
    void _updateContentRect();
    /// Shows, moves, masks or hides the child window as the scene now stands.
    void _followScene();
    void _hideChildWindow();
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

    bool _childWindowAllowed = false;
    bool _childShown = false;
    QPointer<VideoChildWindow> _child;
    QPointer<QQuickWindow> _window;
    QMetaObject::Connection _afterAnimating;
    /// The child window's place in the window, the picture's in the child window, and what the
    /// window draws over it (window coordinates; item coordinates for the scene's own drawing).
    QRect _childGeometry;
    QRectF _childPicture;
    QRegion _covered;
    QList<QRectF> _coveredParts;
    QElapsedTimer _sinceSceneFrame;
};
