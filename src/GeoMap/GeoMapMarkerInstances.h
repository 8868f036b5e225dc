#pragma once

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QVector3D>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DInstancing>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GeoMapMarkerInstancesLog)

// The 3D forms of a map's mission markers as one instance table a form: every marker's sphere,
// drop line or ground shadow drawn by one instanced model (a long mission's markers made a model
// each, and each model a draw of its own: a thousand markers held a software rasteriser's frame
// six times as long as eight). A marker tells the table where it stands (scene units), its size on
// screen (pixels), its colour and the length of its drop to the terrain (scene units); the table
// turns that into each instance's place and scale for the camera as it is:
// - Spheres: the ball's 100-unit square (turned to the camera by its shader, which draws the ball
//   on it) at the marker, sizePixels across on screen at the orbit distance;
// - DropLines: the 100-unit drop-line tube from the marker down to the terrain, lineWidthPixels
//   wide at the orbit distance (none without a drop);
// - Shadows: the shadow's 100-unit square (its shader cuts the round shadow out of it) flat on
//   the terrain under the marker, sizePixels across on screen at its own distance from the eye
//   (none without a drop).
// unitsPerPixel is the scene's size of a pixel at the orbit distance, unitsPerPixelAtUnitDistance
// at a distance of one unit, cameraPosition the eye, all in the table's own (scene) frame.
class GeoMapMarkerInstances : public QQuick3DInstancing
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Form form READ form WRITE setForm NOTIFY formChanged)
    Q_PROPERTY(double unitsPerPixel READ unitsPerPixel WRITE setUnitsPerPixel NOTIFY unitsPerPixelChanged)
    Q_PROPERTY(double unitsPerPixelAtUnitDistance READ unitsPerPixelAtUnitDistance WRITE setUnitsPerPixelAtUnitDistance
                   NOTIFY unitsPerPixelAtUnitDistanceChanged)
    Q_PROPERTY(QVector3D cameraPosition READ cameraPosition WRITE setCameraPosition NOTIFY cameraPositionChanged)
    Q_PROPERTY(double lineWidthPixels READ lineWidthPixels WRITE setLineWidthPixels NOTIFY lineWidthPixelsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Form { Spheres, DropLines, Shadows };
    Q_ENUM(Form)

    struct Marker
    {
        QVector3D position;
        float sizePixels = 0.0f;
        QColor color;
        float dropLength = 0.0f;
    };

    explicit GeoMapMarkerInstances(QQuick3DObject *parent = nullptr);

    Form form() const { return _form; }
    void setForm(Form form);
    double unitsPerPixel() const { return _unitsPerPixel; }
    void setUnitsPerPixel(double units);
    double unitsPerPixelAtUnitDistance() const { return _unitsPerPixelAtUnitDistance; }
    void setUnitsPerPixelAtUnitDistance(double units);
    QVector3D cameraPosition() const { return _cameraPosition; }
    void setCameraPosition(const QVector3D &position);
    double lineWidthPixels() const { return _lineWidthPixels; }
    void setLineWidthPixels(double pixels);
    /// The markers the table holds (an instance each, where the form has one for it).
    int count() const { return int(_markers.size()); }

    /// Places (or moves) a marker's instance; the marker's destruction takes it out.
    Q_INVOKABLE void setMarker(QObject *marker, const QVector3D &position, double sizePixels, const QColor &color, double dropLength);
    Q_INVOKABLE void removeMarker(QObject *marker);
    Q_INVOKABLE bool hasMarker(QObject *marker) const { return _markers.contains(marker); }
    /// The instances of the last table handed to the renderer.
    int instanceCount() const { return _instanceCount; }
    /// The place and scale a marker's instance is given now; a zero scale for one without an
    /// instance (no drop for a drop line or a shadow, or not held).
    Q_INVOKABLE QVector3D instancePosition(QObject *marker) const;
    Q_INVOKABLE QVector3D instanceScale(QObject *marker) const;
    Q_INVOKABLE QColor instanceColor(QObject *marker) const { return _markers.value(marker).color; }

signals:
    void formChanged();
    void unitsPerPixelChanged();
    void unitsPerPixelAtUnitDistanceChanged();
    void cameraPositionChanged();
    void lineWidthPixelsChanged();
    void countChanged();

protected:
    QByteArray getInstanceBuffer(int *instanceCount) override;

private:
    // An instance's place, scale and rotation; false when the form has none for the marker.
    bool _instance(const Marker &marker, QVector3D &position, QVector3D &scale, QVector3D &rotation) const;
    void _changed();

    Form _form = Spheres;
    double _unitsPerPixel = 1.0;
    double _unitsPerPixelAtUnitDistance = 0.0;
    QVector3D _cameraPosition;
    double _lineWidthPixels = 2.0;
    QHash<const QObject *, Marker> _markers;
    QByteArray _table;
    int _instanceCount = 0;
    bool _dirty = true;
};
