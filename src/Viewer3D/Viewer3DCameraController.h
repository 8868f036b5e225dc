#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtGui/QVector3D>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The orbit camera of the 3D view: a centre on the ground, a heading, a tilt from straight down
// and a distance. Pointer gestures become camera changes that keep the ground point under the
// finger or cursor where it was. Scene frame: z up, x east, y north, angles in degrees.
class Viewer3DCameraController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVector3D orbitCenter READ orbitCenter WRITE setOrbitCenter NOTIFY orbitCenterChanged)
    Q_PROPERTY(double heading READ heading WRITE setHeading NOTIFY headingChanged)
    Q_PROPERTY(double tilt READ tilt WRITE setTilt NOTIFY tiltChanged)
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(QSizeF viewportSize READ viewportSize WRITE setViewportSize NOTIFY viewportSizeChanged)
    Q_PROPERTY(double fieldOfView READ fieldOfView WRITE setFieldOfView NOTIFY fieldOfViewChanged)

public:
    static constexpr double kMinTilt = 0.0;
    static constexpr double kMaxTilt = 85.0;
    static constexpr double kMinDistance = 50.0;
    static constexpr double kMaxDistance = 50000.0;
    static constexpr double kDefaultDistance = 1500.0;
    static constexpr double kDefaultFieldOfView = 60.0;

    explicit Viewer3DCameraController(QObject *parent = nullptr);

    QVector3D orbitCenter() const { return _orbitCenter; }
    double heading() const { return _heading; }
    double tilt() const { return _tilt; }
    double distance() const { return _distance; }
    QSizeF viewportSize() const { return _viewportSize; }
    double fieldOfView() const { return _fieldOfView; }

    void setOrbitCenter(const QVector3D &center);
    void setHeading(double heading);
    void setTilt(double tilt);
    void setDistance(double distance);
    void setViewportSize(const QSizeF &size);
    void setFieldOfView(double fieldOfView);

    Q_INVOKABLE void reset();
    Q_INVOKABLE void lookAt(const QVector3D &center, double heading, double tilt, double distance);
    Q_INVOKABLE void beginPan(const QPointF &screenPos);
    Q_INVOKABLE void panTo(const QPointF &screenPos);
    Q_INVOKABLE void beginOrbit(const QPointF &screenPos);
    Q_INVOKABLE void orbitTo(const QPointF &screenPos);
    Q_INVOKABLE void rotateBy(double degrees, const QPointF &screenPos);
    Q_INVOKABLE void tiltBy(double degrees, const QPointF &screenPos);
    Q_INVOKABLE void zoom(double amount, const QPointF &screenPos);
    Q_INVOKABLE void zoomBy(double factor, const QPointF &screenPos);
    Q_INVOKABLE double sceneUnitsPerPixel() const;

    /// Where the camera sits in the scene for the current centre, heading, tilt and distance.
    QVector3D cameraPosition() const;
    /// The point of the ground plane z = 0 seen at the screen position, if the ray descends.
    std::optional<QVector3D> groundPointAt(const QPointF &screenPos) const;
    /// The same for QML: a vector of not-a-number components when the ray does not descend.
    Q_INVOKABLE QVector3D groundPointAtScreen(const QPointF &screenPos) const;

signals:
    void orbitCenterChanged();
    void headingChanged();
    void tiltChanged();
    void distanceChanged();
    void viewportSizeChanged();
    void fieldOfViewChanged();

private:
    bool _viewportValid() const;
    void _rotateAroundPivot(const QVector3D &pivot, double headingDelta, double tiltDelta);

    QVector3D _orbitCenter;
    double _heading = 0.0;
    double _tilt = 0.0;
    double _distance = kDefaultDistance;
    QSizeF _viewportSize = QSizeF(-1.0, -1.0);
    double _fieldOfView = kDefaultFieldOfView;

    QVector3D _panAnchor;
    bool _panActive = false;
    QVector3D _orbitPivot;
    bool _orbitActive = false;
    QPointF _lastOrbitPos;
};
