#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

#include "MOXLoggingCategory.h"
#include "MOXMapTasks.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXMapEngineManagerLog)

class MOXCachedTileSet;
class MOXCompressionJob;
class QmlObjectListModel;

/// The offline-map pages' interface to the tile cache (reached from QML as
/// `Aerivon.mapEngineManager`): the list of tile sets, estimates for a rectangle and zoom range,
/// new downloads, deletion, renaming, selection, export, import from a tile-set file or from an
/// archive that holds one, the provider lists for the choosers and the pages' own settings.
/// Every failure ends up as one message in `errorMessage`.
///
/// Deleting the "Default Tile Set" (the tiles cached while browsing) removes only the tiles that
/// no offline set holds; `resetCache()` is the separate, explicit way to empty the whole cache,
/// offline sets included.
class MOXMapEngineManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reference only")
    Q_MOC_INCLUDE("QmlObjectListModel.h")
    Q_PROPERTY(bool fetchElevation READ fetchElevation WRITE setFetchElevation NOTIFY fetchElevationChanged)
    Q_PROPERTY(bool importReplace READ importReplace WRITE setImportReplace NOTIFY importReplaceChanged)
    Q_PROPERTY(ImportAction importAction READ importAction WRITE setImportAction NOTIFY importActionChanged)
    Q_PROPERTY(int actionProgress READ actionProgress NOTIFY actionProgressChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(QmlObjectListModel *tileSets READ tileSets NOTIFY tileSetsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString tileCountStr READ tileCountStr NOTIFY tileCountChanged)
    Q_PROPERTY(QString tileSizeStr READ tileSizeStr NOTIFY tileSizeChanged)
    Q_PROPERTY(QStringList mapList READ mapList CONSTANT)
    Q_PROPERTY(QStringList mapProviderList READ mapProviderList CONSTANT)
    Q_PROPERTY(QStringList elevationProviderList READ elevationProviderList CONSTANT)
    Q_PROPERTY(quint64 tileCount READ tileCount NOTIFY tileCountChanged)
    Q_PROPERTY(quint64 tileSize READ tileSize NOTIFY tileSizeChanged)

public:
    enum ImportAction {
        ActionNone = 0,
        ActionImporting,
        ActionExporting,
        ActionDone,
    };
    Q_ENUM(ImportAction)

    static MOXMapEngineManager *instance();
    ~MOXMapEngineManager() override;

    Q_INVOKABLE bool exportSets(const QString &path = QString());
    Q_INVOKABLE bool findName(const QString &name) const;
    Q_INVOKABLE bool importSets(const QString &path = QString());
    Q_INVOKABLE bool importArchive(const QString &archivePath);
    Q_INVOKABLE QString getUniqueName() const;
    Q_INVOKABLE void deleteTileSet(MOXCachedTileSet *tileSet);
    Q_INVOKABLE void loadTileSets();
    Q_INVOKABLE void renameTileSet(MOXCachedTileSet *tileSet, const QString &newName);
    Q_INVOKABLE void resetAction();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();
    /// Creates the set (and its elevation companion) for the last estimated view and starts its
    /// download. A name that is empty or already listed is refused (false, with a message).
    Q_INVOKABLE bool startDownload(const QString &name, const QString &mapType);
    Q_INVOKABLE void updateForCurrentView(double lon0, double lat0, double lon1, double lat1, int minZoom, int maxZoom,
                                          const QString &mapName);
    Q_INVOKABLE QString loadSetting(const QString &key, const QString &defaultValue);
    Q_INVOKABLE QStringList mapTypeList(const QString &provider);
    Q_INVOKABLE void saveSetting(const QString &key, const QString &value);
    /// Empties the whole cache: the browsing cache and every offline set.
    Q_INVOKABLE void resetCache();

    bool fetchElevation() const { return _fetchElevation; }
    void setFetchElevation(bool fetchElevation);
    bool importReplace() const { return _importReplace; }
    void setImportReplace(bool importReplace);
    ImportAction importAction() const { return _importAction; }
    void setImportAction(ImportAction action);
    int actionProgress() const { return _actionProgress; }
    int selectedCount() const;
    QmlObjectListModel *tileSets() const { return _tileSets; }
    QString errorMessage() const { return _errorMessage; }
    QString tileCountStr() const;
    QString tileSizeStr() const;
    static QStringList mapList();
    static QStringList mapProviderList();
    static QStringList elevationProviderList();
    quint64 tileCount() const { return _imageSetCount + _elevationSetCount; }
    quint64 tileSize() const { return _imageSetSize + _elevationSetSize; }

signals:
    void actionProgressChanged();
    void errorMessageChanged();
    void fetchElevationChanged();
    void importActionChanged();
    void importReplaceChanged();
    void selectedCountChanged();
    void tileCountChanged();
    void tileSetsChanged();
    void tileSizeChanged();

public slots:
    void taskError(MOXMapTask::TaskType type, const QString &error);

private slots:
    void _actionCompleted();
    void _resetCompleted();
    void _tileSetDeleted(quint64 setID);
    void _tileSetFetched(MOXCachedTileSet *tileSet);
    void _tileSetSaved(MOXCachedTileSet *set);
    void _updateTotals(uint totaltiles, qulonglong totalsize, uint defaulttiles, qulonglong defaultsize);
    void _handleExtractionProgress(double progress);
    void _handleExtractionFinished(bool success);

private:
    explicit MOXMapEngineManager(QObject *parent = nullptr);

    void _setErrorMessage(const QString &message);
    /// `name`, or the first of "name (1)", "name (2)"... that no listed set has.
    QString _freeName(const QString &name) const;
    void _setActionProgress(int progress);
    void _finishArchiveImport();
    void _hand(MOXMapTask *task);
    /// Connects an export or import task to the action's progress (from progressBase to 100),
    /// completion and errors, and hands it to the cache worker; false when it was refused.
    /// `ended` runs once the transfer has completed or failed.
    template <typename TransferTask>
    bool _queueTransfer(TransferTask *task, int progressBase, const std::function<void()> &ended);

    QmlObjectListModel *_tileSets = nullptr;
    quint64 _imageSetCount = 0;
    quint64 _imageSetSize = 0;
    quint64 _elevationSetCount = 0;
    quint64 _elevationSetSize = 0;
    ImportAction _importAction = ActionNone;
    double _topleftLat = 0.0;
    double _topleftLon = 0.0;
    double _bottomRightLat = 0.0;
    double _bottomRightLon = 0.0;
    int _minZoom = 0;
    int _maxZoom = 0;
    int _actionProgress = 0;
    QString _errorMessage;
    bool _fetchElevation = true;
    bool _importReplace = false;
    MOXCompressionJob *_extractionJob = nullptr;
    std::unique_ptr<QTemporaryDir> _extractionDir;
    QHash<quint64, QPointer<MOXCachedTileSet>> _downloadingSets; ///< kept across a reload
    quint64 _tileSetLoad = 0; ///< counts loadTileSets calls; only the newest one lists its sets
};
