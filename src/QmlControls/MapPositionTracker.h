#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MapPositionTrackerLog)

/// Decides when a map view moves its centre: once to the first known position (the vehicle's,
/// else the ground station's), continuously to the vehicle while keepVehicleCentered is set, and
/// back to the vehicle when it leaves the viewport or hides behind overlay panels. Following
/// pauses while the user pans or zooms and for 10 s after. The view binds its state to the
/// properties and moves its camera on centerMap() and recenterVehicleTo().
class MapPositionTracker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QGeoCoordinate gcsPosition READ gcsPosition WRITE setGcsPosition NOTIFY gcsPositionChanged)
    Q_PROPERTY(QGeoCoordinate vehicleCoordinate READ vehicleCoordinate WRITE setVehicleCoordinate NOTIFY vehicleCoordinateChanged)
    Q_PROPERTY(bool allowGCSLocationCenter READ allowGCSLocationCenter WRITE setAllowGCSLocationCenter NOTIFY allowGCSLocationCenterChanged)
    Q_PROPERTY(bool allowVehicleLocationCenter READ allowVehicleLocationCenter WRITE setAllowVehicleLocationCenter NOTIFY allowVehicleLocationCenterChanged)
    Q_PROPERTY(bool centerGCSWhenVehicleValid READ centerGCSWhenVehicleValid WRITE setCenterGCSWhenVehicleValid NOTIFY centerGCSWhenVehicleValidChanged)
    Q_PROPERTY(bool keepVehicleCentered READ keepVehicleCentered WRITE setKeepVehicleCentered NOTIFY keepVehicleCenteredChanged)
    Q_PROPERTY(bool userInteracting READ userInteracting WRITE setUserInteracting NOTIFY userInteractingChanged)
    Q_PROPERTY(bool animating READ animating WRITE setAnimating NOTIFY animatingChanged)
    Q_PROPERTY(bool firstVehiclePositionReceived READ firstVehiclePositionReceived WRITE setFirstVehiclePositionReceived NOTIFY firstVehiclePositionReceivedChanged)
    Q_PROPERTY(bool followPaused READ followPaused NOTIFY followPausedChanged)

public:
    static constexpr int kFollowPauseMs = 10000;

    explicit MapPositionTracker(QObject *parent = nullptr);
    ~MapPositionTracker() override;

    bool active() const { return _active; }
    const QGeoCoordinate &gcsPosition() const { return _gcsPosition; }
    const QGeoCoordinate &vehicleCoordinate() const { return _vehicleCoordinate; }
    bool allowGCSLocationCenter() const { return _allowGCSLocationCenter; }
    bool allowVehicleLocationCenter() const { return _allowVehicleLocationCenter; }
    bool centerGCSWhenVehicleValid() const { return _centerGCSWhenVehicleValid; }
    bool keepVehicleCentered() const { return _keepVehicleCentered; }
    bool userInteracting() const { return _userInteracting; }
    bool animating() const { return _animating; }
    bool firstVehiclePositionReceived() const { return _firstVehiclePositionReceived; }

    void setActive(bool active);
    void setGcsPosition(const QGeoCoordinate &position);
    void setVehicleCoordinate(const QGeoCoordinate &coordinate);
    void setAllowGCSLocationCenter(bool allow);
    void setAllowVehicleLocationCenter(bool allow);
    void setCenterGCSWhenVehicleValid(bool center);
    void setKeepVehicleCentered(bool keep);
    void setUserInteracting(bool interacting);
    void setAnimating(bool animating);
    void setFirstVehiclePositionReceived(bool received);

    /// (Re)starts the follow pause: following resumes once it ends.
    Q_INVOKABLE void pauseFollowing();
    /// Called by the view as the camera or the vehicle moves: when the vehicle point lies outside
    /// the viewport or under one of the occluding rectangles, asks the view to bring it back.
    Q_INVOKABLE void evaluateOccluderFollow(const QPointF &vehicleScreenPoint, const QRectF &viewportRect, const QVariantList &occluderRects);

    /// Length of the follow pause (10 s unless changed, for example by a test).
    void setFollowPauseInterval(int milliseconds) { _followPauseTimer.setInterval(milliseconds); }
    bool followPaused() const { return _followPauseTimer.isActive(); }

signals:
    void activeChanged();
    void gcsPositionChanged();
    void vehicleCoordinateChanged();
    void allowGCSLocationCenterChanged();
    void allowVehicleLocationCenterChanged();
    void centerGCSWhenVehicleValidChanged();
    void keepVehicleCenteredChanged();
    void userInteractingChanged();
    void animatingChanged();
    void firstVehiclePositionReceivedChanged();
    void followPausedChanged();

    void centerMap(const QGeoCoordinate &coordinate, bool firstPosition);
    void recenterVehicleTo(const QPointF &screenPoint);

private:
    bool _followingAllowed() const;
    bool _evaluateVehicleOneShot();
    void _evaluateGCSOneShot();
    void _followPauseEnded();
    /// (Re)starts the follow pause, telling when it was not running.
    void _startFollowPause();

    bool _active = true;
    QGeoCoordinate _gcsPosition;
    QGeoCoordinate _vehicleCoordinate;
    bool _allowGCSLocationCenter = false;
    bool _allowVehicleLocationCenter = false;
    bool _centerGCSWhenVehicleValid = false;
    bool _keepVehicleCentered = false;
    bool _userInteracting = false;
    bool _animating = false;
    bool _firstVehiclePositionReceived = false;
    bool _gcsOneShotDone = false;
    QTimer _followPauseTimer;
};
