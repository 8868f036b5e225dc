#pragma once

// The MAVLink FTP server of the scripted vehicle: an in-memory file system served over
// FILE_TRANSFER_PROTOCOL (open, read, burst read, create, write, list, remove, sessions). The
// parameter pack "@PARAM/param.pck" is built on request from the vehicle's parameters when
// ScriptedVehicleParameters is installed. Tests can drop burst packets (gaps), lose the session
// once, send out-of-range data, or keep the server silent.

#include "MOXMAVLink.h"
#include "ScriptedVehicle.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <functional>

class ScriptedVehicleFtp : public QObject
{
    Q_OBJECT

public:
    static ScriptedVehicleFtp *install(ScriptedVehicle &vehicle);

    /// Files by their full path ("/logs/a.bin"); folders exist implicitly.
    QMap<QString, QByteArray> files;
    /// Files made when opened (path without any "?query"); the query is handed over.
    using FileProvider = std::function<QByteArray(const QString &query)>;
    void setFileProvider(const QString &path, const FileProvider &provider) { _providers[path] = provider; }

    /// Packets per burst before burstComplete is set.
    int burstPackets = 40;
    /// Burst packets at these offsets are not sent (each once).
    QSet<uint32_t> dropBurstOffsets;
    /// After this many burst bytes the session is lost once (InvalidSession); -1 never.
    qint64 loseSessionAfterBytes = -1;
    /// The next burst reply claims data past the end of the file (once).
    bool sendOutOfRangeOnce = false;
    /// Opening any file fails with this error (0: no failure); each open counts down failOpenCount.
    uint8_t failOpenError = 0;
    int failOpenCount = 0;
    /// Opens that succeed before the failures above begin.
    int opensBeforeFailing = 0;
    /// "@PARAM/param.pck" is built from ScriptedVehicleParameters when that is installed.
    bool servesParameterPack = true;
    /// Answers nothing.
    bool silent = false;
    /// Answers the listing with file times (kCmdListDirectoryWithTime); refused as an unknown
    /// command otherwise. Times by full path, seconds since 1970 (0 when missing).
    bool listsWithTime = false;
    /// The Nak a listing of a folder that does not exist gets (some servers answer a plain Fail).
    uint8_t missingFolderError = MavlinkFTP::kErrFileNotFound;
    /// Leaves the listing with file times unanswered (neither answer nor refusal), as some
    /// servers do with a command they do not know.
    bool ignoresListWithTime = false;
    QHash<QString, uint32_t> fileTimes;
    /// Opens of these paths fail with kErrFail (a copy that fails).
    QSet<QString> failOpenPaths;

    int requestCount(uint8_t opcode) const { return _requestCounts.value(opcode); }
    qint64 burstBytesSent() const { return _burstBytesSent; }

private:
    explicit ScriptedVehicleFtp(ScriptedVehicle &vehicle);
    void _handle(const mavlink_message_t &message);
    void _reply(const MavlinkFTP::Request &request, MavlinkFTP::Request &reply);
    void _ack(const MavlinkFTP::Request &request, uint8_t session, uint32_t offset, const QByteArray &data);
    void _nak(const MavlinkFTP::Request &request, uint8_t error);
    void _burst(const MavlinkFTP::Request &request);
    void _list(const MavlinkFTP::Request &request, const QString &path, bool withTime = false);
    static QString _path(const MavlinkFTP::Request &request);

    struct Session {
        QString path;
        QByteArray data;
        bool writable = false;
    };

    ScriptedVehicle &_vehicle;
    QHash<QString, FileProvider> _providers;
    QHash<uint8_t, Session> _sessions;
    uint8_t _nextSession = 1;
    QHash<uint8_t, int> _requestCounts;
    qint64 _burstBytesSent = 0;
    uint8_t _targetComponent = 0;
};
