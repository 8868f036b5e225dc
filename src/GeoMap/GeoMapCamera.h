/*
 * Keeps the view in plain double members and hands it out as a Pose, a copy on which the static
 * ray and projection functions work without touching the live object. GeoMapFlatPath, for one,
 * projects all its points with a single pose and repaints on the pose, viewport and field-of-view
 * signals. A gesture is a begin call followed by calls of its partner, such as beginPan and panTo;
 * pan, orbit and look have separate members for what must last between the calls.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtGui/QQuaternion>
#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoRectangle>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The geographic camera of a GeoMap view. It looks at a point of the Web Mercator plane from a
// heading, tilt and distance (scene units: Mercator metres, heights scaled by the vertical scale),
// turns screen points into ground points and back, and runs the gestures that keep the ground
// point under the finger where it was.
class GeoMapCamera : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QGeoCoordinate center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(double heading READ heading WRITE setHeading NOTIFY headingChanged)
    Q_PROPERTY(double tilt READ tilt WRITE setTilt NOTIFY tiltChanged)
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(double centerElevation READ centerElevation WRITE setCenterElevation NOTIFY centerElevationChanged)
    Q_PROPERTY(QSizeF viewportSize READ viewportSize WRITE setViewportSize NOTIFY viewportSizeChanged)
    Q_PROPERTY(double fieldOfView READ fieldOfView WRITE setFieldOfView NOTIFY fieldOfViewChanged)
    Q_PROPERTY(double verticalFieldOfView READ verticalFieldOfView NOTIFY verticalFieldOfViewChanged)
    Q_PROPERTY(double unitsPerPixelAtUnitDistance READ unitsPerPixelAtUnitDistance NOTIFY unitsPerPixelAtUnitDistanceChanged)
    Q_PROPERTY(bool isTopDown READ isTopDown NOTIFY tiltChanged)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(double default3DTilt READ default3DTilt CONSTANT)
    Q_PROPERTY(QPointF sceneOrigin READ sceneOrigin WRITE setSceneOrigin NOTIFY scenePoseChanged)
    Q_PROPERTY(QVector3D scenePosition READ scenePosition NOTIFY scenePoseChanged)
    Q_PROPERTY(QQuaternion sceneRotation READ sceneRotation NOTIFY scenePoseChanged)

public:
    enum Mode { Mode2D = 0, Mode3D = 1 };
    Q_ENUM(Mode)

    static constexpr double kMinTilt = 0.0;
    static constexpr double kMaxTilt = 85.0;
    static constexpr double kMinDistance = 10.0;
    static constexpr double kMaxDistance = 200000000.0;
    static constexpr double kDefaultDistance = 1500.0;
    static constexpr double kMinFieldOfView = 10.0;
    static constexpr double kMaxFieldOfView = 120.0;
    static constexpr double kDefault3DTilt = 55.0;

    // A snapshot by value: it goes stale when the camera moves. It has no scene origin, so
    // positions used with it are Mercator coordinates, not offsets from sceneOrigin.
    struct Pose
    {
        QPointF center;
        double heading = 0.0;
        double tilt = 0.0;
        double distance = kDefaultDistance;
        double centerElevation = 0.0;
        QSizeF viewportSize;
        double verticalFieldOfView = 45.0;
    };

    // A point on the ray is eye + t * direction. As the direction need not have unit length, t is
    // not a distance: along (0, 3, -4), t = 2 lies 10 units from the eye.
    struct Ray
    {
        double ex = 0.0, ey = 0.0, ez = 0.0; ///< eye
        double dx = 0.0, dy = 0.0, dz = 0.0; ///< direction, not normalised
    };

    explicit GeoMapCamera(QObject *parent = nullptr);

    QGeoCoordinate center() const;
    void setCenter(const QGeoCoordinate &center);
    QPointF centerMercator() const { return _center; }
    void setCenterMercator(const QPointF &center);
    bool isPositioned() const { return _positioned; }

    double heading() const { return _heading; }
    void setHeading(double heading);
    double tilt() const { return _tilt; }
    void setTilt(double tilt);
    double distance() const { return _distance; }
    void setDistance(double distance);
    double centerElevation() const { return _centerElevation; }
    void setCenterElevation(double elevation);
    QSizeF viewportSize() const { return _viewportSize; }
    void setViewportSize(const QSizeF &size);
    double fieldOfView() const { return _fieldOfView; }
    void setFieldOfView(double degrees);
    double verticalFieldOfView() const;
    double unitsPerPixelAtUnitDistance() const;
    bool isTopDown() const;
    Mode mode() const { return _mode; }
    void setMode(Mode mode);
    double default3DTilt() const { return kDefault3DTilt; }
    // Scene coordinates plus this point give Mercator coordinates, as GeoMapFlatSurface does for
    // its patches. Scene positions end up in the floats of a QVector3D, which near 20,000,000, the
    // Mercator metres at the edge of the world, step by 2; close to a local origin the steps are
    // far finer.
    QPointF sceneOrigin() const { return _sceneOrigin; }
    void setSceneOrigin(const QPointF &origin);
    QVector3D scenePosition() const;
    QQuaternion sceneRotation() const;

    // False until a size is set, as the member starts at -1 by -1, and false for an empty or NaN
    // size. GeoMapFlatSurface tests it before it projects.
    bool hasValidViewport() const { return _viewportSize.width() > 0 && _viewportSize.height() > 0; }
    Pose pose() const;
    static QVector3D eyePosition(const Pose &pose);
    static Ray screenRay(const Pose &pose, const QPointF &screenPos);
    static std::optional<QPointF> projectToScreen(const Pose &pose, const QPointF &mercatorXY, double z);
    // Builds a new pose on every call. For many points take pose() once and use the static
    // overload, which also keeps them all on the same view.
    std::optional<QPointF> projectToScreen(const QPointF &mercatorXY, double z) const { return projectToScreen(pose(), mercatorXY, z); }
    std::optional<QPointF> groundPointAt(const QPointF &screenPos, double worldZ) const;
    std::optional<QPointF> groundPointWithinRange(const QPointF &screenPos, double maxRange) const;

    Q_INVOKABLE void reset();
    Q_INVOKABLE void lookAt(const QGeoCoordinate &center, double heading, double tilt, double distance);
    Q_INVOKABLE void goTo2D();
    Q_INVOKABLE void goTo3D();
    Q_INVOKABLE void beginPan(const QPointF &screenPos, double anchorZ = 0.0);
    Q_INVOKABLE void panTo(const QPointF &screenPos);
    Q_INVOKABLE void beginOrbit(const QPointF &screenPos, double anchorZ = 0.0);
    Q_INVOKABLE void orbitTo(const QPointF &screenPos);
    Q_INVOKABLE void beginLook(const QPointF &screenPos);
    Q_INVOKABLE void lookTo(const QPointF &screenPos);
    Q_INVOKABLE void rotateBy(double degrees, const QPointF &screenPos);
    Q_INVOKABLE void tiltBy(double degrees, const QPointF &screenPos);
    Q_INVOKABLE void zoom(double amount, const QPointF &screenPos);
    Q_INVOKABLE void zoomBy(double factor, const QPointF &screenPos);
    Q_INVOKABLE double sceneUnitsPerPixel() const;
    Q_INVOKABLE double distanceForZoomLevel(double zoomLevel) const;
    Q_INVOKABLE double zoomLevelForDistance(double distance) const;
    Q_INVOKABLE QGeoCoordinate centerForCoordinateAtScreenPoint(const QGeoCoordinate &coordinate, const QPointF &screenPos,
                                                                double worldZ = 0.0, double centerElevation = qQNaN()) const;
    Q_INVOKABLE void fitToRegion(const QGeoRectangle &region);
    Q_INVOKABLE QGeoCoordinate coordinateAtScreenPoint(const QPointF &screenPos, double worldZ = 0.0) const;

signals:
    void centerChanged();
    void headingChanged();
    void tiltChanged();
    void distanceChanged();
    void centerElevationChanged();
    void viewportSizeChanged();
    void fieldOfViewChanged();
    void verticalFieldOfViewChanged();
    void unitsPerPixelAtUnitDistanceChanged();
    void modeChanged();
    // Notifies for sceneOrigin, scenePosition and sceneRotation together, so a new property that
    // depends on the pose can share it. In the same way tiltChanged also serves isTopDown.
    void scenePoseChanged();

private:
    bool _distanceFits(double distance, const QPointF corners[4]) const;
    // Takes radians, while rotateBy, tiltBy and setFieldOfView take degrees, so convert before
    // calling.
    static QPointF _rotateAround(const QPointF &point, const QPointF &pivot, double radians);

    QPointF _center;
    // Starts false because the initial centre (0, 0) is itself a place on the map and cannot mark
    // an unset camera.
    bool _positioned = false;
    QPointF _sceneOrigin;
    Mode _mode = Mode2D;
    double _heading = 0.0;
    double _tilt = 0.0;
    double _distance = kDefaultDistance;
    double _centerElevation = 0.0;
    QSizeF _viewportSize{-1.0, -1.0};
    double _fieldOfView = 45.0;

    QPointF _panAnchor;
    // A flag beside the point, because any QPointF, (0, 0) included, can be a real anchor. The
    // orbit pivot has one for the same reason.
    bool _panAnchorValid = false;
    double _panAnchorZ = 0.0;

    QPointF _orbitPivot;
    bool _orbitPivotValid = false;
    double _orbitAnchorZ = 0.0;
    QPointF _orbitPress;
    double _orbitStartHeading = 0.0;
    double _orbitStartTilt = 0.0;

    // Three doubles rather than a QVector3D, whose floats would round large Mercator coordinates
    // to whole units.
    double _lookEyeX = 0.0, _lookEyeY = 0.0, _lookEyeZ = 0.0;
    bool _lookActive = false;
    QPointF _lookPress;
    double _lookStartHeading = 0.0;
    double _lookStartTilt = 0.0;
};
