#pragma once

// The station's side of the MAVLink mission protocol for one item type of one vehicle (mission,
// geofence or rally points, fixed by MAV_MISSION_TYPE at construction). One transaction runs at
// a time:
//  - read: MISSION_REQUEST_LIST, MISSION_COUNT, one MISSION_REQUEST_INT per item answered by
//    MISSION_ITEM_INT, then the station's MISSION_ACK;
//  - write: MISSION_COUNT, one MISSION_ITEM_INT per MISSION_REQUEST(_INT) of the vehicle, in
//    whatever order and as often as it asks, ended by the vehicle's MISSION_ACK;
//  - remove all: MISSION_CLEAR_ALL answered by MISSION_ACK.
// A single acknowledgement timer drives every step (250 ms while a requested item is awaited,
// 1500 ms otherwise); a silent step is repeated at most five times. Every failure is one error
// signal followed by the end of the transaction, so listeners always see a completion signal.
//
// Only messages of the vehicle's own component, addressed to this station (or broadcast) and of
// this manager's mission type take part in a transfer.

#include "LinkEarlyAnswers.h"
#include "LinkEarlyAnswerHold.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "PlanTransferAnswer.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <optional>

class LinkInterface;
class MissionItem;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(PlanManagerLog)

class PlanManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int ackTimeoutMs = 1500;
    static constexpr int itemAckTimeoutMs = 250;
    static constexpr int maxRetries = 5;
    /// MISSION_COUNT carries 16 bits: longer lists are refused before anything is sent.
    static constexpr int maxItemCount = 65535;

    enum ErrorCode_t {
        ErrorInternal = 0,
        ErrorNoResponse = 1,
        ErrorProtocol = 2,
        ErrorRequestRange = 3,
        ErrorVehicleRejected = 5,
        ErrorRetriesExhausted = 7,
    };
    Q_ENUM(ErrorCode_t)

    enum AckType_t { AckNone, AckCount, AckItem, AckRequest, AckClearAll, AckGuided };
    enum TransactionType_t { NoTransaction, ReadTransaction, WriteTransaction, RemoveAllTransaction };

    PlanManager(Vehicle *vehicle, MAV_MISSION_TYPE planType);
    ~PlanManager() override;

    MAV_MISSION_TYPE planType() const { return _planType; }
    bool inProgress() const { return _transaction != NoTransaction; }
    /// Items last read from or successfully written to the vehicle (owned by the manager; valid
    /// until the next read or remove-all starts or the next write succeeds).
    const QList<MissionItem *> &missionItems() const { return _missionItems; }
    int currentIndex() const { return _currentIndex; }
    int lastCurrentIndex() const { return _lastCurrentIndex; }

    /// Starts a read; refused for the offline-editing vehicle and while a transaction runs.
    void loadFromVehicle();
    /// Starts a write; the manager adopts every item of the list (except when refused while a
    /// transaction runs). For a vehicle without a home item (PX4 and generic) the first item of
    /// a mission is the station's home position and is not sent.
    void writeMissionItems(const QList<MissionItem *> &missionItems);
    /// For a plan of `count` items (the station's home first) that is too long to send: the
    /// write's failure told as writeMissionItems tells it, before the items are made; true then.
    bool refuseOverlongWrite(qsizetype count);
    /// Clears every item of this type on the vehicle; ignored while a transaction runs.
    virtual void removeAll();

    /// A message of the vehicle. The vehicle calls its plan managers directly, and only with
    /// the messages takesMessage() names.
    virtual void mavlinkMessageReceived(const mavlink_message_t &message);
    /// Whether mavlinkMessageReceived of any plan manager (the mission manager's included) looks
    /// at messages of this id: keep it in step with those handlers.
    static bool takesMessage(uint32_t messageId);

    /// Steps of transfers the link's reading thread sent as the vehicle's frame was read (item
    /// requests and the download's ACK, items of an upload), taken in since the manager was made.
    int stepsSentAsRead() const { return _stepsSentAsRead; }

    /// Test seam: shorter acknowledgement waits.
    void setAckTimeouts(int itemTimeoutMs, int otherTimeoutMs);

    /// The text of a MAV_MISSION_RESULT followed by the detail of the last requested item.
    QString missionResultToString(MAV_MISSION_RESULT result) const;

signals:
    void newMissionItemsAvailable(bool removeAllRequested);
    /// After every read, successful or not, once the derived manager has decoded the items.
    void loadComplete();
    void inProgressChanged(bool inProgress);
    void error(int errorCode, const QString &errorMsg);
    void currentIndexChanged(int currentIndex);
    void lastCurrentIndexChanged(int lastCurrentIndex);
    void progressPctChanged(double progressPercentPct);
    void removeAllComplete(bool error);
    void sendComplete(bool error);
    void resumeMissionReady();
    void resumeMissionUploadFail();

protected:
    void _setTransactionInProgress(TransactionType_t type);
    void _deleteWriteItems();
    void _writeMissionItemsWorker();
    void _failOverlongWrite(qsizetype count);
    void _startAckTimeout(AckType_t ack);
    bool _sendHomeAsFirstItem() const;
    /// Packs and sends a message on the vehicle's primary link; false without one.
    using Packer = std::function<void(uint8_t channel, uint32_t systemId, uint8_t componentId, mavlink_message_t *message)>;
    bool _send(const char *operation, const Packer &packer);
    uint8_t _targetSystem() const;
    bool _isForThisStation(const mavlink_message_t &message, uint8_t targetSystem, uint8_t targetComponent) const;
    QString _prefix() const;

    Vehicle *_vehicle = nullptr;
    MAV_MISSION_TYPE _planType = MAV_MISSION_TYPE_MISSION;
    QTimer _ackTimer;
    AckType_t _expectedAck = AckNone;
    int _retryCount = 0;
    TransactionType_t _transaction = NoTransaction;
    bool _resumeMissionPending = false;
    QList<int> _pendingWriteSeqs;
    QList<int> _pendingReadSeqs;
    int _lastRequestedSeq = -1;
    int _readCount = -1;
    QList<MissionItem *> _missionItems;
    QList<MissionItem *> _writeItems;
    int _currentIndex = -1;
    int _lastCurrentIndex = -1;
    int _itemAckTimeoutMs = itemAckTimeoutMs;
    int _otherAckTimeoutMs = ackTimeoutMs;
    double _progressShown = -1;  ///< the progress last announced (-1: none yet)
    /// Announces a transfer's progress when it moved by progressStep or more since the last
    /// announcement, and always its start (0) and end (1): a transfer of thousands of items
    /// updates the views that show it a hundred times, not once for every item.
    void _announceProgress(double fraction);
    static constexpr double progressStep = 0.01;

private slots:
    void _ackTimeout();

private:
    bool _checkForExpectedAck(AckType_t type);
    void _requestList();
    void _requestNextMissionItem();
    void _sendItemRequest(uint16_t seq);
    void _writeMissionCount();
    void _sendMissionItem(int seq);
    void _writeMissionItem(int seq);
    // A download's next request, and the item an upload's request asks for, go out the moment
    // the vehicle's frame is read off a link that reads on this thread during a transfer (its
    // early-answer rule), ahead of the frame's way through the message path; the frame then
    // arrives as usual and is handled in full, without sending the answer a second time.
    void _setEarlyAnswers(bool on);
    bool _answerEarly(const mavlink_message_t &message);
    /// Whether the frame is the one answered early (and forgets it).
    bool _takeAnsweredEarly(const mavlink_message_t &message);
    std::optional<LinkEarlyAnswers::FrameKey> _answeredEarly;
    LinkEarlyAnswerHold _earlyAnswerHold{this};
    // On a link that reads on a thread of its own the same steps leave from that thread
    // (PlanTransferAnswer) instead, and the manager takes in what it sent.
    PlanTransferAnswer::Ids _transferAnswerIds() const;
    void _armDownloadAnswer(int seq);
    void _armUploadAnswer();
    /// Whether the step after the frame left from the reading thread; counts it as sent.
    bool _takeSentForItem(int seq, int step);
    bool _takeSentForRequest(const mavlink_message_t &message);
    void _countSentAsRead();
    void _countFramesSentByLink();
    int _framesSentByLinkCounted = 0;
    std::shared_ptr<PlanTransferAnswer> _transferAnswer = std::make_shared<PlanTransferAnswer>();
    LinkWorkerAnswerHold _transferAnswerHold{_transferAnswer.get()};
    int _stepsSentAsRead = 0;
    mavlink_mission_item_int_t _itemFrame(int seq) const;
    void _removeAllWorker();
    void _sendReadAck();
    void _handleMissionCount(const mavlink_message_t &message);
    void _handleMissionItem(const mavlink_message_t &message);
    void _handleMissionRequest(const mavlink_message_t &message);
    void _handleMissionAck(const mavlink_message_t &message);
    void _fail(ErrorCode_t code, const QString &text);
    void _endTransaction(bool success, bool guidedWrite = false);
    void _clearMissionItems();
    QString _lastRequestDetail(MAV_MISSION_RESULT result) const;
    static QString _ackTypeToString(AckType_t type);
};
