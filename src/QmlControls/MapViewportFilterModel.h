#pragma once

// The rows of a list of map objects (role "object") worth a map delegate: those whose marker
// lies in the map's view or within `margin` pixels of it (a leg of the route, coordinate1 to
// coordinate2, stands where its direction chevron does, three quarters along it). Objects without a place of their own
// on the map (patterns, which draw their own shapes) always pass, and so does the current item
// (it may be dragged). With `markerGroups` (or a list of `representatives`) set, a marker passes
// only while it stands for its group. With `markerSize` (a marker's size on the screen, its
// widest label included), a marker passes only while, centred on its point, it covers no marker
// that passed before it: the current item comes first, then the rows from the last (drawn on
// top) up. A view of thousands of markers far out so gets no more delegates than can be read,
// none of them over another; closer in, all pass.
//
// Without `passesHome`, the first row when it is not a simple item (a mission's planned home,
// drawn by another layer) never passes.
//
// The rows follow the map's camera and the objects' places and currentness (told by the objects
// or, for all of them at once, by their announcer: SharedChangeAnnouncement), worked out once per
// pass of the event loop. Each object's place on the screen is kept: only the objects of new
// rows and those that moved or turned current are read and placed again, every object only when
// the camera moves, and a long pass over thousands of them is spread over several passes of the
// event loop. Objects that are a MapMarkerPlace answer where their marker stands and whether it
// always shows by a plain call; others are read through their properties.
//
// The map is an item with fromCoordinate(QGeoCoordinate, bool) and cameraChanged(), or a
// MapScreenProjection (a scene under a camera) with viewChanged(). While `passesAll` is set,
// every row passes and nothing is placed. With `markersRaised` (a scene's 3D view, or one turning
// to it), a marker stands at its height above the ground, on a line dropped to the ground under
// it: it passes while that line (its altitude plus `heightBias` down to the ground, or sea level
// where that is lower) lies in front of the camera and in the view or within `margin` of it,
// overlapping markers all alike (no `markerSize` spacing); one whose height is not known yet
// passes wherever it stands.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMetaMethod>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QSizeF>
#include <QtCore/QSortFilterProxyModel>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "EventLoopShare.h"
#include "MapMarkerGrouping.h"
#include "ObjectPropertyReader.h"
#include "ObjectSignalWatch.h"

class MapScreenProjection;
class QGeoCoordinate;
class QRectF;
class QQuickItem;
class QTimer;

class MapViewportFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *map READ map WRITE setMap NOTIFY mapChanged)
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(QSizeF markerSize READ markerSize WRITE setMarkerSize NOTIFY markerSizeChanged)
    /// The objects that may show a marker (a list), or null for all.
    Q_PROPERTY(QVariant representatives READ representatives WRITE setRepresentatives NOTIFY representativesChanged)
    /// The groups whose representatives alone may show a marker, or null for all.
    Q_PROPERTY(MissionMarkerGroups *markerGroups READ markerGroups WRITE setMarkerGroups NOTIFY markerGroupsChanged)
    Q_PROPERTY(bool passesHome READ passesHome WRITE setPassesHome NOTIFY passesHomeChanged)
    Q_PROPERTY(bool passesAll READ passesAll WRITE setPassesAll NOTIFY passesAllChanged)
    Q_PROPERTY(bool markersRaised READ markersRaised WRITE setMarkersRaised NOTIFY markersRaisedChanged)
    /// Metres added to the objects' altitudes where raised markers stand (the drawn terrain's bias).
    Q_PROPERTY(double heightBias READ heightBias WRITE setHeightBias NOTIFY heightBiasChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit MapViewportFilterModel(QObject *parent = nullptr);

    QObject *map() const { return _map.data(); }
    void setMap(QObject *map);
    double margin() const { return _margin; }
    void setMargin(double margin);
    QSizeF markerSize() const { return _markerSize; }
    void setMarkerSize(const QSizeF &markerSize);
    QVariant representatives() const { return _representatives; }
    void setRepresentatives(const QVariant &representatives);
    MissionMarkerGroups *markerGroups() const { return _markerGroups.data(); }
    void setMarkerGroups(MissionMarkerGroups *markerGroups);
    bool passesHome() const { return _passesHome; }
    void setPassesHome(bool passesHome);
    bool passesAll() const { return _passesAll; }
    void setPassesAll(bool passesAll);
    bool markersRaised() const { return _markersRaised; }
    void setMarkersRaised(bool markersRaised);
    double heightBias() const { return _heightBias; }
    void setHeightBias(double heightBias);
    int count() const { return rowCount(); }
    /// How long one turn of placing objects runs before the rest waits for a later pass.
    static constexpr double placingTurnMs = 3.0;

    void setSourceModel(QAbstractItemModel *sourceModel) override;
    /// Works out the rows now instead of on the next pass of the event loop.
    Q_INVOKABLE void refilter();

signals:
    void mapChanged();
    void marginChanged();
    void markerSizeChanged();
    void representativesChanged();
    void markerGroupsChanged();
    void passesHomeChanged();
    void passesAllChanged();
    void markersRaisedChanged();
    void heightBiasChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private slots:
    void _scheduleRefilter();
    /// The camera moved: every object is placed again.
    void _viewChanged();
    /// A watched object moved or turned current (or, without a sender, any may have).
    void _objectChanged();
    void _rowsChanged();
    void _onRefilterTimeout();

private:
    /// The map's `fromCoordinate(QGeoCoordinate, bool)`; invalid when it has none.
    static QMetaMethod _fromCoordinateMethod(const QObject *map);
    QObject *_objectAt(int sourceRow) const;
    /// Whether an object passes whatever the view: no place of its own, or current.
    bool _alwaysShown(QObject *object) const;
    QGeoCoordinate _markerCoordinate(const QObject *object) const;
    void _updateCount();

    /// Where an object stood when last looked at.
    struct Place
    {
        bool shownAnywhere = false;
        /// Whether it has a place on the screen (`point`); a marker shown anywhere has one too
        /// while its coordinate is known, so that the others keep clear of it.
        bool placed = false;
        QPointF point;
        /// A raised marker's foot on the screen: the marker covers the line from `point` to it.
        bool hasFoot = false;
        QPointF foot;
    };
    /// Whether a placed object's marker lies in `viewport`.
    static bool _inViewport(const Place &place, const QRectF &viewport);
    /// A raised marker's place on the view of `projection`.
    Place _raisedPlaceOf(QObject *object, const QGeoCoordinate &coordinate, const MapScreenProjection &projection) const;
    /// The altitude (metres above sea level) a raised marker stands at, NaN while unknown.
    double _raisedAltitude(const QObject *object) const;
    Place _placeOf(QObject *object, QQuickItem *mapItem, const QMetaMethod &fromCoordinate) const;
    /// The size of the map's view: the item's, or the projection's.
    QSizeF _mapSize() const;
    /// The objects of rows `first`..`last` (or of every row) to be placed again at the next
    /// working out; the mark* forms also ask for one.
    void _noteRowsChanged(int first, int last);
    void _noteAllChanged();
    void _markRowsChanged(int first, int last);
    void _markAllChanged();
    /// Marks every object changed once after an announcement of the list's owner.
    void _takeAnnouncedChange();
    /// Looks at changed objects until `deadlineNs` (none: all of them); true when none is left.
    bool _placeChangedObjects(qint64 deadlineNs);
    /// Works out the rows that pass from the places kept. With `filterAgain`, every row is
    /// filtered again (not reset), whatever passed before.
    void _applyPlaces(bool filterAgain = false);
    /// Places every changed object and works out the rows now (see _applyPlaces).
    void _refilterNow(bool filterAgain);

    QPointer<QObject> _map;
    QMetaObject::Connection _cameraConnection;
    double _margin = 0.0;
    QSizeF _markerSize;
    bool _passesHome = true;
    bool _passesAll = false;
    bool _markersRaised = false;
    double _heightBias = 0.0;
    QVariant _representatives;
    QPointer<MissionMarkerGroups> _markerGroups;
    QMetaObject::Connection _markerGroupsConnection;
    int _objectRole = -1;
    QSet<const QObject *> _accepted;
    /// The objects of the rows as last looked at, and those to look at again (their rows are
    /// new, or they moved, or the camera did).
    QHash<const QObject *, Place> _places;
    QSet<QObject *> _changed;
    /// The objects' announcer told of a change of some of them since the last working out.
    bool _announcedChange = false;
    /// The map's size when the places were worked out: placed again when it differs.
    QSizeF _placedMapSize;
    /// The rows shown whatever their place (patterns, the current item) at the last working out:
    /// an item turning current or no longer current outside the view changes what passes too.
    QSet<const QObject *> _shownAnywhere;
    /// The objects' properties are read by index.
    mutable ObjectPropertyReader _properties;
    ObjectSignalWatch _objectWatch{this,
                                   "_objectChanged()",
                                   {"coordinateChanged(QGeoCoordinate)", "isCurrentItemChanged(bool)", "hasCurrentChildItemChanged(bool)",
                                    "specifiesCoordinateChanged()", "launchCoordinateChanged(QGeoCoordinate)",
                                    "coordinate1Changed(QGeoCoordinate)", "coordinate2Changed(QGeoCoordinate)",
                                    // Where a raised marker stands.
                                    "amslEntryAltChanged(double)", "amslEntryAltChanged()", "terrainAltitudeChanged(double)",
                                    "terrainAltitudeChanged()", "coord1AMSLAltChanged()", "coord2AMSLAltChanged()"}};
    QTimer *_refilterTimer = nullptr;
    /// A working out due right after other long work of the GUI thread (the plan that brought
    /// the rows, a recalculation) waits for a later pass of the event loop.
    EventLoopShare::GiveWay _giveWay;
    int _lastCount = 0;
};
