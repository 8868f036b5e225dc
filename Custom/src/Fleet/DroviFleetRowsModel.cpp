/*
 * Merges each new set of status rows into a list sorted by vehicle id and announces only the
 * differences, then lets proxy views filter and order that list. Data enters through setRows,
 * which works out a bit mask of issue stages for each new or changed row and refreshes the totals
 * once the merge is done. The views read that mask through its own role, so they need not know the
 * issue rules. The model's ascending order is what the merge and the views' tie-breaking both rely
 * on.
 */
#include "DroviFleetRowsModel.h"

#include "DroviFleetAudit.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kVehicleIdKey = QStringLiteral("vehicleId");

// Text is true when it is not empty, whatever it says: QVariant's own conversion would take "0"
// and "false" for false. A missing key gives an invalid variant, which is false.
bool truthy(const QVariantMap &row, const QString &key)
{
    const QVariant value = row.value(key);
    if (value.metaType().id() == QMetaType::QString) {
        return !value.toString().isEmpty();
    }
    return value.toBool();
}

QString text(const QVariantMap &row, const QString &key)
{
    return row.value(key).toString();
}

// NaN never equals itself, so a plain comparison would report an unknown reading as changed at
// every merge and have the delegates evaluate it again for nothing.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if ((a.metaType().id() == QMetaType::Double) && (b.metaType().id() == QMetaType::Double)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return (x == y) || (std::isnan(x) && std::isnan(y));
    }
    return a == b;
}

} // namespace

DroviFleetRowsModel::DroviFleetRowsModel(QObject *parent)
    : QAbstractListModel(parent)
    , _keys(rowKeys())
    , _issueCounts(StageCount, 0)
{
    // Roles are numbered without gaps: the issue stages first, then the keys in their order, so
    // the first key gets kIssueStagesRole + 1. The data method relies on this to turn a role back
    // into a key index by subtraction.
    _roleNames.insert(kIssueStagesRole, QByteArrayLiteral("issueStages"));
    int role = kIssueStagesRole + 1;
    for (const QString &key : std::as_const(_keys)) {
        _roleOfKey.insert(key, role);
        _roleNames.insert(role, key.toUtf8());
        ++role;
    }
}

QStringList DroviFleetRowsModel::rowKeys()
{
    static const QStringList keys = DroviFleetAudit::rowKeyOrder();
    return keys;
}

int DroviFleetRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant DroviFleetRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (index.row() >= _entries.size())) {
        return {};
    }
    const Entry &entry = _entries.at(index.row());
    if (role == kIssueStagesRole) {
        return entry.issueStages;
    }
    // The key roles follow the issue stages' role in the keys' order.
    const int key = role - kIssueStagesRole - 1;
    // Standard roles such as Qt::DisplayRole lie below the key roles and give a negative index, so
    // they end in an empty variant.
    return ((key >= 0) && (key < _keys.size())) ? entry.row.value(_keys.at(key)) : QVariant();
}

QHash<int, QByteArray> DroviFleetRowsModel::roleNames() const
{
    return _roleNames;
}

QVariantMap DroviFleetRowsModel::rowOf(int vehicleId) const
{
    for (const Entry &entry : _entries) {
        if (entry.vehicleId == vehicleId) {
            return entry.row;
        }
    }
    return {};
}

// Walks the known keys rather than the maps' own, so a value under a key that has no role is never
// reported. A key present on one side only counts as a change, even when its value is an invalid
// variant.
QList<int> DroviFleetRowsModel::_changedRoles(const QVariantMap &before, const QVariantMap &after) const
{
    QList<int> roles;
    for (auto it = _roleOfKey.cbegin(); it != _roleOfKey.cend(); ++it) {
        const auto was = before.constFind(it.key());
        const auto now = after.constFind(it.key());
        const bool hadIt = (was != before.cend());
        const bool hasIt = (now != after.cend());
        if ((hadIt != hasIt) || (hadIt && !sameValue(was.value(), now.value()))) {
            roles.append(it.value());
        }
    }
    return roles;
}

void DroviFleetRowsModel::setRows(const QVariantList &rows)
{
    // A row's issue stages are worked out only when it is new or changed.
    QList<Entry> incoming;
    incoming.reserve(rows.size());
    for (const QVariant &value : rows) {
        Entry entry;
        entry.row = value.toMap();
        entry.vehicleId = entry.row.value(kVehicleIdKey).toInt();
        incoming.append(std::move(entry));
    }
    // The merge below walks both lists once and needs them in the same order; a stable sort keeps
    // rows with equal ids in the order they were given.
    std::stable_sort(incoming.begin(), incoming.end(), [](const Entry &a, const Entry &b) { return a.vehicleId < b.vehicleId; });

    const int countBefore = count();
    bool changedAny = false;
    int index = 0;
    for (Entry &next : incoming) {
        // Entries with a smaller id than the next incoming row have no counterpart any more. With
        // entries 1, 2, 4 and incoming 2, 3, 4, entry 1 is removed, 2 is matched, 3 is inserted
        // before 4, and 4 is matched at index 2.
        while ((index < _entries.size()) && (_entries.at(index).vehicleId < next.vehicleId)) {
            beginRemoveRows(QModelIndex(), index, index);
            _entries.removeAt(index);
            endRemoveRows();
            changedAny = true;
        }
        if ((index < _entries.size()) && (_entries.at(index).vehicleId == next.vehicleId)) {
            Entry &current = _entries[index];
            // The audit hands on the same map for a row it did not build again: nothing to compare.
            if (!current.row.isSharedWith(next.row)) {
                next.issueStages = issueStages(next.row);
                QList<int> roles = _changedRoles(current.row, next.row);
                if (current.issueStages != next.issueStages) {
                    roles.append(kIssueStagesRole);
                }
                // The entry is replaced before the signal, since views read the new values while
                // handling it. It is replaced even when no role changed, so that the next merge
                // can find the map shared and skip the comparison.
                current = std::move(next);
                if (!roles.isEmpty()) {
                    changedAny = true;
                    const QModelIndex changed = createIndex(index, 0);
                    emit dataChanged(changed, changed, roles);
                }
            }
        } else {
            next.issueStages = issueStages(next.row);
            beginInsertRows(QModelIndex(), index, index);
            _entries.insert(index, std::move(next));
            endInsertRows();
            changedAny = true;
        }
        ++index;
    }
    // Whatever lies behind the last incoming row has gone; an empty set of rows therefore removes
    // all entries here in one step.
    if (index < _entries.size()) {
        beginRemoveRows(QModelIndex(), index, int(_entries.size()) - 1);
        _entries.erase(_entries.begin() + index, _entries.end());
        endRemoveRows();
        changedAny = true;
    }
    if (changedAny) {
        _updateSummaries();
    }
    // Sent last, so that a handler finds the entries and the summaries already up to date. One row
    // removed and another inserted leave the count as it was and send nothing.
    if (count() != countBefore) {
        emit countChanged();
    }
}

// Rebuilds both summaries from the masks and rows already stored, then compares them with the old
// ones, so that a change which affects neither, a new position for instance, does not wake their
// bindings.
void DroviFleetRowsModel::_updateSummaries()
{
    QList<int> counts(StageCount, 0);
    QVariantList routeIssues;
    for (const Entry &entry : std::as_const(_entries)) {
        for (int stage = 0; stage < StageCount; ++stage) {
            if (entry.issueStages & (1 << stage)) {
                ++counts[stage];
            }
        }
        const QString checkState = text(entry.row, QStringLiteral("checkState"));
        const QString uploadState = text(entry.row, QStringLiteral("uploadState"));
        if ((checkState == QLatin1String("failed")) || (uploadState == QLatin1String("mismatch"))) {
            routeIssues.append(QVariantMap{{kVehicleIdKey, entry.vehicleId},
                                           {QStringLiteral("checkState"), checkState},
                                           {QStringLiteral("uploadState"), uploadState},
                                           {QStringLiteral("issueItem"), entry.row.value(QStringLiteral("issueItem"))}});
        }
    }
    if (counts != _issueCounts) {
        _issueCounts = counts;
        emit issueCountsChanged();
    }
    if (routeIssues != _routeIssues) {
        _routeIssues = routeIssues;
        emit routeIssuesChanged();
    }
}

QVariantList DroviFleetRowsModel::issueCounts() const
{
    QVariantList counts;
    for (const int count : _issueCounts) {
        counts.append(count);
    }
    return counts;
}

// Each condition sets its own bit, so one row can count in several stages. A connected, fresh row
// with its parameters ready, no identity text, a mission count of 0 and the upload state "missing"
// gets planning (2) and transfer (4), together 6. The planning stage requires a connection, so a
// disconnected aircraft is not also reported as having no mission.
int DroviFleetRowsModel::issueStages(const QVariantMap &row)
{
    const bool connected = truthy(row, QStringLiteral("connected"));
    const bool fresh = truthy(row, QStringLiteral("fresh"));
    const bool identity = truthy(row, QStringLiteral("identity"));
    const QString uploadState = text(row, QStringLiteral("uploadState"));
    const QString checkState = text(row, QStringLiteral("checkState"));
    int stages = 0;
    const auto mark = [&stages](Stage stage, bool issue) {
        if (issue) {
            stages |= (1 << stage);
        }
    };
    mark(ConnectionStage, !connected || !fresh || identity || !truthy(row, QStringLiteral("parametersReady")));
    mark(PlanningStage, connected && (row.value(QStringLiteral("missionCount")).toInt() == 0));
    mark(TransferStage, (uploadState == QLatin1String("failed")) || (uploadState == QLatin1String("mismatch"))
                            || (uploadState == QLatin1String("missing")));
    mark(PreflightStage, (checkState == QLatin1String("failed")) || (checkState == QLatin1String("invalid")));
    // Attention counts here only when no other stage explains it: stale data and an identity text
    // already mark the connection, and a failed check marks preflight.
    mark(ExecutionStage, truthy(row, QStringLiteral("unsentStopped"))
                             || (truthy(row, QStringLiteral("attention")) && fresh && !identity && (checkState != QLatin1String("failed"))));
    mark(RecoveryStage, truthy(row, QStringLiteral("inBatch")) && truthy(row, QStringLiteral("canRecover"))
                            && !truthy(row, QStringLiteral("recovered")));
    return stages;
}

// ---- the view ----

DroviFleetRowsView::DroviFleetRowsView(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    // The proxy has no count signal of its own, and its rows come and go with the source as well
    // as with the settings, so each structural change is passed on.
    const auto counted = [this]() { emit countChanged(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, counted);
    connect(this, &QAbstractItemModel::rowsRemoved, this, counted);
    connect(this, &QAbstractItemModel::modelReset, this, counted);
    connect(this, &QAbstractItemModel::layoutChanged, this, counted);
}

void DroviFleetRowsView::setRows(DroviFleetRowsModel *rows)
{
    if (rows == _rows) {
        return;
    }
    _rows = rows;
    // The source must be in place before _refilter, which looks up the required key's role in the
    // new model.
    setSourceModel(rows);
    _refilter();
    emit rowsChanged();
}

void DroviFleetRowsView::setIssueStage(int stage)
{
    if (stage == _issueStage) {
        return;
    }
    _issueStage = stage;
    _refilter();
    emit issueStageChanged();
}

void DroviFleetRowsView::setIssuesFirst(bool first)
{
    if (first == _issuesFirst) {
        return;
    }
    _issuesFirst = first;
    _refilter();
    emit issuesFirstChanged();
}

void DroviFleetRowsView::setIssuesOnly(bool only)
{
    if (only == _issuesOnly) {
        return;
    }
    _issuesOnly = only;
    _refilter();
    emit issuesOnlyChanged();
}

void DroviFleetRowsView::setRequiredKey(const QString &key)
{
    if (key == _requiredKey) {
        return;
    }
    _requiredKey = key;
    _refilter();
    emit requiredKeyChanged();
}

void DroviFleetRowsView::setVehicleId(int vehicleId)
{
    if (vehicleId == _vehicleId) {
        return;
    }
    _vehicleId = vehicleId;
    _refilter();
    emit vehicleIdChanged();
}

void DroviFleetRowsView::_refilter()
{
    // A vehicle id never changes in a row, so the filter reads the issue stages or the required
    // key; the order reads the issue stages (the id breaks ties).
    const int requiredRole = (_rows && !_requiredKey.isEmpty()) ? _rows->roleOf(_requiredKey) : -1;
    setFilterRole((requiredRole >= 0 && !_issuesOnly) ? requiredRole : DroviFleetRowsModel::kIssueStagesRole);
    setSortRole(DroviFleetRowsModel::kIssueStagesRole);
    invalidate();
    // A proxy keeps the source order until sort is called for a column, and lessThan would not be
    // used. Once is enough, because the column is remembered.
    if (_rows && (sortColumn() < 0)) {
        sort(0);
    }
    emit countChanged();
}

// With no stage chosen (-1) no row has an issue, and the test also prevents a shift by a negative
// number. For a mask of 6, stage 2 gives 6 & 4 and is an issue, while stage 0 is not.
bool DroviFleetRowsView::_hasIssue(const QModelIndex &index) const
{
    return (_issueStage >= 0) && (index.data(DroviFleetRowsModel::kIssueStagesRole).toInt() & (1 << _issueStage));
}

// The settings combine: a row must pass each one that is set. A vehicle id below 0 means no
// restriction, so 0 is an id that can be asked for.
bool DroviFleetRowsView::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!_rows) {
        return false;
    }
    const QModelIndex index = _rows->index(sourceRow, 0, sourceParent);
    if (_issuesOnly && !_hasIssue(index)) {
        return false;
    }
    if (!_requiredKey.isEmpty()) {
        const int role = _rows->roleOf(_requiredKey);
        if ((role < 0) || !index.data(role).toBool()) {
            return false;
        }
    }
    if ((_vehicleId >= 0) && (index.data(_rows->roleOf(QStringLiteral("vehicleId"))).toInt() != _vehicleId)) {
        return false;
    }
    return true;
}

// Both indexes belong to the source model, so their rows give the id order directly. If rows 0 and
// 2 of three have the issue, the view shows 0, 2, 1.
bool DroviFleetRowsView::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (_issuesFirst) {
        const bool leftIssue = _hasIssue(left);
        const bool rightIssue = _hasIssue(right);
        if (leftIssue != rightIssue) {
            return leftIssue;
        }
    }
    // The source is in ascending vehicle id.
    return left.row() < right.row();
}
