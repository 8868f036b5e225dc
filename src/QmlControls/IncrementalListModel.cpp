#include "IncrementalListModel.h"

MOX_LOGGING_CATEGORY(IncrementalListModelLog, "API.IncrementalListModel")

IncrementalListModel::IncrementalListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    _stepTimer.setSingleShot(true);
    _stepTimer.setInterval(0);
    (void) connect(&_stepTimer, &QTimer::timeout, this, &IncrementalListModel::_step);
}

void IncrementalListModel::setSourceModel(QAbstractItemModel *source)
{
    if (_source == source) {
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
        (void) disconnect(connection);
    }
    _connections.clear();
    beginResetModel();
    _source = source;
    _shown = 0;
    _removing = 0;
    endResetModel();
    if (source) {
        _connections = {
            connect(source, &QAbstractItemModel::modelReset, this, &IncrementalListModel::_sourceReset),
            connect(source, &QAbstractItemModel::layoutChanged, this, &IncrementalListModel::_sourceReset),
            connect(source, &QAbstractItemModel::rowsMoved, this, &IncrementalListModel::_sourceReset),
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &IncrementalListModel::_sourceRowsAboutToBeRemoved),
            connect(source, &QAbstractItemModel::rowsRemoved, this, &IncrementalListModel::_sourceRowsRemoved),
            connect(source, &QAbstractItemModel::rowsInserted, this, &IncrementalListModel::_sourceRowsInserted),
            connect(source, &QAbstractItemModel::dataChanged, this, &IncrementalListModel::_sourceDataChanged),
            connect(source, &QObject::destroyed, this, [this]() { setSourceModel(nullptr); }),
        };
    }
    emit sourceModelChanged();
    _sourceReset();
}

bool IncrementalListModel::complete() const
{
    return _shown == _sourceRows();
}

int IncrementalListModel::_sourceRows() const
{
    return _source ? _source->rowCount() : 0;
}

int IncrementalListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _shown;
}

QVariant IncrementalListModel::data(const QModelIndex &index, int role) const
{
    if (!_source || !index.isValid() || (index.row() >= _shown)) {
        return QVariant();
    }
    return _source->data(_source->index(index.row(), 0), role);
}

QHash<int, QByteArray> IncrementalListModel::roleNames() const
{
    return _source ? _source->roleNames() : QAbstractListModel::roleNames();
}

void IncrementalListModel::_setShown(int shown, bool announceComplete)
{
    const bool countChange = shown != _shown;
    _shown = shown;
    if (countChange) {
        emit countChanged();
    }
    if (announceComplete && (complete() != _wasComplete)) {
        _wasComplete = complete();
        emit completeChanged();
    }
}

void IncrementalListModel::_sourceReset()
{
    _stepTimer.stop();
    const int rows = _sourceRows();
    beginResetModel();
    _shown = (rows <= immediateRows) ? rows : 0;
    _removing = 0;
    endResetModel();
    emit countChanged();
    _setShown(_shown, true);
    _scheduleStep();
}

void IncrementalListModel::_sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || (first >= _shown)) {
        _removing = 0;
        return;
    }
    const int lastShown = std::min(last, _shown - 1);
    _removing = lastShown - first + 1;
    beginRemoveRows(QModelIndex(), first, lastShown);
}

void IncrementalListModel::_sourceRowsRemoved(const QModelIndex &parent, int first, int last)
{
    Q_UNUSED(first)
    Q_UNUSED(last)
    if (parent.isValid() || (_removing == 0)) {
        _setShown(_shown, true);
        return;
    }
    const int removed = _removing;
    _removing = 0;
    _shown -= removed;
    endRemoveRows();
    emit countChanged();
    _setShown(_shown, true);
}

void IncrementalListModel::_sourceRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid()) {
        return;
    }
    const int added = last - first + 1;
    if (first > _shown) {
        // After what is shown: the steps bring them.
    } else if (added <= immediateRows) {
        // A small batch inside what is shown or right after it appears at once.
        const bool wasComplete = (_shown + added) == _sourceRows();
        if ((first < _shown) || wasComplete) {
            beginInsertRows(QModelIndex(), first, last);
            _shown += added;
            endInsertRows();
            emit countChanged();
        }
    } else if (first < _shown) {
        // A large batch inside what is shown: the views let go of the rows from there on (they
        // now stand for other source rows) and the steps bring them back with the new ones.
        beginRemoveRows(QModelIndex(), first, _shown - 1);
        _shown = first;
        endRemoveRows();
        emit countChanged();
    }
    _setShown(_shown, true);
    _scheduleStep();
}

void IncrementalListModel::_sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (topLeft.parent().isValid() || (topLeft.row() >= _shown)) {
        return;
    }
    const int lastShown = std::min(bottomRight.row(), _shown - 1);
    emit dataChanged(index(topLeft.row(), 0), index(lastShown, 0), roles);
}

void IncrementalListModel::_scheduleStep()
{
    if (!complete() && !_stepTimer.isActive()) {
        _stepTimer.start();
    }
}

void IncrementalListModel::_step()
{
    QElapsedTimer clock;
    clock.start();
    while ((_shown < _sourceRows()) && (clock.elapsed() < stepBudgetMs)) {
        const int first = _shown;
        const int last = std::min(_sourceRows(), _shown + stepRows) - 1;
        beginInsertRows(QModelIndex(), first, last);
        _shown = last + 1;
        endInsertRows();
    }
    emit countChanged();
    qCDebug(IncrementalListModelLog) << "shown" << _shown << "of" << _sourceRows() << "in" << clock.elapsed() << "ms";
    _setShown(_shown, true);
    _scheduleStep();
}
