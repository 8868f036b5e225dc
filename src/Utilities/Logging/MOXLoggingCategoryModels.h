/*
 * Declares the category item and the two models that show it, one as a list and one as a tree. The
 * models hold plain pointers to category items and do not own them, so the items must live as long
 * as the models. The tree owns its nodes, and the items it creates for groups are its QObject
 * children. Neither model offers a way to remove an item, so pointers and nodes stay valid once
 * inserted.
 */
#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

// One logging category, or one group of categories ("Comms." stands for every category below
// "Comms"). Switching `enabled` by the user stores the choice through the category manager.
class MOXLoggingCategoryItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString shortName READ shortName CONSTANT)
    Q_PROPERTY(QString fullName READ fullName CONSTANT)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    // `enabled` is the starting state, taken over without a signal.
    MOXLoggingCategoryItem(const QString &shortName, const QString &fullName, bool enabled, QObject *parent = nullptr);

    QString shortName() const { return _shortName; }
    QString fullName() const { return _fullName; }
    bool enabled() const { return _enabled; }
    // The write method of the property, so an assignment from QML counts as a user's choice and
    // reaches the settings.
    void setEnabled(bool enabled);

    // Set by the manager while it changes `enabled` itself (not a user's choice).
    void setEnabledFromManager(bool enabled);

signals:
    void enabledChanged();

private:
    void _enabledChanged();

    QString _shortName;
    QString _fullName;
    bool _enabled = false;
    // True while setEnabledFromManager() runs; _enabledChanged() then leaves the manager alone.
    bool _updating = false;
};

namespace MOXLoggingCategoryRoles {
// With Qt::UserRole at 256 the values are 257, 258 and 259.
enum Roles { ShortNameRole = Qt::UserRole + 1, FullNameRole, EnabledRole };
QHash<int, QByteArray> roleNames();
} // namespace MOXLoggingCategoryRoles

// Every category, sorted by full name.
class LoggingCategoryFlatModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        // Repeats the shared values, because Q_ENUM needs an enum declared in the class. They must
        // stay equal, since roleNames() is built from the shared ones.
        ShortNameRole = MOXLoggingCategoryRoles::ShortNameRole,
        FullNameRole = MOXLoggingCategoryRoles::FullNameRole,
        EnabledRole = MOXLoggingCategoryRoles::EnabledRole,
    };
    Q_ENUM(Roles)

    using QAbstractListModel::QAbstractListModel;

    void insertItem(MOXLoggingCategoryItem *item);
    // Refers to the live list, so no item may be inserted while a caller loops over it.
    const QList<MOXLoggingCategoryItem *> &items() const { return _items; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<MOXLoggingCategoryItem *> _items;
};

struct LoggingCategoryTreeNode
{
    // Null in the root alone; nodes made by _insertNode() carry an item.
    MOXLoggingCategoryItem *item = nullptr;
    LoggingCategoryTreeNode *parent = nullptr;
    // Owning pointers keep each node at a fixed address while the vector grows, which the `parent`
    // pointers and model indexes depend on.
    std::vector<std::unique_ptr<LoggingCategoryTreeNode>> children;

    int row() const;
};

// The categories arranged by the dot-separated parts of their names.
class LoggingCategoryTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles {
        ShortNameRole = MOXLoggingCategoryRoles::ShortNameRole,
        FullNameRole = MOXLoggingCategoryRoles::FullNameRole,
        EnabledRole = MOXLoggingCategoryRoles::EnabledRole,
    };
    Q_ENUM(Roles)

    explicit LoggingCategoryTreeModel(QObject *parent = nullptr);
    ~LoggingCategoryTreeModel() override;

    // `parts` are the pieces of the item's full name in order, the last being its short name.
    void insertCategory(const QStringList &parts, MOXLoggingCategoryItem *item);
    void forEachItem(const std::function<void(MOXLoggingCategoryItem *)> &function) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // These two translate between Qt's indexes and nodes; an invalid index and _root stand for
    // each other.
    LoggingCategoryTreeNode *_nodeFor(const QModelIndex &index) const;
    QModelIndex _indexFor(LoggingCategoryTreeNode *node) const;
    LoggingCategoryTreeNode *_findOrCreateGroup(LoggingCategoryTreeNode *node, const QString &part, const QString &groupFullName);
    LoggingCategoryTreeNode *_insertNode(LoggingCategoryTreeNode *parentNode, MOXLoggingCategoryItem *item);
    void _watchItem(LoggingCategoryTreeNode *node);

    // Held by value and recognised by its address, so it is never shown as a row.
    LoggingCategoryTreeNode _root;
};
