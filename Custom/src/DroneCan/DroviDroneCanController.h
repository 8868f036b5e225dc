#pragma once

// A DroneCAN session on one CAN port of the active aircraft, tunnelled through the autopilot's
// MAVLink CAN forwarding: it keeps forwarding alive, listens to the node status broadcasts, takes
// a free node id of its own and talks to one selected module at a time (identity, parameter
// list, verified writes, save, restart). Everything runs on the GUI thread; only the final
// message writes go through the vehicle's thread-safe send.

#include "DroviCanNode.h"
#include "DroviCanTunnel.h"
#include "DroviDroneCanCodec.h"
#include "MOXLoggingCategory.h"
#include "ScheduledTask.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>

#include <array>
#include <functional>
#include <memory>

MOX_DECLARE_LOGGING_CATEGORY(DroviDroneCanControllerLog)

class DroviDroneCanParameter;
class Fact;
class LinkInterface;
class QmlObjectListModel;
class RuntimeScheduler;
class Vehicle;

Q_MOC_INCLUDE("QmlObjectListModel.h")
Q_MOC_INCLUDE("Vehicle.h")

namespace DroviDroneCan {

struct NodeState {
    qint64 lastStatusMs = 0;
    uint32_t uptime = 0;
    uint8_t mode = 0;
};

struct PendingRequest {
    int dataTypeId = 0; ///< 0: none
    int transferId = 0;
    qint64 sentMs = -1; ///< -1 while its frames are still queued
    bool mutating = false;
    std::function<void(const QByteArray &)> handler;
};

/// Received input the session lets go outside the transfer layer's own checks.
enum class InputDrop {
    Filtered,         ///< a CAN_FRAME of another bus, of no valid length, or no extended data frame
    WrongTarget,      ///< a CAN_FRAME or acknowledgement addressed to another station or component
    UnwantedTransfer, ///< a completed transfer that answers no pending request, or is too long
    MalformedStatus,  ///< a NodeStatus broadcast whose payload is not 7 bytes
};
constexpr int kInputDropReasons = int(InputDrop::MalformedStatus) + 1;

/// The session's time limits; tests shorten the long ones.
struct Timings {
    int tickMs = 100;
    int transmitMs = 5;
    int renewalMs = 2000;
    int acknowledgementTimeoutMs = 4000;
    int nodeIdChoiceMs = 3100;
    int onlineWindowMs = 3000;
    int requestSpacingMs = 80;
    int responseTimeoutMs = 1800;
    int restartDeadlineMs = 10000;
};

/// Hands one finished message to the session link; false when it could not be sent.
using LinkSender = std::function<bool(Vehicle *vehicle, LinkInterface *link, const mavlink_message_t &message)>;

} // namespace DroviDroneCan

class DroviDroneCanController : public QObject, private DroviCan::TransferListener
{
    Q_OBJECT
    Q_PROPERTY(Vehicle *vehicle READ vehicle NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY changed)
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY changed)
    Q_PROPERTY(quint64 generation READ generation NOTIFY changed)
    Q_PROPERTY(int clientNode READ clientNode NOTIFY changed)
    Q_PROPERTY(int selectedNode READ selectedNode NOTIFY changed)
    Q_PROPERTY(QString identity READ identity NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QVariantList nodes READ nodes NOTIFY changed)
    Q_PROPERTY(QmlObjectListModel *parameters READ parameters CONSTANT)

public:
    explicit DroviDroneCanController(QObject *parent = nullptr);
    /// The session's timers and clock run on scheduler (a scheduler on the Qt event loop when null).
    DroviDroneCanController(const DroviDroneCan::Timings &timings, QObject *parent, RuntimeScheduler *scheduler = nullptr);
    ~DroviDroneCanController() override;

    Vehicle *vehicle() const { return _vehicle.data(); }
    bool available() const;
    bool active() const { return _active; }
    bool busy() const { return _busy; }
    bool canWrite() const;
    bool unsaved() const;
    quint64 generation() const { return _generation; }
    int clientNode() const { return _node.localNodeId(); }
    int selectedNode() const { return _selectedNode; }
    QString identity() const;
    QString message() const { return _message; }
    QVariantList nodes() const;
    QmlObjectListModel *parameters() const { return _parameters; }

    Q_INVOKABLE bool start(int port);
    Q_INVOKABLE void stop();
    Q_INVOKABLE bool readNode(int node);
    Q_INVOKABLE bool writeParameter(DroviDroneCanParameter *fact, const QString &text, quint64 generation, bool hex = false);
    Q_INVOKABLE bool save();
    Q_INVOKABLE bool restart(quint64 generation);

    /// Frames dropped by the transfer layer since the session started, by reason.
    int droppedFrames(DroviCan::RxResult reason) const { return _node.count(reason); }
    /// Input dropped before or after the transfer layer since the session started, by reason.
    int droppedInput(DroviDroneCan::InputDrop reason) const { return _inputDrops.at(size_t(reason)); }
    /// Replaces the final send (the vehicle's thread-safe send); a null sender restores it.
    void setLinkSender(DroviDroneCan::LinkSender sender);

signals:
    void changed();

private:
    using Handler = std::function<void(const QByteArray &)>;

    // session
    void _setVehicle(Vehicle *vehicle);
    void _vehicleStateChanged();
    bool _sessionUsable() const;
    bool _nodeOnline(int node) const;
    void _sendForwarding(int bus);
    DroviCanTunnel::Addressing _addressing() const;
    void _tick();
    void _mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message);
    void _sendNextFrame();
    void _request(int dataTypeId, const QByteArray &payload, bool mutating, const Handler &handler);
    void _sendRequest(int dataTypeId, const QByteArray &payload, bool mutating, const Handler &handler);
    void _finish(const QString &message);
    void _stopSession(const QString &message);
    void _resetNode();
    qint64 _now() const;

    // DroviCan::TransferListener
    std::optional<uint64_t> acceptTransfer(const DroviCan::TransferHeader &header) override;
    void transferReceived(const DroviCan::Transfer &transfer) override;
    void _nodeStatus(int node, const QByteArray &payload);
    void _dropInput(DroviDroneCan::InputDrop reason);

    // node operations
    void _challenge(const std::function<void()> &next);
    void _get(const QByteArray &name, const std::function<void(const DroviDroneCan::Parameter &)> &handler,
              const DroviDroneCan::Value &value);
    void _readIndex();
    void _identityResponse(const QByteArray &payload);
    void _indexResponse(const QByteArray &payload);
    void _saveResponse(const QByteArray &payload);
    void _restartResponse(const QByteArray &payload);
    bool _uniqueIdUsable() const;

    const DroviDroneCan::Timings _timings;
    QPointer<Vehicle> _vehicle;
    QPointer<Vehicle> _forwardingVehicle; ///< null once that vehicle is gone
    Vehicle *_registryKey = nullptr;      ///< its entry in the forwarding registry
    std::weak_ptr<LinkInterface> _sessionLink;
    QPointer<Fact> _driverFact;
    QPointer<Fact> _protocolFact;
    int _driverIndex = 0;
    QList<QMetaObject::Connection> _vehicleConnections;

    DroviCan::Node _node;
    DroviDroneCan::LinkSender _send;
    RuntimeScheduler *_scheduler = nullptr;
    qint64 _clockStartUs = 0;
    ScheduledTask _tickTask;
    ScheduledTask _transmitTask;
    qint64 _lastFrameUs = -1; ///< the scheduler's time of the last CAN frame sent, -1 before any

    QMap<int, DroviDroneCan::NodeState> _nodeTable;
    QHash<int, uint8_t> _transferIds;
    DroviDroneCan::PendingRequest _pending;
    std::array<int, DroviDroneCan::kInputDropReasons> _inputDrops{};
    quint64 _generation = 0;

    int _port = 1;
    int _selectedNode = 0;
    int _nextIndex = 0;
    QByteArray _uniqueId;
    QByteArray _nodeName;
    bool _listComplete = false;
    QSet<QByteArray> _unsavedIds;
    QmlObjectListModel *_parameters = nullptr;
    QHash<QByteArray, DroviDroneCanParameter *> _nameIndex;

    bool _active = false;
    bool _acknowledged = false;
    bool _busy = false;
    qint64 _lastForwardingMs = 0;
    qint64 _firstAcknowledgementMs = 0;
    qint64 _restartDeadlineMs = 0;
    QString _message;

    static QHash<Vehicle *, DroviDroneCanController *> _forwardingRegistry;
};
