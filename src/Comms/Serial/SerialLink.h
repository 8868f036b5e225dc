#pragma once

// MAVLink over a serial port: a USB connection to a flight controller, a telemetry radio or
// any other serial device. SerialConfiguration holds the persisted settings, SerialWorker owns
// the port on the link's own thread, SerialLink relays between the worker and the station. The
// link holds the port's reservation for as long as it lives.

#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "SerialPortManager.h"

#include <QtQml/qqmlregistration.h>
#include <QtSerialPort/QSerialPort>

#include <atomic>
#include <memory>

class QThread;

MOX_DECLARE_LOGGING_CATEGORY(SerialLinkLog)

class SerialConfiguration : public LinkConfiguration
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(int baud READ baud WRITE setBaud NOTIFY baudChanged)
    Q_PROPERTY(int dataBits READ dataBits WRITE setDataBits NOTIFY dataBitsChanged)
    Q_PROPERTY(int flowControl READ flowControl WRITE setFlowControl NOTIFY flowControlChanged)
    Q_PROPERTY(int stopBits READ stopBits WRITE setStopBits NOTIFY stopBitsChanged)
    Q_PROPERTY(int parity READ parity WRITE setParity NOTIFY parityChanged)
    Q_PROPERTY(QString portName READ portName WRITE setPortName NOTIFY portNameChanged)
    Q_PROPERTY(QString portDisplayName READ portDisplayName NOTIFY portDisplayNameChanged)
    Q_PROPERTY(bool usbDirect READ usbDirect WRITE setUsbDirect NOTIFY usbDirectChanged)
    Q_PROPERTY(bool dtrForceLow READ dtrForceLow WRITE setDtrForceLow NOTIFY dtrForceLowChanged)

public:
    explicit SerialConfiguration(const QString &name, QObject *parent = nullptr);
    explicit SerialConfiguration(const SerialConfiguration *source, QObject *parent = nullptr);
    ~SerialConfiguration() override;

    int baud() const { return _baud; }
    void setBaud(int baud);
    int dataBits() const { return _dataBits; }
    void setDataBits(int dataBits);
    int flowControl() const { return _flowControl; }
    void setFlowControl(int flowControl);
    int stopBits() const { return _stopBits; }
    void setStopBits(int stopBits);
    int parity() const { return _parity; }
    void setParity(int parity);
    QString portName() const { return _portName; }
    /// Stores the trimmed name (blanks only change nothing) and takes the display name of a
    /// present port of that name.
    void setPortName(const QString &portName);
    QString portDisplayName() const { return _portDisplayName; }
    void setPortDisplayName(const QString &portDisplayName);
    bool usbDirect() const { return _usbDirect; }
    void setUsbDirect(bool usbDirect);
    bool dtrForceLow() const { return _dtrForceLow; }
    void setDtrForceLow(bool dtrForceLow);
    /// The port is a telemetry radio (set by the serial auto-connection; not persisted).
    bool isRadio() const { return _radio; }
    void setRadio(bool radio) { _radio = radio; }

    void copyFrom(const LinkConfiguration *source) override;
    LinkType type() const override { return TypeSerial; }
    void loadSettings(QSettings &settings, const QString &root) override;
    void saveSettings(QSettings &settings, const QString &root) const override;
    QString settingsURL() const override { return QStringLiteral("SerialSettings.qml"); }
    QString settingsTitle() const override { return tr("Serial Link Settings"); }

signals:
    void baudChanged();
    void dataBitsChanged();
    void flowControlChanged();
    void stopBitsChanged();
    void parityChanged();
    void portNameChanged();
    void portDisplayNameChanged();
    void usbDirectChanged();
    void dtrForceLowChanged();

private:
    int _baud = 57600;
    int _dataBits = QSerialPort::Data8;
    int _flowControl = QSerialPort::NoFlowControl;
    int _stopBits = QSerialPort::OneStop;
    int _parity = QSerialPort::NoParity;
    QString _portName;
    QString _portDisplayName;
    bool _usbDirect = false;
    bool _radio = false;
    bool _dtrForceLow = false;
};

/// What the worker needs of the configuration, copied so that it never reads the object.
struct SerialConnectionSettings
{
    QString portName;
    int baud = 57600;
    int dataBits = QSerialPort::Data8;
    int flowControl = QSerialPort::NoFlowControl;
    int stopBits = QSerialPort::OneStop;
    int parity = QSerialPort::NoParity;
    bool dtrForceLow = false;
    bool autoConnect = false;
    bool isBootloader = false;
};

class SerialWorker : public QObject
{
    Q_OBJECT

public:
    SerialWorker(const SerialConnectionSettings &settings, SerialPortManager::ReservationPtr reservation,
                 const std::shared_ptr<LinkReceiveQueue> &received, QObject *parent = nullptr);
    ~SerialWorker() override;

    bool isConnected() const { return _connected.load(); }
    /// The port object, null before setupPort ran.
    const QSerialPort *port() const { return _portForReaders.load(); }

public slots:
    void setupPort();
    void connectToPort();
    void disconnectFromPort();
    void writeData(const QByteArray &data);
    void checkPortAvailability(const QStringList &availablePorts);

signals:
    void connected();
    void disconnected();
    /// Received bytes wait in the receive queue, which was empty before.
    void dataReady();
    void dataSent(const QByteArray &data);
    void errorOccurred(const QString &errorString);

private slots:
    void _onPortConnected();
    void _onPortDisconnected();
    void _onPortReadyRead();
    void _onPortErrorOccurred(QSerialPort::SerialPortError portError);

private:
    bool _configurePort();
    void _reportError(const QString &errorString);

    SerialConnectionSettings _settings;
    SerialPortManager::ReservationPtr _reservation;
    std::shared_ptr<LinkReceiveQueue> _received;
    QByteArray _readBuffer;  ///< what one read takes from the port (reused)
    QSerialPort *_port = nullptr;
    std::atomic<const QSerialPort *> _portForReaders{nullptr};  ///< _port, for other threads
    std::atomic<bool> _connected{false};
    bool _errorReported = false;
    bool _listedWhileConnected = false;  ///< an enumeration listed the port since it opened
};

class SerialLink : public LinkInterface
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    SerialLink(const SharedLinkConfigurationPtr &config, SerialPortManager::ReservationPtr reservation, QObject *parent = nullptr);
    ~SerialLink() override;

    void disconnect() override;
    bool isConnected() const override;
    bool isSecureConnection() const override;
    bool isRadioLink() const override;

    /// The worker's port object, null before the worker set it up.
    const QSerialPort *serialPortObject() const;
    QThread *workerThread() const { return _workerThread; }

protected:
    bool _connect() override;

protected slots:
    void _writeBytes(const QByteArray &bytes) override;

private slots:
    void _onConnected();
    void _onDisconnected();
    void _onDataSent(const QByteArray &data);
    void _onErrorOccurred(const QString &errorString);

private:
    std::shared_ptr<SerialConfiguration> _serialConfig;
    SerialPortManager::ReservationPtr _reservation;
    SerialWorker *_worker = nullptr;
    QThread *_workerThread = nullptr;
};
