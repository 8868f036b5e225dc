#pragma once

// The work items of the tile cache. A client creates a task, connects to its result signals and
// to error(), and hands it to MOXMapEngine::addTask. The worker runs it once on its thread,
// emits its signals there and schedules its deletion; a refused task is scheduled for deletion
// as well. Pointers passed by the result signals belong to the receiver.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QQueue>
#include <QtCore/QString>

#include <memory>

#include "MOXTileCacheDatabase.h"
#include "MOXTileRecords.h"

class MOXCachedTileSet;

class MOXMapTask : public QObject
{
    Q_OBJECT

public:
    enum TaskType {
        taskInit = 0,
        taskCacheTile,
        taskFetchTile,
        taskFetchTileSets,
        taskCreateTileSet,
        taskGetTileDownloadList,
        taskUpdateTileDownloadState,
        taskDeleteTileSet,
        taskRenameTileSet,
        taskPruneCache,
        taskReset,
        taskExport,
        taskImport,
        taskDeleteTile,
    };
    Q_ENUM(TaskType)

    explicit MOXMapTask(TaskType type = taskInit);
    ~MOXMapTask() override;

    TaskType type() const { return _type; }
    void setError(const QString &errorString = QString());

signals:
    void error(MOXMapTask::TaskType type, const QString &errorString);

private:
    const TaskType _type;
};

class MOXSaveTileTask : public MOXMapTask
{
    Q_OBJECT

public:
    /// Takes ownership of the tile.
    explicit MOXSaveTileTask(MOXCacheTile *tile);
    ~MOXSaveTileTask() override;

    const MOXCacheTile *tile() const { return _tile.get(); }

private:
    std::unique_ptr<MOXCacheTile> _tile;
};

/// Removes one tile from the cache (every set's link to it goes with it).
class MOXDeleteTileTask : public MOXMapTask
{
    Q_OBJECT

public:
    explicit MOXDeleteTileTask(const QString &hash);
    const QString &hash() const { return _hash; }

private:
    const QString _hash;
};

class MOXFetchTileTask : public MOXMapTask
{
    Q_OBJECT

public:
    explicit MOXFetchTileTask(const QString &hash);
    const QString &hash() const { return _hash; }
    /// Someone takes the tile of tileFetched (otherwise it would be lost).
    bool hasTileReceiver() const;

signals:
    void tileFetched(MOXCacheTile *tile);

private:
    const QString _hash;
};

class MOXFetchTileSetTask : public MOXMapTask
{
    Q_OBJECT

public:
    MOXFetchTileSetTask();

signals:
    void tileSetFetched(MOXCachedTileSet *tileSet);
};

class MOXCreateTileSetTask : public MOXMapTask
{
    Q_OBJECT

public:
    /// Owns the set until the worker has saved it.
    explicit MOXCreateTileSetTask(MOXCachedTileSet *tileSet);
    ~MOXCreateTileSetTask() override;

    MOXCachedTileSet *tileSet() const { return _tileSet; }
    void setTileSetSaved() { _saved = true; }

signals:
    void tileSetSaved(MOXCachedTileSet *tileSet);

private:
    MOXCachedTileSet *_tileSet = nullptr;
    bool _saved = false;
};

class MOXGetTileDownloadListTask : public MOXMapTask
{
    Q_OBJECT

public:
    MOXGetTileDownloadListTask(quint64 setID, int count);
    quint64 setID() const { return _setID; }
    int count() const { return _count; }

signals:
    void tileListFetched(QQueue<MOXTile *> tiles);

private:
    const quint64 _setID;
    const int _count;
};

class MOXUpdateTileDownloadStateTask : public MOXMapTask
{
    Q_OBJECT

public:
    /// The hash "*" stands for every tile of the set.
    MOXUpdateTileDownloadStateTask(quint64 setID, TileDownloadState state, const QString &hash);
    quint64 setID() const { return _setID; }
    TileDownloadState state() const { return _state; }
    const QString &hash() const { return _hash; }

private:
    const quint64 _setID;
    const TileDownloadState _state;
    const QString _hash;
};

class MOXDeleteTileSetTask : public MOXMapTask
{
    Q_OBJECT

public:
    explicit MOXDeleteTileSetTask(quint64 setID);
    quint64 setID() const { return _setID; }

signals:
    void tileSetDeleted(quint64 setID);

private:
    const quint64 _setID;
};

class MOXRenameTileSetTask : public MOXMapTask
{
    Q_OBJECT

public:
    MOXRenameTileSetTask(quint64 setID, const QString &newName);
    quint64 setID() const { return _setID; }
    const QString &newName() const { return _newName; }

private:
    const quint64 _setID;
    const QString _newName;
};

class MOXPruneCacheTask : public MOXMapTask
{
    Q_OBJECT

public:
    explicit MOXPruneCacheTask(quint64 amount);
    quint64 amount() const { return _amount; }

signals:
    void pruned();

private:
    const quint64 _amount;
};

class MOXResetTask : public MOXMapTask
{
    Q_OBJECT

public:
    MOXResetTask();

signals:
    void resetCompleted();
};

class MOXExportTileTask : public MOXMapTask
{
    Q_OBJECT

public:
    MOXExportTileTask(const QList<TileSetRecord> &sets, const QString &path);
    const QList<TileSetRecord> &sets() const { return _sets; }
    const QString &path() const { return _path; }

signals:
    void actionProgress(int percentage);
    void actionCompleted();

private:
    const QList<TileSetRecord> _sets;
    const QString _path;
};

class MOXImportTileTask : public MOXMapTask
{
    Q_OBJECT

public:
    MOXImportTileTask(const QString &path, bool replace);
    const QString &path() const { return _path; }
    bool replace() const { return _replace; }
    int progress() const { return _progress; }
    void setProgress(int percentage) { _progress = percentage; }

signals:
    void actionProgress(int percentage);
    void actionCompleted();

private:
    const QString _path;
    const bool _replace;
    int _progress = 0;
};
