/*
 * Gives QML a model that is driven by writing archivePath, archiveUrl or filterMode; the other
 * properties are results to bind to. Writing a different path runs the whole load before the
 * setter returns, with loadingComplete() as its last signal. The model keeps the full entry list
 * beside the filtered one, so the filter can change without reading the archive again.
 */
#pragma once

// A list model of the entries of one archive for QML views: name, size, date, permissions,
// counts and total, an optional files-only or directories-only filter, and a per-row map.
// Loading reads the archive's headers synchronously on the caller's thread.

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "MOXCompression.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXArchiveModelLog)

class MOXArchiveModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString archivePath READ archivePath WRITE setArchivePath NOTIFY archivePathChanged)
    Q_PROPERTY(QUrl archiveUrl READ archiveUrl WRITE setArchiveUrl NOTIFY archivePathChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int fileCount READ fileCount NOTIFY fileCountChanged)
    Q_PROPERTY(int directoryCount READ directoryCount NOTIFY directoryCountChanged)
    Q_PROPERTY(qint64 totalSize READ totalSize NOTIFY totalSizeChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(FilterMode filterMode READ filterMode WRITE setFilterMode NOTIFY filterModeChanged)

public:
    enum FilterMode { AllEntries = 0, FilesOnly = 1, DirectoriesOnly = 2 };
    Q_ENUM(FilterMode)

    enum Role {
        // Starts above Qt::UserRole, since the values below it belong to Qt's own roles.
        NameRole = Qt::UserRole + 1,
        SizeRole,
        ModifiedRole,
        IsDirectoryRole,
        PermissionsRole,
        FileNameRole,
        DirectoryRole,
        FormattedSizeRole,
    };
    Q_ENUM(Role)

    explicit MOXArchiveModel(QObject *parent = nullptr);

    QString archivePath() const { return _archivePath; }
    void setArchivePath(const QString &path);
    // Derived from the path and not stored, which is why both properties share
    // archivePathChanged().
    QUrl archiveUrl() const { return QUrl::fromLocalFile(_archivePath); }
    void setArchiveUrl(const QUrl &url);
    // Counts the rows left by the filter, unlike the two counts below: with 3 files and 2
    // directories, DirectoriesOnly gives 2 here while fileCount() stays 3.
    int count() const { return static_cast<int>(_visibleEntries.size()); }
    int fileCount() const { return _fileCount; }
    int directoryCount() const { return _directoryCount; }
    qint64 totalSize() const { return _totalSize; }
    bool loading() const { return _loading; }
    QString errorString() const { return _errorString; }
    FilterMode filterMode() const { return _filterMode; }
    void setFilterMode(FilterMode mode);

    Q_INVOKABLE void refresh();
    // Drops the entries but keeps the path and the filter mode, so refresh() can load the same
    // archive again.
    Q_INVOKABLE void clear();
    Q_INVOKABLE QVariantMap get(int index) const;
    Q_INVOKABLE bool contains(const QString &fileName) const;
    Q_INVOKABLE QString formatSize(qint64 bytes) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void archivePathChanged();
    void countChanged();
    void fileCountChanged();
    void directoryCountChanged();
    void totalSizeChanged();
    void loadingChanged();
    void errorStringChanged();
    void filterModeChanged();
    // Also emitted with true for an empty path, where loading never turns on.
    void loadingComplete(bool success);

private:
    void _applyFilter();
    void _setError(const QString &text);
    void _setLoading(bool loading);

    QString _archivePath;
    // The unfiltered entries in the order they were listed; _applyFilter() copies from here, so
    // the visible rows keep that order.
    QList<MOXCompression::ArchiveEntry> _allEntries;
    QList<MOXCompression::ArchiveEntry> _visibleEntries;
    int _fileCount = 0;
    int _directoryCount = 0;
    // Sum of the file sizes in bytes as the entries state them.
    qint64 _totalSize = 0;
    // True only within refresh(), so it is slots called during the load that see it set.
    bool _loading = false;
    QString _errorString;
    FilterMode _filterMode = AllEntries;
};
