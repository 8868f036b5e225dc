#pragma once

// The flown tracks of the fleet map as a list model: each aircraft's track in pieces of at most
// `pieceLength` points that follow on from each other (a piece begins at the last point of the
// one before), one row per piece. A point the track adds or moves changes only its newest piece;
// the pieces that changed are announced together at `flush` (the map's tick), so a view takes in
// at most one piece per moving aircraft a tick, whatever the flight's length. A track keeps at
// most `maxPieces` pieces: when a new piece would make more, the two oldest finished pieces of the
// same thinning are joined into one holding every other of their points, so the whole flight
// stays drawn, its older parts more coarsely, in a bounded number of points.
// GUI thread only.

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class TrajectoryPoints;
class Vehicle;

class DroviFleetTracksModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    /// While true, the tracks of every vehicle of the vehicle manager are followed.
    Q_PROPERTY(bool followVehicles READ followVehicles WRITE setFollowVehicles NOTIFY followVehiclesChanged)
    /// While true, changed pieces are announced once a second (`flush`); while false they wait.
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    /// Points handed to views so far: the points of every piece inserted, reset or announced as
    /// changed (what a view copies and projects).
    Q_PROPERTY(qint64 pointsHanded READ pointsHanded NOTIFY flushed)

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        VehicleIdRole,
    };

    static constexpr int kDefaultPieceLength = 200;
    static constexpr int kDefaultMaxPieces = 8;

    explicit DroviFleetTracksModel(QObject *parent = nullptr);
    ~DroviFleetTracksModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool followVehicles() const { return _followVehicles; }
    void setFollowVehicles(bool follow);
    bool live() const { return _live; }
    void setLive(bool live);
    qint64 pointsHanded() const { return _pointsHanded; }

    /// Piece length and piece count for tracks added afterwards (at least 2 each).
    void setPieceLimits(int pieceLength, int maxPieces);

    /// Follows `trajectory` as the track of `vehicleId` (a track of that id before is dropped).
    void addTrack(int vehicleId, TrajectoryPoints *trajectory);
    void removeTrack(int vehicleId);

    /// The track of `vehicleId` as its pieces hold it.
    QList<QList<QGeoCoordinate>> pieces(int vehicleId) const;
    /// Announces the pieces changed since the last flush.
    Q_INVOKABLE void flush();

signals:
    void followVehiclesChanged();
    void liveChanged();
    void flushed();

private:
    struct Piece {
        QList<QGeoCoordinate> points;
        int thinning = 0; ///< how often its points were halved
    };
    struct Track {
        int vehicleId = 0;
        QPointer<TrajectoryPoints> trajectory;
        QList<Piece> pieces;
        QList<QMetaObject::Connection> connections;
    };

    int _trackIndex(int vehicleId) const;
    int _firstRow(int trackIndex) const;
    void _vehicleAdded(Vehicle *vehicle);
    void _vehicleRemoved(Vehicle *vehicle);
    void _reload(int vehicleId);
    void _addPoint(int vehicleId, const QGeoCoordinate &coordinate);
    void _moveLastPoint(int vehicleId, const QGeoCoordinate &coordinate);
    /// Appends to `track` without telling views (a reload).
    void _appendQuietly(Track &track, const QGeoCoordinate &coordinate);
    /// Joins pairs of pieces until the track holds at most _maxPieces, telling views.
    void _bound(int trackIndex);
    /// The older of the two pieces to join next.
    static int _joinAt(const QList<Piece> &pieces);
    static Piece _joined(const Piece &older, const Piece &newer);
    void _markChanged(int trackIndex, int piece);

    QList<Track> _tracks;
    /// Changed pieces by vehicle id and piece index, announced at the next flush.
    QSet<QPair<int, int>> _changed;
    int _pieceLength = kDefaultPieceLength;
    int _maxPieces = kDefaultMaxPieces;
    bool _followVehicles = false;
    bool _live = true;
    qint64 _pointsHanded = 0;
    QTimer _flushTimer;
    QList<QMetaObject::Connection> _managerConnections;
};
