#pragma once

// The controller of the WiFi bridge page (an ESP8266 bridge, MAVLink component 240): the network
// names and passwords the bridge keeps as four 32-bit parameters each (16 bytes, little-endian
// groups), its version, address and serial speed, the restart and reset commands, and the
// bridge's own status page ("/status.json" on its address) fetched for the traffic counters.
//
// Every final answer to a restart or reset ends the wait, accepted or not.

#include "FactPanelController.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

class Fact;
class QNetworkAccessManager;

MOX_DECLARE_LOGGING_CATEGORY(ESP8266ComponentControllerLog)

class ESP8266ComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int componentID READ componentID CONSTANT)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString wifiIPAddress READ wifiIPAddress CONSTANT)
    Q_PROPERTY(QString wifiSSID READ wifiSSID WRITE setWifiSSID NOTIFY wifiSSIDChanged)
    Q_PROPERTY(QString wifiPassword READ wifiPassword WRITE setWifiPassword NOTIFY wifiPasswordChanged)
    Q_PROPERTY(QString wifiSSIDSta READ wifiSSIDSta WRITE setWifiSSIDSta NOTIFY wifiSSIDStaChanged)
    Q_PROPERTY(QString wifiPasswordSta READ wifiPasswordSta WRITE setWifiPasswordSta NOTIFY wifiPasswordStaChanged)
    Q_PROPERTY(QStringList wifiChannels READ wifiChannels CONSTANT)
    Q_PROPERTY(QStringList baudRates READ baudRates CONSTANT)
    Q_PROPERTY(int baudIndex READ baudIndex WRITE setBaudIndex NOTIFY baudIndexChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString statusUrl READ statusUrl WRITE setStatusUrl NOTIFY statusUrlChanged)

public:
    static constexpr int bridgeComponentId = 240; // MAV_COMP_ID_UDP_BRIDGE
    /// The address a bridge answers on as an access point when it does not report its own.
    static constexpr const char *factoryAddress = "192.168.4.1";

    explicit ESP8266ComponentController(QObject *parent = nullptr);

    int componentID() const { return bridgeComponentId; }
    QString version() const;
    QString wifiIPAddress();
    QString wifiSSID() const { return _text(_apSsid); }
    QString wifiPassword() const { return _text(_apPassword); }
    QString wifiSSIDSta() const { return _text(_staSsid); }
    QString wifiPasswordSta() const { return _text(_staPassword); }
    void setWifiSSID(const QString &text) { _setText(_apSsid, text); }
    void setWifiPassword(const QString &text) { _setText(_apPassword, text); }
    void setWifiSSIDSta(const QString &text) { _setText(_staSsid, text); }
    void setWifiPasswordSta(const QString &text) { _setText(_staPassword, text); }
    QStringList wifiChannels() const;
    QStringList baudRates() const;
    int baudIndex() const;
    void setBaudIndex(int index);
    bool busy() const { return _waiting != Waiting::None; }
    QString statusUrl();
    void setStatusUrl(const QString &url);

    Q_INVOKABLE void restoreDefaults();
    Q_INVOKABLE void reboot();
    /// Asks the bridge's status page once (with resetCounters, its counters are zeroed);
    /// answers with statusReceived or statusFailed.
    Q_INVOKABLE void fetchStatus(bool resetCounters = false);

    /// The 16-byte text packing, on raw values alone.
    static QString unpackText(const QList<quint32> &words);
    static QList<quint32> packText(const QString &text);
    static QString versionText(quint32 packed);
    static int baudIndexFor(int baud);
    static int baudFor(int index);

signals:
    void versionChanged();
    void wifiSSIDChanged();
    void wifiPasswordChanged();
    void wifiSSIDStaChanged();
    void wifiPasswordStaChanged();
    void baudIndexChanged();
    void busyChanged();
    void statusUrlChanged();
    /// The counters of the status page ("vpackets", "vsent", "vlost", "gpackets", "gsent", "glost").
    void statusReceived(const QVariantMap &status);
    void statusFailed(const QString &error);

private slots:
    void _mavCommandResult(uint vehicleId, int component, int command, int result, int failureCode);

private:
    enum class Waiting { None, Restart, Reset };
    using Group = QList<QPointer<Fact>>;

    Group _group(const char *format);
    static QString _text(const Group &group);
    void _setText(const Group &group, const QString &text);
    void _setWaiting(Waiting waiting);

    QPointer<Fact> _baud;
    QPointer<Fact> _version;
    Group _apSsid;
    Group _apPassword;
    Group _staSsid;
    Group _staPassword;
    QString _ipAddress;
    QString _statusUrl;
    Waiting _waiting = Waiting::None;
    QNetworkAccessManager *_network = nullptr;
};
