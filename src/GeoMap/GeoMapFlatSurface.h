#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <array>

Q_MOC_INCLUDE("GeoScene.h")
Q_MOC_INCLUDE("SurfacePatchModel.h")

class GeoScene;
class SurfacePatchModel;

// The surface patches of the flat 2D view, drawn by Qt Quick: over the background colour, each
// patch the surface model shows (not covered) as a quad of the map plane under the camera, with
// its map image; the world's ground in the untextured colour under them, or, with that colour
// transparent, each patch without an image in the colour of its level of detail. Opaque
// throughout, so a software rasteriser fills it as it fills the classic map's background.
class GeoMapFlatSurface : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SurfacePatchModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(GeoScene *scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor untexturedColor READ untexturedColor WRITE setUntexturedColor NOTIFY untexturedColorChanged)
    /// Patches drawn in the last frame (for inspection).
    Q_PROPERTY(int drawnPatchCount READ drawnPatchCount NOTIFY drawnPatchCountChanged)
    /// In the last frame the world's ground filled the whole item: the untextured colour lay under
    /// every pixel, the patches' images over it.
    Q_PROPERTY(bool groundFillsView READ groundFillsView NOTIFY groundFillsViewChanged)
    /// The window already fills the item with the untextured colour before it draws the item (a
    /// clear at the start of its pass): while the ground fills the view it is then left undrawn.
    Q_PROPERTY(bool groundCleared READ groundCleared WRITE setGroundCleared NOTIFY groundClearedChanged)

public:
    explicit GeoMapFlatSurface(QQuickItem *parent = nullptr);

    SurfacePatchModel *model() const { return _model; }
    void setModel(SurfacePatchModel *model);
    GeoScene *scene() const { return _scene; }
    void setScene(GeoScene *scene);
    QColor backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor untexturedColor() const { return _untexturedColor; }
    void setUntexturedColor(const QColor &color);
    int drawnPatchCount() const { return _drawnPatchCount; }
    bool groundFillsView() const { return _groundFillsView; }
    bool groundCleared() const { return _groundCleared; }
    void setGroundCleared(bool cleared);

signals:
    void modelChanged();
    void sceneChanged();
    void backgroundColorChanged();
    void untexturedColorChanged();
    void drawnPatchCountChanged();
    void groundFillsViewChanged();
    void groundClearedChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    struct Patch
    {
        QPointF center; ///< Web Mercator
        double span = 0.0;
        QColor color;
        QImage image;
        bool opaqueImage = false; ///< every pixel of the image opaque
    };

    bool _plainGround() const;
    void _schedule();
    void _connectCamera();
    QColor _levelColor(double sceneX, double sceneY, double span, int zoomLevel) const;
    bool _opaque(const QImage &image);
    // The parts of the Mercator region no opaque patch covers, as quads in the strip's order.
    QList<std::array<QPointF, 4>> _bareGround(const QRectF &region) const;

    QPointer<SurfacePatchModel> _model;
    QPointer<GeoScene> _scene;
    QList<QMetaObject::Connection> _modelConnections;
    QList<QMetaObject::Connection> _sceneConnections;
    QList<QMetaObject::Connection> _cameraConnections;
    QList<Patch> _patches;
    // Whether an image with an alpha channel is opaque throughout, by its cache key.
    QHash<qint64, bool> _opaqueImages;
    bool _patchesStale = true;
    int _drawnPatchCount = 0;
    bool _groundFillsView = false;
    bool _groundCleared = false;
    QColor _backgroundColor = QColor(0x1a, 0x20, 0x28);
    QColor _untexturedColor;
};
