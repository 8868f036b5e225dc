/*
 * Lists an archive into _allEntries and shows the rows that pass the filter from _visibleEntries.
 * A new path or URL leads to refresh(), which clears the model, reads the entries, counts them and
 * lets _applyFilter() rebuild the rows; a new filter mode only repeats that last step and does not
 * read the archive again. The views read rows through data() or get(), while the file, directory
 * and size totals describe the whole archive whatever the filter. Change signals follow the stored
 * values, so slots read the new state.
 */
#include "MOXArchiveModel.h"
#include "MOXFileHelper.h"
#include "MOXlibarchive.h"

#include <QtCore/QLocale>

MOX_LOGGING_CATEGORY(MOXArchiveModelLog, "Utilities.MOXArchiveModel")

MOXArchiveModel::MOXArchiveModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void MOXArchiveModel::setArchivePath(const QString &path)
{
    // Setting the same path again does not reload; call refresh() when the file's content has
    // changed.
    if (_archivePath == path) {
        return;
    }
    _archivePath = path;
    // Emitted before the reload, so slots on this signal still find the previous archive's
    // entries.
    emit archivePathChanged();
    refresh();
}

void MOXArchiveModel::setArchiveUrl(const QUrl &url)
{
    const QString path = MOXFileHelper::toLocalPath(url);
    // An empty URL is accepted and empties the model. A URL that is not local is logged and then
    // treated the same way, so entries of the earlier archive do not stay on show.
    if (path.isEmpty() || MOXFileHelper::isLocalPath(path)) {
        setArchivePath(path);
        return;
    }
    qCWarning(MOXArchiveModelLog) << "Unsupported archive URL:" << url;
    setArchivePath(QString());
}

void MOXArchiveModel::setFilterMode(FilterMode mode)
{
    if (_filterMode == mode) {
        return;
    }
    _filterMode = mode;
    emit filterModeChanged();
    _applyFilter();
}

void MOXArchiveModel::_applyFilter()
{
    // The rows are rebuilt as a whole inside a model reset, so views drop their indexes and
    // selections. countChanged() follows even when the number of rows is the same.
    beginResetModel();
    _visibleEntries.clear();
    for (const MOXCompression::ArchiveEntry &entry : std::as_const(_allEntries)) {
        if (_filterMode == AllEntries || (_filterMode == FilesOnly && !entry.isDirectory)
            || (_filterMode == DirectoriesOnly && entry.isDirectory)) {
            _visibleEntries.append(entry);
        }
    }
    endResetModel();
    emit countChanged();
}

void MOXArchiveModel::_setError(const QString &text)
{
    if (_errorString != text) {
        _errorString = text;
        emit errorStringChanged();
    }
}

void MOXArchiveModel::_setLoading(bool loading)
{
    if (_loading != loading) {
        _loading = loading;
        emit loadingChanged();
    }
}

void MOXArchiveModel::clear()
{
    // Both lists are tested because a filter can hide everything: an archive of files alone under
    // DirectoriesOnly has no visible rows but still has entries to drop.
    if (_allEntries.isEmpty() && _visibleEntries.isEmpty()) {
        return;
    }
    // Remembered before zeroing, so that only the totals that were not already zero are announced
    // after the reset.
    const int oldFiles = _fileCount;
    const int oldDirectories = _directoryCount;
    const qint64 oldTotal = _totalSize;
    beginResetModel();
    _allEntries.clear();
    _visibleEntries.clear();
    _fileCount = 0;
    _directoryCount = 0;
    _totalSize = 0;
    endResetModel();
    emit countChanged();
    if (oldFiles > 0) {
        emit fileCountChanged();
    }
    if (oldDirectories > 0) {
        emit directoryCountChanged();
    }
    if (oldTotal > 0) {
        emit totalSizeChanged();
    }
    _setError(QString());
}

void MOXArchiveModel::refresh()
{
    // The old entries go before the new archive is read, so a failed load leaves an empty model
    // and not the previous list.
    clear();
    if (_archivePath.isEmpty()) {
        emit loadingComplete(true);
        return;
    }
    _setLoading(true);
    _setError(QString());
    qCDebug(MOXArchiveModelLog) << "Loading archive:" << _archivePath;

    const QList<MOXCompression::ArchiveEntry> entries = MOXCompression::listArchiveEntries(_archivePath);
    // An empty list can mean a failure or an archive without entries. It counts as valid only if
    // no error was recorded, the file is recognised as an archive and a full validation succeeds;
    // otherwise the load ends with an error text.
    if (entries.isEmpty()) {
        MOXCompression::Format format = MOXCompression::Auto;
        bool emptyButValid = false;
        if (MOXCompression::lastError() == MOXCompression::None
            && MOXCompression::validateArchiveFile(_archivePath, format)) {
            qCDebug(MOXArchiveModelLog) << "Validating archive:" << _archivePath;
            emptyButValid = MOXlibarchive::validateArchive(_archivePath);
        }
        if (!emptyButValid) {
            const MOXCompression::Error error = MOXCompression::lastError();
            QString text = MOXCompression::lastErrorString();
            if (text.isEmpty()) {
                // A recognised archive that fails the full read: report it as corrupt.
                text = MOXCompression::errorString(error == MOXCompression::None ? MOXCompression::CorruptArchive : error);
            }
            _setError(text);
            _setLoading(false);
            emit loadingComplete(false);
            return;
        }
    }

    int files = 0;
    int directories = 0;
    qint64 total = 0;
    // Directories add nothing to the total: files of 100 and 50 bytes and one directory give 2
    // files, 1 directory and 150 bytes.
    for (const MOXCompression::ArchiveEntry &entry : entries) {
        if (entry.isDirectory) {
            ++directories;
        } else {
            ++files;
            total += entry.size;
        }
    }
    const int oldFiles = _fileCount;
    const int oldDirectories = _directoryCount;
    const qint64 oldTotal = _totalSize;
    _allEntries = entries;
    _fileCount = files;
    _directoryCount = directories;
    _totalSize = total;
    _applyFilter();
    if (oldFiles != _fileCount) {
        emit fileCountChanged();
    }
    if (oldDirectories != _directoryCount) {
        emit directoryCountChanged();
    }
    if (oldTotal != _totalSize) {
        emit totalSizeChanged();
    }
    // Loading is switched off before loadingComplete(), so a slot on that signal finds the model
    // finished.
    _setLoading(false);
    qCDebug(MOXArchiveModelLog) << "Loaded" << entries.size() << "entries:" << files << "files," << directories
                                << "dirs," << total << "bytes";
    emit loadingComplete(true);
}

QVariantMap MOXArchiveModel::get(int index) const
{
    // The index counts visible rows, so the same number can name another entry after a filter
    // change. Out of range gives an empty map.
    if (index < 0 || index >= _visibleEntries.size()) {
        return QVariantMap();
    }
    const MOXCompression::ArchiveEntry &entry = _visibleEntries.at(index);
    const qsizetype slash = entry.name.lastIndexOf(QLatin1Char('/'));
    QString fileName = entry.name;
    QString directory;
    // Splits at the last slash: "docs/a.txt" gives file name "a.txt" and directory "docs". A name
    // without a slash stays whole and has an empty directory.
    if (slash >= 0 && slash != entry.name.size() - 1) {
        fileName = entry.name.mid(slash + 1);
        directory = entry.name.left(slash);
    }
    return QVariantMap{
        {QStringLiteral("name"), entry.name},
        {QStringLiteral("size"), entry.size},
        {QStringLiteral("modified"), entry.modified},
        {QStringLiteral("isDirectory"), entry.isDirectory},
        {QStringLiteral("permissions"), entry.permissions},
        {QStringLiteral("formattedSize"), formatSize(entry.size)},
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("directory"), directory},
    };
}

bool MOXArchiveModel::contains(const QString &fileName) const
{
    if (fileName.isEmpty()) {
        return false;
    }
    // Searches the whole archive, including entries the filter hides, and compares the full stored
    // name with case: "a.txt" does not find "docs/a.txt".
    for (const MOXCompression::ArchiveEntry &entry : _allEntries) {
        if (entry.name == fileName) {
            return true;
        }
    }
    return false;
}

QString MOXArchiveModel::formatSize(qint64 bytes) const
{
    if (bytes < 0) {
        return QStringLiteral("--");
    }
    if (bytes < 1024) {
        return QStringLiteral("%1 %2").arg(bytes).arg(QStringLiteral("B"));
    }
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int divisions = 0;
    // Values here are at least 1024, so the loop divides at least once and the index below starts
    // at 0: 1536 becomes 1.5 after one division, "KB"; 1048576 becomes 1.0 after two, "MB". The
    // limit of 4 keeps the index inside the table, so larger sizes stay in TB. The decimal
    // separator follows the default locale.
    while (value >= 1024.0 && divisions < 4) {
        value /= 1024.0;
        ++divisions;
    }
    return QStringLiteral("%1 %2").arg(QLocale().toString(value, 'f', 1), QLatin1String(units[divisions - 1]));
}

int MOXArchiveModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(_visibleEntries.size());
}

QVariant MOXArchiveModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _visibleEntries.size()) {
        return QVariant();
    }
    const MOXCompression::ArchiveEntry &entry = _visibleEntries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return entry.name;
    case SizeRole:
        return entry.size;
    case ModifiedRole:
        return entry.modified;
    case IsDirectoryRole:
        return entry.isDirectory;
    case PermissionsRole:
        return entry.permissions;
    case FileNameRole: {
        const qsizetype slash = entry.name.lastIndexOf(QLatin1Char('/'));
        // A slash at the very end does not split the name; "docs/" is returned whole.
        return slash >= 0 && slash < entry.name.size() - 1 ? entry.name.mid(slash + 1) : entry.name;
    }
    case DirectoryRole: {
        const qsizetype slash = entry.name.lastIndexOf(QLatin1Char('/'));
        return slash >= 1 ? entry.name.left(slash) : QString();
    }
    case FormattedSizeRole:
        return formatSize(entry.size);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> MOXArchiveModel::roleNames() const
{
    // These are the names QML delegates use. The map from get() has the same keys, so a role added
    // here needs an entry there and a case in data().
    static const QHash<int, QByteArray> names = {
        {NameRole, "name"},
        {SizeRole, "size"},
        {ModifiedRole, "modified"},
        {IsDirectoryRole, "isDirectory"},
        {PermissionsRole, "permissions"},
        {FileNameRole, "fileName"},
        {DirectoryRole, "directory"},
        {FormattedSizeRole, "formattedSize"},
    };
    return names;
}
