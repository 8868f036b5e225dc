#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

Q_MOC_INCLUDE("GeoScene.h")
Q_MOC_INCLUDE("SurfacePatchModel.h")

class GeoMapSceneBinding;
class GeoScene;
class QTimer;
class SurfacePatchModel;

// Draws one textured sprite per coordinate of a model or a list, all in one scene-graph node (one
// draw call), for point sets of thousands of entries such as camera trigger points. The layer
// covers the viewport from its top-left corner; the sprites stand on the terrain.
class GeoMapSpriteLayer : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GeoScene *scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(SurfacePatchModel *surfaceModel READ surfaceModel WRITE setSurfaceModel NOTIFY surfaceModelChanged)
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QVariantList coordinates READ coordinates WRITE setCoordinates NOTIFY coordinatesChanged)
    Q_PROPERTY(QQuickItem *sprite READ sprite WRITE setSprite NOTIFY spriteChanged)
    Q_PROPERTY(double spriteSize READ spriteSize WRITE setSpriteSize NOTIFY spriteSizeChanged)

public:
    static constexpr int kResampleDelayMs = 250;
    static constexpr int kVerticesPerSprite = 6;

    struct CachedPoint
    {
        QGeoCoordinate coordinate;
        double mercatorX = 0.0;
        double mercatorY = 0.0;
        double terrainHeight = 0.0;
    };

    /// One textured vertex as the scene graph's textured 2D point layout has it.
    struct SpriteVertex
    {
        float x, y, u, v;
    };

    explicit GeoMapSpriteLayer(QQuickItem *parent = nullptr);

    GeoScene *scene() const;
    void setScene(GeoScene *scene);
    SurfacePatchModel *surfaceModel() const;
    void setSurfaceModel(SurfacePatchModel *model);
    QAbstractItemModel *model() const { return _model; }
    void setModel(QAbstractItemModel *model);
    QVariantList coordinates() const { return _coordinates; }
    void setCoordinates(const QVariantList &coordinates);
    QQuickItem *sprite() const { return _sprite; }
    void setSprite(QQuickItem *sprite);
    double spriteSize() const { return _spriteSize; }
    void setSpriteSize(double size);

    /// The cached points as of the last paint (rebuilt there when dirty).
    const QList<CachedPoint> &pointCache() const { return _points; }

    /// Writes the six vertices (two triangles) of a square sprite of side size centred on each
    /// screen point, textured with the given normalised sub-rectangle. Returns the vertex count.
    static int writeSpriteVertices(const QList<QPointF> &screenPoints, double size, const QRectF &textureRect,
                                   SpriteVertex *vertices);

public slots:
    void _markPointsDirty();
    void _scheduleTerrainResample();

signals:
    void sceneChanged();
    void surfaceModelChanged();
    void modelChanged();
    void coordinatesChanged();
    void spriteChanged();
    void spriteSizeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void _rebuildPointCache();
    QList<QPointF> _projectPoints() const;

    GeoMapSceneBinding *_binding = nullptr;
    QAbstractItemModel *_model = nullptr;
    QList<QMetaObject::Connection> _modelConnections;
    QVariantList _coordinates;
    QQuickItem *_sprite = nullptr;
    QMetaObject::Connection _spriteDestroyedConnection;
    QTimer *_resampleTimer = nullptr;
    double _spriteSize = 24.0;
    bool _pointsDirty = true;
    bool _warnedOnce = false;
    QList<CachedPoint> _points;
};
