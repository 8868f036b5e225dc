#pragma once

#include <QtCore/QAtomicInteger>
#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtQml/qqmlregistration.h>

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGTextureProvider>

class GeoMapViewWindowFollower;

// What makes the map's window draw. It counts the window's frames and the frames in which the 3D
// view drew its scene again (its texture changed). With the category GeoMap.Frames on it logs a
// line a frame ("frame 12 scene drawn" or "scene kept"); with GeoMap.FrameChanges on, that line
// also names every item, 3D object, model and timer of the window that signalled a
// change before the frame ("Model<geoMapPatchDelegate>.positionChanged, ..."), and every five
// seconds a line names those that changed in the most frames.
//
// The names come from a process-wide signal hook, installed only while the category is on and for
// one trace at a time; without it the trace only counts.
class GeoMapFrameTrace : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)

public:
    explicit GeoMapFrameTrace(QObject *parent = nullptr);
    ~GeoMapFrameTrace() override;

    QQuickItem *view() const { return _view; }
    void setView(QQuickItem *view);

    /// Frames the window drew, and those in which the view drew its scene, since the trace began.
    Q_INVOKABLE int windowFrames() const { return _windowFrames.loadRelaxed(); }
    Q_INVOKABLE int sceneRenders() const { return _sceneRenders.loadRelaxed(); }

signals:
    void viewChanged();

private:
    static void signalBegin(QObject *caller, int signalIndex, void **argv);
    void _noteSignal(QObject *caller, int signalIndex);
    bool _inWindow(const QObject *object, QByteArray *name) const;
    void _attachWindow(QQuickWindow *window);
    void _beforeSynchronizing();
    void _beforeRendering();
    void _afterRendering();
    void _report();

    QPointer<QQuickItem> _view;
    GeoMapViewWindowFollower *_windowFollower = nullptr;
    QPointer<QQuickWindow> _window;
    QList<QMetaObject::Connection> _windowConnections;
    QMetaObject::Connection _providerConnection;
    QPointer<QSGTextureProvider> _provider;
    QAtomicInteger<int> _windowFrames = 0;
    QAtomicInteger<int> _sceneRenders = 0;
    int _rendersAtSync = 0;
    bool _spying = false;

    QMutex _mutex;
    QSet<QByteArray> _pending;  ///< changes since the last frame's sync
    QSet<QByteArray> _frame;    ///< the changes the frame being drawn took in
    QHash<QByteArray, int> _framesChanged;  ///< per name: frames of the report window it changed in
    QElapsedTimer _reportTimer;
    int _reportFrames = 0;
    int _reportRenders = 0;
};
