#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQuick/QSGTransformNode>

#include <functional>

#include "MOXTileSpec.h"

class QQuickWindow;
class QSGImageNode;
class QSGRectangleNode;
class QSGTexture;

/// One quad of the tile layer: which tile image, which part of it, and where (in the unrotated
/// viewport frame).
struct TileDrawEntry
{
    MOXTileSpec spec;
    QRectF target;
    QRectF source; ///< in image pixels; empty: the whole image
};

/// The scene-graph node of the tile layer (render thread): a transform (the bearing) over a
/// background rectangle and one image node per drawn quad, with the tile textures cached by
/// tile under a byte budget. Nodes are reused from frame to frame.
class TileLayerNode : public QSGTransformNode
{
public:
    using ImageLookup = std::function<QImage(const MOXTileSpec &)>;

    explicit TileLayerNode(QQuickWindow *window);
    ~TileLayerNode() override;

    void setTextureBudget(qint64 bytes) { _textureBudget = bytes; }
    void update(const QSizeF &viewport, double bearing, const QColor &background, const QList<TileDrawEntry> &entries,
                const ImageLookup &lookup);

    int drawnQuads() const { return _usedNodes; }
    int cachedTextures() const { return int(_textures.size()); }

private:
    struct CachedTexture
    {
        QSGTexture *texture = nullptr;
        quint64 lastUsed = 0;
        qint64 bytes = 0;
        QSizeF size;
    };

    CachedTexture *_texture(const MOXTileSpec &spec, const ImageLookup &lookup);
    void _evict();

    QQuickWindow *_window = nullptr;
    QSGRectangleNode *_background = nullptr;
    QSGNode *_tiles = nullptr;
    QList<QSGImageNode *> _imageNodes;
    int _usedNodes = 0;
    QHash<MOXTileSpec, CachedTexture> _textures;
    qint64 _textureBytes = 0;
    qint64 _textureBudget = 96 * 1024 * 1024;
    quint64 _frame = 0;
};
