/*
 * Gathers row and property changes of a model into single changed signals. Setting a model records
 * its objects in _rows and follows each one, through its own notify signals or through a shared
 * announcer. The model's signals keep _rows in step with its rows, which lets removed objects be
 * unfollowed after the model has dropped them. Row and item events end in _schedule, whose
 * single-shot timer leads to _emitChanged; the time measured there sets the next wait.
 */
#include "GeoMapListWatcher.h"

#include "SharedChangeAnnouncement.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QMetaMethod>
#include <QtCore/QMetaProperty>
#include <QtCore/QSet>

#include <algorithm>

namespace {
// The handlers may take this share of the thread while changes keep coming (1 in 1 + 4).
constexpr qint64 kWaitPerHandlingTime = 4;
}

GeoMapListWatcher::GeoMapListWatcher(QObject *parent)
    : QObject(parent)
{
    _timer.setSingleShot(true);
    (void) connect(&_timer, &QTimer::timeout, this, &GeoMapListWatcher::_emitChanged);
}

void GeoMapListWatcher::setModel(QAbstractItemModel *model)
{
    if (model == _model) {
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_modelConnections)) {
        (void) disconnect(connection);
    }
    _modelConnections.clear();
    _unfollowAll();
    _model = model;
    _objectRole = -1;
    if (_model) {
        // Without an "object" role this stays -1 and _objectAt gives null for each row, so only
        // the model's own changes are reported.
        _objectRole = _model->roleNames().key(QByteArrayLiteral("object"), -1);
        _modelConnections
            << connect(_model, &QAbstractItemModel::rowsInserted, this,
                       [this](const QModelIndex &parent, int first, int last) {
                           // Only top-level rows are tracked; rows inserted under a parent are
                           // ignored.
                           if (!parent.isValid()) {
                               _rowsInserted(first, last);
                           }
                       })
            << connect(_model, &QAbstractItemModel::rowsRemoved, this,
                       [this](const QModelIndex &parent, int first, int last) {
                           if (!parent.isValid()) {
                               _rowsRemoved(first, last);
                           }
                       })
            // Rows moved, or reordered: followed afresh (lists of mission items never do either).
            << connect(_model, &QAbstractItemModel::rowsMoved, this, &GeoMapListWatcher::_refollowAll)
            << connect(_model, &QAbstractItemModel::layoutChanged, this, &GeoMapListWatcher::_refollowAll)
            << connect(_model, &QAbstractItemModel::dataChanged, this,
                       [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                           _rowsReplaced(topLeft.row(), bottomRight.row());
                       })
            << connect(_model, &QAbstractItemModel::modelReset, this, &GeoMapListWatcher::_refollowAll);
        _followAll();
    }
    // Scheduled for a null model too, so that a view can drop what it built from the old one.
    _schedule();
    emit modelChanged();
}

void GeoMapListWatcher::setProperties(const QStringList &properties)
{
    if (properties == _properties) {
        return;
    }
    _properties = properties;
    // The cached signals belong to the old names and have to go before _refollowAll looks them up
    // again.
    _notifySignalsByClass.clear();
    _refollowAll();
    emit propertiesChanged();
}

QObject *GeoMapListWatcher::_objectAt(int row) const
{
    if (!_model || _objectRole < 0) {
        return nullptr;
    }
    return _model->data(_model->index(row, 0), _objectRole).value<QObject *>();
}

void GeoMapListWatcher::_follow(QObject *object)
{
    static const int changedSlot = staticMetaObject.indexOfSlot("_itemChanged()");
    if (!object) {
        return;
    }
    // An object listed in two rows is connected once and counted twice, so removing one row keeps
    // it followed.
    if (const auto known = _followed.find(object); known != _followed.end()) {
        ++known->rows;
        return;
    }
    const QMetaObject *type = object->metaObject();
    const auto *shared = dynamic_cast<const SharedChangeAnnouncement *>(object);
    QList<QMetaObject::Connection> connections;
    for (const int notifySignal : _notifySignals(type)) {
        QObject *announcer = shared ? shared->announcerOf(type->method(notifySignal)) : nullptr;
        // A signal that the announcer takes over needs no connection here; otherwise the object's
        // own signal is connected.
        if (announcer && _announcers.follow(announcer, this, changedSlot)) {
            continue;
        }
        connections << QMetaObject::connect(object, notifySignal, this, changedSlot);
    }
    if (connections.isEmpty()) {
        // All announced: its row's pointer lets go of it if it is deleted while listed.
        return;
    }
    // An object deleted while still listed is no longer followed; its row stays until removed.
    connections << connect(object, &QObject::destroyed, this, [this](QObject *gone) { _followed.remove(gone); });
    _followed.insert(object, Followed{1, connections});
}

// The returned reference points into the cache, so it holds only until the next insertion or
// clear.
const QList<int> &GeoMapListWatcher::_notifySignals(const QMetaObject *meta)
{
    const auto known = _notifySignalsByClass.constFind(meta);
    if (known != _notifySignalsByClass.cend()) {
        return *known;
    }
    QList<int> notifySignals;
    QSet<int> signalIndices;
    for (const QString &name : std::as_const(_properties)) {
        const int index = meta->indexOfProperty(name.toUtf8().constData());
        if (index < 0) {
            continue;
        }
        const QMetaProperty property = meta->property(index);
        // Properties that share a notify signal add it once, so one change does not call the slot
        // several times.
        if (!property.hasNotifySignal() || signalIndices.contains(property.notifySignalIndex())) {
            continue;
        }
        signalIndices.insert(property.notifySignalIndex());
        notifySignals << property.notifySignalIndex();
    }
    return *_notifySignalsByClass.insert(meta, notifySignals);
}

void GeoMapListWatcher::_unfollow(QObject *object)
{
    const auto found = _followed.find(object);
    // Finds nothing for a deleted object, whose row pointer is null, or for one followed only
    // through announcers. The count must be lowered last, once an entry is known to exist.
    // Announcers themselves stay connected until _unfollowAll.
    if (!object || found == _followed.end() || --found->rows > 0) {
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(found->connections)) {
        (void) disconnect(connection);
    }
    _followed.erase(found);
}

void GeoMapListWatcher::_rowsInserted(int first, int last)
{
    QList<QPointer<QObject>> inserted;
    inserted.reserve(last - first + 1);
    for (int row = first; row <= last; ++row) {
        QObject *object = _objectAt(row);
        inserted << object;
        _follow(object);
    }
    const int at = std::clamp(first, 0, int(_rows.size()));
    // Room is made in one step, so the tail shifts once: three rows inserted at 2 into a list of
    // five move old rows 2 to 4 to 5 to 7.
    _rows.insert(at, inserted.size(), nullptr);
    std::copy(inserted.cbegin(), inserted.cend(), _rows.begin() + at);
    _schedule();
}

void GeoMapListWatcher::_rowsRemoved(int first, int last)
{
    first = std::clamp(first, 0, int(_rows.size()));
    // The lower bound of first - 1 lets the range be empty: on an empty list, removing rows 0 to 2
    // gives last = -1, and the loop and the removal do nothing.
    last = std::clamp(last, first - 1, int(_rows.size()) - 1);
    for (int row = first; row <= last; ++row) {
        _unfollow(_rows.at(row));
    }
    _rows.remove(first, last - first + 1);
    _schedule();
}

void GeoMapListWatcher::_rowsReplaced(int first, int last)
{
    for (int row = std::max(first, 0); row <= last && row < _rows.size(); ++row) {
        QObject *current = _objectAt(row);
        // A row that still holds the same object keeps its connections. The batch is scheduled
        // either way, because the row's data may have changed.
        if (current != _rows.at(row).data()) {
            _unfollow(_rows.at(row));
            _follow(current);
            _rows[row] = current;
        }
    }
    _schedule();
}

void GeoMapListWatcher::_followAll()
{
    // Appends to _rows, so callers run _unfollowAll first.
    const int count = _model ? _model->rowCount() : 0;
    _rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        QObject *object = _objectAt(row);
        _rows << object;
        _follow(object);
    }
}

void GeoMapListWatcher::_refollowAll()
{
    _unfollowAll();
    _followAll();
    _schedule();
}

void GeoMapListWatcher::_unfollowAll()
{
    for (const Followed &followed : std::as_const(_followed)) {
        for (const QMetaObject::Connection &connection : followed.connections) {
            (void) disconnect(connection);
        }
    }
    _followed.clear();
    _announcers.clear();
    _rows.clear();
}

void GeoMapListWatcher::_itemChanged()
{
    _schedule();
}

void GeoMapListWatcher::_schedule()
{
    // A running timer is not restarted, so a steady stream of changes cannot keep putting the
    // signal off.
    if (_timer.isActive()) {
        return;
    }
    qint64 waitNs = 0;
    if (_sinceLast.isValid()) {
        // If the last handlers took 20 ms, the wait is 80 ms from when they ended; 30 ms later, 50
        // ms remain. Before the first signal there is nothing to wait for.
        waitNs = std::max<qint64>(0, kWaitPerHandlingTime * _lastHandlingNs - _sinceLast.nsecsElapsed());
    }
    // Rounded up to whole milliseconds, so the wait is never cut short: 1 ns becomes 1 ms. Zero
    // stays zero and fires once control is back in the event loop.
    _timer.start(int((waitNs + 999999) / 1000000));
}

void GeoMapListWatcher::_emitChanged()
{
    QElapsedTimer handling;
    handling.start();
    emit changed();
    // Directly connected handlers run inside the emit, so this is their cost. The clock for the
    // next wait starts only after they finish.
    _lastHandlingNs = handling.nsecsElapsed();
    _sinceLast.start();
}
