#pragma once

// The flat, ordered list of object pointers that native code hands to QML: vehicles, link
// configurations, mission items, vertices and so on. Rows expose the roles "object" and
// "text". The model never owns its items: removing one hands the pointer back, and only
// clearAndDeleteContents deletes (deferred). Besides the list it keeps an aggregated dirty
// flag: it follows every item that has a dirtyChanged(bool) signal and becomes dirty as soon
// as one of them does; setDirty(false) clears the "dirty" property of every item.

#include "ObjectListModelBase.h"

#include <QtQml/qqmlregistration.h>

MOX_DECLARE_LOGGING_CATEGORY(QmlObjectListModelLog)

class QmlObjectListModel : public ObjectListModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit QmlObjectListModel(QObject *parent = nullptr);
    ~QmlObjectListModel() override;

    /// The item at index, or null with the warning "InternalError: Invalid index - index:count".
    Q_INVOKABLE QObject *get(int index);
    /// The item at index, or null without a warning.
    QObject *objectAt(int index) const;

    template<typename T>
    T value(int index) const { return qobject_cast<T>(objectAt(index)); }

    /// Inserts one item; index count() appends. Out-of-range indices warn and change nothing.
    void insert(int index, QObject *object);
    /// Inserts several items in their order, the first at index.
    void insert(int index, const QList<QObject *> &objects);
    void append(QObject *object) { insert(count(), object); }
    void append(const QList<QObject *> &objects) { insert(count(), objects); }

    /// Removes the item at index and returns it (null for an index outside the list).
    QObject *removeAt(int index);
    /// Replaces the whole list and returns the previous one.
    QList<QObject *> swapObjectList(const QList<QObject *> &newList);

    const QList<QObject *> &objectList() const { return _objectList; }

    /// When set, the item at index 0 is left out of dirty following.
    void setExemptFirstItem(bool exempt) { _exemptFirstItem = exempt; }
    bool exemptFirstItem() const { return _exemptFirstItem; }

    // ObjectItemModelBase
    int count() const override;
    bool isEmpty() const override;
    void setDirty(bool dirty) override;
    void clear() override;

    // ObjectListModelBase
    void clearAndDeleteContents() override;
    QObject *removeOne(QObject *object) override;
    bool contains(QObject *object) const override;

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;

private:
    void _follow(QObject *object);
    void _unfollow(QObject *object);
    bool _followsAt(int index) const { return !(_exemptFirstItem && index == 0); }
    void _markDirty();

    QList<QObject *> _objectList;
    bool _exemptFirstItem = false;
};
