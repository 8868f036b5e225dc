#pragma once

// One leg of a mission's flight path between two items, as the plan map draws it: its two end
// coordinates with their heights above mean sea level, the kind of leg (climb out, landing,
// terrain-following or plain) and, in the plan view, the terrain under it.
//
// Terrain: a short while after the leg's ends settle, the leg is sampled about every 30 m (at
// most maxTerrainSamples points, both ends included) and the heights at the samples are asked
// of the station's terrain queries. The leg collides with terrain when the straight line between
// its two heights passes below any sampled ground height. Until an answer comes the leg reports
// no collision; a failed answer leaves the terrain heights empty.

#include "MOXLoggingCategory.h"
#include "SharedChangeAnnouncement.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include "PooledTimer.h"
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class TerrainAtCoordinateQuery;
class VisualMissionItem;

MOX_DECLARE_LOGGING_CATEGORY(FlightPathSegmentLog)

class FlightPathSegment : public QObject, public SharedChangeAnnouncement
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QGeoCoordinate coordinate1 READ coordinate1 NOTIFY coordinate1Changed)
    Q_PROPERTY(QGeoCoordinate coordinate2 READ coordinate2 NOTIFY coordinate2Changed)
    Q_PROPERTY(double coord1AMSLAlt READ coord1AMSLAlt NOTIFY coord1AMSLAltChanged)
    Q_PROPERTY(double coord2AMSLAlt READ coord2AMSLAlt NOTIFY coord2AMSLAltChanged)
    Q_PROPERTY(bool specialVisual READ specialVisual WRITE setSpecialVisual NOTIFY specialVisualChanged)
    Q_PROPERTY(QVariantList amslTerrainHeights READ amslTerrainHeights NOTIFY amslTerrainHeightsChanged)
    Q_PROPERTY(double distanceBetween READ distanceBetween NOTIFY distanceBetweenChanged)
    Q_PROPERTY(double finalDistanceBetween READ finalDistanceBetween NOTIFY finalDistanceBetweenChanged)
    Q_PROPERTY(double totalDistance READ totalDistance NOTIFY totalDistanceChanged)
    Q_PROPERTY(bool terrainCollision READ terrainCollision NOTIFY terrainCollisionChanged)
    Q_PROPERTY(SegmentType segmentType READ segmentType CONSTANT)

public:
    enum SegmentType {
        SegmentTypeTakeoff = 0,
        SegmentTypeGeneric = 1,
        SegmentTypeLand = 2,
        SegmentTypeTerrainFrame = 3,
    };
    Q_ENUM(SegmentType)

    static constexpr double terrainSampleSpacing = 30.0;
    static constexpr int maxTerrainSamples = 50;
    static constexpr int terrainQueryDelayMs = 500;

    FlightPathSegment(SegmentType segmentType, const QGeoCoordinate &coord1, double amslAlt1, const QGeoCoordinate &coord2, double amslAlt2,
                      bool queryTerrainData, QObject *parent);
    ~FlightPathSegment() override;

    /// What a change of the segment means to the plan that holds it.
    enum Change {
        AltitudeChange,  ///< coord1AMSLAltChanged or coord2AMSLAltChanged
        ProfileChange,   ///< totalDistanceChanged, amslTerrainHeightsChanged or terrainCollisionChanged
        ShownChange,     ///< coordinate1Changed, coordinate2Changed, specialVisualChanged or terrainCollisionChanged
    };
    /// The plan's ear for its segments, told after the signal itself (a plan has thousands of
    /// segments, and a connection for each signal it follows would cost more than the segment).
    class Watcher
    {
    public:
        virtual void flightPathSegmentChanged(FlightPathSegment *segment, Change change) = 0;
        /// Announces the shown changes of its segments (SharedChangeAnnouncement).
        virtual QObject *segmentChangeAnnouncer() const = 0;
        /// Announces its segments' heights (after each altitude change), with its items' heights.
        virtual QObject *heightChangeAnnouncer() const = 0;

    protected:
        ~Watcher() = default;
    };
    void setWatcher(Watcher *watcher) { _watcher = watcher; }

    // SharedChangeAnnouncement: the plan that a segment tells of its changes announces them.
    QObject *sharedChangeAnnouncer() const override { return _watcher ? _watcher->segmentChangeAnnouncer() : nullptr; }
    bool changeSharedlyAnnounced(const QMetaMethod &signal) const override;
    /// Its heights (coord1AMSLAltChanged, coord2AMSLAltChanged) have the plan's height announcer.
    QObject *announcerOf(const QMetaMethod &signal) const override;

    /// The items the segment joins, for the plan that moves its ends; altitude1FromTo: the first
    /// end is flown at the second item's altitude (a multirotor's climb to its takeoff point).
    void setItems(VisualMissionItem *from, VisualMissionItem *to, bool altitude1FromTo)
    {
        _fromItem = from;
        _toItem = to;
        _altitude1FromTo = altitude1FromTo;
    }
    VisualMissionItem *fromItem() const { return _fromItem; }
    VisualMissionItem *toItem() const { return _toItem; }
    bool altitude1FromTo() const { return _altitude1FromTo; }

    QGeoCoordinate coordinate1() const { return _coord1; }
    QGeoCoordinate coordinate2() const { return _coord2; }
    double coord1AMSLAlt() const { return _coord1AMSLAlt; }
    double coord2AMSLAlt() const { return _coord2AMSLAlt; }
    bool specialVisual() const { return _specialVisual; }
    QVariantList amslTerrainHeights() const { return _amslTerrainHeights; }
    double distanceBetween() const { return _distanceBetween; }
    double finalDistanceBetween() const { return _finalDistanceBetween; }
    double totalDistance() const { return _totalDistance; }
    bool terrainCollision() const { return _terrainCollision; }
    SegmentType segmentType() const { return _segmentType; }

    void setSpecialVisual(bool specialVisual);

    /// The ground heights along the leg (first at coordinate1, then every distanceBetween
    /// metres, the last finalDistanceBetween before coordinate2); what a terrain answer gives,
    /// also usable directly.
    void setTerrainHeights(const QList<double> &heights, double distanceBetween, double finalDistanceBetween);

    /// Whether the straight leg from alt1 to alt2 passes below any of the heights, sampled as
    /// setTerrainHeights describes them over a leg of totalDistance metres.
    static bool collides(double alt1, double alt2, double totalDistance, const QList<double> &heights, double distanceBetween,
                         double finalDistanceBetween);

public slots:
    void setCoordinate1(const QGeoCoordinate &coordinate);
    void setCoordinate2(const QGeoCoordinate &coordinate);
    void setCoord1AMSLAlt(double alt);
    void setCoord2AMSLAlt(double alt);

signals:
    void coordinate1Changed(const QGeoCoordinate &coordinate);
    void coordinate2Changed(const QGeoCoordinate &coordinate);
    void coord1AMSLAltChanged();
    void coord2AMSLAltChanged();
    void specialVisualChanged(bool specialVisual);
    void amslTerrainHeightsChanged();
    void distanceBetweenChanged(double distanceBetween);
    void finalDistanceBetweenChanged(double finalDistanceBetween);
    void totalDistanceChanged(double totalDistance);
    void terrainCollisionChanged(bool terrainCollision);

private:
    void _geometryChanged();
    void _sendTerrainQuery();
    void _terrainDataReceived(bool success, const QList<double> &heights);
    void _updateTotalDistance();
    void _updateTerrainCollision();

    SegmentType _segmentType;
    QGeoCoordinate _coord1;
    QGeoCoordinate _coord2;
    double _coord1AMSLAlt;
    double _coord2AMSLAlt;
    bool _queryTerrainData;
    bool _specialVisual = false;
    QVariantList _amslTerrainHeights;
    QList<double> _terrainHeights;
    double _distanceBetween = 0.0;
    double _finalDistanceBetween = 0.0;
    double _totalDistance = 0.0;
    bool _terrainCollision = false;
    PooledDelay _terrainQueryTimer{terrainQueryDelayMs, [this]() { _sendTerrainQuery(); }};
    QPointer<TerrainAtCoordinateQuery> _pendingQuery;
    Watcher *_watcher = nullptr;
    VisualMissionItem *_fromItem = nullptr;
    VisualMissionItem *_toItem = nullptr;
    bool _altitude1FromTo = false;

    void _tell(Change change)
    {
        if (_watcher) {
            _watcher->flightPathSegmentChanged(this, change);
        }
    }
};
