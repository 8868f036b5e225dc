/*
 * Presents an ESP8266 bridge's parameters as text, list indexes and an address, sends it reset and
 * restart commands, and reads its traffic counters over HTTP. The constructor looks up most of the
 * parameter facts once, and the getters and setters then work on those. restoreDefaults() and
 * reboot() record which command is awaited, and _mavCommandResult() clears that record when the
 * answer comes. fetchStatus() is independent of this and ends in either statusReceived or
 * statusFailed.
 */
#include "ESP8266ComponentController.h"

#include "Fact.h"
#include "ParameterManager.h"
#include "Vehicle.h"

#include <QtCore/QJsonArray>

#include <algorithm>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

MOX_LOGGING_CATEGORY(ESP8266ComponentControllerLog, "AutoPilotPlugins.ESP8266ComponentController")

namespace {
// The order is that of the page's index: baudRates() lists these values, and baudIndexFor() and
// baudFor() convert between the two.
constexpr int baudTable[] = {57600, 115200, 230400, 460800, 921600};
} // namespace

ESP8266ComponentController::ESP8266ComponentController(QObject *parent)
    : FactPanelController(parent)
    , _network(new QNetworkAccessManager(this))
{
    _baud = getParameterFact(bridgeComponentId, QStringLiteral("UART_BAUDRATE"));
    _version = getParameterFact(bridgeComponentId, QStringLiteral("SW_VER"));
    _apSsid = _group("WIFI_SSID%1");
    _apPassword = _group("WIFI_PASSWORD%1");
    _staSsid = _group("WIFI_SSIDSTA%1");
    _staPassword = _group("WIFI_PWDSTA%1");

    if (_vehicle) {
        (void) connect(_vehicle, &Vehicle::mavCommandResult, this, &ESP8266ComponentController::_mavCommandResult);
    }
    // Four facts make up one text, and only the last is watched: _setText() writes it after the
    // other three, so a reader woken by it finds all four words in place.
    const auto notify = [this](const Group &group, void (ESP8266ComponentController::*signal)()) {
        if (group.size() == 4 && group.at(3)) {
            (void) connect(group.at(3), &Fact::rawValueChanged, this, signal);
        }
    };
    notify(_apSsid, &ESP8266ComponentController::wifiSSIDChanged);
    notify(_apPassword, &ESP8266ComponentController::wifiPasswordChanged);
    if (_baud) {
        (void) connect(_baud, &Fact::rawValueChanged, this, &ESP8266ComponentController::baudIndexChanged);
    }
    if (_version) {
        (void) connect(_version, &Fact::rawValueChanged, this, &ESP8266ComponentController::versionChanged);
    }
}

ESP8266ComponentController::Group ESP8266ComponentController::_group(const char *format)
{
    Group group;
    const bool station = QByteArray(format).contains("STA");
    for (int i = 1; i <= 4; ++i) {
        const QString name = QString::fromLatin1(format).arg(i);
        // The station settings are optional: older bridges do not have them.
        const bool report = !station;
        // A null fact is appended like any other, so the group keeps four entries and position i -
        // 1 belongs to word i.
        group.append(getParameterFact(bridgeComponentId, name, report));
    }
    return group;
}

QString ESP8266ComponentController::unpackText(const QList<quint32> &words)
{
    // Each word holds four bytes of text, the first in its lowest byte: 0x00006261 yields "ab".
    // Missing words stay zero.
    QByteArray bytes(16, '\0');
    for (int i = 0; i < 4 && i < words.size(); ++i) {
        qToLittleEndian<quint32>(words.at(i), bytes.data() + 4 * i);
    }
    // A text that fills all 16 bytes has no terminating zero and is then taken whole.
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

QList<quint32> ESP8266ComponentController::packText(const QString &text)
{
    // Longer text is cut, as only the first 16 bytes of the buffer reach the words, and the zero
    // fill pads shorter text. "ab" gives 0x00006261 and three zero words.
    QByteArray buffer(20, '\0');
    const QByteArray utf8 = text.toUtf8();
    std::copy_n(utf8.constData(), qMin<qsizetype>(utf8.size(), 19), buffer.data());
    QList<quint32> words;
    for (int i = 0; i < 4; ++i) {
        words.append(qFromLittleEndian<quint32>(buffer.constData() + 4 * i));
    }
    return words;
}

QString ESP8266ComponentController::_text(const Group &group)
{
    if (group.size() != 4 || !group.at(0)) {
        return QString();
    }
    QList<quint32> words;
    for (const QPointer<Fact> &fact : group) {
        // Going through a 64-bit integer keeps the bit pattern whether the parameter is stored
        // signed or unsigned: -1 becomes 0xFFFFFFFF.
        words.append(fact ? static_cast<quint32>(fact->rawValue().toLongLong()) : 0u);
    }
    return unpackText(words);
}

void ESP8266ComponentController::_setText(const Group &group, const QString &text)
{
    if (group.size() != 4 || !group.at(0)) {
        return;
    }
    const QList<quint32> words = packText(text);
    for (int i = 0; i < 4; ++i) {
        if (group.at(i)) {
            group.at(i)->setRawValue(words.at(i));
        }
    }
    // The groups are told apart by address, so callers must pass the member itself and not a copy.
    // The station groups have no connection in the constructor, so their signals are sent from
    // here.
    if (&group == &_staSsid) {
        emit wifiSSIDStaChanged();
    } else if (&group == &_staPassword) {
        emit wifiPasswordStaChanged();
    }
}

QString ESP8266ComponentController::versionText(quint32 packed)
{
    // The top byte is the major number, the next the minor and the low 16 bits the patch:
    // 0x01020003 gives 1.2.3.
    return QStringLiteral("%1.%2.%3").arg(packed >> 24).arg((packed >> 16) & 0xFF).arg(packed & 0xFFFF);
}

QString ESP8266ComponentController::version() const
{
    return _version ? versionText(static_cast<quint32>(_version->rawValue().toLongLong())) : QString();
}

QString ESP8266ComponentController::wifiIPAddress()
{
    if (_ipAddress.isEmpty()) {
        if (parameterExists(bridgeComponentId, QStringLiteral("WIFI_IPADDRESS"))) {
            const auto raw = static_cast<quint32>(getParameterFact(bridgeComponentId, QStringLiteral("WIFI_IPADDRESS"))->rawValue().toLongLong());
            // The parameter carries the first octet in its lowest byte, while QHostAddress expects
            // it in the highest: 0x04030201 is swapped to 0x01020304.
            _ipAddress = QHostAddress(qbswap(raw)).toString();
        } else {
            _ipAddress = QLatin1String(factoryAddress);
        }
    }
    return _ipAddress;
}

QString ESP8266ComponentController::statusUrl()
{
    return _statusUrl.isEmpty() ? QStringLiteral("http://%1/status.json").arg(wifiIPAddress()) : _statusUrl;
}

void ESP8266ComponentController::setStatusUrl(const QString &url)
{
    if (_statusUrl != url) {
        _statusUrl = url;
        emit statusUrlChanged();
    }
}

QStringList ESP8266ComponentController::wifiChannels() const
{
    QStringList channels;
    for (int channel = 1; channel <= 11; ++channel) {
        channels.append(QString::number(channel));
    }
    return channels;
}

QStringList ESP8266ComponentController::baudRates() const
{
    QStringList rates;
    for (const int baud : baudTable) {
        rates.append(QString::number(baud));
    }
    return rates;
}

int ESP8266ComponentController::baudIndexFor(int baud)
{
    // Only four entries are searched: 921600 and any rate not in the table both give index 4.
    for (int i = 0; i < 4; ++i) {
        if (baudTable[i] == baud) {
            return i;
        }
    }
    return 4;
}

int ESP8266ComponentController::baudFor(int index)
{
    return index >= 0 && index < 4 ? baudTable[index] : baudTable[4];
}

int ESP8266ComponentController::baudIndex() const
{
    return _baud ? baudIndexFor(_baud->rawValue().toInt()) : 4;
}

void ESP8266ComponentController::setBaudIndex(int index)
{
    // An unchanged index is not written, so a rate outside the table, shown as index 4, is not
    // replaced by 921600 just because the page selects that entry.
    if (!_baud || index < 0 || index == baudIndex()) {
        return;
    }
    _baud->setRawValue(baudFor(index));
}

void ESP8266ComponentController::_setWaiting(Waiting waiting)
{
    if (_waiting != waiting) {
        _waiting = waiting;
        emit busyChanged();
    }
}

void ESP8266ComponentController::restoreDefaults()
{
    qCDebug(ESP8266ComponentControllerLog) << "_restoreDefaults()";
    _setWaiting(Waiting::Reset);
    if (_vehicle) {
        _vehicle->sendCommandLong(bridgeComponentId, MAV_CMD_PREFLIGHT_STORAGE, true, 2.0f);
    }
}

void ESP8266ComponentController::reboot()
{
    qCDebug(ESP8266ComponentControllerLog) << "_reboot()";
    _setWaiting(Waiting::Restart);
    if (_vehicle) {
        _vehicle->sendCommandLong(bridgeComponentId, MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, true, 0.0f, 1.0f);
    }
}

void ESP8266ComponentController::_mavCommandResult(uint vehicleId, int component, int command, int result, int failureCode)
{
    Q_UNUSED(failureCode)
    if (!_vehicle || vehicleId != _vehicle->id() || component != bridgeComponentId) {
        return;
    }
    // An answer counts only if its command matches the current wait; a storage result that arrives
    // while a restart is awaited leaves the page busy.
    const bool awaited = (command == MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN && _waiting == Waiting::Restart)
                         || (command == MAV_CMD_PREFLIGHT_STORAGE && _waiting == Waiting::Reset);
    if (result != MAV_RESULT_ACCEPTED) {
        qCWarning(ESP8266ComponentControllerLog) << "ESP8266ComponentController command" << command << "rejected.";
    }
    if (!awaited) {
        return;
    }
    const bool reset = _waiting == Waiting::Reset;
    qCDebug(ESP8266ComponentControllerLog) << "_commandAck for" << command;
    // Any final answer ends the wait: a refused command must not leave the page stuck.
    _setWaiting(Waiting::None);
    if (reset && result == MAV_RESULT_ACCEPTED && _vehicle->parameterManager()) {
        _vehicle->parameterManager()->refreshAllParameters(bridgeComponentId);
    }
}

void ESP8266ComponentController::fetchStatus(bool resetCounters)
{
    QUrl url(statusUrl());
    if (resetCounters) {
        url.setQuery(QStringLiteral("r=1"));
    }
    QNetworkReply *reply = _network->get(QNetworkRequest(url));
    (void) connect(reply, &QNetworkReply::finished, this, [this, reply]() {
        // Deletion is deferred until control returns to the event loop, so the reply can still be
        // read in the rest of this handler.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            emit statusFailed(reply->errorString());
            return;
        }
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            emit statusFailed(tr("The bridge's status page is not JSON: %1")
                                  .arg(parseError.error != QJsonParseError::NoError ? parseError.errorString() : tr("not an object")));
            return;
        }
        const QJsonObject status = document.object();
        // Trouble can also be reported inside valid JSON: a non-empty errors array counts as a
        // failure, and its first message is passed on.
        const QJsonArray errors = status.value(QLatin1String("errors")).toArray();
        if (!errors.isEmpty()) {
            emit statusFailed(errors.first().toObject().value(QLatin1String("message")).toString());
            return;
        }
        QVariantMap counters;
        // A counter absent from the answer is still inserted, as an invalid QVariant, so the map
        // has all six keys.
        for (const char *key : {"vpackets", "vsent", "vlost", "gpackets", "gsent", "glost"}) {
            counters.insert(QLatin1String(key), status.value(QLatin1String(key)).toVariant());
        }
        emit statusReceived(counters);
    });
}
