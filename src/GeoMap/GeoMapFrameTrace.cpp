/*
 * Counts the frames a view's window draws and those in which the view's scene was drawn again, and
 * logs what changed before each frame. Changes are gathered on the trace's own thread as signals
 * fire, handed over at the window's sync, and counted and logged once the frame has rendered. The
 * two name sets touched on both sides of that handover are guarded by one mutex, while the public
 * counters are atomics. A change of window drops the old connections and makes new ones.
 */
#include "GeoMapFrameTrace.h"
#include "GeoMapViewWindowFollower.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutexLocker>
#include <QtCore/QThread>
#include <QtCore/private/qmetaobject_p.h>
#include <QtCore/private/qobject_p.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGTextureProvider>
#include <QtQuick3D/QQuick3DObject>

#include <algorithm>

Q_LOGGING_CATEGORY(GeoMapFrameTraceLog, "GeoMap.Frames", QtWarningMsg)
Q_LOGGING_CATEGORY(GeoMapFrameTraceChangesLog, "GeoMap.FrameChanges", QtWarningMsg)

namespace {

// The one trace that receives signals. It is claimed only by swapping from null, so a second trace
// cannot displace the first, and only its holder resets it.
QAtomicPointer<GeoMapFrameTrace> activeTrace;
// Registration passes the address of a set, so both sets have static storage instead of belonging
// to a trace.
QSignalSpyCallbackSet spyCallbacks{nullptr, nullptr, nullptr, nullptr};
QSignalSpyCallbackSet noCallbacks{nullptr, nullptr, nullptr, nullptr};

constexpr qint64 kReportMs = 5000;
constexpr int kReportedNames = 12;

QByteArray typeName(const QObject *object)
{
    QByteArray name = object->metaObject()->className();
    // A type declared in QML carries the engine's suffix ("GeoMapVehicleItem_QMLTYPE_12").
    const qsizetype suffix = name.indexOf("_QML");
    // Cuts "GeoMapVehicleItem_QMLTYPE_12" to "GeoMapVehicleItem". A result of -1 means no suffix,
    // and 0 is left alone because cutting there would leave an empty name.
    if (suffix > 0) {
        name.truncate(suffix);
    }
    return name;
}

// Prefers the visual parent, since that chain leads to the window's content, and falls back to the
// QObject parent, the only one models and timers have.
const QObject *parentOf(const QObject *object)
{
    if (const auto *item = qobject_cast<const QQuickItem *>(object)) {
        return item->parentItem() ? static_cast<const QObject *>(item->parentItem()) : item->parent();
    }
    if (const auto *object3D = qobject_cast<const QQuick3DObject *>(object)) {
        return object3D->parentItem() ? static_cast<const QObject *>(object3D->parentItem()) : object3D->parent();
    }
    return object->parent();
}

} // namespace

GeoMapFrameTrace::GeoMapFrameTrace(QObject *parent)
    : QObject(parent)
    , _windowFollower(new GeoMapViewWindowFollower(this))
{
    (void) connect(_windowFollower, &GeoMapViewWindowFollower::windowChanged, this, &GeoMapFrameTrace::_attachWindow);
}

GeoMapFrameTrace::~GeoMapFrameTrace()
{
    // The hook goes before the slot is given up: in the other order another trace could claim the
    // slot and then have its own hook removed here.
    if (_spying) {
        qt_register_signal_spy_callbacks(&noCallbacks);
        activeTrace.testAndSetOrdered(this, nullptr);
    }
    // The provider lives on the render thread; its connection must not outlive the trace.
    QObject::disconnect(_providerConnection);
}

void GeoMapFrameTrace::setView(QQuickItem *view)
{
    if (_view == view) {
        return;
    }
    _view = view;
    _windowFollower->follow(_view, qobject_cast<QQuickItem *>(parent()));
    emit viewChanged();
}

void GeoMapFrameTrace::_attachWindow(QQuickWindow *window)
{
    for (const QMetaObject::Connection &connection : std::as_const(_windowConnections)) {
        QObject::disconnect(connection);
    }
    _windowConnections.clear();
    _window = window;
    if (!_window) {
        return;
    }
    // Direct: these come on the render thread, while the GUI thread waits for the sync.
    _windowConnections << connect(_window, &QQuickWindow::beforeSynchronizing, this, &GeoMapFrameTrace::_beforeSynchronizing, Qt::DirectConnection)
                       << connect(_window, &QQuickWindow::afterRendering, this, &GeoMapFrameTrace::_afterRendering, Qt::DirectConnection);
    // The swap stands last so that the slot is claimed only with the category on and no hook of
    // this trace installed. The category is read only when a window attaches. Once installed, the
    // hook stays through later window changes until the destructor.
    if (GeoMapFrameTraceChangesLog().isDebugEnabled() && !_spying && activeTrace.testAndSetOrdered(nullptr, this)) {
        spyCallbacks.signal_begin_callback = &GeoMapFrameTrace::signalBegin;
        qt_register_signal_spy_callbacks(&spyCallbacks);
        _spying = true;
        _reportTimer.start();
    }
}

void GeoMapFrameTrace::signalBegin(QObject *caller, int signalIndex, void **)
{
    GeoMapFrameTrace *trace = activeTrace.loadAcquire();
    // The hook sees signals from every thread. Those from other threads are dropped, because the
    // names and parents read next belong to objects this thread may be changing.
    if (trace && caller && QThread::currentThread() == trace->thread()) {
        trace->_noteSignal(caller, signalIndex);
    }
}

// Climbs from the object to the window's content item or the view's scene root, and keeps the
// first non-empty objectName on the way, so an unnamed child reports its nearest named ancestor.
// The name must come in empty.
bool GeoMapFrameTrace::_inWindow(const QObject *object, QByteArray *name) const
{
    const QObject *content = _window ? _window->contentItem() : nullptr;
    const QObject *sceneRoot = _view ? _view->property("scene").value<QObject *>() : nullptr;
    // Looks at 64 objects at most, the caller included; anything nested deeper counts as outside
    // the window.
    for (int depth = 0; object && depth < 64; ++depth) {
        if (name->isEmpty() && !object->objectName().isEmpty()) {
            *name = object->objectName().toUtf8();
        }
        if (object == content || object == sceneRoot) {
            return true;
        }
        object = parentOf(object);
    }
    return false;
}

void GeoMapFrameTrace::_noteSignal(QObject *caller, int signalIndex)
{
    // What draws: items, 3D objects, and the models and timers that drive them.
    if (!qobject_cast<QQuickItem *>(caller) && !qobject_cast<QQuick3DObject *>(caller)
        && !caller->inherits("QAbstractItemModel") && !caller->inherits("QQmlTimer")) {
        return;
    }
    QByteArray name;
    if (!_inWindow(caller, &name)) {
        return;
    }
    // The hook delivers an index among signals only, not among all methods, so the public
    // QMetaObject::method() would give the wrong entry.
    const QMetaMethod method = QMetaObjectPrivate::signal(caller->metaObject(), signalIndex);
    const QByteArray key = typeName(caller) + '<' + name + ">." + (method.isValid() ? method.name() : QByteArray::number(signalIndex));
    // Locked only for the insert, as the render thread swaps this set out. Being a set, it holds a
    // signal that fires many times before a frame just once.
    QMutexLocker locker(&_mutex);
    _pending.insert(key);
}

void GeoMapFrameTrace::_beforeSynchronizing()
{
    // Remembered so that a higher count after rendering shows the scene was drawn in this very
    // frame.
    _rendersAtSync = _sceneRenders.loadRelaxed();
    if (_spying) {
        QMutexLocker locker(&_mutex);
        // What has gathered so far belongs to the frame now starting; later signals go to the next
        // one. The clear drops names left by a sync that no finished rendering followed.
        _frame.swap(_pending);
        _pending.clear();
    }
}

void GeoMapFrameTrace::_afterRendering()
{
    const int frame = _windowFrames.fetchAndAddRelaxed(1) + 1;
    // Drawn into a texture, the scene is drawn again only when its texture changes; drawn into the
    // window (beneath or among the items), it is drawn with every frame.
    QSGTextureProvider *provider = (_view && _view->isTextureProvider()) ? _view->textureProvider() : nullptr;
    if (provider != _provider) {
        QObject::disconnect(_providerConnection);
        _provider = provider;
        if (_provider) {
            _providerConnection = connect(_provider, &QSGTextureProvider::textureChanged, this,
                                          [this]() { _sceneRenders.fetchAndAddRelaxed(1); }, Qt::DirectConnection);
            // This frame's render came before the connection.
            _sceneRenders.fetchAndAddRelaxed(1);
        }
    }
    // Without a provider each frame counts as a scene render, so the frame is logged as drawn.
    if (!_provider && _view) {
        _sceneRenders.fetchAndAddRelaxed(1);
    }
    // The counters above are already up to date here, so they run on with logging off.
    if (!GeoMapFrameTraceLog().isDebugEnabled() && !_spying) {
        return;
    }
    if (!_reportTimer.isValid()) {
        _reportTimer.start();
    }
    const bool drawn = _sceneRenders.loadRelaxed() != _rendersAtSync;
    QList<QByteArray> names;
    {
        QMutexLocker locker(&_mutex);
        names = _frame.values();
        _frame.clear();
    }
    std::sort(names.begin(), names.end());
    // Each name occurs once per frame, so its total is a number of frames, not of signals.
    for (const QByteArray &name : std::as_const(names)) {
        ++_framesChanged[name];
    }
    ++_reportFrames;
    _reportRenders += drawn ? 1 : 0;
    qDebug(_spying ? GeoMapFrameTraceChangesLog() : GeoMapFrameTraceLog()).noquote() << "frame" << frame << (drawn ? "scene drawn" : "scene kept") << names.join(", ");
    // Checked only after a frame, so an idle window reports nothing and a period can run past the
    // limit; the report prints the time that really elapsed.
    if (_reportTimer.elapsed() >= kReportMs) {
        _report();
    }
}

void GeoMapFrameTrace::_report()
{
    QList<QPair<int, QByteArray>> counts;
    for (auto it = _framesChanged.cbegin(); it != _framesChanged.cend(); ++it) {
        counts.append({it.value(), it.key()});
    }
    // Highest count first, equal counts by name: b 7, a 3, c 3.
    std::sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    QByteArrayList most;
    for (qsizetype i = 0; i < std::min<qsizetype>(counts.size(), kReportedNames); ++i) {
        most.append(counts[i].second + ' ' + QByteArray::number(counts[i].first));
    }
    qDebug(_spying ? GeoMapFrameTraceChangesLog() : GeoMapFrameTraceLog()).noquote() << "in" << _reportTimer.elapsed() << "ms:" << _reportFrames << "frames," << _reportRenders
                                           << "with the scene drawn; changed in the most frames:" << most.join(", ");
    // Starts the next period from zero; the public frame and render counters are not touched.
    _framesChanged.clear();
    _reportFrames = 0;
    _reportRenders = 0;
    _reportTimer.restart();
}
