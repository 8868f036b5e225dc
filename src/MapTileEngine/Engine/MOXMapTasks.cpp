/*
 * Builds the work items of the cache: each constructor fixes the task type for the base class and
 * stores the parameters the worker reads later. Most parameters are const members, so they can be
 * read on the worker thread without a lock. Results and errors leave as signals.
 */
#include "MOXMapTasks.h"
#include "MOXCachedTileSet.h"

#include <QtCore/QMetaMethod>

MOXMapTask::MOXMapTask(TaskType type)
    : _type(type)
{
}

MOXMapTask::~MOXMapTask() = default;

// Emits on the calling thread; a receiver living in another thread gets the error through its
// event loop. The type is sent along so that one slot can serve several kinds of task.
void MOXMapTask::setError(const QString &errorString)
{
    emit error(_type, errorString);
}

MOXSaveTileTask::MOXSaveTileTask(MOXCacheTile *tile)
    : MOXMapTask(taskCacheTile)
    , _tile(tile)
{
}

MOXSaveTileTask::~MOXSaveTileTask() = default;

MOXDeleteTileTask::MOXDeleteTileTask(const QString &hash)
    : MOXMapTask(taskDeleteTile)
    , _hash(hash)
{
}

MOXFetchTileTask::MOXFetchTileTask(const QString &hash)
    : MOXMapTask(taskFetchTile)
    , _hash(hash)
{
}

bool MOXFetchTileTask::hasTileReceiver() const
{
    // isSignalConnected() is protected in QObject, so the question has to be asked from inside the
    // class.
    return isSignalConnected(QMetaMethod::fromSignal(&MOXFetchTileTask::tileFetched));
}

MOXFetchTileSetTask::MOXFetchTileSetTask()
    : MOXMapTask(taskFetchTileSets)
{
}

MOXCreateTileSetTask::MOXCreateTileSetTask(MOXCachedTileSet *tileSet)
    : MOXMapTask(taskCreateTileSet)
    , _tileSet(tileSet)
{
}

MOXCreateTileSetTask::~MOXCreateTileSetTask()
{
    // A set that was never marked as saved, for instance because the task failed or was refused,
    // is still owned here and is freed with the task. After setTileSetSaved() the pointer belongs
    // to someone else.
    if (!_saved) {
        delete _tileSet;
    }
}

MOXGetTileDownloadListTask::MOXGetTileDownloadListTask(quint64 setID, int count)
    : MOXMapTask(taskGetTileDownloadList)
    , _setID(setID)
    , _count(count)
{
}

MOXUpdateTileDownloadStateTask::MOXUpdateTileDownloadStateTask(quint64 setID, TileDownloadState state, const QString &hash)
    : MOXMapTask(taskUpdateTileDownloadState)
    , _setID(setID)
    , _state(state)
    , _hash(hash)
{
}

MOXDeleteTileSetTask::MOXDeleteTileSetTask(quint64 setID)
    : MOXMapTask(taskDeleteTileSet)
    , _setID(setID)
{
}

MOXRenameTileSetTask::MOXRenameTileSetTask(quint64 setID, const QString &newName)
    : MOXMapTask(taskRenameTileSet)
    , _setID(setID)
    , _newName(newName)
{
}

MOXPruneCacheTask::MOXPruneCacheTask(quint64 amount)
    : MOXMapTask(taskPruneCache)
    , _amount(amount)
{
}

MOXResetTask::MOXResetTask()
    : MOXMapTask(taskReset)
{
}

// Keeps its own copy of the records, since the caller's list may be gone by the time the worker
// runs the export.
MOXExportTileTask::MOXExportTileTask(const QList<TileSetRecord> &sets, const QString &path)
    : MOXMapTask(taskExport)
    , _sets(sets)
    , _path(path)
{
}

MOXImportTileTask::MOXImportTileTask(const QString &path, bool replace)
    : MOXMapTask(taskImport)
    , _path(path)
    , _replace(replace)
{
}
