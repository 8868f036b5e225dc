/*
 * Declares a table model over log entries and an in-memory version of it with batching and
 * filters. The base class stores no entries: entryAt() supplies the one behind a row, so a
 * subclass with another source adds that method and a row count. The in-memory model keeps entries
 * waiting in _pending apart from those in _store. Its batch and debounce timers are QTimer
 * members, so its thread needs a running event loop for them to fire.
 */
#pragma once

#include <QtCore/QAbstractTableModel>
#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <deque>

#include "LogEntry.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(LogModelLog)

// Table model over log entries: the subclass says which entry is shown at a row.
class LogEntryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Roles {
        // Starting above Qt::UserRole keeps these clear of Qt's own roles. The values run on
        // without gaps, so a role added in the middle renumbers those after it.
        TimestampRole = Qt::UserRole + 1, // 257
        LevelRole,
        LevelLabelRole,
        CategoryRole,
        MessageRole,
        FormattedRole,
        FileRole,
        FunctionRole,
        LineRole,
        ThreadIdRole, // 266
    };
    Q_ENUM(Roles)

    using QAbstractTableModel::QAbstractTableModel;

    // The entry shown at a row, or nullptr outside the shown rows.
    virtual const LogEntry *entryAt(int row) const = 0;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Lets a view fetch several roles of one cell in one call instead of calling data() once per
    // role.
    void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The Time column shows seconds since start instead of the clock time.
    bool timestampAsElapsed() const { return _timestampAsElapsed; }
    // A plain setter and not a Q_PROPERTY, so QML cannot bind to it.
    void setTimestampAsElapsed(bool elapsed);

protected:
    // Takes the entry and not a row, so one lookup can serve several roles of a cell.
    QVariant _value(const LogEntry &entry, int column, int role) const;

private:
    bool _timestampAsElapsed = false;
};

// The in-memory table of recent log entries shown by the log viewer. Entries arrive in batches
// (at most one insertion per 16 ms, or per 200 entries); the oldest are dropped beyond maxEntries.
class LogModel : public LogEntryTableModel
{
    Q_OBJECT
    Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(int maxEntries READ maxEntries WRITE setMaxEntries NOTIFY maxEntriesChanged)
    Q_PROPERTY(QStringList categoriesList READ categoriesList NOTIFY categoriesChanged)
    Q_PROPERTY(int filterLevel READ filterLevel WRITE setFilterLevel NOTIFY filterLevelChanged)
    Q_PROPERTY(QString filterCategory READ filterCategory WRITE setFilterCategory NOTIFY filterCategoryChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(bool filterRegex READ filterRegex WRITE setFilterRegex NOTIFY filterRegexChanged)
    Q_PROPERTY(bool filterRegexValid READ filterRegexValid NOTIFY filterRegexValidChanged)

public:
    static constexpr int defaultMaxEntries = 100000;
    static constexpr int minimumMaxEntries = 1000;
    static constexpr int batchSize = 200;
    // Timer-driven insertions come to about 62 a second at most (1000 / 16).
    static constexpr int batchIntervalMs = 16;
    static constexpr int filterDebounceMs = 200;

    explicit LogModel(QObject *parent = nullptr);

    const LogEntry *entryAt(int row) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

    // Counts the store alone: entries still in _pending are left out, and the filter plays no
    // part, so this can differ from rowCount().
    int totalCount() const { return int(_store.size()); }
    int maxEntries() const { return _maxEntries; }
    void setMaxEntries(int maxEntries);
    QStringList categoriesList() const;
    int filterLevel() const { return _filterLevel; }
    void setFilterLevel(int level);
    QString filterCategory() const { return _filterCategory; }
    void setFilterCategory(const QString &category);
    QString filterText() const { return _filterText; }
    void setFilterText(const QString &text);
    bool filterRegex() const { return _filterRegex; }
    void setFilterRegex(bool regex);
    // In plain-text mode the result is true whatever pattern _regex still holds. In regex mode a
    // default-constructed _regex counts as valid too.
    bool filterRegexValid() const { return !_filterRegex || _regex.isValid(); }

    // filterText() returns _filterText, so text held in _deferredText does not show in the
    // property until it is moved over.
    Q_INVOKABLE void setFilterTextDeferred(const QString &text);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void clear();

    void appendEntry(const LogEntry &entry);
    QList<LogEntry> allEntries() const;
    // Moves the pending batch into the store now (used before snapshots).
    void flushPending() { _flushPending(); }

signals:
    void totalCountChanged();
    void maxEntriesChanged();
    void categoriesChanged();
    void filterLevelChanged();
    void filterCategoryChanged();
    void filterTextChanged();
    void filterRegexChanged();
    void filterRegexValidChanged();

private slots:
    void _flushPending();

private:
    bool _matchesFilter(const LogEntry &entry) const;
    bool _filterActive() const;
    void _refilter();
    void _compileRegex();
    void _applyDeferredText();

    // A deque can drop entries at the front and add them at the back without moving the others.
    std::deque<LogEntry> _store;
    QList<LogEntry> _pending;
    QTimer _batchTimer;
    QList<int> _filteredRows;
    bool _noFilter = true;
    int _maxEntries = defaultMaxEntries;
    int _filterLevel = 0;
    QString _filterCategory;
    QString _filterText;
    QString _deferredText;
    bool _filterRegex = false;
    QRegularExpression _regex;
    QTimer _debounceTimer;
    QSet<QString> _categories;
    // Mutable, so that a const method such as categoriesList() may update the cached list and its
    // flag.
    mutable QStringList _categoriesCache;
    mutable bool _categoriesDirty = false;
};
