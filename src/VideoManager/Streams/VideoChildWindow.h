#pragma once

#include "VideoFrameScaler.h"

#include <QtCore/QRectF>
#include <QtGui/QBackingStore>
#include <QtGui/QWindow>
#include <QtMultimedia/QVideoFrame>

/// A native child window of the window a video output lies in, that shows the output's frames by
/// itself: each frame is scaled into its pixels and handed to the display server, which composes
/// it with the window around it, so that the window is not drawn again for every video frame. It
/// takes no input (pointer events go to the window below), and its mask leaves out what the
/// window draws over the video. Lives on the GUI thread.
class VideoChildWindow : public QWindow
{
    Q_OBJECT

public:
    explicit VideoChildWindow(QWindow *parent);
    ~VideoChildWindow() override;

    /// Shows the frame with its whole picture at `picture`, in this window's coordinates (the
    /// picture may overflow the window; what lies outside is not shown).
    void showFrame(const QVideoFrame &frame, const QRectF &picture);
    /// Frames drawn since the window was made.
    quint64 framesDrawn() const { return _framesDrawn; }

protected:
    void exposeEvent(QExposeEvent *event) override;

private:
    void _draw();

    QBackingStore _store;
    VideoFrameScaler _scaler;
    QVideoFrame _frame;
    QRectF _picture;
    quint64 _framesDrawn = 0;
};
