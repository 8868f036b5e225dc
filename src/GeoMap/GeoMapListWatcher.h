#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include "SharedChangeAnnouncement.h"

class QAbstractItemModel;

// Tells, once per batch, that a list of objects or some of its objects changed: rows inserted,
// removed, moved or reset, or any of the named properties of any object in the list (the row's
// "object" role) notifying. A view that walks the whole list on `changed` thus walks it once for
// a batch however many items took part, and never binds to each item's properties itself.
//
// Signals that an object's announcer announces for it (SharedChangeAnnouncement: a plan's thousands
// of items) are followed through one connection to that announcer instead of connections to the
// object, which then costs nothing here.
//
// Changes are gathered until control returns to the event loop; while they keep coming, the next
// `changed` waits at least four times as long as the last one's handlers took, so that a long
// list's handlers never take more than a fifth of the thread.
class GeoMapListWatcher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QStringList properties READ properties WRITE setProperties NOTIFY propertiesChanged)

public:
    explicit GeoMapListWatcher(QObject *parent = nullptr);

    QAbstractItemModel *model() const { return _model; }
    void setModel(QAbstractItemModel *model);
    QStringList properties() const { return _properties; }
    void setProperties(const QStringList &properties);

signals:
    void modelChanged();
    void propertiesChanged();
    /// The list or its items changed since the last time.
    void changed();

private slots:
    void _itemChanged();

private:
    QObject *_objectAt(int row) const;
    // The notify signals of the named properties in a class, looked up once per class (a list of
    // thousands of items of a few classes is followed without a name lookup per item).
    const QList<int> &_notifySignals(const QMetaObject *meta);
    void _follow(QObject *object);
    void _unfollow(QObject *object);
    void _rowsInserted(int first, int last);
    void _rowsRemoved(int first, int last);
    void _rowsReplaced(int first, int last);
    void _followAll();
    void _unfollowAll();
    void _refollowAll();
    void _schedule();
    void _emitChanged();

    QPointer<QAbstractItemModel> _model;
    QList<QMetaObject::Connection> _modelConnections;
    QStringList _properties;
    int _objectRole = -1;
    struct Followed
    {
        int rows = 0;
        QList<QMetaObject::Connection> connections;
    };
    // The list's objects as last seen, row by row.
    QList<QPointer<QObject>> _rows;
    // Every object in the list with connections of its own, with the number of rows that hold it
    // and those connections.
    QHash<QObject *, Followed> _followed;
    // The announcers followed, each once, with their connection.
    AnnouncerConnections _announcers;
    QHash<const QMetaObject *, QList<int>> _notifySignalsByClass;
    QTimer _timer;
    QElapsedTimer _sinceLast;
    qint64 _lastHandlingNs = 0;
};
