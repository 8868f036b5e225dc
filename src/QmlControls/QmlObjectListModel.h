#pragma once

#include <QtCore/QList>

#include "ObjectListModelBase.h"

MOX_DECLARE_LOGGING_CATEGORY(QmlObjectListModelLog)

/// The flat, ordered list of object pointers that native code hands to QML (vehicles, link
/// configurations, mission items, vertices, ...). Each row exposes the roles "object" and "text".
/// The model never owns its items: removing one hands the pointer back, and only
/// clearAndDeleteContents() destroys them (deferred). Items inserted through insert() are marked
/// as owned by native code, so QML's garbage collector never deletes them.
///
/// `dirty` rises on every insertion and removal and whenever a followed item (one with the signal
/// "dirtyChanged(bool)") reports dirty; it falls only through setDirty(false), which also clears
/// the "dirty" property of every item. Indices outside the list are refused with a warning.
class QmlObjectListModel : public ObjectListModelBase
{
    Q_OBJECT

public:
    explicit QmlObjectListModel(QObject *parent = nullptr);
    ~QmlObjectListModel() override;

    /// The item at `index`; null, with a warning, for an index outside the list.
    Q_INVOKABLE QObject *get(int index);
    /// The item at `index`, or null (no warning) for an index outside the list.
    QObject *objectAt(int index) const;

    /// Inserts one item at `index` (0..count; count appends) and marks the model dirty.
    void insert(int index, QObject *object);
    /// Inserts the items in their order, the first at `index`, with one row notification.
    void insert(int index, const QList<QObject *> &objects);
    void append(QObject *object) { insert(count(), object); }
    void append(const QList<QObject *> &objects) { insert(count(), objects); }
    /// Removes and returns the item at `index` (which is not deleted); null for a bad index.
    QObject *removeAt(int index);
    /// Replaces the whole list (one reset) and returns the previous one.
    QList<QObject *> swapObjectList(const QList<QObject *> &newList);
    /// Makes the list equal to `newList` with the fewest row changes: the rows the two lists
    /// share at their head and at their tail stay (views keep their delegates), the rows between
    /// are removed and the new ones inserted. No item is deleted.
    void assign(const QList<QObject *> &newList);
    const QList<QObject *> &objectList() const { return _objects; }

    template<typename T>
    T value(int index) const
    {
        return qobject_cast<T>(objectAt(index));
    }

    /// When set, the item at index 0 is left out of dirty following.
    void setExemptFirstItem(bool exempt) { _exemptFirstItem = exempt; }
    bool exemptFirstItem() const { return _exemptFirstItem; }
    /// When cleared (before any item is inserted), no item is followed: a scratch list that a
    /// scan rearranges, whose own dirty state means nothing, spares connecting each item.
    void setFollowsItems(bool follows) { _followsItems = follows; }

    // ObjectItemModelBase
    int count() const override { return int(_objects.size()); }
    bool isEmpty() const override { return _objects.isEmpty(); }
    void setDirty(bool dirty) override;
    /// Empties the list (one reset); the items are neither deleted nor followed any longer.
    void clear() override;

    // ObjectListModelBase
    void clearAndDeleteContents() override;
    QObject *removeOne(QObject *object) override;
    bool contains(QObject *object) const override { return _objects.contains(object); }

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// Role "object" only: replaces the item of the row; the new item is followed instead.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    /// Announces rows that the list already holds (nothing while a reset is open).
    bool insertRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;

private:
    bool _followed(int index) const { return _followsItems && !(_exemptFirstItem && (index == 0)); }
    void _markDirty();

    QList<QObject *> _objects;
    bool _exemptFirstItem = false;
    bool _followsItems = true;
};
