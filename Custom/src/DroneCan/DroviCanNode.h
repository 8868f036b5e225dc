#pragma once

// One DroneCAN node on a frame stream: queues the frames of the transfers it sends, one frame at a
// time to the caller, and reassembles the transfers it receives. All memory it holds is counted
// against a fixed pool of 32-byte blocks (a queued frame takes one block; a transfer being
// reassembled one block plus one per 32 payload bytes), so a flood of frames cannot grow it.

#include "DroviCanFrame.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

namespace DroviCan {

/// One completed transfer as the node delivers it.
struct Transfer {
    TransferHeader header;
    uint8_t transferId = 0;
    uint64_t timestampUs = 0; ///< reception time of its first frame
    QByteArray payload;
};

/// What the node asks of its owner while receiving.
class TransferListener
{
public:
    virtual ~TransferListener() = default;
    /// The data type signature when transfers of this kind are wanted, nothing to refuse them.
    virtual std::optional<uint64_t> acceptTransfer(const TransferHeader &header) = 0;
    /// Called synchronously from handleFrame for every completed transfer that was accepted.
    virtual void transferReceived(const Transfer &transfer) = 0;
};

/// The outcome of one received frame.
enum class RxResult {
    Buffered,       ///< a part of a longer transfer
    Completed,      ///< it ended a transfer, which was delivered
    Ignored,        ///< not for this node (a service addressed to another node)
    NotAccepted,    ///< the listener refused the transfer
    Malformed,      ///< not an extended data frame, or a length that no frame of a transfer may have
    MissedStart,    ///< the middle or end of a transfer whose start was not seen (or timed out)
    ToggleError,    ///< a frame out of order or repeated
    CrcError,       ///< the transfer CRC did not match
    TooLong,        ///< the transfer outgrew the largest payload this node takes
    OutOfMemory,    ///< the pool had no room left
};

class Node
{
public:
    /// Stale partial transfers are dropped this long after their first frame.
    static constexpr uint64_t kTransferTimeoutUs = 2'000'000;
    static constexpr int kBlockSize = 32;

    /// poolBytes / 32 blocks; maxPayload bounds one received transfer.
    explicit Node(int poolBytes = 32768, int maxPayload = 1024);

    /// Forgets every queued frame and partial transfer and starts over with the given node id.
    void init(uint8_t localNodeId, TransferListener *listener);
    uint8_t localNodeId() const { return _localNodeId; }
    void setLocalNodeId(uint8_t nodeId) { _localNodeId = nodeId; }

    /// Queues a service request to destination; advances transferId by one modulo 32 when queued.
    /// False (nothing queued) while anonymous, for invalid ids, or when the pool has no room.
    bool submitRequest(uint8_t destination, uint64_t signature, uint16_t dataTypeId, uint8_t &transferId,
                       uint8_t priority, QByteArrayView payload);

    const Frame *peekTx() const { return _tx.empty() ? nullptr : &_tx.front(); }
    void popTx();
    void clearTx();
    int txQueueSize() const { return int(_tx.size()); }

    RxResult handleFrame(const Frame &frame, uint64_t timestampUs);
    /// Drops the partial transfers that started more than kTransferTimeoutUs before nowUs.
    void cleanupStaleTransfers(uint64_t nowUs);

    int usedBlocks() const;
    int pendingReassemblies() const { return int(_rx.size()); }
    /// How many frames ended with each result since init.
    int count(RxResult result) const { return _counts[size_t(result)]; }

private:
    struct RxState {
        TransferHeader header;
        uint8_t transferId = 0;
        bool nextToggle = false;
        uint16_t crc = 0;
        uint64_t signature = 0;
        uint64_t startUs = 0;
        QByteArray payload;
    };

    static uint64_t _key(const TransferHeader &header);
    static int _blocksFor(qsizetype payloadBytes);
    RxResult _handle(const Frame &frame, uint64_t timestampUs);
    RxResult _deliver(const TransferHeader &header, uint8_t transferId, uint64_t timestampUs, QByteArray payload);

    const int _poolBlocks;
    const int _maxPayload;
    uint8_t _localNodeId = 0;
    TransferListener *_listener = nullptr;
    std::deque<Frame> _tx;
    QHash<uint64_t, RxState> _rx;
    int _rxBlocks = 0;
    std::array<int, size_t(RxResult::OutOfMemory) + 1> _counts{};
};

} // namespace DroviCan
