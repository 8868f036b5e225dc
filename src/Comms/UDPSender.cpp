#include "UDPSender.h"
#include "MAVLinkFrameKinds.h"
#include "MAVLinkLib.h"
#include "UDPLink.h"

#include <QtCore/QMutexLocker>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace UDPSenderDetail {

constexpr uint32_t setupSigningMessageId = 256;

} // namespace UDPSenderDetail

UDPSender::UDPSender(const std::shared_ptr<UDPConfiguration> &config, const std::shared_ptr<UDPPeerTable> &peers)
    : _config(config)
    , _peers(peers)
{
}

void UDPSender::setDescriptor(int descriptor)
{
    QMutexLocker locker(&_mutex);
    _descriptor = descriptor;
}

void UDPSender::setResumeReads(const std::function<void()> &resumeReads)
{
    QMutexLocker locker(&_mutex);
    _resumeReads = resumeReads;
}

qint64 UDPSender::signingSetupTarget(const QByteArray &data)
{
    // Cheap test first: a SETUP_SIGNING frame needs its message id bytes somewhere in the block.
    if (!data.contains(QByteArrayView("\x00\x01\x00", 3))) {
        return -1;
    }
    mavlink_message_t buffer{};
    mavlink_status_t status{};
    status.parse_state = MAVLINK_PARSE_STATE_IDLE;
    qint64 target = -1;
    (void) mavlink_parse_buffer(&buffer, &status, reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()),
                                [&target](uint8_t framing, const mavlink_message_t &message) {
                                    if (message.msgid != UDPSenderDetail::setupSigningMessageId) {
                                        return true;
                                    }
                                    // A damaged one is addressed to nobody.
                                    target = framing == MAVLINK_FRAMING_OK ? qint64(mavlink_msg_target_system(&message)) : 0;
                                    return false;
                                });
    if (target < 0 && status.parse_state > MAVLINK_PARSE_STATE_GOT_MSGID2 && buffer.msgid == UDPSenderDetail::setupSigningMessageId) {
        // A SETUP_SIGNING cut short: addressed to nobody.
        target = 0;
    }
    return target;
}

uint8_t UDPSender::addressedSystem(const QByteArray &data)
{
    // Read from the frame header and the message's table entry; nothing is parsed.
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    const std::optional<MAVLinkFrameKinds::FrameHeader> header = MAVLinkFrameKinds::readFrameHeader(bytes, data.size());
    if (!header || !header->plainAddressing || (header->frameBytes != data.size())) {
        // Other incompatibility flags may change the addressing: sent to every peer.
        return 0;
    }
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(header->msgid);
    if (!entry || !(entry->flags & MAV_MSG_ENTRY_FLAG_HAVE_TARGET_SYSTEM) || (entry->target_system_ofs >= header->payloadLength)) {
        // A MAVLink 2 payload ends before trailing zeros: a target beyond it is 0.
        return 0;
    }
    return bytes[header->payloadStart + entry->target_system_ofs];
}

bool UDPSender::awaitsAnswer(const QByteArray &data)
{
    return MAVLinkFrameKinds::awaitsAnswer(data.constData(), data.size());
}

bool UDPSender::_sendDatagram(const QByteArray &data, const QHostAddress &address, quint16 port)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        auto *in = reinterpret_cast<sockaddr_in *>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(v4);
        length = sizeof(sockaddr_in);
    } else {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR raw = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &raw, sizeof(raw));
        in6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
    }
    ssize_t sent = -1;
    do {
        sent = ::sendto(_descriptor, data.constData(), size_t(data.size()), MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&storage), length);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        qCWarning(UDPLinkLog) << "Could Not Send Data - Write Failed!";
        return false;
    }
    return true;
}

UDPSender::Result UDPSender::send(const QByteArray &data)
{
    QMutexLocker locker(&_mutex);
    if (_descriptor < 0) {
        return Result::Disconnected;
    }
    bool sentAny = false;
    if (awaitsAnswer(data)) {
        // A heartbeat, a stream rate request and the like are sent all the time and answered
        // by nobody: with many vehicles, counting them would keep the worker reading every
        // datagram as it comes instead of a busy stream's in one go.
        // The worker learns of the question before it leaves: the answer may come within
        // microseconds, and a worker told only after the send would find it waiting (or, holding
        // its reads back, not be woken by it at all) and take it only once this thread's turn
        // on the core ended.
        _lastQuestionNs.store(UDPSender::steadyNowNs(), std::memory_order_release);
        _questionsSent.fetch_add(1, std::memory_order_acq_rel);
        // The worker is holding its reads back: the answer to this block is read at once.
        if (_readsHeld.exchange(false, std::memory_order_acq_rel) && _resumeReads) {
            _resumeReads();
        }
    }
    const qint64 signingTarget = signingSetupTarget(data);
    if (signingTarget >= 0) {
        // A signing key goes to the vehicle's own established endpoint and nowhere else.
        const std::optional<UDPEndpoint> endpoint = signingTarget > 0 ? _peers->vehicleEndpoint(uint32_t(signingTarget)) : std::nullopt;
        if (endpoint) {
            sentAny = _sendDatagram(data, endpoint->address, endpoint->port);
        } else {
            qCWarning(UDPLinkLog) << "SETUP_SIGNING not sent: no established endpoint of system" << signingTarget;
        }
    } else {
        // Both lists are kept from one send to the next (under the send's lock): a transfer's
        // step sent from the reading thread allocates nothing for them.
        _config->targetEndpoints(_targets);
        // A message addressed to one system goes to the peers that carry it (all of them when
        // none does); configured targets get every block.
        _peers->recipients(addressedSystem(data), _recipients);
        const UDPPeerTable::Endpoints &peers = _recipients;
        for (const UDPEndpoint &target : std::as_const(_targets)) {
            // A target that is also a peer gets the block once, as a peer.
            if (!peers.contains(target)) {
                sentAny = _sendDatagram(data, target.address, target.port) || sentAny;
            }
        }
        for (const UDPEndpoint &peer : peers) {
            sentAny = _sendDatagram(data, peer.address, peer.port) || sentAny;
        }
    }
    return sentAny ? Result::Sent : Result::NotSent;
}
