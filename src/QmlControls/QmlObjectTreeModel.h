#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <vector>

#include "ObjectItemModelBase.h"

MOX_DECLARE_LOGGING_CATEGORY(QmlObjectTreeModelLog)

/// The hierarchical sibling of QmlObjectListModel: a tree of nodes, each holding an object
/// pointer (not owned, may be null) and a node type, exposed to QML with the roles "object",
/// "text", "nodeType" and "separator" (true under every leaf that is not the last child of its
/// parent). Built from native code or from QML through the invokable methods. `count` counts
/// every node of the tree; `dirty` rises on every insertion and removal and when a followed
/// object reports dirty, and falls only through setDirty(false).
class QmlObjectTreeModel : public ObjectItemModelBase
{
    Q_OBJECT

public:
    static constexpr int NodeTypeRole = Qt::UserRole + 2;
    static constexpr int SeparatorRole = Qt::UserRole + 3;

    explicit QmlObjectTreeModel(QObject *parent = nullptr);
    ~QmlObjectTreeModel() override;

    Q_INVOKABLE QObject *getObject(const QModelIndex &index) const;
    Q_INVOKABLE QModelIndex appendItem(QObject *object, const QModelIndex &parentIndex = QModelIndex());
    Q_INVOKABLE QModelIndex appendItem(QObject *object, const QModelIndex &parentIndex, const QString &nodeType);
    Q_INVOKABLE QModelIndex insertItem(int row, QObject *object, const QModelIndex &parentIndex = QModelIndex());
    Q_INVOKABLE QModelIndex insertItem(int row, QObject *object, const QModelIndex &parentIndex, const QString &nodeType);
    /// Removes the node with its whole subtree and returns the node's object (no object is deleted).
    Q_INVOKABLE QObject *removeItem(const QModelIndex &index);
    Q_INVOKABLE int childCount(const QModelIndex &parentIndex = QModelIndex()) const;
    Q_INVOKABLE QModelIndex childIndex(int row, const QModelIndex &parentIndex = QModelIndex()) const;
    /// The first node holding the object, in depth-first pre-order; invalid for null or absent.
    Q_INVOKABLE QModelIndex indexForObject(QObject *object) const;
    Q_INVOKABLE QModelIndex parentIndex(const QModelIndex &index) const;
    /// -1 for an invalid index, 0 for a child of the root, 1 for a grandchild, ...
    Q_INVOKABLE int depth(const QModelIndex &index) const;

    /// Removes every child of the node (the root for an invalid index), with one notification.
    void removeChildren(const QModelIndex &parentIndex);
    /// Appends the objects as children of the node, all of one node type, with one notification.
    void appendItems(const QList<QObject *> &objects, const QModelIndex &parentIndex, const QString &nodeType);

    // ObjectItemModelBase
    int count() const override { return _totalCount; }
    /// Stores and announces a change; the objects' own "dirty" properties are not touched.
    void setDirty(bool dirty) override;
    void clear() override;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    /// Refused: use insertItem() / removeItem().
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct TreeNode
    {
        QObject *object = nullptr;
        TreeNode *parent = nullptr;
        std::vector<std::unique_ptr<TreeNode>> children;
        QString nodeType;

        int row() const;
    };

    TreeNode *_nodeFor(const QModelIndex &index) const;
    QModelIndex _indexFor(TreeNode *node) const;
    void _emitSeparatorChanged(const QModelIndex &parentIndex, int fromRow);
    void _unfollowSubtree(TreeNode *node);
    static int _countDescendants(const TreeNode *node);
    static const TreeNode *_findObject(const TreeNode *node, const QObject *object);

    TreeNode _root;
    int _totalCount = 0;
};
