/*
 * Fixes the shape of a flat object list and leaves its storage to subclasses, which supply the
 * rows, their data and the object operations below. index() and hasChildren() ask the subclass's
 * rowCount(), so it must match the stored rows.
 */
#pragma once

#include "ObjectItemModelBase.h"

MOX_DECLARE_LOGGING_CATEGORY(ObjectListModelBaseLog)

// Base of the flat object lists: one column, no children below the invisible root.
class ObjectListModelBase : public ObjectItemModelBase
{
    Q_OBJECT

public:
    explicit ObjectListModelBase(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;

    virtual void clearAndDeleteContents() = 0;
    virtual QObject *removeOne(QObject *object) = 0;
    virtual bool contains(QObject *object) const = 0;
};
