#pragma once

// A mission, fence or rally transfer's next step sent on the link's reading thread the moment
// the vehicle's frame is read (a LinkWorkerAnswers rule), while the GUI thread may still be
// busy with the frames before it, the display or its timers:
//  - a download: the vehicle's MISSION_COUNT (of at least one item) is answered with the
//    MISSION_REQUEST_INT of the first item, the expected MISSION_ITEM_INT with the request of
//    the next sequence number, the last item with the download's MISSION_ACK;
//  - an upload: a MISSION_REQUEST_INT or MISSION_REQUEST for an item of the list is answered
//    with that item's MISSION_ITEM_INT, as often as the vehicle asks.
// Each answer is noted. The plan manager takes a note in when the frame it answered comes the
// usual way (timer, the retry count, progress) instead of sending the step again; a frame the
// rule did not answer the manager answers itself. Timeouts, retries and giving up stay with the
// manager.

#include "LinkEarlyAnswers.h"
#include "MAVLinkLib.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>

#include <deque>
#include <optional>
#include <vector>

class PlanTransferAnswer
{
public:
    /// Whose frames are answered, and how the answers are sent.
    struct Ids {
        uint32_t vehicleId = 0;
        uint8_t vehicleCompId = 0;
        uint32_t stationId = 0;
        uint8_t stationCompId = 0;
        uint8_t channel = 0;
        uint8_t planType = 0;
    };
    /// What a download's note says was sent for an item: the next request, or the ACK.
    static constexpr int ackSent = -1;
    /// At most this many answers wait to be taken in; beyond, frames are left to the manager.
    /// A whole transfer fits (a count is 16 bits): the GUI thread takes in an item more slowly
    /// than a vehicle on a fast link answers a request, and a transfer held back until the
    /// manager had caught up went at the GUI thread's pace instead of the link's. The bound
    /// only stops a vehicle that asks for items again and again from growing the notes.
    static constexpr size_t maxNoted = 65536;

    /// The fields the two forms of an item request share (MISSION_REQUEST_INT, MISSION_REQUEST).
    struct ItemRequest {
        uint8_t targetSystem = 0;
        uint8_t targetComponent = 0;
        uint8_t missionType = 0;
        int seq = 0;
    };
    /// Any thread: the request `message` (MISSION_REQUEST_INT, or else MISSION_REQUEST) asks for.
    static ItemRequest readItemRequest(const mavlink_message_t &message);

    /// GUI thread: the download asked for the list; its count is answered with the request for
    /// the first item, and the download goes on as armDownload's.
    void armList(const Ids &ids);
    /// GUI thread: the download asked for `inFlight` of `count` items; its item is answered with
    /// the request for the next one, and so on.
    void armDownload(const Ids &ids, int inFlight, int count);
    /// GUI thread: the upload's items in order, as they are sent. Each is packed into its frame
    /// here, once: a request is answered with a copy of that frame given the channel's next
    /// sequence number and its checksum, without packing or allocating anything.
    void armUpload(const Ids &ids, std::vector<mavlink_mission_item_int_t> items);
    void disarm();

    /// Reading thread: the bytes answering `message`, empty when it is not answered.
    QByteArray answer(const mavlink_message_t &message);

    /// GUI thread, download: whether the first item was asked for on a count of `count` items
    /// (forgetting it).
    bool takeSentForCount(int count);
    /// GUI thread, download: what was sent for item `seq` (the sequence number asked for, or
    /// ackSent), forgetting it and the notes before it; nothing when the item was not answered.
    std::optional<int> takeSentForItem(int seq);
    /// GUI thread, upload: whether the request was answered (forgetting it and the notes before).
    bool takeSentForRequest(const LinkEarlyAnswers::FrameKey &request);

    /// Reading thread: the answer returned last was not sent; its note is forgotten, so the
    /// manager sends it itself when it takes the vehicle's frame in.
    void unsent();

    /// Answers sent since the rule was made.
    int sentCount() const;

private:
    enum class Mode { Idle, List, Download, Upload };
    bool _addressedToStation(const mavlink_message_t &message, uint8_t targetSystem, uint8_t targetComponent) const;
    QByteArray _answerCount(const mavlink_message_t &message);
    QByteArray _answerItem(const mavlink_message_t &message);
    QByteArray _answerRequest(const mavlink_message_t &message);
    /// The upload's frames packed as the channel sends now; false (nothing prepared) when the
    /// channel signs its frames, which are then packed one by one as asked for.
    bool _prepareUploadFrames();
    /// Whether the channel does not sign its frames and (`sameVersion`) still sends the MAVLink
    /// version the frames were prepared in.
    bool _preparedFitChannel(bool sameVersion = true) const;
    /// The prepared frame of item `seq` with the channel's next sequence number, in _reply.
    const QByteArray &_preparedFrame(int seq);

    mutable QMutex _mutex;
    Mode _mode = Mode::Idle;
    Ids _ids;
    int _inFlight = -1;
    int _count = 0;
    std::vector<mavlink_mission_item_int_t> _items;
    /// One packed frame per item, preparedStride bytes apart, and each one's length (none: not
    /// prepared) and the offset of its sequence number.
    static constexpr size_t preparedStride = MAVLINK_MAX_HEADER_LEN + MAVLINK_MSG_ID_MISSION_ITEM_INT_LEN + MAVLINK_NUM_CHECKSUM_BYTES;
    std::vector<uint8_t> _prepared;
    std::vector<uint8_t> _preparedLengths;
    uint8_t _preparedSeqOffset = 0;
    bool _preparedMavlink1 = false;
    /// The bytes of the last answer, written over for the next (shared only until it is sent).
    QByteArray _reply;
    struct ItemNote {
        int answered = 0;
        int asked = 0;
    };
    std::deque<ItemNote> _itemNotes;
    std::deque<LinkEarlyAnswers::FrameKey> _requestNotes;
    std::optional<int> _countNote;  ///< the count whose first item was asked for
    int _sentCount = 0;
    enum class Noted { Nothing, Count, Item, Request };
    Noted _notedLast = Noted::Nothing;  ///< where the answer returned last was noted
};
