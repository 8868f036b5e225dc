/*
 * Runs the offline-map pages: estimates a download, creates, lists, renames and deletes tile sets,
 * and moves them in and out by file. Requests become tasks for the map engine; results come back
 * as signals that change the shared list _tileSets, and task errors go to taskError, which sets
 * the message shown. updateForCurrentView has to run before startDownload, which takes its area,
 * zooms and totals from there. _importAction and _actionProgress describe the current transfer. An
 * archive import first extracts into a temporary folder and then runs an ordinary database import.
 */
#include "MOXMapEngineManager.h"
#include "AppSettings.h"
#include "FlightMapSettings.h"
#include "MOXCachedTileSet.h"
#include "MOXCompression.h"
#include "MOXCompressionJob.h"
#include "MOXFileHelper.h"
#include "MOXMapEngine.h"
#include "MOXMapUrlEngine.h"
#include "MapProvider.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>

MOX_LOGGING_CATEGORY(MOXMapEngineManagerLog, "QtLocationPlugin.MOXMapEngineManager")

namespace MOXMapEngineManagerDetail {

QMutex &managerInstanceMutex()
{
    static QMutex mutex;
    return mutex;
}

// Returns a reference so that the same pointer can be read, set and cleared. The caller has to
// hold managerInstanceMutex().
MOXMapEngineManager *&managerInstancePointer()
{
    static MOXMapEngineManager *manager = nullptr;
    return manager;
}

const QString kManagerOfflineMapGroup = QStringLiteral("MOXOfflineMap");

// Falls back to a fixed name when the settings are not available, so the provider lookup still has
// a name to work with. The estimate and the download both ask here, which keeps them on the same
// provider while the setting is unchanged.
QString managerElevationProvider()
{
    SettingsManager *settings = SettingsManager::instance();
    if (settings && settings->flightMapSettings()) {
        return settings->flightMapSettings()->elevationMapProvider()->rawValue().toString();
    }
    return QStringLiteral("Copernicus");
}

bool managerPersistenceOff()
{
    SettingsManager *settings = SettingsManager::instance();
    return settings && settings->appSettings() && settings->appSettings()->disableAllPersistence()->rawValue().toBool();
}

// Keeps the first of equal entries and the order of the rest: A, B, A gives A, B. The comparison
// is case-sensitive.
QStringList managerWithoutDuplicates(const QStringList &list)
{
    QStringList result;
    for (const QString &entry : list) {
        if (!result.contains(entry)) {
            result.append(entry);
        }
    }
    return result;
}

} // namespace MOXMapEngineManagerDetail

using namespace MOXMapEngineManagerDetail;

MOXMapEngineManager *MOXMapEngineManager::instance()
{
    QMutexLocker locker(&managerInstanceMutex());
    // The mutex is not recursive and stays locked while the constructor runs, so nothing reached
    // from the constructor may call instance().
    if (!managerInstancePointer()) {
        managerInstancePointer() = new MOXMapEngineManager();
        // Ties the manager to the application object: it is deleted when that goes, and the
        // pointer is cleared so that it does not dangle. If there is no application yet, this
        // deletion is not set up.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            (void) connect(app, &QObject::destroyed, [] {
                QMutexLocker inner(&managerInstanceMutex());
                delete managerInstancePointer();
                managerInstancePointer() = nullptr;
            });
        }
    }
    return managerInstancePointer();
}

MOXMapEngineManager::MOXMapEngineManager(QObject *parent)
    : QObject(parent)
    , _tileSets(new QmlObjectListModel(this))
{
    // Started first, so that there is an engine to connect to. Its totals then keep the figures of
    // the default set current.
    MOXMapEngine::startWithDefaultCache();
    if (MOXMapEngine *engine = MOXMapEngine::instance()) {
        (void) connect(engine, &MOXMapEngine::updateTotals, this, &MOXMapEngineManager::_updateTotals, Qt::UniqueConnection);
    }
}

MOXMapEngineManager::~MOXMapEngineManager()
{
    _tileSets->clearAndDeleteContents();
    // Sets that loadTileSets took off the list and that have not come back are held in
    // _downloadingSets alone, so clearing the list misses them. A set deleted meanwhile leaves a
    // null pointer, and deleting null does nothing.
    for (const QPointer<MOXCachedTileSet> &set : std::as_const(_downloadingSets)) {
        delete set.data();
    }
}

void MOXMapEngineManager::_hand(MOXMapTask *task)
{
    MOXMapEngine *engine = MOXMapEngine::instance();
    if (!engine || !engine->addTask(task)) {
        task->deleteLater();
    }
}

// ---------------------------------------------------------------------------------------------
// Properties

void MOXMapEngineManager::setFetchElevation(bool fetchElevation)
{
    if (_fetchElevation != fetchElevation) {
        _fetchElevation = fetchElevation;
        emit fetchElevationChanged();
    }
}

void MOXMapEngineManager::setImportReplace(bool importReplace)
{
    if (_importReplace != importReplace) {
        _importReplace = importReplace;
        emit importReplaceChanged();
    }
}

void MOXMapEngineManager::setImportAction(ImportAction action)
{
    if (_importAction != action) {
        _importAction = action;
        emit importActionChanged();
    }
}

void MOXMapEngineManager::_setActionProgress(int progress)
{
    if (_actionProgress != progress) {
        _actionProgress = progress;
        emit actionProgressChanged();
    }
}

void MOXMapEngineManager::_setErrorMessage(const QString &message)
{
    if (_errorMessage != message) {
        _errorMessage = message;
        emit errorMessageChanged();
    }
}

int MOXMapEngineManager::selectedCount() const
{
    int count = 0;
    for (int i = 0; i < _tileSets->count(); ++i) {
        const auto *set = qobject_cast<const MOXCachedTileSet *>(_tileSets->objectAt(i));
        if (set && set->selected()) {
            ++count;
        }
    }
    return count;
}

QString MOXMapEngineManager::tileCountStr() const
{
    return QLocale().toString(tileCount());
}

QString MOXMapEngineManager::tileSizeStr() const
{
    return formatByteSize(tileSize());
}

QStringList MOXMapEngineManager::mapList()
{
    QStringList list;
    for (const SharedMapProvider &provider : MOXMapUrlEngine::providers()) {
        list.append(provider->providerType());
    }
    return list;
}

QStringList MOXMapEngineManager::mapProviderList()
{
    static const QRegularExpression firstWord(QStringLiteral("^([^\\ ]*) (.*)$"));
    // Map types and elevation types can overlap, and several types can share a first word, which
    // is why duplicates are removed at the end. "Foo Street Map" is cut to "Foo"; a name without a
    // space does not match and stays whole.
    QStringList list = mapList() + MOXMapUrlEngine::getElevationProviderTypes();
    for (QString &name : list) {
        name.replace(firstWord, QStringLiteral("\\1"));
    }
    return managerWithoutDuplicates(list);
}

QStringList MOXMapEngineManager::mapTypeList(const QString &provider)
{
    static const QRegularExpression firstWord(QStringLiteral("^([^\\ ]*) (.*)$"));
    // provider is used as a pattern, not as plain text: it may match anywhere in the type name, an
    // empty one matches all names, and an invalid one gives an empty list. For "Foo", the type
    // "Foo Street Map" is listed as "Street Map".
    const QRegularExpression match(provider);
    QStringList list;
    if (!match.isValid()) {
        return list;
    }
    for (const QString &name : mapList()) {
        if (match.match(name).hasMatch()) {
            QString type = name;
            type.replace(firstWord, QStringLiteral("\\2"));
            list.append(type);
        }
    }
    return managerWithoutDuplicates(list);
}

QStringList MOXMapEngineManager::elevationProviderList()
{
    QStringList list;
    for (const SharedMapProvider &provider : MOXMapUrlEngine::providers()) {
        if (provider->isElevationProvider() && provider->isSelectable()) {
            list.append(provider->providerType());
        }
    }
    return list;
}

QString MOXMapEngineManager::loadSetting(const QString &key, const QString &defaultValue)
{
    QSettings settings;
    // The group keeps these keys apart from other settings. saveSetting has to use the same group,
    // or saved values would not be found again.
    settings.beginGroup(kManagerOfflineMapGroup);
    return settings.value(key, defaultValue).toString();
}

void MOXMapEngineManager::saveSetting(const QString &key, const QString &value)
{
    QSettings settings;
    settings.beginGroup(kManagerOfflineMapGroup);
    settings.setValue(key, value);
}

// ---------------------------------------------------------------------------------------------
// Estimates and downloads

void MOXMapEngineManager::updateForCurrentView(double lon0, double lat0, double lon1, double lat1, int minZoom, int maxZoom,
                                               const QString &mapName)
{
    // The area and zooms are kept for startDownload, which has no parameters for them. A change of
    // view has to come through here before a download, or the new set gets the old area.
    _topleftLat = lat0;
    _topleftLon = lon0;
    _bottomRightLat = lat1;
    _bottomRightLon = lon1;
    _minZoom = minZoom;
    _maxZoom = maxZoom;
    // Back to zero before summing, since each zoom level adds to the totals. An unknown map name
    // or a minZoom above maxZoom leaves the image totals at zero, and startDownload then creates
    // no image set.
    _imageSetCount = _imageSetSize = _elevationSetCount = _elevationSetSize = 0;

    for (int z = minZoom; z <= maxZoom; ++z) {
        const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromProviderType(mapName);
        if (provider) {
            const MOXTileSet set = provider->tileSetForArea(qBound(1, z, 23), lon0, lat0, lon1, lat1);
            _imageSetCount += static_cast<quint64>(set.tileCount);
            _imageSetSize += static_cast<quint64>(set.tileSize);
        }
    }
    if (_fetchElevation) {
        if (const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromProviderType(managerElevationProvider())) {
            // Elevation is counted at zoom 1 alone, whatever range the page asked for.
            // startDownload gives the elevation set the same zoom, so the two have to change
            // together.
            const MOXTileSet set = provider->tileSetForArea(1, lon0, lat0, lon1, lat1);
            _elevationSetCount += static_cast<quint64>(set.tileCount);
            _elevationSetSize += static_cast<quint64>(set.tileSize);
        }
    }
    emit tileCountChanged();
    emit tileSizeChanged();
    qCDebug(MOXMapEngineManagerLog) << lat0 << lon0 << lat1 << lon1 << minZoom << maxZoom;
}

bool MOXMapEngineManager::startDownload(const QString &requestedName, const QString &mapType)
{
    // A result of true means that the request was accepted, not that a set exists: creation runs
    // as a task, and its failure arrives later through taskError. A refusal returns false with a
    // message set.
    if (managerPersistenceOff()) {
        _setErrorMessage(tr("Offline maps cannot be downloaded while all data persistence is disabled."));
        return false;
    }
    // Sets are told apart by name in every list and file: an empty or taken name is refused.
    const QString name = requestedName.trimmed();
    if (name.isEmpty()) {
        qCWarning(MOXMapEngineManagerLog) << "Tile set without a name refused";
        _setErrorMessage(tr("A tile set needs a name."));
        return false;
    }
    if (findName(name)) {
        qCWarning(MOXMapEngineManagerLog) << "Tile set name already used:" << name;
        _setErrorMessage(tr("Tile set with this name already exists: %1").arg(name));
        return false;
    }
    // A size of zero means that the last estimate found nothing to fetch for the map, so no image
    // set is made; an elevation set can still follow.
    if (_imageSetSize != 0) {
        auto *set = new MOXCachedTileSet(name);
        set->setMapTypeStr(mapType);
        set->setType(mapType);
        set->setTopleftLat(_topleftLat);
        set->setTopleftLon(_topleftLon);
        set->setBottomRightLat(_bottomRightLat);
        set->setBottomRightLon(_bottomRightLon);
        set->setMinZoom(_minZoom);
        set->setMaxZoom(_maxZoom);
        set->setTotalTilesSize(_imageSetSize);
        set->setTotalTileCount(static_cast<quint32>(_imageSetCount));
        // The set has no parent and is not listed yet. It gets into the list when tileSetSaved
        // brings it to _tileSetSaved.
        auto *task = new MOXCreateTileSetTask(set);
        (void) connect(task, &MOXCreateTileSetTask::tileSetSaved, this, &MOXMapEngineManager::_tileSetSaved);
        (void) connect(task, &MOXMapTask::error, this, &MOXMapEngineManager::taskError);
        _hand(task);
    } else {
        qCWarning(MOXMapEngineManagerLog) << "No Tiles to save";
    }

    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromId(MOXMapUrlEngine::getProviderTypeId(mapType));
    if (_fetchElevation && !(provider && provider->isElevationProvider())) {
        const QString elevationType = managerElevationProvider();
        // A taken name gets a number here instead of a refusal, as the user did not type this
        // name: "Alps Elevation" may become "Alps Elevation (1)".
        auto *set = new MOXCachedTileSet(_freeName(name + QStringLiteral(" Elevation")));
        set->setMapTypeStr(elevationType);
        set->setType(elevationType);
        set->setTopleftLat(_topleftLat);
        set->setTopleftLon(_topleftLon);
        set->setBottomRightLat(_bottomRightLat);
        set->setBottomRightLon(_bottomRightLon);
        set->setMinZoom(1);
        set->setMaxZoom(1);
        set->setTotalTilesSize(_elevationSetSize);
        set->setTotalTileCount(static_cast<quint32>(_elevationSetCount));
        auto *task = new MOXCreateTileSetTask(set);
        (void) connect(task, &MOXCreateTileSetTask::tileSetSaved, this, &MOXMapEngineManager::_tileSetSaved);
        (void) connect(task, &MOXMapTask::error, this, &MOXMapEngineManager::taskError);
        _hand(task);
    }
    return true;
}

void MOXMapEngineManager::_tileSetSaved(MOXCachedTileSet *set)
{
    qCDebug(MOXMapEngineManagerLog) << "New tile set saved (" << set->name() << "). Starting download...";
    // Listed before the download starts, so the pages can follow it from the first tile. The set
    // must carry its stored id by now, because createDownloadTask passes the id to the cache.
    _tileSets->append(set);
    emit tileSetsChanged();
    set->createDownloadTask();
}

// ---------------------------------------------------------------------------------------------
// Names

bool MOXMapEngineManager::findName(const QString &name) const
{
    for (int i = 0; i < _tileSets->count(); ++i) {
        const auto *set = qobject_cast<const MOXCachedTileSet *>(_tileSets->objectAt(i));
        if (set && (set->name() == name)) {
            return true;
        }
    }
    return false;
}

QString MOXMapEngineManager::getUniqueName() const
{
    for (int n = 1;; ++n) {
        // Numbers have at least three digits: "Tile Set 001", and after 999 "Tile Set 1000". The
        // loop ends because the list is finite, so some number is free.
        const QString candidate = QStringLiteral("Tile Set ") + QString::asprintf("%03d", n);
        if (!findName(candidate)) {
            return candidate;
        }
    }
}

QString MOXMapEngineManager::_freeName(const QString &name) const
{
    QString candidate = name;
    // Each try starts again from the original name, so a taken "Alps" leads to "Alps (1)" and then
    // "Alps (2)", not to "Alps (1) (1)".
    for (int i = 1; findName(candidate); ++i) {
        candidate = QStringLiteral("%1 (%2)").arg(name).arg(i);
    }
    return candidate;
}

void MOXMapEngineManager::renameTileSet(MOXCachedTileSet *tileSet, const QString &newName)
{
    if (!tileSet) {
        return;
    }
    if (newName.trimmed().isEmpty()) {
        qCWarning(MOXMapEngineManagerLog) << "Renaming a tile set to an empty name refused";
        return;
    }
    const QString name = _freeName(newName.trimmed());
    qCDebug(MOXMapEngineManagerLog) << "Renaming tile set" << tileSet->name() << "to" << name;
    // The pages show the new name at once; the stored name is changed by the task.
    tileSet->setName(name);
    auto *task = new MOXRenameTileSetTask(tileSet->id(), name);
    (void) connect(task, &MOXMapTask::error, this, &MOXMapEngineManager::taskError);
    _hand(task);
}

// ---------------------------------------------------------------------------------------------
// Listing, deleting

void MOXMapEngineManager::loadTileSets()
{
    if (_tileSets->count() > 0) {
        // Sets that are downloading keep running and come back in the new list; the others are
        // replaced by fresh objects for the same stored sets.
        for (int i = 0; i < _tileSets->count(); ++i) {
            auto *set = qobject_cast<MOXCachedTileSet *>(_tileSets->objectAt(i));
            if (!set) {
                continue;
            }
            // Filed under the id, so that _tileSetFetched can match the running object with the
            // fresh one for the same stored set. Deleting it here would cut off its requests.
            if (set->downloading()) {
                _downloadingSets.insert(set->id(), set);
            } else {
                set->deleteLater();
            }
        }
        _tileSets->clear();
        emit tileSetsChanged();
    }
    // Only the newest load fills the list: the sets of a load that another one has replaced
    // would be listed twice.
    const quint64 load = ++_tileSetLoad;
    auto *task = new MOXFetchTileSetTask();
    (void) connect(task, &MOXFetchTileSetTask::tileSetFetched, this, [this, load](MOXCachedTileSet *tileSet) {
        // A second load started before the first has answered raises _tileSetLoad from 1 to 2.
        // Sets arriving for load 1 are then deleted, and those for load 2 are listed.
        if (load != _tileSetLoad) {
            tileSet->deleteLater();
            return;
        }
        _tileSetFetched(tileSet);
    });
    (void) connect(task, &MOXMapTask::error, this, &MOXMapEngineManager::taskError);
    _hand(task);
}

void MOXMapEngineManager::_tileSetFetched(MOXCachedTileSet *tileSet)
{
    MOXCachedTileSet *set = tileSet;
    // take() removes the entry, so a running set is put back once. If it is still downloading it
    // wins over the fresh object, because it holds the queue and the requests. If it has ended or
    // was deleted meanwhile, the fresh object with the stored figures is listed.
    const QPointer<MOXCachedTileSet> running = _downloadingSets.take(tileSet->id());
    if (running && running->downloading()) {
        tileSet->deleteLater();
        set = running.data();
    } else if (running) {
        running->deleteLater();
    }
    if (set->type().isEmpty() || (set->type() == QLatin1String("Invalid"))) {
        set->setMapTypeStr(QStringLiteral("Various"));
    }
    // Done before the set is listed, so that a selection made on the page reaches
    // selectedCountChanged.
    set->setManager(this);
    _tileSets->append(set);
    emit tileSetsChanged();
}

void MOXMapEngineManager::deleteTileSet(MOXCachedTileSet *tileSet)
{
    if (!tileSet) {
        return;
    }
    qCDebug(MOXMapEngineManagerLog) << "Deleting tile set" << tileSet->name();
    // Marks the set for the pages while the cache works; the object stays in the list until
    // _tileSetDeleted runs.
    tileSet->setDeleting(true);
    auto *task = new MOXDeleteTileSetTask(tileSet->id());
    (void) connect(task, &MOXDeleteTileSetTask::tileSetDeleted, this, &MOXMapEngineManager::_tileSetDeleted);
    (void) connect(task, &MOXMapTask::error, this, &MOXMapEngineManager::taskError);
    _hand(task);
}

void MOXMapEngineManager::resetCache()
{
    for (int i = 0; i < _tileSets->count(); ++i) {
        if (auto *set = qobject_cast<MOXCachedTileSet *>(_tileSets->objectAt(i))) {
            set->cancelDownloadTask();
            set->setDeleting(true);
        }
    }
    auto *task = new MOXResetTask();
    (void) connect(task, &MOXResetTask::resetCompleted, this, &MOXMapEngineManager::_resetCompleted);
    (void) connect(task, &MOXMapTask::error, this, &MOXMapEngineManager::taskError);
    _hand(task);
}

void MOXMapEngineManager::_resetCompleted()
{
    loadTileSets();
}

void MOXMapEngineManager::_tileSetDeleted(quint64 setID)
{
    for (int i = 0; i < _tileSets->count(); ++i) {
        auto *set = qobject_cast<MOXCachedTileSet *>(_tileSets->objectAt(i));
        if (!set || (set->id() != setID)) {
            continue;
        }
        if (set->defaultSet()) {
            // The browsing cache was emptied but stays listed; fresh figures come with the reload.
            set->setDeleting(false);
            loadTileSets();
            return;
        }
        (void) _tileSets->removeAt(i);
        // Taken off the list first and deleted afterwards, so that the model does not hold a dead
        // pointer. The return below matters too, since the removal shifts the indexes the loop
        // runs on.
        delete set;
        emit tileSetsChanged();
        return;
    }
}

void MOXMapEngineManager::_updateTotals(uint totaltiles, qulonglong totalsize, uint defaulttiles, qulonglong defaultsize)
{
    for (int i = 0; i < _tileSets->count(); ++i) {
        auto *set = qobject_cast<MOXCachedTileSet *>(_tileSets->objectAt(i));
        if (set && set->defaultSet()) {
            // The default set gets the overall totals as its saved figures and the default figures
            // as its totals. downloadStatus shows the latter for it.
            set->setSavedTileSize(totalsize);
            set->setSavedTileCount(totaltiles);
            set->setTotalTileCount(defaulttiles);
            set->setTotalTilesSize(defaultsize);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Selection, export, import

void MOXMapEngineManager::selectAll()
{
    for (int i = 0; i < _tileSets->count(); ++i) {
        if (auto *set = qobject_cast<MOXCachedTileSet *>(_tileSets->objectAt(i))) {
            set->setSelected(true);
        }
    }
}

void MOXMapEngineManager::selectNone()
{
    for (int i = 0; i < _tileSets->count(); ++i) {
        if (auto *set = qobject_cast<MOXCachedTileSet *>(_tileSets->objectAt(i))) {
            set->setSelected(false);
        }
    }
}

bool MOXMapEngineManager::exportSets(const QString &path)
{
    // Clears the result of an earlier transfer, also when the call then stops for an empty path or
    // an empty selection.
    setImportAction(ActionNone);
    if (path.isEmpty()) {
        return false;
    }
    // The records hold values and no pointers to sets, so a set that is changed or deleted later
    // does not disturb the running export.
    QList<TileSetRecord> records;
    for (int i = 0; i < _tileSets->count(); ++i) {
        const auto *set = qobject_cast<const MOXCachedTileSet *>(_tileSets->objectAt(i));
        if (!set || !set->selected()) {
            continue;
        }
        TileSetRecord record;
        record.setID = set->id();
        record.name = set->name();
        record.typeStr = set->mapTypeStr();
        record.topleftLat = set->topleftLat();
        record.topleftLon = set->topleftLon();
        record.bottomRightLat = set->bottomRightLat();
        record.bottomRightLon = set->bottomRightLon();
        record.minZoom = set->minZoom();
        record.maxZoom = set->maxZoom();
        record.type = MOXMapUrlEngine::getProviderTypeId(set->type());
        record.numTiles = set->totalTileCount();
        record.defaultSet = set->defaultSet();
        record.date = static_cast<quint64>(set->creationDate().toSecsSinceEpoch());
        records.append(record);
    }
    if (records.isEmpty()) {
        return false;
    }
    setImportAction(ActionExporting);
    return _queueTransfer(new MOXExportTileTask(records, path), 0, nullptr);
}

bool MOXMapEngineManager::importSets(const QString &path)
{
    setImportAction(ActionNone);
    if (path.isEmpty()) {
        return false;
    }
    setImportAction(ActionImporting);
    return _queueTransfer(new MOXImportTileTask(path, _importReplace), 0, nullptr);
}

// A template because actionProgress and actionCompleted are reached through the concrete task
// type; its callers have to be in this source file, where the body is visible. With progressBase
// 50, a task at 40 percent shows 50 + 40 * 50 / 100 = 70. ended runs after completion or failure,
// but not when the engine refuses the task: the caller then gets false and has to clean up.
template <typename TransferTask>
bool MOXMapEngineManager::_queueTransfer(TransferTask *task, int progressBase, const std::function<void()> &ended)
{
    // The task's own percentage fills the part of the bar above progressBase.
    (void) connect(task, &TransferTask::actionProgress, this,
                   [this, progressBase](int percentage) { _setActionProgress(progressBase + ((percentage * (100 - progressBase)) / 100)); });
    (void) connect(task, &TransferTask::actionCompleted, this, [this, ended] {
        _actionCompleted();
        if (ended) {
            ended();
        }
    });
    (void) connect(task, &MOXMapTask::error, this, [this, ended](MOXMapTask::TaskType type, const QString &error) {
        taskError(type, error);
        // A failed transfer is over too: the pages show the error and may start another one.
        setImportAction(ActionDone);
        if (ended) {
            ended();
        }
    });
    MOXMapEngine *engine = MOXMapEngine::instance();
    if (!engine || !engine->addTask(task)) {
        task->deleteLater();
        return false;
    }
    return true;
}

void MOXMapEngineManager::_actionCompleted()
{
    // After an error the action is already done, and a completion signal that still follows must
    // not reload the list.
    if (_importAction == ActionDone) {
        return;
    }
    // Read before setImportAction overwrites it. An export leaves the list of sets as it was, so
    // just an import needs the reload.
    const ImportAction previous = _importAction;
    setImportAction(ActionDone);
    if (previous == ActionImporting) {
        loadTileSets();
    }
}

void MOXMapEngineManager::resetAction()
{
    setImportAction(ActionNone);
}

bool MOXMapEngineManager::importArchive(const QString &archivePath)
{
    // The checks run before the transfer state changes, so a refused archive leaves just an error
    // message behind. A result of true means that extraction was started; the outcome shows later
    // in the action and the message.
    if (archivePath.isEmpty()) {
        _setErrorMessage(tr("No archive path specified"));
        return false;
    }
    if (!QFileInfo::exists(archivePath)) {
        _setErrorMessage(tr("Archive file not found: %1").arg(archivePath));
        return false;
    }
    if (!MOXCompression::isArchiveFormat(MOXCompression::detectFormat(archivePath))) {
        _setErrorMessage(tr("Not a supported archive format: %1").arg(archivePath));
        return false;
    }
    // A second import would replace _extractionDir and so remove the folder that the first one is
    // using.
    if (_importAction == ActionImporting) {
        _setErrorMessage(tr("Import already in progress"));
        return false;
    }
    // A private folder of our own (never a predictable name in the shared temporary folder),
    // removed with its contents whatever the outcome.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/mox_tiles_XXXXXX"));
    if (!folder->isValid()) {
        _setErrorMessage(tr("Could not create temporary directory"));
        return false;
    }
    _extractionDir = std::move(folder);
    // One job serves all archives. Its signals are connected on creation alone, as connecting them
    // again would run the handlers twice.
    if (!_extractionJob) {
        _extractionJob = new MOXCompressionJob(this);
        (void) connect(_extractionJob, &MOXCompressionJob::progressChanged, this, &MOXMapEngineManager::_handleExtractionProgress);
        (void) connect(_extractionJob, &MOXCompressionJob::finished, this, &MOXMapEngineManager::_handleExtractionFinished);
    }
    setImportAction(ActionImporting);
    _setActionProgress(0);
    _extractionJob->extractArchive(archivePath, _extractionDir->path());
    return true;
}

void MOXMapEngineManager::_handleExtractionProgress(double progress)
{
    // progress is taken as 0 to 1 and mapped to 0 to 50, so 0.5 gives 25. The database import then
    // goes on from 50.
    _setActionProgress(static_cast<int>(progress * 50.0));
}

void MOXMapEngineManager::_finishArchiveImport()
{
    // Deletes the folder with the extracted files, so it must wait until the import task no longer
    // reads them.
    _extractionDir.reset();
}

void MOXMapEngineManager::_handleExtractionFinished(bool success)
{
    if (!success) {
        _setErrorMessage(_extractionJob ? _extractionJob->errorString() : tr("Extraction failed"));
        setImportAction(ActionDone);
        _finishArchiveImport();
        return;
    }
    QStringList candidates;
    QDirIterator it(_extractionDir->path(), {QStringLiteral("*.db"), QStringLiteral("*.sqlite"), QStringLiteral("*.moxtiledb")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        candidates.append(it.next());
    }
    // The order in which a directory is read is not fixed. Sorting makes the choice repeatable:
    // with a.db and b.db in the same folder, a.db is imported and b.db is left out.
    candidates.sort();
    if (candidates.isEmpty()) {
        _setErrorMessage(tr("No tile database found in archive"));
        setImportAction(ActionDone);
        _finishArchiveImport();
        return;
    }
    const QString database = candidates.first();
    qCDebug(MOXMapEngineManagerLog) << "Found tile database:" << database;

    // Extraction filled the first half of the bar; the extracted copy goes when the import ends.
    if (!_queueTransfer(new MOXImportTileTask(database, _importReplace), 50, [this] { _finishArchiveImport(); })) {
        // The engine took no task, so the callback given above will not run and the folder is
        // removed here.
        _setErrorMessage(tr("Failed to start import task"));
        setImportAction(ActionDone);
        _finishArchiveImport();
    }
}

void MOXMapEngineManager::taskError(MOXMapTask::TaskType type, const QString &error)
{
    QString task;
    switch (type) {
    case MOXMapTask::taskFetchTileSets:
        task = QStringLiteral("Fetch Tile Set");
        break;
    case MOXMapTask::taskCreateTileSet:
        task = QStringLiteral("Create Tile Set");
        break;
    case MOXMapTask::taskGetTileDownloadList:
        task = QStringLiteral("Get Tile Download List");
        break;
    case MOXMapTask::taskUpdateTileDownloadState:
        task = QStringLiteral("Update Tile Download Status");
        break;
    case MOXMapTask::taskDeleteTileSet:
        task = QStringLiteral("Delete Tile Set");
        break;
    case MOXMapTask::taskReset:
        task = QStringLiteral("Reset Tile Sets");
        break;
    case MOXMapTask::taskExport:
        task = QStringLiteral("Export Tile Sets");
        break;
    default:
        task = QStringLiteral("Database Error");
        break;
    }
    const QString message = QStringLiteral("Error in task: ") + task + QStringLiteral("\nError description:\n") + error;
    qCWarning(MOXMapEngineManagerLog) << message;
    // A repeat of the same text sends no signal, since _setErrorMessage compares it with the
    // current one first.
    _setErrorMessage(message);
}
