#pragma once

// The four-column table of parameter facts the parameter editor shows: favourite mark, name,
// the Fact itself and its short description. The table does not own the facts.

#include <QtCore/QAbstractTableModel>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

class Fact;
class QmlObjectListModel;

class ParameterTableModel : public QAbstractTableModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowCountChanged)

public:
    static constexpr int factRole = Qt::UserRole + 1;
    static constexpr int columns = 4;

    explicit ParameterTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void insert(int row, Fact *fact);
    void append(Fact *fact) { insert(static_cast<int>(_rows.count()), fact); }
    Fact *factAt(int row) const;
    void beginReset();
    void endReset();
    void clear();

signals:
    void rowCountChanged(int count);

private:
    QList<QVariantList> _rows;
    int _resetDepth = 0;
};

/// One group of a category: the facts of one component that share a group name.
class ParameterEditorGroup : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QAbstractTableModel *facts READ factsModel CONSTANT)

public:
    explicit ParameterEditorGroup(QObject *parent = nullptr);

    QAbstractTableModel *factsModel() { return &facts; }

    int componentId = 0;
    QString name;
    ParameterTableModel facts;
};

/// One category of the parameter editor and its groups.
class ParameterEditorCategory : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_MOC_INCLUDE("QmlObjectListModel.h")
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QmlObjectListModel *groups MEMBER groups CONSTANT)

public:
    explicit ParameterEditorCategory(QObject *parent = nullptr);

    QString name;
    QmlObjectListModel *groups = nullptr;
    QMap<QString, ParameterEditorGroup *> groupMap;
};
