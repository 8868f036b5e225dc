/*
 * Holds the switchable category items and serves them to views as a sorted list and as a tree.
 * Both models share the category items, while the tree makes further items for groups. An edit in
 * either view reaches the item's setEnabled(), whose signal informs the manager and makes each
 * model holding the item announce the change. Changes coming from the manager use the same signal
 * but raise a flag, so they are not sent back to it.
 */
#include "MOXLoggingCategoryModels.h"

#include "MOXLoggingCategoryManager.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// MOXLoggingCategoryItem

MOXLoggingCategoryItem::MOXLoggingCategoryItem(const QString &shortName, const QString &fullName, bool enabled, QObject *parent)
    : QObject(parent)
    , _shortName(shortName)
    , _fullName(fullName)
    , _enabled(enabled)
{
    // Connected before a model can connect to the item, so with direct connections the manager is
    // told first. The starting state is set without a signal and therefore not stored.
    connect(this, &MOXLoggingCategoryItem::enabledChanged, this, &MOXLoggingCategoryItem::_enabledChanged);
}

void MOXLoggingCategoryItem::setEnabled(bool enabled)
{
    // Also ends the round trip: when the manager refreshes items after a change, those already in
    // the right state emit nothing.
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    emit enabledChanged();
}

void MOXLoggingCategoryItem::setEnabledFromManager(bool enabled)
{
    // Works because the signal is delivered directly, so _enabledChanged() runs before the flag
    // drops. A queued connection would see it already false.
    _updating = true;
    setEnabled(enabled);
    _updating = false;
}

void MOXLoggingCategoryItem::_enabledChanged()
{
    if (!_updating) {
        // For a group, _fullName ends with a dot, so one switch stores a rule for everything below
        // it.
        MOXLoggingCategoryManager::instance()->setCategoryEnabled(_fullName, _enabled);
    }
}

QHash<int, QByteArray> MOXLoggingCategoryRoles::roleNames()
{
    // One table for both models, so a QML delegate can use the same role names with either.
    return {
        {Qt::DisplayRole, "display"},
        {ShortNameRole, "shortName"},
        {FullNameRole, "fullName"},
        {EnabledRole, "categoryEnabled"},
    };
}

// ---------------------------------------------------------------------------------------------
// LoggingCategoryFlatModel

void LoggingCategoryFlatModel::insertItem(MOXLoggingCategoryItem *item)
{
    // fullName() returns by value; the const reference keeps that temporary alive to the end of
    // the method.
    const QString &name = item->fullName();
    // The list is kept sorted by full name: a binary search finds the row.
    const auto it = std::lower_bound(_items.cbegin(), _items.cend(), name, [](const MOXLoggingCategoryItem *other, const QString &key) {
        // Must stay the same ordering for every insertion, or the binary search fails. With
        // "Comms.UDPLink" and "Video" present, "Main" goes to row 1.
        return QString::compare(other->fullName(), key, Qt::CaseSensitive) < 0;
    });
    const int row = int(it - _items.cbegin());
    // Views must be told before the list changes, and endInsertRows() has to follow the change.
    beginInsertRows(QModelIndex(), row, row);
    _items.insert(row, item);
    endInsertRows();

    connect(item, &MOXLoggingCategoryItem::enabledChanged, this, [this, item]() {
        // The row is looked up when the signal arrives, since later insertions can have moved the
        // item.
        const int itemRow = int(_items.indexOf(item));
        if (itemRow >= 0) {
            const QModelIndex idx = index(itemRow);
            emit dataChanged(idx, idx, {EnabledRole});
        }
    });
}

int LoggingCategoryFlatModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no rows below a row, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(_items.size());
}

QVariant LoggingCategoryFlatModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _items.size()) {
        return QVariant();
    }
    const MOXLoggingCategoryItem *item = _items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case FullNameRole: return item->fullName();
    case ShortNameRole: return item->shortName();
    case EnabledRole: return item->enabled();
    default: return QVariant();
    }
}

bool LoggingCategoryFlatModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != EnabledRole || !index.isValid() || index.row() >= _items.size()) {
        return false;
    }
    _items.at(index.row())->setEnabled(value.toBool());
    // setEnabled() emits nothing for an unchanged value; this still makes the view read the item
    // again, also when the manager has switched it back.
    emit dataChanged(index, index, {EnabledRole});
    return true;
}

Qt::ItemFlags LoggingCategoryFlatModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractListModel::flags(index);
    if (index.isValid()) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

QHash<int, QByteArray> LoggingCategoryFlatModel::roleNames() const
{
    return MOXLoggingCategoryRoles::roleNames();
}

// ---------------------------------------------------------------------------------------------
// LoggingCategoryTreeModel

int LoggingCategoryTreeNode::row() const
{
    if (!parent) {
        return 0;
    }
    // Searched on each call and not stored, because inserting a sibling shifts the rows after it.
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].get() == this) {
            return int(i);
        }
    }
    return -1;
}

LoggingCategoryTreeModel::LoggingCategoryTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

LoggingCategoryTreeModel::~LoggingCategoryTreeModel() = default;

LoggingCategoryTreeNode *LoggingCategoryTreeModel::_nodeFor(const QModelIndex &index) const
{
    // An invalid index stands for the hidden root, whose children are the top-level rows. The cast
    // lets const methods share this lookup.
    if (!index.isValid()) {
        return const_cast<LoggingCategoryTreeNode *>(&_root);
    }
    return static_cast<LoggingCategoryTreeNode *>(index.internalPointer());
}

QModelIndex LoggingCategoryTreeModel::_indexFor(LoggingCategoryTreeNode *node) const
{
    // The reverse of _nodeFor(): the root must map to an invalid index, which beginInsertRows()
    // needs for top-level rows.
    if (!node || node == &_root) {
        return QModelIndex();
    }
    return createIndex(node->row(), 0, node);
}

LoggingCategoryTreeNode *LoggingCategoryTreeModel::_insertNode(LoggingCategoryTreeNode *parentNode, MOXLoggingCategoryItem *item)
{
    const QString &part = item->shortName();
    auto &children = parentNode->children;
    size_t pos = 0;
    // Siblings stay sorted by short name, case-sensitively; a node with an equal name goes before
    // the existing one.
    while (pos < children.size() && QString::compare(children[pos]->item->shortName(), part, Qt::CaseSensitive) < 0) {
        ++pos;
    }
    auto node = std::make_unique<LoggingCategoryTreeNode>();
    node->item = item;
    node->parent = parentNode;
    // Taken before the move below empties the pointer. The node keeps its address when the vector
    // grows, because the vector holds pointers; model indexes and the handler in _watchItem() rely
    // on that.
    LoggingCategoryTreeNode *raw = node.get();
    beginInsertRows(_indexFor(parentNode), int(pos), int(pos));
    children.insert(children.begin() + qsizetype(pos), std::move(node));
    endInsertRows();
    _watchItem(raw);
    return raw;
}

void LoggingCategoryTreeModel::_watchItem(LoggingCategoryTreeNode *node)
{
    connect(node->item, &MOXLoggingCategoryItem::enabledChanged, this, [this, node]() {
        // The index is built at signal time, as the node's row may have changed since it was
        // inserted.
        const QModelIndex idx = _indexFor(node);
        emit dataChanged(idx, idx, {EnabledRole});
    });
}

LoggingCategoryTreeNode *LoggingCategoryTreeModel::_findOrCreateGroup(LoggingCategoryTreeNode *node, const QString &part, const QString &groupFullName)
{
    for (const auto &child : node->children) {
        // The short name alone decides, so a category already at this level also serves as the
        // parent and no group is made.
        if (child->item && child->item->shortName() == part) {
            return child.get();
        }
    }
    // The group starts switched off and gets its state from the rules when the manager refreshes
    // its items. The model owns it as its QObject parent.
    auto *group = new MOXLoggingCategoryItem(part, groupFullName, false, this);
    return _insertNode(node, group);
}

void LoggingCategoryTreeModel::insertCategory(const QStringList &parts, MOXLoggingCategoryItem *item)
{
    LoggingCategoryTreeNode *node = &_root;
    QString prefix;
    // Stops before the last part, which is the category itself. For "A.B.C" the groups are "A."
    // and "A.B.", and the item goes below the second; a one-part name goes straight to the top
    // level.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        prefix = prefix.isEmpty() ? parts.at(i) : prefix + QLatin1Char('.') + parts.at(i);
        node = _findOrCreateGroup(node, parts.at(i), prefix + QLatin1Char('.'));
    }
    _insertNode(node, item);
}

void LoggingCategoryTreeModel::forEachItem(const std::function<void(MOXLoggingCategoryItem *)> &function) const
{
    // Visits a group before its children. The root has no item and is passed over. The function
    // must not insert categories, as that would change the vectors being walked.
    const std::function<void(const LoggingCategoryTreeNode *)> walk = [&](const LoggingCategoryTreeNode *node) {
        if (node->item) {
            function(node->item);
        }
        for (const auto &child : node->children) {
            walk(child.get());
        }
    };
    walk(&_root);
}

QModelIndex LoggingCategoryTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0) {
        return QModelIndex();
    }
    const LoggingCategoryTreeNode *parentNode = _nodeFor(parent);
    // Checked after negative rows are ruled out, since the cast would turn them into huge values.
    if (size_t(row) >= parentNode->children.size()) {
        return QModelIndex();
    }
    return createIndex(row, 0, parentNode->children[size_t(row)].get());
}

QModelIndex LoggingCategoryTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid()) {
        return QModelIndex();
    }
    const LoggingCategoryTreeNode *node = _nodeFor(child);
    // Top-level nodes report no parent, matching index(), which reaches them through an invalid
    // parent.
    if (!node->parent || node->parent == &_root) {
        return QModelIndex();
    }
    return createIndex(node->parent->row(), 0, node->parent);
}

int LoggingCategoryTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention children hang below column 0 alone.
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    return int(_nodeFor(parent)->children.size());
}

int LoggingCategoryTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool LoggingCategoryTreeModel::hasChildren(const QModelIndex &parent) const
{
    return !_nodeFor(parent)->children.empty();
}

QVariant LoggingCategoryTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    const MOXLoggingCategoryItem *item = _nodeFor(index)->item;
    if (!item) {
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
    case ShortNameRole: return item->shortName();
    case FullNameRole: return item->fullName();
    case EnabledRole: return item->enabled();
    default: return QVariant();
    }
}

bool LoggingCategoryTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != EnabledRole || !index.isValid()) {
        return false;
    }
    MOXLoggingCategoryItem *item = _nodeFor(index)->item;
    if (!item) {
        return false;
    }
    // On a group this stores or removes its entry through the manager, whose refresh then updates
    // the items below; each changed item announces itself.
    item->setEnabled(value.toBool());
    emit dataChanged(index, index, {EnabledRole});
    return true;
}

Qt::ItemFlags LoggingCategoryTreeModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    if (index.isValid()) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

QHash<int, QByteArray> LoggingCategoryTreeModel::roleNames() const
{
    return MOXLoggingCategoryRoles::roleNames();
}
