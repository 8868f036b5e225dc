/*
 * Answers MAVLink FTP requests out of maps held in memory. Each request passes through _handle(),
 * which counts it and dispatches on its opcode; the answers are built by _ack(), _nak() or
 * _burst() and leave through _reply(), which numbers and addresses them. Opening or creating a
 * file yields a session id that later reads, bursts and writes must quote. A session opened for
 * reading keeps its own snapshot of the content, while a writable one keeps just the path and its
 * writes go straight to the files map.
 */
#include "ScriptedVehicleFtp.h"

#include "MOXMAVLink.h"
#include "ScriptedVehicleParameters.h"

#include <algorithm>
#include <cstring>

namespace ScriptedVehicleFtpDetail {

// Capacity of the data field of one request. Sizes that arrive in a request are cut to it before
// they are used.
constexpr uint32_t maxData = sizeof(MavlinkFTP::Request::data);

} // namespace ScriptedVehicleFtpDetail

ScriptedVehicleFtp *ScriptedVehicleFtp::install(ScriptedVehicle &vehicle)
{
    // A second install returns the first server, so the message handler is registered once and the
    // settings a test made on it stay in force.
    if (auto *existing = vehicle.findChild<ScriptedVehicleFtp *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new ScriptedVehicleFtp(vehicle);
}

ScriptedVehicleFtp::ScriptedVehicleFtp(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
{
    vehicle.addHandler(MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL, [this](ScriptedVehicle &, const mavlink_message_t &message) { _handle(message); });
}

QString ScriptedVehicleFtp::_path(const MavlinkFTP::Request &request)
{
    // A path may fill the data field without a terminator, so the search for one is bounded by the
    // declared size and by the field itself.
    const uint32_t size = std::min<uint32_t>(request.hdr.size, ScriptedVehicleFtpDetail::maxData);
    const qsizetype length = static_cast<qsizetype>(qstrnlen(request.dataAsChar, size));
    QString path = QString::fromUtf8(request.dataAsChar, length);
    // "logs/a.bin" and "/logs/a.bin" name the same file; "@PARAM/..." is a virtual folder.
    if (!path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('@'))) {
        path.prepend(QLatin1Char('/'));
    }
    return path;
}

void ScriptedVehicleFtp::_handle(const mavlink_message_t &message)
{
    mavlink_file_transfer_protocol_t in;
    mavlink_msg_file_transfer_protocol_decode(&message, &in);
    // The target field of the message has 8 bits, so a vehicle with a system id above 255 is
    // addressed as 255. Requests dropped here are not counted in _requestCounts.
    if (silent || (in.target_system != std::min<uint32_t>(_vehicle.options().systemId, 255))) {
        return;
    }
    // Kept for _reply(), which sends its answer to the component that asked last.
    _targetComponent = message.compid;
    MavlinkFTP::Request request;
    std::memcpy(&request, in.payload, sizeof(request));
    ++_requestCounts[request.hdr.opcode];

    switch (request.hdr.opcode) {
    case MavlinkFTP::kCmdResetSessions:
        // Files stay, and _nextSession is not set back, so ids go on counting after a reset.
        _sessions.clear();
        _ack(request, 0, 0, QByteArray());
        return;
    case MavlinkFTP::kCmdTerminateSession:
        _sessions.remove(request.hdr.session);
        _ack(request, request.hdr.session, 0, QByteArray());
        return;
    case MavlinkFTP::kCmdOpenFileRO: {
        // The order of the tests matters: opensBeforeFailing is decremented only while a failure
        // is armed. With opensBeforeFailing 2 and failOpenCount 1, the first two opens pass (2 to
        // 1, 1 to 0), the third fails, and later ones pass again because failOpenCount has reached
        // 0.
        if ((failOpenError != 0) && (failOpenCount > 0) && (opensBeforeFailing-- <= 0)) {
            --failOpenCount;
            _nak(request, failOpenError);
            return;
        }
        const QString full = _path(request);
        // The path is compared with its query still attached, since that is split off only below.
        if (failOpenPaths.contains(full)) {
            _nak(request, MavlinkFTP::kErrFail);
            return;
        }
        const qsizetype queryAt = full.indexOf(QLatin1Char('?'));
        const QString path = (queryAt >= 0) ? full.left(queryAt) : full;
        const QString query = (queryAt >= 0) ? full.mid(queryAt + 1) : QString();
        QByteArray data;
        ScriptedVehicleParameters *params = _vehicle.findChild<ScriptedVehicleParameters *>(QString(), Qt::FindDirectChildrenOnly);
        // The first match wins: a provider registered for the parameter pack's path replaces the
        // built pack, and a provider also hides an entry of the same path in files.
        if (_providers.contains(path)) {
            data = _providers.value(path)(query);
        } else if (servesParameterPack && params && (path == QLatin1String("@PARAM/param.pck"))) {
            data = params->packFile(query.contains(QLatin1String("withdefaults=1")));
        } else if (files.contains(path)) {
            data = files.value(path);
        } else {
            _nak(request, MavlinkFTP::kErrFileNotFound);
            return;
        }
        const uint8_t session = _nextSession++;
        // The session holds the content as it was at the open, so later changes to files do not
        // alter a download in progress.
        _sessions.insert(session, Session{path, data, false});
        const uint32_t length = static_cast<uint32_t>(data.size());
        // The answer to an open carries the file length as four bytes in the host's byte order,
        // which tells the client how much to read.
        _ack(request, session, 0, QByteArray(reinterpret_cast<const char *>(&length), sizeof(length)));
        return;
    }
    case MavlinkFTP::kCmdReadFile: {
        const auto it = _sessions.constFind(request.hdr.session);
        if (it == _sessions.constEnd()) {
            _nak(request, MavlinkFTP::kErrInvalidSession);
            return;
        }
        // An empty file gives EOF on its very first read, and so does a session made by
        // kCmdCreateFile, whose data stays empty.
        if (request.hdr.offset >= static_cast<uint32_t>(it->data.size())) {
            _nak(request, MavlinkFTP::kErrEOF);
            return;
        }
        // A requested size of 0 means a full data field. The last piece comes out shorter because
        // mid() stops at the end: 250 bytes read by 100 at offset 200 give 50.
        const uint32_t size = std::min<uint32_t>({request.hdr.size ? request.hdr.size : ScriptedVehicleFtpDetail::maxData,
                                                  ScriptedVehicleFtpDetail::maxData});
        _ack(request, request.hdr.session, request.hdr.offset, it->data.mid(request.hdr.offset, size));
        return;
    }
    case MavlinkFTP::kCmdBurstReadFile:
        _burst(request);
        return;
    case MavlinkFTP::kCmdCreateFile: {
        const QString path = _path(request);
        const uint8_t session = _nextSession++;
        _sessions.insert(session, Session{path, QByteArray(), true});
        // Creating a path that already exists empties that file.
        files.insert(path, QByteArray());
        _ack(request, session, 0, QByteArray());
        return;
    }
    case MavlinkFTP::kCmdWriteFile: {
        auto it = _sessions.find(request.hdr.session);
        // Sessions from kCmdOpenFileRO are not writable and are refused like unknown ones.
        if ((it == _sessions.end()) || !it->writable) {
            _nak(request, MavlinkFTP::kErrInvalidSession);
            return;
        }
        const uint32_t size = std::min<uint32_t>(request.hdr.size, ScriptedVehicleFtpDetail::maxData);
        QByteArray &target = files[it->path];
        if (target.size() < static_cast<qsizetype>(request.hdr.offset + size)) {
            target.resize(request.hdr.offset + size);
        }
        std::memcpy(target.data() + request.hdr.offset, request.data, size);
        _ack(request, request.hdr.session, request.hdr.offset, QByteArray());
        return;
    }
    case MavlinkFTP::kCmdRemoveFile: {
        const QString path = _path(request);
        if (files.remove(path) == 0) {
            _nak(request, MavlinkFTP::kErrFileNotFound);
            return;
        }
        _ack(request, 0, 0, QByteArray());
        return;
    }
    case MavlinkFTP::kCmdListDirectory:
        _list(request, _path(request));
        return;
    case MavlinkFTP::kCmdListDirectoryWithTime:
        // This setting is tested first, so it keeps the server quiet even when listsWithTime is
        // on.
        if (ignoresListWithTime) {
            return;
        }
        if (!listsWithTime) {
            _nak(request, MavlinkFTP::kErrUnknownCommand);
            return;
        }
        _list(request, _path(request), true);
        return;
    default:
        _nak(request, MavlinkFTP::kErrUnknownCommand);
        return;
    }
}

// Folders are derived from the file paths. With "/logs/a.bin" (3 bytes) and "/logs/old/b.bin",
// listing "/logs" gives "Fa.bin", a tab and "3", then "Dold". The name order comes from the QMap,
// and it must stay the same between requests for the pages to fit together.
void ScriptedVehicleFtp::_list(const MavlinkFTP::Request &request, const QString &path, bool withTime)
{
    QString folder = path;
    // The closing slash keeps "/logs" from also matching "/logs2/x.bin".
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    // Entries of the folder in name order: files with their sizes, sub-folders once each.
    QStringList entries;
    QSet<QString> folders;
    bool exists = (folder == QLatin1String("/"));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!it.key().startsWith(folder)) {
            continue;
        }
        exists = true;
        const QString rest = it.key().mid(folder.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash < 0) {
            QString entry = QStringLiteral("F%1\t%2").arg(rest).arg(it.value().size());
            if (withTime) {
                entry += QStringLiteral("\t%1").arg(fileTimes.value(it.key()));
            }
            entries.append(entry);
        } else if (!folders.contains(rest.left(slash))) {
            folders.insert(rest.left(slash));
            entries.append(withTime ? QStringLiteral("D%1\t0").arg(rest.left(slash)) : QStringLiteral("D%1").arg(rest.left(slash)));
        }
    }
    if (!exists) {
        _nak(request, missingFolderError);
        return;
    }
    // The offset of a listing counts entries, not bytes. The client asks on from the number it has
    // received until this EOF ends the listing; an empty root folder gives it at once.
    if (request.hdr.offset >= static_cast<uint32_t>(entries.count())) {
        _nak(request, MavlinkFTP::kErrEOF);
        return;
    }
    QByteArray page;
    for (qsizetype i = request.hdr.offset; i < entries.count(); ++i) {
        // Entries are separated by their terminators and are never split: one that no longer fits
        // is left for the next page.
        const QByteArray entry = entries.at(i).toUtf8() + '\0';
        if (page.size() + entry.size() > static_cast<qsizetype>(ScriptedVehicleFtpDetail::maxData)) {
            break;
        }
        page += entry;
    }
    _ack(request, 0, request.hdr.offset, page);
}

// Streams packets from the requested offset without waiting for further requests. A copy of the
// request carries the running sequence number: for a request numbered 10 the packets go out as 11,
// 12, 13 and so on, so a dropped packet shows as a gap in both sequence and offset.
void ScriptedVehicleFtp::_burst(const MavlinkFTP::Request &request)
{
    const auto it = _sessions.constFind(request.hdr.session);
    if (it == _sessions.constEnd()) {
        _nak(request, MavlinkFTP::kErrInvalidSession);
        return;
    }
    const QByteArray &data = it->data;
    const uint32_t chunk = std::min<uint32_t>(request.hdr.size ? request.hdr.size : ScriptedVehicleFtpDetail::maxData, ScriptedVehicleFtpDetail::maxData);
    uint32_t offset = request.hdr.offset;
    MavlinkFTP::Request current = request;
    for (int packet = 0; packet < burstPackets; ++packet) {
        if (offset >= static_cast<uint32_t>(data.size())) {
            _nak(current, MavlinkFTP::kErrEOF);
            return;
        }
        // The count runs over all bursts of this server, not just this one. From a fresh start
        // with pieces of 100 bytes and a limit of 250, packets leave at counts 0, 100 and 200, and
        // at 300 the session is lost.
        if ((loseSessionAfterBytes >= 0) && (_burstBytesSent >= loseSessionAfterBytes)) {
            loseSessionAfterBytes = -1;
            // The reference data points into a session, so it must not be read after this; the
            // return below sees to that.
            _sessions.clear();
            _nak(current, MavlinkFTP::kErrInvalidSession);
            return;
        }
        const QByteArray chunkData = data.mid(offset, chunk);
        // Marks the end of a burst that leaves data unsent. With burstPackets 3 and pieces of 100,
        // a file of 500 bytes gets the mark on its third packet, while one of 300 gets no mark but
        // the EOF after the loop.
        const bool last = (packet == burstPackets - 1) && (offset + chunkData.size() < static_cast<uint32_t>(data.size()));
        // The false packet precedes the regular one for this offset and takes the same sequence
        // number, since the regular one is still sent or dropped as usual.
        if (sendOutOfRangeOnce) {
            sendOutOfRangeOnce = false;
            MavlinkFTP::Request bogus{};
            bogus.hdr.seqNumber = static_cast<uint16_t>(current.hdr.seqNumber + 1);
            bogus.hdr.session = current.hdr.session;
            bogus.hdr.opcode = MavlinkFTP::kRspAck;
            bogus.hdr.req_opcode = MavlinkFTP::kCmdBurstReadFile;
            bogus.hdr.size = static_cast<uint8_t>(chunk);
            bogus.hdr.offset = static_cast<uint32_t>(data.size()) + 1000;
            std::memset(bogus.data, 0x5A, chunk);
            _reply(current, bogus);
        }
        // remove() is true only if the offset was in the set, so a repeated request for the same
        // offset gets its data.
        if (!dropBurstOffsets.remove(offset)) {
            MavlinkFTP::Request reply{};
            reply.hdr.session = current.hdr.session;
            reply.hdr.opcode = MavlinkFTP::kRspAck;
            reply.hdr.req_opcode = MavlinkFTP::kCmdBurstReadFile;
            reply.hdr.size = static_cast<uint8_t>(chunkData.size());
            reply.hdr.offset = offset;
            reply.hdr.burstComplete = last ? 1 : 0;
            std::memcpy(reply.data, chunkData.constData(), static_cast<size_t>(chunkData.size()));
            _reply(current, reply);
        }
        // Every packet of a burst moves the sequence on, sent or lost.
        current.hdr.seqNumber = static_cast<uint16_t>(current.hdr.seqNumber + 1);
        // Dropped packets count as sent too, which also moves loseSessionAfterBytes nearer.
        _burstBytesSent += chunkData.size();
        offset += static_cast<uint32_t>(chunkData.size());
        if (last) {
            return;
        }
    }
    if (offset >= static_cast<uint32_t>(data.size())) {
        _nak(current, MavlinkFTP::kErrEOF);
    }
}

// Sets the sequence number to the request's plus one, wrapping from 65535 to 0, and overrides
// whatever the caller put there. The station's system id is capped at 255 to fit the 8-bit target
// field.
void ScriptedVehicleFtp::_reply(const MavlinkFTP::Request &request, MavlinkFTP::Request &reply)
{
    reply.hdr.seqNumber = static_cast<uint16_t>(request.hdr.seqNumber + 1);
    const uint8_t target = _targetComponent;
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_file_transfer_protocol_pack_chan(s, c, ch, m, 0, static_cast<uint8_t>(std::min<uint32_t>(_vehicle.stationSystemId(), 255)),
                                                            target, reinterpret_cast<const uint8_t *>(&reply));
    });
}

// The reply starts zeroed, so the data field is zero beyond the given bytes. Data longer than the
// field is cut.
void ScriptedVehicleFtp::_ack(const MavlinkFTP::Request &request, uint8_t session, uint32_t offset, const QByteArray &data)
{
    MavlinkFTP::Request reply{};
    reply.hdr.session = session;
    reply.hdr.opcode = MavlinkFTP::kRspAck;
    reply.hdr.req_opcode = request.hdr.opcode;
    reply.hdr.offset = offset;
    const uint32_t size = std::min<uint32_t>(static_cast<uint32_t>(data.size()), ScriptedVehicleFtpDetail::maxData);
    reply.hdr.size = static_cast<uint8_t>(size);
    std::memcpy(reply.data, data.constData(), size);
    _reply(request, reply);
}

// Echoes the session of the request and carries the error code as the single data byte.
void ScriptedVehicleFtp::_nak(const MavlinkFTP::Request &request, uint8_t error)
{
    MavlinkFTP::Request reply{};
    reply.hdr.session = request.hdr.session;
    reply.hdr.opcode = MavlinkFTP::kRspNak;
    reply.hdr.req_opcode = request.hdr.opcode;
    reply.hdr.size = 1;
    reply.data[0] = error;
    _reply(request, reply);
}
