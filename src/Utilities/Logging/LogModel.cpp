/*
 * Holds received log entries in a bounded in-memory store and presents them as a filterable table.
 * appendEntry() collects entries in a pending list, and _flushPending() moves them in batches to
 * the store, dropping the oldest ones to stay within the limit. While a filter is active, the
 * visible rows are a list of store positions that _refilter() rebuilds on a filter change and each
 * flush extends. The table half turns the entry found by entryAt() into cell and role values.
 * Nothing here locks, so calls belong on the model's own thread.
 */
#include "LogModel.h"

#include <algorithm>

MOX_LOGGING_CATEGORY(LogModelLog, "Utilities.LogModel")

// ---------------------------------------------------------------------------------------------
// LogEntryTableModel

int LogEntryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : LogEntry::ColumnCount;
}

// Changes only how the time column is displayed, so existing rows are refreshed with a narrow
// dataChanged and no reset. TimestampRole keeps returning the real timestamp.
void LogEntryTableModel::setTimestampAsElapsed(bool elapsed)
{
    if (elapsed == _timestampAsElapsed) {
        return;
    }
    _timestampAsElapsed = elapsed;
    const int rows = rowCount();
    // An empty table would give the invalid row range 0 to -1.
    if (rows > 0) {
        emit dataChanged(index(0, LogEntry::TimestampColumn), index(rows - 1, LogEntry::TimestampColumn), {Qt::DisplayRole});
    }
}

QVariant LogEntryTableModel::_value(const LogEntry &entry, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case LogEntry::MessageColumn:
            return QString(LogEntry::levelLabel(entry.level) + QLatin1Char(' ') + entry.message);
        case LogEntry::CategoryColumn:
            return entry.category;
        case LogEntry::TimestampColumn:
            // Elapsed time is shown in seconds with three decimals: 1234 ms becomes "1.234".
            if (_timestampAsElapsed) {
                return QString::number(double(entry.elapsedMs) / 1000.0, 'f', 3);
            }
            return entry.timestamp.toString(QStringLiteral("hh:mm:ss.zzz"));
        case LogEntry::SourceColumn:
            if (entry.file.isEmpty()) {
                return QString();
            }
            if (entry.line < 1) {
                return entry.file;
            }
            return QStringLiteral("%1:%2").arg(entry.file).arg(entry.line);
        default:
            return QVariant();
        }
    case TimestampRole: return entry.timestamp;
    // The plain integer is the same scale that setFilterLevel() compares against.
    case LevelRole: return int(entry.level);
    case LevelLabelRole: return LogEntry::levelLabel(entry.level);
    case CategoryRole: return entry.category;
    case MessageRole: return entry.message;
    case FormattedRole: return entry.formatted;
    case FileRole: return entry.file;
    case FunctionRole: return entry.function;
    case LineRole: return entry.line;
    // Passed as hexadecimal text, so an id of 255 reads "ff".
    case ThreadIdRole: return QString::number(quint64(entry.threadId), 16);
    default: return QVariant();
    }
}

QVariant LogEntryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    const LogEntry *entry = entryAt(index.row());
    if (!entry) {
        return QVariant();
    }
    return _value(*entry, index.column(), role);
}

// Looks the entry up once for all requested roles, where data() would repeat the lookup for each.
void LogEntryTableModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    const LogEntry *entry = index.isValid() ? entryAt(index.row()) : nullptr;
    for (QModelRoleData &roleData : roleDataSpan) {
        // Every role in the span is written, even without an entry, so no value from an earlier
        // use of the span remains.
        roleData.setData(entry ? _value(*entry, index.column(), roleData.role()) : QVariant());
    }
}

QVariant LogEntryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (section) {
    case LogEntry::MessageColumn: return tr("Message");
    case LogEntry::CategoryColumn: return tr("Category");
    case LogEntry::TimestampColumn: return tr("Time");
    case LogEntry::SourceColumn: return tr("Source");
    default: return QVariant();
    }
}

// Replaces Qt's default role names instead of extending them, so QML delegates can use just these
// names.
QHash<int, QByteArray> LogEntryTableModel::roleNames() const
{
    return {
        {Qt::DisplayRole, "display"},
        {TimestampRole, "timestamp"},
        {LevelRole, "level"},
        {LevelLabelRole, "levelLabel"},
        {CategoryRole, "category"},
        {MessageRole, "message"},
        {FormattedRole, "formatted"},
        {FileRole, "file"},
        {FunctionRole, "function"},
        {LineRole, "line"},
        {ThreadIdRole, "threadId"},
    };
}

// ---------------------------------------------------------------------------------------------
// LogModel

LogModel::LogModel(QObject *parent)
    : LogEntryTableModel(parent)
{
    _batchTimer.setSingleShot(true);
    _batchTimer.setInterval(batchIntervalMs);
    // This timer is started only when idle, so a steady stream of entries cannot keep postponing
    // the flush. The debounce timer below is restarted by each new text and fires once the input
    // pauses.
    connect(&_batchTimer, &QTimer::timeout, this, &LogModel::_flushPending);
    _debounceTimer.setSingleShot(true);
    _debounceTimer.setInterval(filterDebounceMs);
    connect(&_debounceTimer, &QTimer::timeout, this, &LogModel::_applyDeferredText);
}

// Maps a visible row to its entry: directly into the store without a filter, otherwise through
// _filteredRows. The pointer refers into the store, so it must not be kept across a flush or
// clear().
const LogEntry *LogModel::entryAt(int row) const
{
    if (row < 0) {
        return nullptr;
    }
    if (_noFilter) {
        return (size_t(row) < _store.size()) ? &_store[size_t(row)] : nullptr;
    }
    if (row >= _filteredRows.size()) {
        return nullptr;
    }
    return &_store[size_t(_filteredRows.at(row))];
}

int LogModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    return _noFilter ? int(_store.size()) : int(_filteredRows.size());
}

// A full batch is flushed at once; a smaller one waits for the timer. Until then the entry is in
// neither the rows nor allEntries().
void LogModel::appendEntry(const LogEntry &entry)
{
    _pending.append(entry);
    if (_pending.size() >= batchSize) {
        _batchTimer.stop();
        _flushPending();
    } else if (!_batchTimer.isActive()) {
        _batchTimer.start();
    }
}

void LogModel::_flushPending()
{
    _batchTimer.stop();
    if (_pending.isEmpty()) {
        return;
    }

    // Make room for the batch by dropping the oldest entries.
    const qsizetype total = qsizetype(_store.size());
    const qsizetype batch = _pending.size();
    if (total + batch > _maxEntries) {
        // With a limit of 10, 8 stored and 5 pending, 3 are dropped. The cap at total covers a
        // batch that alone exceeds the limit, and an empty store gives 0, which skips the removal.
        const qsizetype drop = std::min<qsizetype>(total + batch - _maxEntries, total);
        if (drop >= 1) {
            if (_noFilter) {
                beginRemoveRows(QModelIndex(), 0, int(drop - 1));
                _store.erase(_store.begin(), _store.begin() + drop);
                endRemoveRows();
            } else {
                // Counts the visible rows that are about to go. _filteredRows is ascending, so
                // they form its front: for positions 1, 2, 5, 7 and a drop of 3, two rows go and
                // 5, 7 become 2, 4.
                const qsizetype gone = std::lower_bound(_filteredRows.cbegin(), _filteredRows.cend(), int(drop)) - _filteredRows.cbegin();
                if (gone > 0) {
                    beginRemoveRows(QModelIndex(), 0, int(gone - 1));
                    _filteredRows.remove(0, gone);
                    _store.erase(_store.begin(), _store.begin() + drop);
                    for (int &pos : _filteredRows) {
                        pos -= int(drop);
                    }
                    endRemoveRows();
                } else {
                    // Only hidden entries go, so views need no signal, but the remaining positions
                    // must still move down with the store.
                    _store.erase(_store.begin(), _store.begin() + drop);
                    for (int &pos : _filteredRows) {
                        pos -= int(drop);
                    }
                }
            }
        }
    }

    bool newCategory = false;
    // Runs before the entries are moved out below. Categories stay known after their entries have
    // been dropped; only clear() forgets them.
    for (const LogEntry &entry : std::as_const(_pending)) {
        if (!entry.category.isEmpty()) {
            const qsizetype known = _categories.size();
            _categories.insert(entry.category);
            newCategory = newCategory || (_categories.size() != known);
        }
    }

    // A batch larger than the whole store keeps only its newest entries.
    const qsizetype excess = _pending.size() + qsizetype(_store.size()) - _maxEntries;
    // With a limit of 10, 8 stored and 15 pending, the step above emptied the store, and here the
    // oldest 5 of the batch go.
    if (excess > 0) {
        _pending.remove(0, excess);
    }

    const int oldTotal = int(_store.size());
    if (_noFilter) {
        beginInsertRows(QModelIndex(), oldTotal, oldTotal + int(_pending.size()) - 1);
        for (LogEntry &entry : _pending) {
            _store.push_back(std::move(entry));
        }
        endInsertRows();
    } else {
        QList<int> added;
        for (LogEntry &entry : _pending) {
            // The filter must be tested before the entry is moved from. Positions are taken in
            // store order, which keeps _filteredRows ascending as the binary search above
            // requires.
            if (_matchesFilter(entry)) {
                added.append(int(_store.size()));
            }
            _store.push_back(std::move(entry));
        }
        if (!added.isEmpty()) {
            const int first = int(_filteredRows.size());
            beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
            _filteredRows.append(added);
            endInsertRows();
        }
    }
    _pending.clear();
    // Emitted even when the filter hides the whole batch, because the total counts stored entries,
    // not visible rows.
    emit totalCountChanged();

    if (newCategory) {
        // Marked before the signal, so a handler that reads categoriesList() gets a rebuilt list.
        _categoriesDirty = true;
        emit categoriesChanged();
    }
}

// Copies the whole store, oldest first, regardless of the filter.
QList<LogEntry> LogModel::allEntries() const
{
    return QList<LogEntry>(_store.cbegin(), _store.cend());
}

// All set conditions must hold. The category is a case-insensitive substring, so "log" matches
// "Utilities.LogModel". An invalid regular expression matches nothing, while an empty text matches
// everything before the expression is looked at.
bool LogModel::_matchesFilter(const LogEntry &entry) const
{
    if (int(entry.level) < _filterLevel) {
        return false;
    }
    if (!_filterCategory.isEmpty() && !entry.category.contains(_filterCategory, Qt::CaseInsensitive)) {
        return false;
    }
    if (_filterText.isEmpty()) {
        return true;
    }
    if (!_filterRegex) {
        return entry.message.contains(_filterText, Qt::CaseInsensitive);
    }
    return _regex.isValid() && _regex.match(entry.message).hasMatch();
}

// Regex mode alone does not count, since without a text it has nothing to match.
bool LogModel::_filterActive() const
{
    return _filterLevel > 0 || !_filterCategory.isEmpty() || !_filterText.isEmpty();
}

void LogModel::_refilter()
{
    beginResetModel();
    _filteredRows.clear();
    // _noFilter changes only inside a model reset. The setters emit their signals before calling
    // this, and until the reset rowCount() and entryAt() go on describing the old rows
    // consistently.
    _noFilter = !_filterActive();
    if (!_noFilter) {
        int pos = 0;
        for (const LogEntry &entry : _store) {
            if (_matchesFilter(entry)) {
                _filteredRows.append(pos);
            }
            ++pos;
        }
    }
    endResetModel();
}

void LogModel::_compileRegex()
{
    _regex = QRegularExpression(_filterText, QRegularExpression::CaseInsensitiveOption);
    emit filterRegexValidChanged();
}

void LogModel::setMaxEntries(int maxEntries)
{
    // A lower limit does not trim the store here; the next flush drops the surplus.
    maxEntries = std::max(maxEntries, int(minimumMaxEntries));
    if (maxEntries == _maxEntries) {
        return;
    }
    _maxEntries = maxEntries;
    emit maxEntriesChanged();
}

QStringList LogModel::categoriesList() const
{
    // The set has no useful order, so a sorted copy is cached and rebuilt only after a change.
    if (_categoriesDirty) {
        _categoriesCache = QStringList(_categories.cbegin(), _categories.cend());
        _categoriesCache.sort(Qt::CaseSensitive);
        _categoriesDirty = false;
    }
    return _categoriesCache;
}

void LogModel::setFilterLevel(int level)
{
    if (level == _filterLevel) {
        return;
    }
    _filterLevel = level;
    emit filterLevelChanged();
    _refilter();
}

void LogModel::setFilterCategory(const QString &category)
{
    if (category == _filterCategory) {
        return;
    }
    _filterCategory = category;
    emit filterCategoryChanged();
    _refilter();
}

void LogModel::setFilterText(const QString &text)
{
    if (text == _filterText) {
        return;
    }
    // Applied at once: a deferred change still waiting is superseded.
    _debounceTimer.stop();
    // Kept equal to the applied text, so setFilterTextDeferred() compares later input with the
    // current state.
    _deferredText = text;
    _applyDeferredText();
}

void LogModel::setFilterRegex(bool regex)
{
    if (regex == _filterRegex) {
        return;
    }
    _filterRegex = regex;
    emit filterRegexChanged();
    // Without a text there is nothing to compile; _applyDeferredText() compiles once one arrives.
    if (!regex || _filterText.isEmpty()) {
        emit filterRegexValidChanged();
        _refilter();
    } else {
        _compileRegex();
        _refilter();
    }
}

void LogModel::setFilterTextDeferred(const QString &text)
{
    if (text == _deferredText) {
        return;
    }
    _deferredText = text;
    _debounceTimer.start();
}

void LogModel::_applyDeferredText()
{
    if (_deferredText == _filterText) {
        return;
    }
    _filterText = _deferredText;
    emit filterTextChanged();
    if (_filterRegex) {
        // Must precede _refilter(), which would otherwise match against the previous pattern.
        _compileRegex();
    }
    _refilter();
}

void LogModel::clearFilters()
{
    // A text still waiting for the debounce would otherwise bring a filter back after the
    // clearing.
    _debounceTimer.stop();
    _deferredText.clear();
    bool changed = false;
    if (_filterLevel != 0) {
        _filterLevel = 0;
        emit filterLevelChanged();
        changed = true;
    }
    if (!_filterCategory.isEmpty()) {
        _filterCategory.clear();
        emit filterCategoryChanged();
        changed = true;
    }
    if (!_filterText.isEmpty()) {
        _filterText.clear();
        emit filterTextChanged();
        changed = true;
    }
    if (_filterRegex) {
        _filterRegex = false;
        emit filterRegexChanged();
        // The rows are rebuilt once, after all filters are reset, rather than once per filter.
        _refilter();
    } else if (changed) {
        _refilter();
    }
}

void LogModel::clear()
{
    _batchTimer.stop();
    // Waiting entries are discarded too, or they would reappear with the next flush.
    _pending.clear();
    beginResetModel();
    _store.clear();
    _filteredRows.clear();
    // The filters themselves survive, so entries arriving later are still tested against them.
    _noFilter = !_filterActive();
    endResetModel();
    emit totalCountChanged();
    _categories.clear();
    _categoriesDirty = true;
    emit categoriesChanged();
}
