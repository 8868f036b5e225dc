#pragma once

// What the obstacle-distance overlays draw, worked out from the vehicle's obstacle picture: the
// usable ranges in metres, which range looks in a given screen direction (north-up on the map,
// straight ahead on the video), the band of the map overlay with its labels, and the 16 sectors of
// the video overlay. The overlays' canvases only turn these numbers into paint.
//
// Ranges: a sector without information (UINT16_MAX) is NaN; a sector without an obstacle (beyond
// max_distance, by convention max_distance + 1) reads as the maximum distance.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class VehicleObjectAvoidance;
Q_MOC_INCLUDE("VehicleObjectAvoidance.h")

class ObstacleDistanceOverlayModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VehicleObjectAvoidance *objectAvoidance READ objectAvoidance WRITE setObjectAvoidance NOTIFY objectAvoidanceChanged)
    /// Vehicle heading in degrees (NaN counts as 0); turns body-frame sectors onto the north-up map.
    Q_PROPERTY(double heading READ heading WRITE setHeading NOTIFY headingChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY rangesChanged)
    Q_PROPERTY(int count READ count NOTIFY rangesChanged)
    Q_PROPERTY(double increment READ increment NOTIFY rangesChanged)
    Q_PROPERTY(double maxDistance READ maxDistance NOTIFY rangesChanged)
    Q_PROPERTY(QList<double> ranges READ ranges NOTIFY rangesChanged)
    Q_PROPERTY(int bandStepCount READ bandStepCount NOTIFY rangesChanged)

public:
    static constexpr int kVideoSectorCount = 16;
    static constexpr double kLabelChangeMeters = 2.0;

    explicit ObstacleDistanceOverlayModel(QObject *parent = nullptr);

    VehicleObjectAvoidance *objectAvoidance() const { return _objectAvoidance; }
    void setObjectAvoidance(VehicleObjectAvoidance *objectAvoidance);
    double heading() const { return _heading; }
    void setHeading(double heading);

    /// Something to draw: ranges and a usable increment.
    bool valid() const { return _count > 0; }
    /// Usable ranges: min(360 / increment, ranges received).
    int count() const { return _count; }
    double increment() const { return _increment; }
    double maxDistance() const { return _maxDistance; }
    QList<double> ranges() const { return _ranges; }
    /// Steps of three ranges the map band is drawn in (the last one wraps round).
    int bandStepCount() const { return (_count + 2) / 3; }

    /// Range in metres of an index (wrapped into the usable ranges); NaN without data.
    Q_INVOKABLE double range(int index) const;
    /// The range to draw in the band: a sector without information is drawn at the maximum.
    Q_INVOKABLE double bandRange(int index) const;
    /// Screen direction (degrees clockwise from up) that range index looks in.
    Q_INVOKABLE double directionOfIndex(int index, bool northUp) const;
    /// The range index that looks in a screen direction (nearest sector); -1 without data.
    Q_INVOKABLE int rangeIndexForDirection(double direction, bool northUp) const;
    /// Map labels: per band step the smaller range of its first two points, written when below
    /// the maximum and more than 2 m from the last written; entries { index, range }.
    Q_INVOKABLE QVariantList mapLabels() const;
    /// Video sectors (22.5° each, sector 0 centred straight ahead): the smallest known range in
    /// each, NaN where no range is known.
    Q_INVOKABLE QList<double> videoSectorRanges() const;

signals:
    void objectAvoidanceChanged();
    void headingChanged();
    void rangesChanged();

private:
    void _update();
    double _sectorDirection(int index) const;
    double _referenceRotation(bool northUp) const;

    QPointer<VehicleObjectAvoidance> _objectAvoidance;
    double _heading = 0.0;
    int _count = 0;
    double _increment = 0.0;
    double _angleOffset = 0.0;
    double _maxDistance = 0.0;
    bool _bodyFrame = true;
    QList<double> _ranges;
};
