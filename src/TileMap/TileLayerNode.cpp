/*
 * Draws one frame of map tiles as scene-graph nodes. update() sets the rotation, sizes the
 * background, gives each entry that has an image a node and then lets the texture cache shrink.
 * Textures come from _texture(), which calls the lookup on a cache miss and stamps what it returns
 * with the current frame number; _evict() picks its victims by those stamps. The image nodes do
 * not own their textures, so eviction must wait until the nodes have let go of older ones.
 */
#include "TileLayerNode.h"

#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGRectangleNode>
#include <QtQuick/QSGTexture>

#include <algorithm>
#include <cmath>

TileLayerNode::TileLayerNode(QQuickWindow *window)
    : _window(window)
{
    _background = window->createRectangleNode();
    appendChildNode(_background);
    _tiles = new QSGNode();
    appendChildNode(_tiles);
}

TileLayerNode::~TileLayerNode()
{
    // The child nodes are freed with the tree, but the textures belong to the cache and have to be
    // deleted here.
    for (const CachedTexture &cached : std::as_const(_textures)) {
        delete cached.texture;
    }
}

TileLayerNode::CachedTexture *TileLayerNode::_texture(const MOXTileSpec &spec, const ImageLookup &lookup)
{
    auto it = _textures.find(spec);
    if (it != _textures.end()) {
        it->lastUsed = _frame;
        return &it.value();
    }
    const QImage image = lookup(spec);
    if (image.isNull()) {
        return nullptr;
    }
    QSGTexture *texture = _window->createTextureFromImage(image);
    if (!texture) {
        return nullptr;
    }
    texture->setFiltering(QSGTexture::Linear);
    CachedTexture cached;
    cached.texture = texture;
    cached.lastUsed = _frame;
    cached.bytes = image.sizeInBytes();
    cached.size = image.size();
    _textureBytes += cached.bytes;
    it = _textures.insert(spec, cached);
    return &it.value();
}

void TileLayerNode::_evict()
{
    if (_textureBytes <= _textureBudget) {
        return;
    }
    QList<QPair<quint64, MOXTileSpec>> candidates;
    for (auto it = _textures.cbegin(); it != _textures.cend(); ++it) {
        // Textures stamped in this frame are still shown by image nodes, so they are not
        // candidates. The cache can therefore stay above its budget when a single frame needs more
        // than that.
        if (it->lastUsed != _frame) {
            candidates.append({it->lastUsed, it.key()});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &candidate : std::as_const(candidates)) {
        if (_textureBytes <= _textureBudget) {
            break;
        }
        const CachedTexture cached = _textures.take(candidate.second);
        _textureBytes -= cached.bytes;
        delete cached.texture;
    }
}

void TileLayerNode::update(const QSizeF &viewport, double bearing, const QColor &background, const QList<TileDrawEntry> &entries,
                           const ImageLookup &lookup)
{
    ++_frame;

    QMatrix4x4 matrix;
    if (bearing != 0.0) {
        const QPointF center(viewport.width() / 2.0, viewport.height() / 2.0);
        matrix.translate(float(center.x()), float(center.y()));
        // The two translations make the turn happen about the viewport centre. At bearing 90 the
        // map turns by -90 degrees, which brings east to the top.
        matrix.rotate(float(-bearing), 0.0f, 0.0f, 1.0f);
        matrix.translate(float(-center.x()), float(-center.y()));
    }
    setMatrix(matrix);

    // The background covers the rotated viewport.
    const double diagonal = std::hypot(viewport.width(), viewport.height());
    // A square with the diagonal as its side covers the view at every angle: a 300 x 400 viewport
    // gives a 500 x 500 square at (-100, -50).
    const QRectF backgroundRect((viewport.width() - diagonal) / 2.0, (viewport.height() - diagonal) / 2.0, diagonal, diagonal);
    if (_background->rect() != backgroundRect) {
        _background->setRect(backgroundRect);
    }
    if (_background->color() != background) {
        _background->setColor(background);
    }

    int used = 0;
    for (const TileDrawEntry &entry : entries) {
        CachedTexture *cached = _texture(entry.spec, lookup);
        if (!cached) {
            continue;
        }
        const QRectF source = entry.source.isEmpty() ? QRectF(QPointF(0, 0), cached->size) : entry.source;
        if (used < _imageNodes.size()) {
            QSGImageNode *node = _imageNodes.at(used);
            if (node->texture() != cached->texture) {
                node->setTexture(cached->texture);
            }
            if (node->sourceRect() != source) {
                node->setSourceRect(source);
            }
            if (node->rect() != entry.target) {
                node->setRect(entry.target);
            }
        } else {
            // Complete before it joins the tree: renderers look at a node as soon as it is added.
            QSGImageNode *node = _window->createImageNode();
            node->setOwnsTexture(false);
            node->setFiltering(QSGTexture::Linear);
            node->setTexture(cached->texture);
            node->setSourceRect(source);
            node->setRect(entry.target);
            _tiles->appendChildNode(node);
            _imageNodes.append(node);
        }
        ++used;
    }
    // With 12 nodes and 9 used, the last 3 go. This has to come before _evict(), because a surplus
    // node may still point at a texture that is about to be deleted.
    while (_imageNodes.size() > used) {
        QSGImageNode *node = _imageNodes.takeLast();
        _tiles->removeChildNode(node);
        delete node;
    }
    _usedNodes = used;
    _evict();
}
