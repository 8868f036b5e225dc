#include "IncrementalListModel.h"

#include "EventLoopShare.h"

#include <QtCore/QCoreApplication>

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
    _clearStale();
    endResetModel();
    if (source) {
        _connections = {
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &IncrementalListModel::_sourceAboutToBeReset),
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
    return !_hasStale() && (_shown == _sourceRows());
}

int IncrementalListModel::_sourceRows() const
{
    return _source ? _source->rowCount() : 0;
}

int IncrementalListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (!_hasStale() ? _shown : _staleRows);
}

QVariant IncrementalListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (index.row() >= rowCount())) {
        return QVariant();
    }
    if (_hasStale()) {
        const qsizetype column = _staleRoles.indexOf(role);
        if (column < 0) {
            return QVariant();
        }
        const StaleValue &stale = _staleValues.at(qsizetype(index.row()) * _staleRoles.size() + column);
        if (stale.isObject) {
            return stale.object ? stale.value : QVariant();
        }
        return stale.value;
    }
    return _source ? _source->data(_source->index(index.row(), 0), role) : QVariant();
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

void IncrementalListModel::_sourceAboutToBeReset()
{
    // Many rows shown: keep what they hold, so that the views can let go of them in steps.
    if (_hasStale() || (_shown <= immediateRows) || !_source) {
        return;
    }
    _staleRoles = _source->roleNames().keys();
    _staleValues.reserve(qsizetype(_shown) * _staleRoles.size());
    for (int row = 0; row < _shown; row++) {
        const QModelIndex index = _source->index(row, 0);
        for (int role : std::as_const(_staleRoles)) {
            StaleValue &value = _staleValues.emplace_back();
            value.value = _source->data(index, role);
            value.isObject = value.value.metaType().flags().testFlag(QMetaType::PointerToQObject);
            if (value.isObject) {
                value.object = value.value.value<QObject *>();
            }
        }
    }
    _staleRows = _shown;
    _shown = 0;
}

void IncrementalListModel::_sourceReset()
{
    _stepTimer.stop();
    _removing = 0;
    if (_hasStale()) {
        // The views keep the old rows for now; they leave in the steps.
        _setShown(0, true);
        _scheduleStep();
        return;
    }
    const int rows = _sourceRows();
    beginResetModel();
    _shown = (rows <= immediateRows) ? rows : 0;
    endResetModel();
    emit countChanged();
    _setShown(_shown, true);
    _scheduleStep();
}

void IncrementalListModel::_sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || _hasStale() || (first >= _shown)) {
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
    if (parent.isValid() || _hasStale()) {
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
    if (topLeft.parent().isValid() || _hasStale() || (topLeft.row() >= _shown)) {
        return;
    }
    const int lastShown = std::min(bottomRight.row(), _shown - 1);
    emit dataChanged(index(topLeft.row(), 0), index(lastShown, 0), roles);
}

void IncrementalListModel::_scheduleStep()
{
    if (!complete() && !_stepTimer.isActive()) {
        _stepTimer.start(0);
    }
}

void IncrementalListModel::_drainStep(const QElapsedTimer &clock)
{
    while (_hasStale() && (clock.elapsed() < stepBudgetMs)) {
        const int last = _staleRows - 1;
        const int first = std::max(0, last - stepRows + 1);
        beginRemoveRows(QModelIndex(), first, last);
        _staleRows = first;
        _staleValues.resize(qsizetype(first) * _staleRoles.size());
        if (first == 0) {
            _clearStale();
        }
        endRemoveRows();
        // The views hand the delegates they let go of to deleteLater: left to the event loop,
        // the whole drain's delegates would be destroyed in its one next pass (for thousands of
        // map visuals, far longer than the step). Destroyed here, they count in the step's time.
        // Only the step's own timer runs this, so nothing on the stack still holds them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void IncrementalListModel::_step()
{
    // Right after other long work of the thread, the step waits for a later pass of the event
    // loop (a few times in a row at most).
    if (_giveWay.putOff(_stepTimer)) {
        return;
    }
    const qint64 startNs = EventLoopShare::nowNs();
    QElapsedTimer clock;
    clock.start();
    if (_hasStale()) {
        _drainStep(clock);
        emit countChanged();
        if (_hasStale()) {
            EventLoopShare::noteWork(startNs);
            _scheduleStep();
            return;
        }
    }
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
    EventLoopShare::noteWork(startNs);
    _scheduleStep();
}

void IncrementalListModel::_clearStale()
{
    _staleRows = 0;
    _staleValues.clear();
    _staleRoles.clear();
}
