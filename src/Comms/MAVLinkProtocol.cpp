/*
 * Turns the bytes that links receive into MAVLink messages, keeps loss statistics per channel,
 * copies messages to forwarding links and records the flight in a telemetry log. receiveBytes
 * hands a link's blocks to _parseBlock, which cuts them into frames; _handleMessage then counts,
 * forwards, logs and emits what it accepts. A heartbeat opens a temporary log when none is open;
 * the removal of the last vehicle closes it, and it is then saved or deleted. A log that stays
 * behind in the temporary folder is picked up by checkForLostLogFiles.
 */
#include "MAVLinkProtocol.h"
#include "MAVLinkFrameKinds.h"
#include "MultiVehicleManager.h"
#include "Vehicle.h"
#include "QmlObjectListModel.h"
#include "CommsSettings.h"
#include "LinkManager.h"
#include "MAVLinkSigning.h"
#include "MOXAppMessage.h"
#include "TelemetryLogFile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QPointer>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cstring>

#include <unistd.h>

MOX_LOGGING_CATEGORY(MAVLinkProtocolLog, "Comms.MAVLinkProtocol")

namespace MAVLinkProtocolDetail {

// Guards the two variables below; instance() holds it while it creates the object, so two threads
// cannot create one each.
QMutex instanceMutex;
// Becomes null by itself when the application object, its parent, deletes the protocol.
QPointer<MAVLinkProtocol> instance;
// Stays true once an object has been made, so instance() can tell "not created yet" from "already
// destroyed with the application".
bool instanceCreated = false;
// Whether the message the thread hands out is superseded within its block. Read by every watcher
// of every message: the library is loaded with the program, so the flag lies at a fixed place
// from the thread's pointer instead of being looked up through a call each time.
#if defined(__GNUC__)
[[gnu::tls_model("initial-exec")]]
#endif
thread_local bool deliveringSuperseded = false;

constexpr uint32_t heartbeatId = 0;
constexpr uint32_t radioStatusId = 109;
constexpr uint32_t highLatencyId = 234;
constexpr uint32_t highLatency2Id = 235;
constexpr uint32_t setupSigningId = 256;
// The armed bit of a HEARTBEAT's base_mode.
constexpr uint8_t safetyArmedFlag = 0x80;
// 256 KiB per read when a log is copied, so a long flight's log is never held in memory as a
// whole.
constexpr qint64 saveChunkBytes = 262144;
const QString tempLogExtension = QStringLiteral("mavlink");
const QString tempLogFolderName = QStringLiteral("TelemetryTemp");

/// A copy of the payload of at most `size` bytes, zero-filled beyond the received length.
template<int size>
std::array<uint8_t, size> payloadPrefix(const mavlink_message_t &message)
{
    // MAVLink 2 cuts trailing zero bytes off a payload, so fields at its end may not have been
    // received. With 30 bytes received and a size of 42, the last 12 read as 0, which is what the
    // sender cut.
    std::array<uint8_t, size> bytes{};
    std::memcpy(bytes.data(), _MAV_PAYLOAD(&message), std::min<int>(message.len, size));
    return bytes;
}

// The text added to a failed save's message. It holds because _saveTelemetryLog leaves the
// temporary file where checkForLostLogFiles looks for it.
QString keptLogText(const QString &path)
{
    return MAVLinkProtocol::tr("The flight log is kept at '%1' and will be saved at the next start.").arg(path);
}

/// The block without any SETUP_SIGNING frame in it: a sent signing key never reaches a log.
QByteArray withoutSigningSetup(const QByteArray &block)
{
    // A parser of its own for each call: sent bytes must not disturb the state of a link's
    // receiving parser.
    mavlink_message_t buffer{};
    mavlink_status_t status{};
    status.parse_state = MAVLINK_PARSE_STATE_IDLE;
    QByteArray result;
    // Bytes before this offset are settled: copied to the result or dropped with a signing frame.
    qsizetype copiedUpTo = 0;
    qsizetype position = 0;
    bool removed = false;
    const auto *bytes = reinterpret_cast<const uint8_t *>(block.constData());
    while (position < block.size()) {
        uint8_t framing = MAVLINK_FRAMING_INCOMPLETE;
        mavlink_message_t rejected;
        position += qsizetype(mavlink_frame_buffer_next(&buffer, &status, bytes + position, size_t(block.size() - position), &framing, &rejected));
        if (framing == MAVLINK_FRAMING_INCOMPLETE) {
            break;
        }
        // A frame that fails its check is delivered in `rejected`, not in the buffer. It is looked
        // at as well, since a damaged SETUP_SIGNING frame can still hold the key.
        const mavlink_message_t &message = framing == MAVLINK_FRAMING_OK ? buffer : rejected;
        if (message.msgid == setupSigningId) {
            // The frame's bytes end at the byte just parsed (a bad frame may be shorter).
            const qsizetype frameLength = mavlink_msg_get_send_buffer_length(&message);
            // With a frame of 54 bytes ending at position 60, the start is 6: bytes 0 to 5 are
            // kept and 6 to 59 dropped. The lower bound keeps the length given to append from
            // going negative when the computed frame would reach back into bytes already settled.
            const qsizetype start = qMax<qsizetype>(copiedUpTo, position - frameLength);
            result.append(block.constData() + copiedUpTo, start - copiedUpTo);
            copiedUpTo = position;
            removed = true;
        }
    }
    // The usual case: the caller's array is returned as it is, sharing its data instead of copying
    // it.
    if (!removed) {
        return block;
    }
    result.append(block.constData() + copiedUpTo, block.size() - copiedUpTo);
    return result;
}

/// A parser of one sender of a datagram link checks signatures with its channel's signing
/// record; the record may change between blocks, so it is taken over before each use.
inline void mirrorSigning(mavlink_status_t *parserStatus, mavlink_status_t *channelStatus)
{
    // A parser that uses the channel's own status has the record already. For the others the
    // pointers are loaded with acquire order, so what was written to a record before its pointer
    // was published with release order is visible to the parser too.
    if (parserStatus != channelStatus && channelStatus) {
        std::atomic_ref<mavlink_signing_streams_t *>(parserStatus->signing_streams)
            .store(std::atomic_ref<mavlink_signing_streams_t *>(channelStatus->signing_streams).load(std::memory_order_acquire),
                   std::memory_order_release);
        std::atomic_ref<mavlink_signing_t *>(parserStatus->signing)
            .store(std::atomic_ref<mavlink_signing_t *>(channelStatus->signing).load(std::memory_order_acquire), std::memory_order_release);
    }
}

quint64 nowUs()
{
    // The clock has millisecond resolution, so the result is always a multiple of 1000, and
    // records made within one millisecond carry equal times.
    return static_cast<quint64>(QDateTime::currentMSecsSinceEpoch()) * 1000;
}

/// A regular file of this user, not a link: only such files are recovered or deleted.
bool isOwnRegularFile(const QFileInfo &info)
{
    // isFile() follows links and is true for a link to a regular file, hence the separate test for
    // links.
    return info.isFile() && !info.isSymLink() && info.ownerId() == ::getuid();
}

} // namespace MAVLinkProtocolDetail

// ---------------------------------------------------------------------------------------------
// Sequence tables

void MAVLinkProtocol::SequenceTable::store(uint8_t sysid, uint8_t compid, uint8_t sequence)
{
    // A page is allocated when its system id is first heard, so memory goes only to systems that
    // exist. Its entries start at -1, "never heard", a value no sequence number (0 to 255) can
    // have.
    std::unique_ptr<Page> &page = _pages[sysid];
    if (!page) {
        page = std::make_unique<Page>();
        page->fill(-1);
    }
    int16_t &entry = (*page)[compid];
    // Only a component's first number adds to the size; later ones overwrite the entry.
    if (entry < 0) {
        ++_size;
    }
    entry = sequence;
}

// Forgets every sender: the next message of each counts as its first, so no loss is computed
// across the gap.
void MAVLinkProtocol::SequenceTable::clear()
{
    for (std::unique_ptr<Page> &page : _pages) {
        page.reset();
    }
    _size = 0;
}

// ---------------------------------------------------------------------------------------------
// MAVLinkProtocol

bool MAVLinkProtocol::deliveringSupersededState()
{
    // True only while _parseBlock hands out such a message on the calling thread. A receiver that
    // runs later through a queued connection, or on another thread, cannot learn it here.
    return MAVLinkProtocolDetail::deliveringSuperseded;
}

// Creates the object on first use. The result can be null during shutdown, so callers have to
// allow for that.
MAVLinkProtocol *MAVLinkProtocol::instance()
{
    QMutexLocker locker(&MAVLinkProtocolDetail::instanceMutex);
    if (!MAVLinkProtocolDetail::instance) {
        QCoreApplication *application = QCoreApplication::instance();
        // Once the application is gone and has taken the object with it, a late call gets null
        // instead of a new object that nobody would delete.
        if (!application && MAVLinkProtocolDetail::instanceCreated) {
            return nullptr;
        }
        MAVLinkProtocolDetail::instance = new MAVLinkProtocol(application);
        MAVLinkProtocolDetail::instanceCreated = true;
    }
    return MAVLinkProtocolDetail::instance;
}

MAVLinkProtocol::MAVLinkProtocol(QObject *parent)
    : QObject(parent)
    , _tempLogFile(new TelemetryLogFile(this))
{
    (void) connect(_tempLogFile, &TelemetryLogFile::writeFailed, this, &MAVLinkProtocol::_logWriteFailed);
    // Signals carrying these types can cross threads only when the types are known to Qt's
    // meta-object system, since a queued connection copies its arguments.
    qRegisterMetaType<mavlink_message_t>("mavlink_message_t");
    qRegisterMetaType<LinkInterface *>("LinkInterface*");
}

MAVLinkProtocol::~MAVLinkProtocol()
{
    // A log still open stays in the private temporary folder and is saved at the next start.
    (void) _closeLogFile();
}

void MAVLinkProtocol::init()
{
    // A second connection to the same signal would run _vehicleCountChanged twice for each
    // removal.
    if (_initialized) {
        return;
    }
    _initialized = true;
    if (MultiVehicleManager *vehicleManager = MultiVehicleManager::instance()) {
        (void) connect(vehicleManager, &MultiVehicleManager::vehicleRemoved, this, &MAVLinkProtocol::_vehicleCountChanged);
    }
}

uint32_t MAVLinkProtocol::getSystemId()
{
    return CommsSettings::gcsMavlinkSystemID();
}

// Starts the statistics of the link's channel anew. The sequence table has to go with the
// counters: otherwise the next frame would be compared with a number from before the reset, and
// the gap counted as loss.
void MAVLinkProtocol::resetChannelStatistics(const LinkInterface *link)
{
    if (!link || !link->mavlinkChannelIsSet()) {
        return;
    }
    const uint8_t channel = link->mavlinkChannel();
    _totalReceiveCounter[channel] = 0;
    _totalLossCounter[channel] = 0;
    _runningLossPercent[channel] = 0.0f;
    _sequenceTables[channel].clear();
}

// Like the two getters below, answers 0 for a channel number outside the arrays instead of reading
// past their end.
uint64_t MAVLinkProtocol::totalReceived(uint8_t channel) const
{
    return channel < MAVLINK_COMM_NUM_BUFFERS ? _totalReceiveCounter[channel] : 0;
}

uint64_t MAVLinkProtocol::totalLoss(uint8_t channel) const
{
    return channel < MAVLINK_COMM_NUM_BUFFERS ? _totalLossCounter[channel] : 0;
}

float MAVLinkProtocol::runningLossPercent(uint8_t channel) const
{
    return channel < MAVLINK_COMM_NUM_BUFFERS ? _runningLossPercent[channel] : 0.0f;
}

void MAVLinkProtocol::receiveBytes(LinkInterface *link, const QByteArray &data)
{
    LinkManager *linkManager = LinkManager::instance();
    // The link may be gone by the time its bytes arrive, so the raw pointer is only looked up, and
    // not used before a shared pointer is found. That pointer then keeps the link alive until this
    // call returns, whatever the message handlers do.
    const SharedLinkInterfacePtr linkPtr = linkManager ? linkManager->sharedLinkInterfacePointerForLink(link) : SharedLinkInterfacePtr();
    if (!linkPtr) {
        qCDebug(MAVLinkProtocolLog) << "receiveBytes: link gone!" << data.size() << "bytes arrived too late";
        return;
    }
    if (!link->mavlinkChannelIsSet()) {
        return;
    }
    // The parser may be the channel's own or, on a datagram link, that of one sender; its status
    // pointer identifies it from here on.
    const LinkReceiveParser parser = link->receiveParser();
    if (!parser.buffer || !parser.status) {
        return;
    }
    for (ActiveParser &active : _activeParsers) {
        if (active.status == parser.status) {
            // A handler of this parser's messages runs a nested event loop: these bytes follow
            // the ones being parsed, once those are done.
            active.pending.append(data);
            return;
        }
    }

    // Settings and forwarding targets are looked up once per block, not per message.
    BlockContext context;
    // One context serves this block and all pending ones parsed below, so they share the
    // forwarding targets and the log time.
    context.link = link;
    context.channel = link->mavlinkChannel();
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    // What arrives on a forwarding link is not forwarded again; it would go straight back to where
    // it came from.
    if (!(config && config->isForwarding())) {
        if (CommsSettings::forwardMavlink()) {
            context.forwardingLink = linkManager->_mavlinkForwardingLink();
        }
        if (linkManager->mavlinkSupportForwardingEnabled()) {
            context.supportLink = linkManager->_mavlinkForwardingSupportLink();
        }
    }

    // Entered before the first message is handed out, so a nested call for the same parser finds
    // the entry and queues its bytes.
    _activeParsers.push_back({parser.status, QByteArray()});
    QByteArray block = data;
    while (_parseBlock(context, linkPtr, parser, block)) {
        // Searched for again after each block: handlers may have run nested calls for other
        // parsers, which add and remove entries and so can move this one.
        const auto active = std::find_if(_activeParsers.begin(), _activeParsers.end(),
                                         [&parser](const ActiveParser &entry) { return entry.status == parser.status; });
        if (active == _activeParsers.end() || active->pending.isEmpty()) {
            break;
        }
        // Taking the pending bytes leaves an empty array behind: they are parsed once, and bytes
        // that arrive meanwhile collect for the next round.
        block = std::exchange(active->pending, QByteArray());
    }
    const auto active = std::find_if(_activeParsers.begin(), _activeParsers.end(),
                                     [&parser](const ActiveParser &entry) { return entry.status == parser.status; });
    // Without this removal, every later block of the parser would be queued as pending and never
    // parsed.
    if (active != _activeParsers.end()) {
        _activeParsers.erase(active);
    }
}

// Returns false when the link was let go during a message; the rest of the block and the pending
// bytes are then dropped by receiveBytes.
bool MAVLinkProtocol::_parseBlock(BlockContext &context, const SharedLinkInterfacePtr &linkPtr, const LinkReceiveParser &parser,
                                  const QByteArray &data)
{
    mavlink_status_t *channelStatus = mavlink_get_channel_status(context.channel);
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    const size_t length = static_cast<size_t>(data.size());
    // A busy link's block holds many messages of each kind: those whose state a later one of the
    // block replaces are marked (read from the frame boundaries, which hold only when the block
    // starts a frame).
    std::vector<qsizetype> supersededEnds;
    if ((parser.status->parse_state == MAVLINK_PARSE_STATE_IDLE) || (parser.status->parse_state == MAVLINK_PARSE_STATE_UNINIT)) {
        thread_local MAVLinkFrameKinds::SupersedeScratch scratch;  // used within the call only
        // The marks come from a walk over the raw bytes and are matched by end offset below;
        // parsing itself does not depend on them.
        MAVLinkFrameKinds::findSupersededFrames(bytes, data.size(), supersededEnds, scratch);
    }
    size_t nextSuperseded = 0;
    size_t position = 0;
    mavlink_message_t rejected;
    while (position < length) {
        // Repeated for each frame, since a handler of the previous message may have changed the
        // channel's signing.
        MAVLinkProtocolDetail::mirrorSigning(parser.status, channelStatus);
        uint8_t framing = MAVLINK_FRAMING_INCOMPLETE;
        position += mavlink_frame_buffer_next(parser.buffer, parser.status, bytes + position, length - position, &framing, &rejected);
        // The block ends inside a frame, or holds no more; the parser keeps what it has begun, and
        // the next block goes on from there.
        if (framing == MAVLINK_FRAMING_INCOMPLETE) {
            break;
        }
        if (framing != MAVLINK_FRAMING_OK) {
            // The parser has counted the error and started over.
            if (framing == MAVLINK_FRAMING_BAD_SIGNATURE) {
                (void) context.link->checkIncomingSigning(false, rejected);
            }
            continue;
        }
        // Both lists ascend, so one pass is enough. With ends {40, 160}, the frame ending at 40 is
        // marked; at position 80 the 40 is passed over, and the frame is unmarked because 160 is
        // still ahead. Ends belonging to frames the parser rejected are passed over in the same
        // way.
        while ((nextSuperseded < supersededEnds.size()) && (size_t(supersededEnds[nextSuperseded]) < position)) {
            ++nextSuperseded;
        }
        const bool superseded = (nextSuperseded < supersededEnds.size()) && (size_t(supersededEnds[nextSuperseded]) == position);
        // Saved and restored instead of simply cleared: a handler that runs a nested event loop
        // can have another parser's messages delivered on this thread, and the outer message's
        // mark must be back afterwards.
        const bool outerSuperseded = std::exchange(MAVLinkProtocolDetail::deliveringSuperseded, superseded);
        // The message is the parser's own buffer, not a copy. It stays unchanged during the
        // handlers because receiveBytes queues further bytes for a parser that is busy.
        const bool linkKept = _handleMessage(context, linkPtr, parser, *parser.buffer);
        MAVLinkProtocolDetail::deliveringSuperseded = outerSuperseded;
        if (!linkKept) {
            return false;
        }
    }
    return true;
}

// Takes one message through signing, version filter, counters, forwarding, log and finally the
// signal. Returns false when the shared pointer held by receiveBytes is the last one left or the
// link has lost its channel: nobody is there for the rest of the block.
bool MAVLinkProtocol::_handleMessage(BlockContext &context, const SharedLinkInterfacePtr &linkPtr, const LinkReceiveParser &parser,
                                     const mavlink_message_t &message)
{
    LinkInterface *link = context.link;
    const uint8_t channel = context.channel;
    link->receivedFrameAccepted(parser, message);

    // When this reports true the sequence numbers start afresh, so the next frame of each sender
    // counts as its first and not as a gap.
    if (link->checkIncomingSigning(true, message)) {
        _sequenceTables[channel].clear();
    }
    if (message.msgid == MAVLinkProtocolDetail::radioStatusId) {
        link->reportRadioStatusReceived();
    }
    if (message.magic == MAVLINK_STX_MAVLINK1) {
        // Of MAVLink 1 only heartbeats and radio status pass. Anything else is reported to the
        // link and goes no further: not counted, forwarded, logged or emitted. The result is still
        // true, so the rest of the block is read.
        if (message.msgid != MAVLinkProtocolDetail::heartbeatId && message.msgid != MAVLinkProtocolDetail::radioStatusId) {
            link->reportMavlinkV1Traffic();
            return true;
        }
    } else {
        link->setMavlink2Seen();
        // Only MAVLink 2 frames are counted; the MAVLink 1 frames let through above leave the
        // statistics alone.
        _updateCounters(channel, message);
    }

    // Signed frames are forwarded and logged without their signature; an unsigned frame's
    // bytes are the frame as received and are written straight where they go.
    QByteArray unsignedBytes;
    const bool isSigned = message.magic == MAVLINK_STX && (message.incompat_flags & MAVLINK_IFLAG_SIGNED);
    // SETUP_SIGNING carries a signing key, so it is neither forwarded here nor logged below;
    // receivers of the signal still get it.
    const bool forwardable = message.msgid != MAVLinkProtocolDetail::setupSigningId;
    if (forwardable && (context.forwardingLink || context.supportLink)) {
        if (isSigned) {
            unsignedBytes = MAVLinkSigning::unsignedMessageBytes(message);
        } else {
            // Sized for the longest packet first, as the serialiser writes into it, then cut to
            // the length it returns.
            unsignedBytes.resize(MAVLINK_MAX_PACKET_LEN);
            unsignedBytes.resize(mavlink_msg_to_send_buffer(reinterpret_cast<uint8_t *>(unsignedBytes.data()), &message));
        }
        if (context.forwardingLink) {
            context.forwardingLink->writeBytesThreadSafe(unsignedBytes);
        }
        if (context.supportLink) {
            context.supportLink->writeBytesThreadSafe(unsignedBytes);
        }
    }

    // The bytes built for forwarding are reused for the log; when they are empty, nothing was
    // forwarded and the log serialises the message itself.
    _logMessageAndNoteHeartbeat(context, message, unsignedBytes);

    // Limits the signal to counts such as 31, 62 and 93. A count of 0 qualifies as well, so a
    // MAVLink 1 heartbeat ahead of any MAVLink 2 frame reports too.
    if (_totalReceiveCounter[channel] % 31 == 0) {
        const uint64_t received = _totalReceiveCounter[channel];
        const uint64_t lost = _totalLossCounter[channel];
        emit mavlinkMessageStatus(message.sysid, received + lost, received, lost, _runningLossPercent[channel]);
    }

    // Comes after vehicleHeartbeatInfo, so a directly connected receiver has learned of a
    // heartbeat's sender before the message itself reaches it.
    emit messageReceived(link, message);

    // The link manager (and everybody else) has let the link go: the rest of the block has
    // no receiver.
    return linkPtr.use_count() > 1 && link->mavlinkChannelIsSet();
}

void MAVLinkProtocol::_updateCounters(uint8_t channel, const mavlink_message_t &message)
{
    ++_totalReceiveCounter[channel];
    SequenceTable &table = _sequenceTables[channel];
    const int last = table.lookup(message.sysid, message.compid);
    // A sender's first message has no predecessor to compare with, so nothing counts as lost.
    if (last < 0) {
        table.store(message.sysid, message.compid, message.seq);
        return;
    }
    // A repeated number counts as received but not as loss. Without this return, a second 10 would
    // be compared with the expected 11 and give 10 - 11 + 256 = 255 lost messages.
    if (message.seq == last) {
        return;
    }
    const int expected = (last + 1) % 256;
    const int seq = message.seq;
    // The numbers wrap after 255. After 254 the expected one is 255; if 2 arrives, 2 - 255 + 256 =
    // 3 messages were lost: 255, 0 and 1.
    _totalLossCounter[channel] += static_cast<uint64_t>(seq < expected ? seq - expected + 256 : seq - expected);
    table.store(message.sysid, message.compid, message.seq);

    const double loss = static_cast<double>(_totalLossCounter[channel]);
    const double received = static_cast<double>(_totalReceiveCounter[channel]);
    const float current = static_cast<float>(loss / (loss + received) * 100.0);
    // Each update moves the shown value halfway to the loss since the last reset. With 10 lost and
    // 90 received the current value is 10 %, and a running value of 0 becomes 5, then 7.5.
    _runningLossPercent[channel] = (current + _runningLossPercent[channel]) / 2.0f;
}

void MAVLinkProtocol::_logReceivedMessage(BlockContext &context, const mavlink_message_t &message, const QByteArray &unsignedBytes)
{
    // The clock is read at the first logged message only; all messages under this context carry
    // the same time.
    if (context.timestampUs == 0) {
        context.timestampUs = MAVLinkProtocolDetail::nowUs();
    }
    bool written;
    if (!unsignedBytes.isEmpty()) {
        written = _tempLogFile->appendRecord(context.timestampUs, unsignedBytes.constData(), unsignedBytes.size());
    } else if (message.magic == MAVLINK_STX && (message.incompat_flags & MAVLINK_IFLAG_SIGNED)) {
        const QByteArray bytes = MAVLinkSigning::unsignedMessageBytes(message);
        written = _tempLogFile->appendRecord(context.timestampUs, bytes.constData(), bytes.size());
    } else {
        // An unsigned frame is recorded as received, serialised straight into the log's block.
        char *record = _tempLogFile->beginRecord(context.timestampUs, MAVLINK_MAX_PACKET_LEN);
        // The room reserved above is for the longest packet; the commit passes the length actually
        // written, so only that is recorded.
        written = _tempLogFile->commitRecord(mavlink_msg_to_send_buffer(reinterpret_cast<uint8_t *>(record), &message));
    }
    if (!written) {
        _logWriteFailed();
    }
}

// Logs first and opens a log afterwards, so the heartbeat that opens a log is not in it; recording
// begins with the next message.
void MAVLinkProtocol::_logMessageAndNoteHeartbeat(BlockContext &context, const mavlink_message_t &message, const QByteArray &unsignedBytes)
{
    // Telemetry log.
    if (!_logSuspendError && !_logSuspendReplay && _tempLogFile->isOpen() && message.msgid != MAVLinkProtocolDetail::setupSigningId) {
        _logReceivedMessage(context, message, unsignedBytes);
        // One armed heartbeat during the log is enough: the flag stays set until _stopLogging,
        // which uses it to decide whether the log is kept.
        if (message.msgid == MAVLinkProtocolDetail::heartbeatId && !_vehicleWasArmed) {
            // On the wire the 4-byte custom_mode comes first, then type (4), autopilot (5) and
            // base_mode (6).
            const auto payload = MAVLinkProtocolDetail::payloadPrefix<9>(message);
            if (payload[6] & MAVLinkProtocolDetail::safetyArmedFlag) {
                _vehicleWasArmed = true;
            }
        }
    }

    // On high-latency links these two messages take the heartbeat's place, so they too announce a
    // vehicle and start the log.
    if (message.msgid != MAVLinkProtocolDetail::heartbeatId && message.msgid != MAVLinkProtocolDetail::highLatencyId
        && message.msgid != MAVLinkProtocolDetail::highLatency2Id) {
        return;
    }
    if ((message.incompat_flags & MAVLINK_IFLAG_TARGET32) && !mavlink_msg_is_addressed_to(&message, getSystemId(), componentId)) {
        return;
    }

    // HIGH_LATENCY has no field for either, so both stay 0 for it.
    int vehicleType = 0;
    int vehicleFirmwareType = 0;
    _startLogging();
    if (message.msgid == MAVLinkProtocolDetail::heartbeatId) {
        const auto payload = MAVLinkProtocolDetail::payloadPrefix<9>(message);
        vehicleType = payload[4];
        vehicleFirmwareType = payload[5];
    } else if (message.msgid == MAVLinkProtocolDetail::highLatency2Id) {
        const auto payload = MAVLinkProtocolDetail::payloadPrefix<42>(message);
        // Wire order puts the wider fields first: 24 bytes of them precede type and autopilot.
        vehicleType = payload[24];
        vehicleFirmwareType = payload[25];
    }
    emit vehicleHeartbeatInfo(context.link, message.sysid, message.compid, vehicleFirmwareType, vehicleType);
}

// Records what the station sends in the same log as the received messages. The block is one record
// with one time, even when it holds several frames.
void MAVLinkProtocol::logSentBytes(LinkInterface *link, const QByteArray &data)
{
    if (_logSuspendError || _logSuspendReplay || !_tempLogFile->isOpen()) {
        return;
    }
    // A forwarding link carries copies of messages that are logged already, as received ones.
    if (link && link->linkConfiguration() && link->linkConfiguration()->isForwarding()) {
        return;
    }
    const QByteArray bytes = MAVLinkProtocolDetail::withoutSigningSetup(data);
    // A block made up of SETUP_SIGNING frames alone comes back empty and leaves no record.
    if (!bytes.isEmpty() && !_tempLogFile->appendRecord(MAVLinkProtocolDetail::nowUs(), bytes.constData(), bytes.size())) {
        _logWriteFailed();
    }
}

void MAVLinkProtocol::_logWriteFailed()
{
    // One failure can arrive twice, through the log file's signal and through the result of the
    // write. The first call closes the log, so the second ends here and the user sees one message.
    if (!_tempLogFile->isOpen()) {
        return;
    }
    MOX::showAppMessage(tr("MAVLink Logging failed. Could not write to file %1, logging disabled.").arg(_tempLogFile->fileName()),
                        tr("MAVLink protocol"));
    _stopLogging();
    _logSuspendError = true;
}

// ---------------------------------------------------------------------------------------------
// Telemetry log files

QString MAVLinkProtocol::tempLogDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString path = QDir(base).filePath(MAVLinkProtocolDetail::tempLogFolderName);
    if (!QDir().mkpath(path)) {
        qCWarning(MAVLinkProtocolLog) << "Could not create the temporary log folder" << path;
        return QString();
    }
    // mkpath also succeeds when the path already exists, so what is there still has to be checked.
    // An empty result tells callers to leave the folder alone.
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink() || info.ownerId() != ::getuid()) {
        qCWarning(MAVLinkProtocolLog) << "Temporary log folder is not a private folder of this user:" << path;
        return QString();
    }
    (void) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString MAVLinkProtocol::tempLogFileName() const
{
    return _tempLogFile->isOpen() ? _tempLogFile->fileName() : QString();
}

bool MAVLinkProtocol::isLogging() const
{
    return _tempLogFile->isOpen();
}

void MAVLinkProtocol::_startLogging()
{
    // Called for every heartbeat: the settings are read only when no log is open yet.
    if (isLogging() || _logSuspendReplay || CommsSettings::disableAllPersistence()) {
        return;
    }
    const QString folder = tempLogDirectory();
    if (folder.isEmpty()) {
        qCWarning(MAVLinkProtocolLog) << "Failed to generate temp log path";
        _logSuspendError = true;
        return;
    }
    // A new file under its own name, owner-only and kept open: it is on disk from now on, and
    // no other process can place or swap a file under that name.
    if (_tempLogFile->create(folder, QStringLiteral("FlightDataXXXXXX.%1").arg(MAVLinkProtocolDetail::tempLogExtension))) {
        // The save folder is checked as soon as the log starts, so the user hears of a missing one
        // before the flight is over. The result is ignored: the temporary log is written either
        // way.
        qCDebug(MAVLinkProtocolLog) << "Temp log" << _tempLogFile->fileName();
        (void) _checkTelemetrySavePath();
        _logSuspendError = false;
    } else {
        MOX::showAppMessage(tr("Opening Flight Data file for writing failed. Unable to write to %1. Please choose a different file location.")
                                .arg(_tempLogFile->fileName()),
                            tr("MAVLink protocol"));
        (void) _closeLogFile();
        _logSuspendError = true;
    }
}

// Returns whether a file with content is left on disk for the caller to save or remove. An empty
// log is deleted at once and gives false, as does a log that was not open.
bool MAVLinkProtocol::_closeLogFile()
{
    if (!_tempLogFile->isOpen()) {
        return false;
    }
    if (_tempLogFile->size() == 0) {
        _tempLogFile->remove();
        return false;
    }
    if (!_tempLogFile->close()) {
        // What was written is kept (and saved); the rest is gone.
        qCWarning(MAVLinkProtocolLog) << "The last records of the telemetry log could not be written:" << _tempLogFile->errorString();
    }
    return true;
}

void MAVLinkProtocol::_stopLogging()
{
    if (_tempLogFile->isOpen()) {
        // Taken before closing, because the path is still needed to save or delete the file.
        const QString path = _tempLogFile->fileName();
        if (_closeLogFile()) {
            // A log is kept when saving is on, persistence is allowed, and the vehicle was armed
            // or unarmed logs are wanted too. With saving on but no arming and unarmed logs not
            // wanted, the file is deleted.
            const bool keep = CommsSettings::telemetrySave() && !CommsSettings::disableAllPersistence()
                              && (_vehicleWasArmed || CommsSettings::telemetrySaveNotArmed());
            if (keep) {
                _saveTelemetryLog(path);
            } else {
                (void) QFile::remove(path);
            }
        }
    }
    // Reset even when no log was open, so the next log is judged by its own heartbeats alone.
    _vehicleWasArmed = false;
}

// Tells the user what is wrong and returns false; the folder is not created here.
bool MAVLinkProtocol::_checkTelemetrySavePath()
{
    const QString folder = CommsSettings::savePathSubdirectory(QStringLiteral("Telemetry"));
    if (folder.isEmpty()) {
        MOX::showAppMessage(tr("Unable to save telemetry log. Application save directory is not set."));
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        MOX::showAppMessage(tr("Unable to save telemetry log. Telemetry save directory \"%1\" does not exist.").arg(folder));
        return false;
    }
    return true;
}

void MAVLinkProtocol::_saveTelemetryLog(const QString &tempLogPath)
{
    // Whatever goes wrong, the temporary log stays where it is until a save succeeds: it is
    // the only copy of the flight.
    if (!_checkTelemetrySavePath()) {
        MOX::showAppMessage(MAVLinkProtocolDetail::keptLogText(tempLogPath));
        return;
    }
    const QDir folder(CommsSettings::savePathSubdirectory(QStringLiteral("Telemetry")));
    QString destination;
    // Names hold the time to the second, so logs saved in quick succession can collide. The first
    // free name is taken: without a suffix, then with .1, .2 and so on.
    for (int suffix = 0;; ++suffix) {
        const QString middle = suffix == 0 ? QString() : QStringLiteral(".%1").arg(suffix);
        const QString name = QStringLiteral("%1%2.%3").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")), middle, QStringLiteral("tlog"));
        destination = QFileInfo(folder.filePath(name)).absoluteFilePath();
        if (!QFileInfo::exists(destination)) {
            break;
        }
    }

    QFile source(tempLogPath);
    if (!source.open(QIODevice::ReadOnly)) {
        MOX::showAppMessage(tr("Unable to save telemetry log. Error opening source '%1': '%2'.").arg(tempLogPath, source.errorString())
                            + QLatin1Char(' ') + MAVLinkProtocolDetail::keptLogText(tempLogPath));
        return;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a copy that fails
    // halfway never appears under the final name.
    QSaveFile output(destination);
    if (!output.open(QIODevice::WriteOnly)) {
        MOX::showAppMessage(tr("Unable to save telemetry log. Error opening destination '%1': '%2'.").arg(destination, output.errorString())
                            + QLatin1Char(' ') + MAVLinkProtocolDetail::keptLogText(tempLogPath));
        return;
    }
    // Flight logs are readable by their owner only.
    (void) output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray chunk;
    while (true) {
        chunk = source.read(MAVLinkProtocolDetail::saveChunkBytes);
        if (chunk.isEmpty()) {
            // read() returns an empty array both at the end and on an error; without this test a
            // read error would pass for the end, and a cut-off copy would replace the full log.
            if (source.error() != QFileDevice::NoError) {
                MOX::showAppMessage(tr("Unable to save telemetry log. Error reading source '%1': '%2'.").arg(tempLogPath, source.errorString())
                                    + QLatin1Char(' ') + MAVLinkProtocolDetail::keptLogText(tempLogPath));
                output.cancelWriting();
                return;
            }
            break;
        }
        // A short write counts as a failure just like the -1 of an error.
        if (output.write(chunk) != chunk.size()) {
            MOX::showAppMessage(tr("Unable to save telemetry log. Error writing destination '%1': '%2'.").arg(destination, output.errorString())
                                + QLatin1Char(' ') + MAVLinkProtocolDetail::keptLogText(tempLogPath));
            output.cancelWriting();
            return;
        }
    }
    // The temporary log is removed only after this has succeeded; on failure the function returns
    // with the source still in place.
    if (!output.commit()) {
        MOX::showAppMessage(tr("Unable to finalize telemetry log '%1': '%2'.").arg(destination, output.errorString())
                            + QLatin1Char(' ') + MAVLinkProtocolDetail::keptLogText(tempLogPath));
        return;
    }
    (void) QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    source.close();
    (void) QFile::remove(tempLogPath);
    qCDebug(MAVLinkProtocolLog) << "Telemetry log saved" << destination;
}

// Saves what earlier runs left in the temporary folder. The arming and save settings _stopLogging
// looks at are not asked here: every file with content is saved, and empty ones are deleted.
void MAVLinkProtocol::checkForLostLogFiles()
{
    const QString folder = tempLogDirectory();
    if (folder.isEmpty()) {
        return;
    }
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.%1").arg(MAVLinkProtocolDetail::tempLogExtension)},
                                                           QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    qCDebug(MAVLinkProtocolLog) << "Orphaned log file count" << files.count();
    const QString current = tempLogFileName();
    for (const QFileInfo &info : files) {
        if (!MAVLinkProtocolDetail::isOwnRegularFile(info) || info.absoluteFilePath() == QFileInfo(current).absoluteFilePath()) {
            continue;
        }
        // Another running station of the same user shares this folder; its open log must not be
        // moved away under it.
        if (TelemetryLogFile::isInUse(info.absoluteFilePath())) {
            qCDebug(MAVLinkProtocolLog) << "Log file of a running station left alone" << info.absoluteFilePath();
            continue;
        }
        qCDebug(MAVLinkProtocolLog) << "Orphaned log file" << info.absoluteFilePath();
        if (info.size() > 0) {
            _saveTelemetryLog(info.absoluteFilePath());
        } else {
            (void) QFile::remove(info.absoluteFilePath());
        }
    }
}

// Deletes the leftover logs without saving them. This station's open log and those in use by
// another are skipped, as in checkForLostLogFiles.
void MAVLinkProtocol::deleteTempLogFiles()
{
    const QString folder = tempLogDirectory();
    if (folder.isEmpty()) {
        return;
    }
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.%1").arg(MAVLinkProtocolDetail::tempLogExtension)},
                                                           QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    qCDebug(MAVLinkProtocolLog) << "Temp log file count" << files.count();
    const QString current = QFileInfo(tempLogFileName()).absoluteFilePath();
    for (const QFileInfo &info : files) {
        if (!MAVLinkProtocolDetail::isOwnRegularFile(info) || info.absoluteFilePath() == current
            || TelemetryLogFile::isInUse(info.absoluteFilePath())) {
            continue;
        }
        qCDebug(MAVLinkProtocolLog) << "Temp log file" << info.absoluteFilePath();
        (void) QFile::remove(info.absoluteFilePath());
    }
}

// Counts 0 when there is no vehicle manager, as can happen during shutdown.
int MAVLinkProtocol::_vehicleCount() const
{
    const MultiVehicleManager *vehicleManager = MultiVehicleManager::instance();
    return vehicleManager ? vehicleManager->vehicles()->count() : 0;
}

void MAVLinkProtocol::_vehicleCountChanged()
{
    // One log covers all vehicles, so it goes on while any is left and ends with the last one's
    // removal.
    if (_vehicleCount() == 0) {
        _stopLogging();
    }
}
