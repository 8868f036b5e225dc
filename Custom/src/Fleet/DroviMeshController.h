#pragma once

// The state of the reruzaraz mesh radio network for the operator: polls the HTTP management
// interface of one radio (the source node) for the network's state document, keeps the last
// state that passed every check of the parser, and derives the lists that the topology graph and
// the map overlay draw: the radio nodes, the radio links with the SNR of each direction, and a map
// position for the ground radio and for nodes bound to an aircraft. It only reads: nothing is
// sent to the aircraft and the radios' configuration is not changed.
//
// Polling runs only while the settings enable it ("networkMode" Mesh and "meshShowTopology"): one
// request at a time every 2000 ms, at most 131072 bytes, no proxy, no redirects, aborted after
// 3000 ms. The lists are rebuilt every 250 ms so that records age out and bound aircraft move;
// `changed` follows only a real change. A refused or failed poll keeps the previous state until it
// expires (6000 ms) and shows its message in `status`.
//
// One instance, created by the core plugin. Everything runs on the GUI thread.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "Fleet/DroviMeshBindings.h"
#include "Fleet/DroviMeshState.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviMeshControllerLog)

class DroviSettings;
class MultiVehicleManager;
class QNetworkAccessManager;
class QNetworkReply;
class Vehicle;

class DroviMeshController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by reruzaraz")
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool fresh READ fresh NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QVariantList nodes READ nodes NOTIFY changed)
    Q_PROPERTY(QVariantList links READ links NOTIFY changed)
    Q_PROPERTY(QVariantList mapNodes READ mapNodes NOTIFY changed)
    Q_PROPERTY(QVariantList mapLinks READ mapLinks NOTIFY changed)
    Q_PROPERTY(QVariantList bindings READ bindings NOTIFY bindingsChanged)

public:
    static constexpr int kPollIntervalMs = 2000;
    static constexpr int kRebuildIntervalMs = 250;
    static constexpr int kTransferTimeoutMs = 2500;
    static constexpr int kDeadlineMs = 3000;
    static constexpr int kStateLifetimeMs = 6000;
    static constexpr int kPositionLifetimeMs = 3000;
    static constexpr char kStatePath[] = "/cgi-bin/ipc.cgi";

    /// A monotonic clock in milliseconds.
    using Clock = std::function<qint64()>;

    DroviMeshController(MultiVehicleManager *vehicleManager, DroviSettings *settings, QObject *parent = nullptr);
    ~DroviMeshController() override;

    bool enabled() const;
    bool fresh() const;
    bool busy() const { return !_reply.isNull(); }
    QString status() const;
    QVariantList nodes() const { return _nodes; }
    QVariantList links() const { return _links; }
    QVariantList mapNodes() const;
    QVariantList mapLinks() const;
    QVariantList bindings() const;

    /// Polls now, unless disabled or a request is in flight.
    Q_INVOKABLE void refresh();
    /// Binds the node (1 to 16) to the aircraft with this MAVLink system id, or removes the node's
    /// binding when the id is 0.
    Q_INVOKABLE bool bindVehicle(int nodeId, int vehicleId);

    /// Replaces the monotonic clock (tests drive the ages with it); the current ages restart.
    void setClock(Clock clock);

signals:
    void changed();
    void bindingsChanged();

private:
    void _applySettings();
    void _replyReadyRead(QNetworkReply *reply);
    void _replyFinished(QNetworkReply *reply);
    void _rebuildLists();
    void _bindingsSettingChanged();
    DroviMeshBindings::Bindings _loadBindings() const;
    int _groundNode() const;
    QGeoCoordinate _nodeCoordinate(int nodeId, int vehicleId, int groundNode) const;
    qint64 _stateAgeMs() const;
    void _vehicleAdded(Vehicle *vehicle);
    void _vehicleRemoved(Vehicle *vehicle);
    void _positionMessage(Vehicle *vehicle, const mavlink_message_t &message);

    QPointer<MultiVehicleManager> _vehicleManager;
    QPointer<DroviSettings> _settings;
    QNetworkAccessManager *_network = nullptr;
    QPointer<QNetworkReply> _reply;
    QByteArray _buffer;
    QTimer _pollTimer;
    QTimer _mapTimer;
    DroviMeshState _state;
    Clock _clock;
    qint64 _stateStampMs = -1;                 ///< clock time of the last accepted state; -1: none
    QHash<Vehicle *, qint64> _positionStampMs; ///< clock time of each vehicle's last GLOBAL_POSITION_INT; -1: none
    QVariantList _nodes;
    QVariantList _links;
    QString _error;
};
