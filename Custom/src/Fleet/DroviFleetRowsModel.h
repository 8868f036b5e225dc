#pragma once

// The fleet's status rows as a list model: one entry per aircraft in ascending vehicle id, one
// role per row key. A new set of rows is merged into the entries: a row that appeared is
// inserted, one that went is removed, and a changed row signals only the roles whose values
// changed, so that a view's delegates re-evaluate only what moved (at a hundred aircraft a
// script copy of every row at every read cost more than the whole message path).
//
// The model also keeps, per row, the fleet stages in which it has an issue, and per stage the
// number of rows with one, so that the views count and order without visiting every row.
// GUI thread only.

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSortFilterProxyModel>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

class DroviFleetRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// Per stage (connection … recovery), the number of rows with an issue of that stage.
    Q_PROPERTY(QVariantList issueCounts READ issueCounts NOTIFY issueCountsChanged)
    /// The rows whose failed check or read-back difference names a mission item: "vehicleId",
    /// "checkState", "uploadState" and "issueItem" of each.
    Q_PROPERTY(QVariantList routeIssues READ routeIssues NOTIFY routeIssuesChanged)

public:
    enum Stage {
        ConnectionStage = 0,
        PlanningStage,
        TransferStage,
        PreflightStage,
        ExecutionStage,
        RecoveryStage,
        StageCount
    };
    Q_ENUM(Stage)

    /// A bit per stage (1 << Stage) in which the row has an issue.
    static constexpr int kIssueStagesRole = Qt::UserRole + 1;

    explicit DroviFleetRowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Merges `rows` (maps with at least "vehicleId") into the entries.
    Q_INVOKABLE void setRows(const QVariantList &rows);
    /// The row of `vehicleId`; empty when there is none.
    Q_INVOKABLE QVariantMap rowOf(int vehicleId) const;
    /// The role of a row key; -1 for a key rows do not have.
    int roleOf(const QString &key) const { return _roleOfKey.value(key, -1); }

    int count() const { return int(_entries.size()); }
    QVariantList issueCounts() const;
    QVariantList routeIssues() const { return _routeIssues; }

    /// The stages (bits 1 << Stage) in which `row` has an issue: the conditions under which the
    /// fleet stages' view gives the row an issue text.
    static int issueStages(const QVariantMap &row);
    /// The keys of a status row, in the order the audit builds them.
    static QStringList rowKeys();

signals:
    void countChanged();
    void issueCountsChanged();
    void routeIssuesChanged();

private:
    struct Entry {
        int vehicleId = 0;
        int issueStages = 0;
        QVariantMap row;
    };
    /// The roles whose values differ between `before` and `after` (a NaN equals a NaN).
    QList<int> _changedRoles(const QVariantMap &before, const QVariantMap &after) const;
    void _updateSummaries();

    QList<Entry> _entries;
    QStringList _keys;
    QHash<QString, int> _roleOfKey;
    QHash<int, QByteArray> _roleNames;
    QList<int> _issueCounts;
    QVariantList _routeIssues;
};

/// A view of the fleet's rows: optionally only those with an issue of `issueStage`, only those
/// whose `requiredKey` is true or only `vehicleId`'s; those with an issue of `issueStage` first
/// when `issuesFirst`, then by vehicle id.
class DroviFleetRowsView : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DroviFleetRowsModel *rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int issueStage READ issueStage WRITE setIssueStage NOTIFY issueStageChanged)
    Q_PROPERTY(bool issuesFirst READ issuesFirst WRITE setIssuesFirst NOTIFY issuesFirstChanged)
    Q_PROPERTY(bool issuesOnly READ issuesOnly WRITE setIssuesOnly NOTIFY issuesOnlyChanged)
    Q_PROPERTY(QString requiredKey READ requiredKey WRITE setRequiredKey NOTIFY requiredKeyChanged)
    Q_PROPERTY(int vehicleId READ vehicleId WRITE setVehicleId NOTIFY vehicleIdChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit DroviFleetRowsView(QObject *parent = nullptr);

    DroviFleetRowsModel *rows() const { return _rows; }
    void setRows(DroviFleetRowsModel *rows);
    int issueStage() const { return _issueStage; }
    void setIssueStage(int stage);
    bool issuesFirst() const { return _issuesFirst; }
    void setIssuesFirst(bool first);
    bool issuesOnly() const { return _issuesOnly; }
    void setIssuesOnly(bool only);
    QString requiredKey() const { return _requiredKey; }
    void setRequiredKey(const QString &key);
    int vehicleId() const { return _vehicleId; }
    void setVehicleId(int vehicleId);
    int count() const { return rowCount(); }

signals:
    void rowsChanged();
    void issueStageChanged();
    void issuesFirstChanged();
    void issuesOnlyChanged();
    void requiredKeyChanged();
    void vehicleIdChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    bool _hasIssue(const QModelIndex &index) const;
    /// The filter and sort roles follow the settings, so that only changes of the roles they
    /// read filter or sort again.
    void _refilter();

    DroviFleetRowsModel *_rows = nullptr;
    int _issueStage = -1;
    bool _issuesFirst = false;
    bool _issuesOnly = false;
    QString _requiredKey;
    int _vehicleId = -1;
};
