#pragma once

#include <QtCore/QAbstractItemModel>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(ObjectItemModelBaseLog)

// Common face of the QML object models (flat lists and trees): `count` and `dirty` with
// change signals, the roles "object" and "text", and a model reset that may be nested: only
// the outermost begin/end pair reaches the views, and `count` is published once after it.
class ObjectItemModelBase : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)

public:
    static constexpr int ObjectRole = Qt::UserRole;
    static constexpr int TextRole = Qt::UserRole + 1;

    explicit ObjectItemModelBase(QObject *parent = nullptr);
    ~ObjectItemModelBase() override;

    virtual int count() const = 0;
    virtual bool isEmpty() const { return count() == 0; }
    virtual void setDirty(bool dirty) = 0;
    virtual void clear() = 0;

    bool dirty() const { return _dirty; }

    QHash<int, QByteArray> roleNames() const override;

    // Public so that native code can bracket bulk changes; calls may nest.
    void beginResetModel();
    void endResetModel();

    bool isResetting() const { return _resetModelNestingCount > 0; }

signals:
    void countChanged(int count);
    void dirtyChanged(bool dirty);

protected slots:
    void _childDirtyChanged(bool dirty);

protected:
    void _signalCountChangedIfNotNested();

    bool _dirty = false;
    int _resetModelNestingCount = 0;
};
