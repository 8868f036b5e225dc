/*
 * Presents a tree of nodes, each with an object pointer and a node type, as a one-column item
 * model. Parents own their child nodes through unique_ptr, and a QModelIndex carries the address
 * of its node, so _nodeFor() and _indexFor() translate between the two; the invalid index stands
 * for the hidden _root. Insertion and removal keep the child vectors, _totalCount, dirty following
 * and the views in step. As the separator role depends on a row's place among its siblings, they
 * also report changed neighbours. The objects themselves are not deleted here.
 */
#include "QmlObjectTreeModel.h"

#include "ObjectModelDirtyFollowing.h"

#include <QtQml/QQmlEngine>

MOX_LOGGING_CATEGORY(QmlObjectTreeModelLog, "API.QmlObjectTreeModel")

int QmlObjectTreeModel::TreeNode::row() const
{
    // The root has no siblings and counts as row 0.
    if (!parent) {
        return 0;
    }
    // A node does not store its row, so inserting or removing a sibling needs no renumbering. The
    // price is a linear search through the siblings for each call.
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].get() == this) {
            return int(i);
        }
    }
    return -1;
}

QmlObjectTreeModel::QmlObjectTreeModel(QObject *parent)
    : ObjectItemModelBase(parent)
{
}

QmlObjectTreeModel::~QmlObjectTreeModel() = default;

// Requires an index of this model whose node still exists, because the internal pointer is used
// unchecked. A plain QModelIndex must not be kept across the removal of its node.
QmlObjectTreeModel::TreeNode *QmlObjectTreeModel::_nodeFor(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return const_cast<TreeNode *>(&_root);
    }
    return static_cast<TreeNode *>(index.internalPointer());
}

QModelIndex QmlObjectTreeModel::_indexFor(TreeNode *node) const
{
    // The reverse of _nodeFor(): the root has to become the invalid index again, which is how item
    // models name the parent of top-level rows.
    if (!node || (node == &_root) || !node->parent) {
        return QModelIndex();
    }
    return createIndex(node->row(), 0, node);
}

QModelIndex QmlObjectTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0) {
        return QModelIndex();
    }
    TreeNode *const parentNode = _nodeFor(parent);
    // The lower bound is checked before the row is converted to size_t, where a negative row would
    // turn into a huge number.
    if (!parentNode || (row < 0) || (row >= int(parentNode->children.size()))) {
        return QModelIndex();
    }
    return createIndex(row, 0, parentNode->children[size_t(row)].get());
}

QModelIndex QmlObjectTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return QModelIndex();
    }
    const TreeNode *const node = _nodeFor(index);
    // Top-level items do have a parent node, but it is _root, which views must not see as an item.
    if (!node || !node->parent || (node->parent == &_root)) {
        return QModelIndex();
    }
    return _indexFor(node->parent);
}

int QmlObjectTreeModel::rowCount(const QModelIndex &parent) const
{
    const TreeNode *const node = _nodeFor(parent);
    return node ? int(node->children.size()) : 0;
}

int QmlObjectTreeModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent);
    return 1;
}

bool QmlObjectTreeModel::hasChildren(const QModelIndex &parent) const
{
    const TreeNode *const node = _nodeFor(parent);
    return node && !node->children.empty();
}

QVariant QmlObjectTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    const TreeNode *const node = _nodeFor(index);
    if (!node) {
        return QVariant();
    }
    switch (role) {
    case ObjectRole:
        // A node without an object gives an invalid variant for both "object" and "text"; its node
        // type is still available.
        return node->object ? QVariant::fromValue(node->object) : QVariant();
    case TextRole:
        return node->object ? QVariant(node->object->objectName()) : QVariant();
    case NodeTypeRole:
        return node->nodeType;
    case SeparatorRole:
        // True for a childless node that is not the last of its siblings. Of three leaves A, B and
        // C, the first two answer true and C false; if B gets a child, B answers false.
        return node->children.empty() && node->parent && (node->parent->children.back().get() != node);
    default:
        return QVariant();
    }
}

bool QmlObjectTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || (role != ObjectRole)) {
        return false;
    }
    TreeNode *const node = _nodeFor(index);
    if (!node) {
        return false;
    }
    // Only the object is exchanged; the node keeps its children, its node type and its address, so
    // existing indexes stay valid. The old object is unfollowed first, so setting the same one
    // again leaves it followed.
    if (node->object) {
        ObjectModelDirtyFollowing::unfollow(node->object, this);
    }
    node->object = value.value<QObject *>();
    if (node->object) {
        QQmlEngine::setObjectOwnership(node->object, QQmlEngine::CppOwnership);
        ObjectModelDirtyFollowing::follow(node->object, this);
    }
    emit dataChanged(index, index, QList<int>());
    return true;
}

bool QmlObjectTreeModel::insertRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(row);
    Q_UNUSED(count);
    Q_UNUSED(parent);
    // The generic call has no way to pass the objects for the new rows, so it is refused without
    // any change.
    qCWarning(QmlObjectTreeModelLog) << "insertRows() not supported — use insertItem()";
    return false;
}

bool QmlObjectTreeModel::removeRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(row);
    Q_UNUSED(count);
    Q_UNUSED(parent);
    qCWarning(QmlObjectTreeModelLog) << "removeRows() not supported — use removeItem()";
    return false;
}

QHash<int, QByteArray> QmlObjectTreeModel::roleNames() const
{
    QHash<int, QByteArray> roles = ObjectItemModelBase::roleNames();
    roles.insert(NodeTypeRole, QByteArrayLiteral("nodeType"));
    roles.insert(SeparatorRole, QByteArrayLiteral("separator"));
    return roles;
}

QObject *QmlObjectTreeModel::getObject(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return nullptr;
    }
    const TreeNode *const node = _nodeFor(index);
    return node ? node->object : nullptr;
}

QModelIndex QmlObjectTreeModel::appendItem(QObject *object, const QModelIndex &parentIndex)
{
    return appendItem(object, parentIndex, QString());
}

QModelIndex QmlObjectTreeModel::appendItem(QObject *object, const QModelIndex &parentIndex, const QString &nodeType)
{
    const TreeNode *const parentNode = _nodeFor(parentIndex);
    if (!parentNode) {
        qCWarning(QmlObjectTreeModelLog) << "appendItem: invalid parent index";
        return QModelIndex();
    }
    return insertItem(int(parentNode->children.size()), object, parentIndex, nodeType);
}

// Adds the batch with a single row notification, where appendItem() in a loop would send one for
// each object. Null entries become nodes without an object.
void QmlObjectTreeModel::appendItems(const QList<QObject *> &objects, const QModelIndex &parentIndex, const QString &nodeType)
{
    TreeNode *const parentNode = _nodeFor(parentIndex);
    if (!parentNode) {
        qCWarning(QmlObjectTreeModelLog) << "appendItems: invalid parent index";
        return;
    }
    if (objects.isEmpty()) {
        return;
    }
    // Read before the loop, as the vector grows there. With 2 children and 3 new objects the
    // announced rows are 2 to 4.
    const int first = int(parentNode->children.size());
    const bool announce = !isResetting();
    if (announce) {
        beginInsertRows(parentIndex, first, first + int(objects.size()) - 1);
    }
    // Growing the vector moves only the unique_ptrs. The nodes stay at their addresses, so the
    // pointers inside existing indexes remain good.
    parentNode->children.reserve(parentNode->children.size() + size_t(objects.size()));
    for (QObject *object : objects) {
        auto node = std::make_unique<TreeNode>();
        node->object = object;
        node->parent = parentNode;
        node->nodeType = nodeType;
        if (object) {
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
            ObjectModelDirtyFollowing::follow(object, this);
        }
        parentNode->children.push_back(std::move(node));
        ++_totalCount;
    }
    if (announce) {
        endInsertRows();
        // Starts one row early: the child that was last until now has gained a sibling below it,
        // so its separator may appear.
        _emitSeparatorChanged(parentIndex, qMax(first - 1, 0));
        _signalCountChangedIfNotNested();
    }
    setDirty(true);
}

QModelIndex QmlObjectTreeModel::insertItem(int row, QObject *object, const QModelIndex &parentIndex)
{
    return insertItem(row, object, parentIndex, QString());
}

QModelIndex QmlObjectTreeModel::insertItem(int row, QObject *object, const QModelIndex &parentIndex, const QString &nodeType)
{
    TreeNode *const parentNode = _nodeFor(parentIndex);
    if (!parentNode) {
        qCWarning(QmlObjectTreeModelLog) << "insertItem: invalid parent index";
        return QModelIndex();
    }
    const int childCount = int(parentNode->children.size());
    // A row equal to the child count is allowed and appends.
    if ((row < 0) || (row > childCount)) {
        qCWarning(QmlObjectTreeModelLog) << "insertItem: invalid row" << row << "count:" << childCount;
        return QModelIndex();
    }

    auto node = std::make_unique<TreeNode>();
    node->object = object;
    node->parent = parentNode;
    node->nodeType = nodeType;
    if (object) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        ObjectModelDirtyFollowing::follow(object, this);
    }
    // Taken before std::move() empties the unique_ptr; the returned index needs the address.
    TreeNode *const inserted = node.get();

    // Inside an open reset the rows change silently, because the views read the whole model again
    // when it ends.
    if (isResetting()) {
        parentNode->children.insert(parentNode->children.begin() + row, std::move(node));
        ++_totalCount;
    } else {
        beginInsertRows(parentIndex, row, row);
        parentNode->children.insert(parentNode->children.begin() + row, std::move(node));
        ++_totalCount;
        endInsertRows();
        // The row above may have been the last one. Appending at row 2 reports rows 1 and 2;
        // inserting at row 0 reports from row 0 on.
        _emitSeparatorChanged(parentIndex, qMax(row - 1, 0));
        _signalCountChangedIfNotNested();
    }

    setDirty(true);
    return createIndex(row, 0, inserted);
}

// Takes out the node with its whole subtree and returns the object of that node alone. The objects
// of its descendants are neither returned nor deleted, so their owner must still reach them by
// other means.
QObject *QmlObjectTreeModel::removeItem(const QModelIndex &index)
{
    if (!index.isValid()) {
        qCWarning(QmlObjectTreeModelLog) << "removeItem: invalid index";
        return nullptr;
    }
    TreeNode *const node = _nodeFor(index);
    if (!node || !node->parent) {
        qCWarning(QmlObjectTreeModelLog) << "removeItem: node not found or is the root";
        return nullptr;
    }
    // All that is needed later is read now: the row and the parent index cannot be worked out once
    // the node has left its parent.
    QObject *const object = node->object;
    TreeNode *const parentNode = node->parent;
    const int row = node->row();
    const QModelIndex parentIndex = _indexFor(parentNode);

    // Unfollowing and counting walk the subtree, so both must come before the nodes are destroyed.
    _unfollowSubtree(node);
    const int descendants = _countDescendants(node);

    const bool announce = !isResetting();
    if (announce) {
        // Announces one row only; in an item model the removal of a row implies its descendants.
        beginRemoveRows(parentIndex, row, row);
    }
    // Moved out and not destroyed at once: the subtree lives until endRemoveRows() has returned,
    // so indexes still held by listeners do not point to freed nodes meanwhile.
    std::unique_ptr<TreeNode> detached = std::move(parentNode->children[size_t(row)]);
    parentNode->children.erase(parentNode->children.begin() + row);
    if (announce) {
        endRemoveRows();
    }
    detached.reset();
    // The total covers nodes at all depths: removing an item with 3 descendants lowers it by 4.
    _totalCount -= descendants + 1;

    // The row that is now last may have lost its separator. After C is removed from A, B and C,
    // this reports row 1, which is B; the rows before it keep theirs.
    if (announce && !parentNode->children.empty()) {
        _emitSeparatorChanged(parentIndex, int(parentNode->children.size()) - 1);
    }
    _signalCountChangedIfNotNested();
    setDirty(true);
    return object;
}

void QmlObjectTreeModel::removeChildren(const QModelIndex &parentIndex)
{
    TreeNode *const node = _nodeFor(parentIndex);
    if (!node || node->children.empty()) {
        return;
    }
    int removed = 0;
    for (const auto &child : node->children) {
        // Each child counts itself and its descendants, as _totalCount does.
        removed += 1 + _countDescendants(child.get());
    }
    const bool announce = !isResetting();
    if (announce) {
        beginRemoveRows(parentIndex, 0, int(node->children.size()) - 1);
    }
    for (const auto &child : node->children) {
        _unfollowSubtree(child.get());
    }
    std::vector<std::unique_ptr<TreeNode>> detached;
    // The swap empties the parent in one step while the old nodes live on in the local vector.
    // Handlers of the removal thus find no children, and the nodes are freed only after the
    // signals.
    detached.swap(node->children);
    _totalCount -= removed;
    if (announce) {
        endRemoveRows();
        emit countChanged(count());
    }
    detached.clear();
}

void QmlObjectTreeModel::clear()
{
    // An empty tree sends no reset.
    if (_root.children.empty()) {
        return;
    }
    beginResetModel();
    // Must run before the nodes are destroyed, since the objects to unfollow are found through
    // them.
    for (const auto &child : _root.children) {
        _unfollowSubtree(child.get());
    }
    _root.children.clear();
    _totalCount = 0;
    endResetModel();
}

void QmlObjectTreeModel::setDirty(bool dirty)
{
    if (dirty == _dirty) {
        return;
    }
    // Unlike in the list model, a change to false does not reach the items: their own dirty state
    // stays as it is.
    _dirty = dirty;
    emit dirtyChanged(_dirty);
}

int QmlObjectTreeModel::childCount(const QModelIndex &parentIndex) const
{
    return rowCount(parentIndex);
}

QModelIndex QmlObjectTreeModel::childIndex(int row, const QModelIndex &parentIndex) const
{
    return index(row, 0, parentIndex);
}

QModelIndex QmlObjectTreeModel::indexForObject(QObject *object) const
{
    // Nodes may hold null, so without this test a null argument would find the first such node.
    if (!object) {
        return QModelIndex();
    }
    const TreeNode *const found = _findObject(&_root, object);
    return found ? _indexFor(const_cast<TreeNode *>(found)) : QModelIndex();
}

// Searches depth first, in row order, and returns the first match: an object in the tree twice is
// found at the earlier place. The start node itself is not compared, which suits the call with
// _root.
const QmlObjectTreeModel::TreeNode *QmlObjectTreeModel::_findObject(const TreeNode *node, const QObject *object)
{
    for (const auto &child : node->children) {
        if (child->object == object) {
            return child.get();
        }
        if (const TreeNode *const found = _findObject(child.get(), object)) {
            return found;
        }
    }
    return nullptr;
}

QModelIndex QmlObjectTreeModel::parentIndex(const QModelIndex &index) const
{
    return parent(index);
}

int QmlObjectTreeModel::depth(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return -1;
    }
    int steps = 0;
    // Counts the steps up to the top level. A top-level item has depth 0, its child 1 and its
    // grandchild 2; an invalid index gives -1.
    for (const TreeNode *node = _nodeFor(index); node && node->parent && (node->parent != &_root); node = node->parent) {
        ++steps;
    }
    return steps;
}

void QmlObjectTreeModel::_emitSeparatorChanged(const QModelIndex &parentIndex, int fromRow)
{
    const TreeNode *const parentNode = _nodeFor(parentIndex);
    if (!parentNode) {
        return;
    }
    const int last = int(parentNode->children.size()) - 1;
    // Without children, last is -1 and so is fromRow after this, which ends the method before it
    // builds a range.
    fromRow = qMin(fromRow, last);
    if (fromRow < 0) {
        return;
    }
    // Names the separator role alone, so views need not read the object or text of these rows
    // again.
    emit dataChanged(index(fromRow, 0, parentIndex), index(last, 0, parentIndex), QList<int>{SeparatorRole});
}

void QmlObjectTreeModel::_unfollowSubtree(TreeNode *node)
{
    if (node->object) {
        ObjectModelDirtyFollowing::unfollow(node->object, this);
    }
    for (const auto &child : node->children) {
        _unfollowSubtree(child.get());
    }
}

// Leaves out the node itself, hence the extra 1 in the callers. For two children, one of which has
// a child, the result is 3.
int QmlObjectTreeModel::_countDescendants(const TreeNode *node)
{
    int total = 0;
    for (const auto &child : node->children) {
        total += 1 + _countDescendants(child.get());
    }
    return total;
}
