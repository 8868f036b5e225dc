#pragma once

// The mission's altitude profile against the terrain, for the chart under the plan map:
// distance along the flight path on the horizontal axis, height above mean sea level on the
// vertical one. It walks the mission's flight path legs in flying order and fills four chart
// series that QML supplies: the ground under the path, the planned flight line, the stretches
// where terrain heights are not known yet (a line along the chart's floor) and the stretches
// that pass below the ground. It also works out the chart's vertical range and, for the index
// marks over the chart, where each item sits along the path.
//
// Changes of the mission (new legs, terrain heights arriving, edits) are gathered into one
// update per pass of the event loop; the marks follow at once, the chart's range and lines on a
// later pass (after other long work of the pass that updated).

#include "MOXLoggingCategory.h"
#include "TerrainProfileMarkModel.h"

#include <QtCharts/QXYSeries>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

class FlightPathSegment;
class LaterPassCall;
class MissionController;
class PacedCall;
class QmlObjectListModel;

MOX_DECLARE_LOGGING_CATEGORY(TerrainProfileLog)

Q_MOC_INCLUDE("MissionController.h")

class TerrainProfile : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double visibleWidth READ visibleWidth WRITE setVisibleWidth NOTIFY visibleWidthChanged)
    Q_PROPERTY(MissionController *missionController READ missionController WRITE setMissionController NOTIFY missionControllerChanged)
    Q_PROPERTY(double pixelsPerMeter READ pixelsPerMeter NOTIFY pixelsPerMeterChanged)
    /// The length of the drawn path in metres (a return to launch's leg home included): the
    /// distance axis spans it.
    Q_PROPERTY(double totalDistance READ totalDistance NOTIFY totalDistanceChanged)
    Q_PROPERTY(double minAMSLAlt READ minAMSLAlt NOTIFY minAMSLAltChanged)
    Q_PROPERTY(double maxAMSLAlt READ maxAMSLAlt NOTIFY maxAMSLAltChanged)
    Q_PROPERTY(double horizontalScale READ horizontalScale WRITE setHorizontalScale)
    Q_PROPERTY(double verticalScale READ verticalScale WRITE setVerticalScale)
    /// Where each item sits along the path (roles "item", "complex", "entryDistance" and
    /// "exitDistance", metres before the horizontal scale); rows stay while their items do.
    Q_PROPERTY(QAbstractItemModel *itemMarks READ itemMarks CONSTANT)
    /// Charts need the widgets application; without it (some tests) the chart is left out.
    Q_PROPERTY(bool chartsAvailable READ chartsAvailable CONSTANT)

public:
    /// One leg of the path and where it starts along the path, in metres.
    struct PlacedSegment
    {
        FlightPathSegment *segment = nullptr;
        double startDistance = 0.0;
    };
    /// Where an item sits along the path: a simple item at entry (== exit), a pattern from its
    /// entry to its exit.
    using ItemMark = TerrainProfileMark;
    /// The four point lists updateSeries() writes (x in metres, y in metres AMSL, before the
    /// scale factors); a NaN coordinate breaks the line.
    struct SeriesPoints
    {
        QList<QPointF> terrain;
        QList<QPointF> flight;
        QList<QPointF> missing;
        QList<QPointF> collision;
    };

    explicit TerrainProfile(QQuickItem *parent = nullptr);

    double visibleWidth() const { return _visibleWidth; }
    void setVisibleWidth(double visibleWidth);
    MissionController *missionController() const { return _missionController; }
    void setMissionController(MissionController *missionController);
    double pixelsPerMeter() const { return _pixelsPerMeter; }
    double totalDistance() const { return _totalDistance; }
    double minAMSLAlt() const { return _minAMSLAlt; }
    double maxAMSLAlt() const { return _maxAMSLAlt; }
    double horizontalScale() const { return _horizontalScale; }
    void setHorizontalScale(double scale) { _horizontalScale = scale; }
    double verticalScale() const { return _verticalScale; }
    void setVerticalScale(double scale) { _verticalScale = scale; }
    QAbstractItemModel *itemMarks() const { return _markModel; }
    /// The marks of the last update.
    const QList<ItemMark> &marks() const { return _markModel->marks(); }
    static bool chartsAvailable();

    /// Clears the given series (any may be null) and fills them with the current profile.
    Q_INVOKABLE void updateSeries(QXYSeries *terrainSeries, QXYSeries *flightSeries, QXYSeries *missingSeries, QXYSeries *collisionSeries);

    /// The mission's legs in flying order with their start distances, and the item marks;
    /// returns the path's length.
    double walkPath(QList<PlacedSegment> &segments, QList<ItemMark> &marks) const;
    /// The points updateSeries() writes (before decimation and scaling).
    SeriesPoints seriesPoints() const;
    /// The points of a line kept for drawing, bucket by bucket along x (`bucketWidth`, one
    /// pixel of the chart): the first, lowest, highest and last point of each, in order; gaps
    /// (NaN) stay. A line of thousands of points then draws no slower than the chart is wide.
    static QList<QPointF> decimated(const QList<QPointF> &points, double bucketWidth);

signals:
    void visibleWidthChanged();
    void missionControllerChanged();
    void pixelsPerMeterChanged();
    void totalDistanceChanged();
    void minAMSLAltChanged();
    void maxAMSLAltChanged();
    void profileChanged();
    void _updateSignal();

private slots:
    void _newVisualItems();
    void _updateProfile();
    void _publishProfile();

private:
    /// What the last update found, until the chart is told.
    struct PendingProfile
    {
        struct Segment
        {
            QPointer<FlightPathSegment> segment;
            double startDistance = 0.0;
        };
        QList<Segment> segments;
        double totalDistance = 0.0;
        double minAMSLAlt = 0.0;
        double maxAMSLAlt = 0.0;
        double pixelsPerMeter = 0.0;
    };

    void _appendSegment(SeriesPoints &points, const FlightPathSegment *segment, double distance) const;

    QPointer<MissionController> _missionController;
    QPointer<QmlObjectListModel> _visualItems;
    double _visibleWidth = 0.0;
    double _pixelsPerMeter = 0.0;
    double _totalDistance = 0.0;
    double _minAMSLAlt = 0.0;
    double _maxAMSLAlt = 0.0;
    double _horizontalScale = 1.0;
    double _verticalScale = 1.0;
    TerrainProfileMarkModel *_markModel = nullptr;
    /// Runs _updateProfile once per burst of requests, paced by its cost on long missions.
    PacedCall *_pacedUpdate = nullptr;
    /// Tells the chart of the last update on a later pass.
    LaterPassCall *_publishLater = nullptr;
    PendingProfile _pending;
    int _updateCount = 0;
    /// The points of the path just walked, while _updateProfile() tells of the new profile: the
    /// chart's series written then take them instead of walking the path a second time.
    const SeriesPoints *_pointsBeingPublished = nullptr;
};
