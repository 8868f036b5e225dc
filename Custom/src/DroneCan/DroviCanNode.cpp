#include "DroviCanNode.h"

namespace DroviCan {

Node::Node(int poolBytes, int maxPayload)
    : _poolBlocks(poolBytes / kBlockSize)
    , _maxPayload(maxPayload)
{
}

void Node::init(uint8_t localNodeId, TransferListener *listener)
{
    _localNodeId = localNodeId;
    _listener = listener;
    _tx.clear();
    _rx.clear();
    _rxBlocks = 0;
    _counts.fill(0);
}

int Node::usedBlocks() const
{
    return int(_tx.size()) + _rxBlocks;
}

int Node::_blocksFor(qsizetype payloadBytes)
{
    return 1 + int((payloadBytes + kBlockSize - 1) / kBlockSize);
}

uint64_t Node::_key(const TransferHeader &header)
{
    return (uint64_t(header.dataTypeId) << 24) | (uint64_t(header.sourceNodeId) << 16)
        | (uint64_t(header.destinationNodeId) << 8) | uint64_t(header.kind);
}

bool Node::submitRequest(uint8_t destination, uint64_t signature, uint16_t dataTypeId, uint8_t &transferId,
                         uint8_t priority, QByteArrayView payload)
{
    if (_localNodeId == 0) {
        return false;
    }
    const TransferHeader header{priority, dataTypeId, TransferKind::Request, _localNodeId, destination};
    const std::optional<QList<Frame>> frames = splitTransfer(header, transferId, signature, payload);
    if (!frames || (usedBlocks() + frames->size() > _poolBlocks)) {
        return false;
    }
    for (const Frame &frame : *frames) {
        _tx.push_back(frame);
    }
    transferId = uint8_t((transferId + 1) & 0x1F);
    return true;
}

void Node::popTx()
{
    if (!_tx.empty()) {
        _tx.pop_front();
    }
}

void Node::clearTx()
{
    _tx.clear();
}

void Node::cleanupStaleTransfers(uint64_t nowUs)
{
    for (auto it = _rx.begin(); it != _rx.end();) {
        if ((nowUs > it->startUs) && (nowUs - it->startUs > kTransferTimeoutUs)) {
            _rxBlocks -= _blocksFor(it->payload.size());
            it = _rx.erase(it);
        } else {
            ++it;
        }
    }
}

RxResult Node::handleFrame(const Frame &frame, uint64_t timestampUs)
{
    const RxResult result = _handle(frame, timestampUs);
    _counts[size_t(result)] += 1;
    return result;
}

RxResult Node::_handle(const Frame &frame, uint64_t timestampUs)
{
    if (((frame.id & (kExtendedFrameFlag | kRemoteRequestFlag | kErrorFrameFlag)) != kExtendedFrameFlag)
        || (frame.length < 1) || (frame.length > kFrameDataSize)) {
        return RxResult::Malformed;
    }
    const TransferHeader header = decodeIdentifier(frame.id & kIdentifierMask);
    if ((header.kind != TransferKind::Broadcast) && ((_localNodeId == 0) || (header.destinationNodeId != _localNodeId))) {
        return RxResult::Ignored;
    }
    const TailByte tail = TailByte::decode(frame.data[frame.length - 1]);
    const QByteArrayView data(reinterpret_cast<const char *>(frame.data.data()), frame.length - 1);
    const uint64_t key = _key(header);

    if (tail.startOfTransfer) {
        // A new start replaces whatever was left of an earlier transfer on the same key.
        if (auto old = _rx.find(key); old != _rx.end()) {
            _rxBlocks -= _blocksFor(old->payload.size());
            _rx.erase(old);
        }
        if (tail.toggle) {
            return RxResult::ToggleError;
        }
        const std::optional<uint64_t> signature = _listener ? _listener->acceptTransfer(header) : std::nullopt;
        if (!signature) {
            return RxResult::NotAccepted;
        }
        if (tail.endOfTransfer) {
            return _deliver(header, tail.transferId, timestampUs, data.toByteArray());
        }
        if (frame.length != kFrameDataSize) {
            return RxResult::Malformed;
        }
        if (usedBlocks() + _blocksFor(data.size() - 2) > _poolBlocks) {
            return RxResult::OutOfMemory;
        }
        RxState state;
        state.header = header;
        state.transferId = tail.transferId;
        state.nextToggle = true;
        state.crc = uint16_t(uint8_t(data.at(0)) | (uint16_t(uint8_t(data.at(1))) << 8));
        state.signature = *signature;
        state.startUs = timestampUs;
        state.payload = data.sliced(2).toByteArray();
        _rxBlocks += _blocksFor(state.payload.size());
        _rx.insert(key, state);
        return RxResult::Buffered;
    }

    auto it = _rx.find(key);
    if ((it == _rx.end()) || (it->transferId != tail.transferId)
        || ((timestampUs > it->startUs) && (timestampUs - it->startUs > kTransferTimeoutUs))) {
        return RxResult::MissedStart;
    }
    if (tail.toggle != it->nextToggle) {
        return RxResult::ToggleError;
    }
    const auto drop = [this, &it]() {
        _rxBlocks -= _blocksFor(it->payload.size());
        _rx.erase(it);
    };
    if (!tail.endOfTransfer && (frame.length != kFrameDataSize)) {
        drop();
        return RxResult::Malformed;
    }
    const qsizetype grown = it->payload.size() + data.size();
    if (grown > _maxPayload) {
        drop();
        return RxResult::TooLong;
    }
    const int extraBlocks = _blocksFor(grown) - _blocksFor(it->payload.size());
    if (usedBlocks() + extraBlocks > _poolBlocks) {
        drop();
        return RxResult::OutOfMemory;
    }
    _rxBlocks += extraBlocks;
    it->payload.append(data.data(), data.size());
    it->nextToggle = !it->nextToggle;
    if (!tail.endOfTransfer) {
        return RxResult::Buffered;
    }
    const RxState state = *it;
    drop();
    if (transferCrc(state.signature, state.payload) != state.crc) {
        return RxResult::CrcError;
    }
    return _deliver(state.header, state.transferId, state.startUs, state.payload);
}

RxResult Node::_deliver(const TransferHeader &header, uint8_t transferId, uint64_t timestampUs, QByteArray payload)
{
    if (payload.size() > _maxPayload) {
        return RxResult::TooLong;
    }
    if (_listener) {
        _listener->transferReceived(Transfer{header, transferId, timestampUs, std::move(payload)});
    }
    return RxResult::Completed;
}

} // namespace DroviCan
