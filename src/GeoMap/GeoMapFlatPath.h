#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

Q_MOC_INCLUDE("FlightPathGeometry.h")
Q_MOC_INCLUDE("GeoScene.h")

class FlightPathGeometry;
class GeoScene;

// A flight path's ribbon as the flat 2D view draws it: a line of constant screen width through
// the path's points projected onto the flat map, each point in the path colour or, by its
// highlight level, towards the highlight colour. The item's origin must be the viewport's
// top-left corner. It takes its points from the same geometry the 3D ribbon is built from.
class GeoMapFlatPath : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FlightPathGeometry *path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(GeoScene *scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor NOTIFY highlightColorChanged)
    Q_PROPERTY(double pathOpacity READ pathOpacity WRITE setPathOpacity NOTIFY pathOpacityChanged)

public:
    explicit GeoMapFlatPath(QQuickItem *parent = nullptr);

    FlightPathGeometry *path() const { return _path; }
    void setPath(FlightPathGeometry *path);
    GeoScene *scene() const { return _scene; }
    void setScene(GeoScene *scene);
    double lineWidth() const { return _lineWidth; }
    void setLineWidth(double width);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    QColor highlightColor() const { return _highlightColor; }
    void setHighlightColor(const QColor &color);
    double pathOpacity() const { return _pathOpacity; }
    void setPathOpacity(double opacity);

    /// The line's centre points in the item's coordinates, as last drawn (for inspection).
    QList<QPointF> screenPoints() const;

signals:
    void pathChanged();
    void sceneChanged();
    void lineWidthChanged();
    void colorChanged();
    void highlightColorChanged();
    void pathOpacityChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void _takePoints();
    void _connectCamera();

    QPointer<FlightPathGeometry> _path;
    QPointer<GeoScene> _scene;
    QList<QMetaObject::Connection> _pathConnections;
    QList<QMetaObject::Connection> _sceneConnections;
    QList<QMetaObject::Connection> _cameraConnections;
    // Web Mercator positions and highlight levels, taken from the path on the GUI thread.
    QList<QPointF> _mercator;
    QByteArray _levels;
    double _lineWidth = 3.0;
    QColor _color = Qt::red;
    QColor _highlightColor = Qt::red;
    double _pathOpacity = 1.0;
};
