#pragma once

#include <QtCore/QObject>

// An item with the dirty protocol of the object models: property "dirty" and signal
// "dirtyChanged(bool)". setDirty() emits on every call, like an item that re-announces.
class DirtyTestItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)

public:
    explicit DirtyTestItem(const QString &name = QString(), QObject *parent = nullptr)
        : QObject(parent)
    {
        setObjectName(name);
    }

    bool dirty() const { return _dirty; }
    void setDirty(bool dirty)
    {
        _dirty = dirty;
        ++writes;
        emit dirtyChanged(dirty);
    }

    int writes = 0;

signals:
    void dirtyChanged(bool dirty);

private:
    bool _dirty = false;
};
