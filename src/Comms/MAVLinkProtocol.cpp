#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "Vehicle.h"
#include "QmlObjectListModel.h"
#include "CommsSettings.h"
#include "LinkManager.h"
#include "MAVLinkSigning.h"
#include "MOXApplication.h"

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
#include <QtCore/QTemporaryFile>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cstring>

#include <unistd.h>

MOX_LOGGING_CATEGORY(MAVLinkProtocolLog, "Comms.MAVLinkProtocol")

namespace MAVLinkProtocolDetail {

QMutex instanceMutex;
QPointer<MAVLinkProtocol> instance;
bool instanceCreated = false;

constexpr uint32_t heartbeatId = 0;
constexpr uint32_t radioStatusId = 109;
constexpr uint32_t highLatencyId = 234;
constexpr uint32_t highLatency2Id = 235;
constexpr uint32_t setupSigningId = 256;
constexpr uint8_t safetyArmedFlag = 0x80;
constexpr qint64 saveChunkBytes = 262144;
const QString tempLogExtension = QStringLiteral("mavlink");
const QString tempLogFolderName = QStringLiteral("TelemetryTemp");

/// A copy of the payload of at most `size` bytes, zero-filled beyond the received length.
template<int size>
std::array<uint8_t, size> payloadPrefix(const mavlink_message_t &message)
{
    std::array<uint8_t, size> bytes{};
    std::memcpy(bytes.data(), _MAV_PAYLOAD(&message), std::min<int>(message.len, size));
    return bytes;
}

QString keptLogText(const QString &path)
{
    return MAVLinkProtocol::tr("The flight log is kept at '%1' and will be saved at the next start.").arg(path);
}

/// The block without any SETUP_SIGNING frame in it: a sent signing key never reaches a log.
QByteArray withoutSigningSetup(const QByteArray &block)
{
    mavlink_message_t buffer{};
    mavlink_status_t status{};
    status.parse_state = MAVLINK_PARSE_STATE_IDLE;
    mavlink_message_t message{};
    QByteArray result;
    qsizetype copiedUpTo = 0;
    bool removed = false;
    for (qsizetype i = 0; i < block.size(); ++i) {
        const uint8_t framing = mavlink_frame_char_buffer(&buffer, &status, static_cast<uint8_t>(block[i]), &message, nullptr);
        if (framing == MAVLINK_FRAMING_INCOMPLETE) {
            continue;
        }
        if (message.msgid == setupSigningId) {
            const qsizetype frameLength = mavlink_msg_get_send_buffer_length(&message);
            const qsizetype start = qMax<qsizetype>(copiedUpTo, i + 1 - frameLength);
            result.append(block.constData() + copiedUpTo, start - copiedUpTo);
            copiedUpTo = i + 1;
            removed = true;
        }
        if (framing != MAVLINK_FRAMING_OK) {
            status.parse_state = MAVLINK_PARSE_STATE_IDLE;
        }
    }
    if (!removed) {
        return block;
    }
    result.append(block.constData() + copiedUpTo, block.size() - copiedUpTo);
    return result;
}

/// A regular file of this user, not a link: only such files are recovered or deleted.
bool isOwnRegularFile(const QFileInfo &info)
{
    return info.isFile() && !info.isSymLink() && info.ownerId() == ::getuid();
}

} // namespace MAVLinkProtocolDetail

// ---------------------------------------------------------------------------------------------
// Sequence tables

int MAVLinkProtocol::SequenceTable::lookup(uint64_t key)
{
    const auto it = _index.find(key);
    if (it == _index.end()) {
        return -1;
    }
    _order.splice(_order.begin(), _order, it->second);
    return it->second->second;
}

void MAVLinkProtocol::SequenceTable::store(uint64_t key, uint8_t sequence)
{
    const auto it = _index.find(key);
    if (it != _index.end()) {
        it->second->second = sequence;
        _order.splice(_order.begin(), _order, it->second);
        return;
    }
    _order.emplace_front(key, sequence);
    _index.emplace(key, _order.begin());
    if (_index.size() > static_cast<size_t>(maxSequenceEntries)) {
        _index.erase(_order.back().first);
        _order.pop_back();
    }
}

void MAVLinkProtocol::SequenceTable::clear()
{
    _index.clear();
    _order.clear();
}

// ---------------------------------------------------------------------------------------------
// MAVLinkProtocol

MAVLinkProtocol *MAVLinkProtocol::instance()
{
    QMutexLocker locker(&MAVLinkProtocolDetail::instanceMutex);
    if (!MAVLinkProtocolDetail::instance) {
        QCoreApplication *application = QCoreApplication::instance();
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
{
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
    const SharedLinkInterfacePtr linkPtr = linkManager ? linkManager->sharedLinkInterfacePointerForLink(link) : SharedLinkInterfacePtr();
    if (!linkPtr) {
        qCDebug(MAVLinkProtocolLog) << "receiveBytes: link gone!" << data.size() << "bytes arrived too late";
        return;
    }
    if (!link->mavlinkChannelIsSet()) {
        return;
    }
    const uint8_t channel = link->mavlinkChannel();

    // Settings and forwarding targets are looked up once per block, not per message.
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    const bool mayForward = !(config && config->isForwarding());
    SharedLinkInterfacePtr forwardingLink;
    SharedLinkInterfacePtr supportLink;
    if (mayForward) {
        if (CommsSettings::forwardMavlink()) {
            forwardingLink = linkManager->_mavlinkForwardingLink();
        }
        if (linkManager->mavlinkSupportForwardingEnabled()) {
            supportLink = linkManager->_mavlinkForwardingSupportLink();
        }
    }

    for (const char byte : data) {
        mavlink_message_t message;
        mavlink_status_t status;
        const uint8_t framing = mavlink_parse_char_framing(channel, static_cast<uint8_t>(byte), &message, &status);
        if (framing == MAVLINK_FRAMING_BAD_CRC || framing == MAVLINK_FRAMING_BAD_SIGNATURE) {
            if (framing == MAVLINK_FRAMING_BAD_SIGNATURE) {
                (void) link->checkIncomingSigning(false, message);
            }
            continue;
        }
        if (framing != MAVLINK_FRAMING_OK) {
            continue;
        }

        if (link->checkIncomingSigning(true, message)) {
            _sequenceTables[channel].clear();
        }
        if (message.msgid == MAVLinkProtocolDetail::radioStatusId) {
            link->reportRadioStatusReceived();
        }
        if (status.flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1) {
            if (message.msgid != MAVLinkProtocolDetail::heartbeatId && message.msgid != MAVLinkProtocolDetail::radioStatusId) {
                link->reportMavlinkV1Traffic();
                continue;
            }
        } else {
            link->setMavlink2Seen();
            _updateCounters(channel, message);
        }

        QByteArray unsignedBytes;
        const bool forwardable = message.msgid != MAVLinkProtocolDetail::setupSigningId;
        if (forwardable && (forwardingLink || supportLink)) {
            unsignedBytes = MAVLinkSigning::unsignedMessageBytes(message);
            if (forwardingLink) {
                forwardingLink->writeBytesThreadSafe(unsignedBytes);
            }
            if (supportLink) {
                supportLink->writeBytesThreadSafe(unsignedBytes);
            }
        }

        _logMessageAndNoteHeartbeat(link, message, unsignedBytes);

        if (_totalReceiveCounter[channel] % 31 == 0) {
            const uint64_t received = _totalReceiveCounter[channel];
            const uint64_t lost = _totalLossCounter[channel];
            emit mavlinkMessageStatus(message.sysid, received + lost, received, lost, _runningLossPercent[channel]);
        }

        emit messageReceived(link, message);

        if (linkPtr.use_count() == 1 || !link->mavlinkChannelIsSet()) {
            // The link manager (and everybody else) has let the link go: the rest of the
            // block has no receiver.
            break;
        }
    }
}

void MAVLinkProtocol::_updateCounters(uint8_t channel, const mavlink_message_t &message)
{
    ++_totalReceiveCounter[channel];
    const uint64_t key = (static_cast<uint64_t>(message.sysid) << 8) | message.compid;
    SequenceTable &table = _sequenceTables[channel];
    const int last = table.lookup(key);
    if (last < 0) {
        table.store(key, message.seq);
        return;
    }
    if (message.seq == last) {
        return;
    }
    const int expected = (last + 1) % 256;
    const int seq = message.seq;
    _totalLossCounter[channel] += static_cast<uint64_t>(seq < expected ? seq - expected + 256 : seq - expected);
    table.store(key, message.seq);

    const double loss = static_cast<double>(_totalLossCounter[channel]);
    const double received = static_cast<double>(_totalReceiveCounter[channel]);
    const float current = static_cast<float>(loss / (loss + received) * 100.0);
    _runningLossPercent[channel] = (current + _runningLossPercent[channel]) / 2.0f;
}

void MAVLinkProtocol::_logMessageAndNoteHeartbeat(LinkInterface *link, const mavlink_message_t &message, const QByteArray &unsignedBytes)
{
    // Telemetry log.
    if (!_logSuspendError && !_logSuspendReplay && _tempLogFile && _tempLogFile->isOpen()
        && message.msgid != MAVLinkProtocolDetail::setupSigningId) {
        _writeLogRecord(unsignedBytes.isEmpty() ? MAVLinkSigning::unsignedMessageBytes(message) : unsignedBytes);
        if (message.msgid == MAVLinkProtocolDetail::heartbeatId && !_vehicleWasArmed) {
            const auto payload = MAVLinkProtocolDetail::payloadPrefix<9>(message);
            if (payload[6] & MAVLinkProtocolDetail::safetyArmedFlag) {
                _vehicleWasArmed = true;
            }
        }
    }

    if ((message.incompat_flags & MAVLINK_IFLAG_TARGET32) && !mavlink_msg_is_addressed_to(&message, getSystemId(), componentId)) {
        return;
    }

    int vehicleType = 0;
    int vehicleFirmwareType = 0;
    switch (message.msgid) {
    case MAVLinkProtocolDetail::heartbeatId: {
        _startLogging();
        const auto payload = MAVLinkProtocolDetail::payloadPrefix<9>(message);
        vehicleType = payload[4];
        vehicleFirmwareType = payload[5];
        break;
    }
    case MAVLinkProtocolDetail::highLatencyId:
        _startLogging();
        break;
    case MAVLinkProtocolDetail::highLatency2Id: {
        _startLogging();
        const auto payload = MAVLinkProtocolDetail::payloadPrefix<42>(message);
        vehicleType = payload[24];
        vehicleFirmwareType = payload[25];
        break;
    }
    default:
        return;
    }
    emit vehicleHeartbeatInfo(link, message.sysid, message.compid, vehicleFirmwareType, vehicleType);
}

void MAVLinkProtocol::logSentBytes(LinkInterface *link, const QByteArray &data)
{
    Q_UNUSED(link)
    if (_logSuspendError || _logSuspendReplay || !_tempLogFile || !_tempLogFile->isOpen()) {
        return;
    }
    const QByteArray bytes = MAVLinkProtocolDetail::withoutSigningSetup(data);
    if (!bytes.isEmpty()) {
        _writeLogRecord(bytes);
    }
}

void MAVLinkProtocol::_writeLogRecord(const QByteArray &bytes)
{
    const quint64 timestamp = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch()) * 1000;
    QByteArray record(8, Qt::Uninitialized);
    qToBigEndian<quint64>(timestamp, record.data());
    record.append(bytes);
    if (_tempLogFile->write(record) != record.size()) {
        MOX::showAppMessage(tr("MAVLink Logging failed. Could not write to file %1, logging disabled.").arg(_tempLogFile->fileName()),
                            tr("MAVLink protocol"));
        _stopLogging();
        _logSuspendError = true;
    }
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
    return (_tempLogFile && _tempLogFile->isOpen()) ? _tempLogFile->fileName() : QString();
}

bool MAVLinkProtocol::isLogging() const
{
    return _tempLogFile && _tempLogFile->isOpen();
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
    // Created exclusively with owner-only permissions and kept open: no other process can
    // place or swap the file under that name.
    auto *file = new QTemporaryFile(QDir(folder).filePath(QStringLiteral("FlightDataXXXXXX.%1").arg(MAVLinkProtocolDetail::tempLogExtension)), this);
    file->setAutoRemove(false);
    delete _tempLogFile;
    _tempLogFile = file;
    if (file->open()) {
        qCDebug(MAVLinkProtocolLog) << "Temp log" << file->fileName();
        (void) _checkTelemetrySavePath();
        _logSuspendError = false;
    } else {
        MOX::showAppMessage(tr("Opening Flight Data file for writing failed. Unable to write to %1. Please choose a different file location.")
                                .arg(file->fileName()),
                            tr("MAVLink protocol"));
        (void) _closeLogFile();
        _logSuspendError = true;
    }
}

bool MAVLinkProtocol::_closeLogFile()
{
    if (!_tempLogFile || !_tempLogFile->isOpen()) {
        return false;
    }
    if (_tempLogFile->size() == 0) {
        _tempLogFile->close();
        (void) QFile::remove(_tempLogFile->fileName());
        return false;
    }
    _tempLogFile->flush();
    _tempLogFile->close();
    return true;
}

void MAVLinkProtocol::_stopLogging()
{
    if (_tempLogFile && _tempLogFile->isOpen()) {
        const QString path = _tempLogFile->fileName();
        if (_closeLogFile()) {
            const bool keep = CommsSettings::telemetrySave() && !CommsSettings::disableAllPersistence()
                              && (_vehicleWasArmed || CommsSettings::telemetrySaveNotArmed());
            if (keep) {
                _saveTelemetryLog(path);
            } else {
                (void) QFile::remove(path);
            }
        }
    }
    _vehicleWasArmed = false;
}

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
            if (source.error() != QFileDevice::NoError) {
                MOX::showAppMessage(tr("Unable to save telemetry log. Error reading source '%1': '%2'.").arg(tempLogPath, source.errorString())
                                    + QLatin1Char(' ') + MAVLinkProtocolDetail::keptLogText(tempLogPath));
                output.cancelWriting();
                return;
            }
            break;
        }
        if (output.write(chunk) != chunk.size()) {
            MOX::showAppMessage(tr("Unable to save telemetry log. Error writing destination '%1': '%2'.").arg(destination, output.errorString())
                                + QLatin1Char(' ') + MAVLinkProtocolDetail::keptLogText(tempLogPath));
            output.cancelWriting();
            return;
        }
    }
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
        qCDebug(MAVLinkProtocolLog) << "Orphaned log file" << info.absoluteFilePath();
        if (info.size() > 0) {
            _saveTelemetryLog(info.absoluteFilePath());
        } else {
            (void) QFile::remove(info.absoluteFilePath());
        }
    }
}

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
        if (!MAVLinkProtocolDetail::isOwnRegularFile(info) || info.absoluteFilePath() == current) {
            continue;
        }
        qCDebug(MAVLinkProtocolLog) << "Temp log file" << info.absoluteFilePath();
        (void) QFile::remove(info.absoluteFilePath());
    }
}

int MAVLinkProtocol::_vehicleCount() const
{
    const MultiVehicleManager *vehicleManager = MultiVehicleManager::instance();
    return vehicleManager ? vehicleManager->vehicles()->count() : 0;
}

void MAVLinkProtocol::_vehicleCountChanged()
{
    if (_vehicleCount() == 0) {
        _stopLogging();
    }
}
