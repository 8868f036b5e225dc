#pragma once

// What an object of a large list tells the watchers of its change signals (ObjectSignalWatch):
// some of those signals are also announced, for all objects of its kind at once, by one other
// object, its announcer (a mission plan for its thousands of items). A watcher then connects once
// to the announcer's "objectsChanged()" instead of to each object: every connection made to an
// object costs an allocation, and the first one the object's table of connections as well.
// The announcer emits objectsChanged() after each of those signals of any of its objects.
// An object may have more than one announcer, each for some of its signals (a plan announces its
// items' heights apart from what else they show, so that a view that follows only their places
// is not woken as terrain heights arrive).

#include <QtCore/QHash>
#include <QtCore/QMetaMethod>
#include <QtCore/QObject>

class SharedChangeAnnouncement
{
public:
    virtual ~SharedChangeAnnouncement() = default;

    /// The object that announces the object's changes, or null (the object is watched itself).
    virtual QObject *sharedChangeAnnouncer() const = 0;
    /// Whether the announcer announces the object's signal.
    virtual bool changeSharedlyAnnounced(const QMetaMethod &signal) const = 0;
    /// The object that announces the object's `signal`, or null (the signal is followed on the
    /// object itself): the announcer above where it announces the signal, unless the object has
    /// another announcer for it.
    virtual QObject *announcerOf(const QMetaMethod &signal) const
    {
        return changeSharedlyAnnounced(signal) ? sharedChangeAnnouncer() : nullptr;
    }
};

// The announcers a watcher follows: one connection to each announcer's objectsChanged(), made the
// first time one of its objects is watched and ended on clear() or with this.
class AnnouncerConnections
{
public:
    AnnouncerConnections() = default;
    ~AnnouncerConnections() { clear(); }
    Q_DISABLE_COPY_MOVE(AnnouncerConnections)

    /// Connects the announcer's objectsChanged() to the receiver's method, once; false when the
    /// announcer has no such signal.
    bool follow(QObject *announcer, const QObject *receiver, int methodIndex);
    bool contains(const QObject *announcer) const { return _connections.contains(announcer); }
    void clear();

private:
    QHash<const QObject *, QMetaObject::Connection> _connections;
};
