#pragma once

#include "TileMath.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

class HeightField;

// Supplier of elevation for one surface: fills its height field with tiles on request and
// answers patch-height requests by signal, always on a later turn of the event loop.
class HeightSource : public QObject
{
    Q_OBJECT

public:
    explicit HeightSource(QObject *parent = nullptr);

    virtual int requestPatchHeights(const TileMath::TileKey &key, int gridSize) = 0;
    virtual void cancelRequest(int requestId) = 0;
    virtual bool requestTile(const TileMath::TileKey &key) = 0;

    void setHeightField(HeightField *field) { _heightField = field; }
    HeightField *heightField() const { return _heightField; }

signals:
    void patchHeightsReady(int requestId, const QList<float> &heights);
    void patchHeightsFailed(int requestId);

protected:
    int _takeRequestId() { return ++_nextRequestId; }

    QPointer<HeightField> _heightField;

private:
    int _nextRequestId = 0;
};

// A source whose heights are a pure function of the Mercator position.
class ProceduralHeightSource : public HeightSource
{
    Q_OBJECT

public:
    using HeightSource::HeightSource;

    int requestPatchHeights(const TileMath::TileKey &key, int gridSize) override;
    void cancelRequest(int requestId) override;
    virtual float heightAt(const QPointF &mercatorPoint) const = 0;

private:
    void _deliver(int requestId);

    QHash<int, QList<float>> _pending;
};

// Synthetic hills, 0..200 m with a 4000 m period, for looking at the surface without data.
class DebugHeightSource : public ProceduralHeightSource
{
    Q_OBJECT

public:
    using ProceduralHeightSource::ProceduralHeightSource;

    static constexpr int kTileSamples = 33;

    float heightAt(const QPointF &mercatorPoint) const override;
    bool requestTile(const TileMath::TileKey &key) override;
};

// Flat ground at 0 m; never fills its height field.
class FlatHeightSource : public ProceduralHeightSource
{
    Q_OBJECT

public:
    using ProceduralHeightSource::ProceduralHeightSource;

    float heightAt(const QPointF &) const override { return 0.0f; }
    bool requestTile(const TileMath::TileKey &) override { return false; }
};
