// Runs the Qt Quick tests of the GNSS views with the program's QML modules, and hands them real
// GNSS objects on a scripted clock ("gnss"): a correction manager that sources can be fed into,
// the NTRIP statistics, a source-table controller with a table of its own and an NTRIP manager
// that is never started, and a receiver controller over an injected serial port list (one port
// held by a MAVLink link) that never connects.

#include "ColoredSvgImageProvider.h"
#include "GPSCorrectionManager.h"
#include "GPSEvents.h"
#include "GPSManager.h"
#include "GPSReceiver.h"
#include "GPSReceiverFactGroup.h"
#include "LogManager.h"
#include "MOXCorePlugin.h"
#include "MOXImageProvider.h"
#include "MOXPalette.h"
#include "ManualRuntimeScheduler.h"
#include "NTRIPConnectionStats.h"
#include "NTRIPManager.h"
#include "NTRIPSourceTableController.h"
#include "NTRIPSourceTableModel.h"
#include "RTCMFrameDecoder.h"
#include "SerialPortManager.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QUdpSocket>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include <map>
#include <memory>

class GNSSViewsFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(GPSCorrectionManager *corrections READ corrections NOTIFY objectsChanged)
    Q_PROPERTY(NTRIPConnectionStats *stats READ stats NOTIFY objectsChanged)
    Q_PROPERTY(NTRIPSourceTableController *sourceTable READ sourceTable NOTIFY objectsChanged)
    Q_PROPERTY(NTRIPManager *ntrip READ ntrip NOTIFY objectsChanged)
    Q_PROPERTY(GPSReceiver *receiver READ receiver NOTIFY objectsChanged)
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)

public:
    explicit GNSSViewsFixture(QObject *parent = nullptr)
        : QObject(parent)
        , _scheduler(new ManualRuntimeScheduler(1'000'000'000, this))
    {
        reset();
    }

    GPSCorrectionManager *corrections() const { return _corrections; }
    NTRIPConnectionStats *stats() const { return _stats; }
    NTRIPSourceTableController *sourceTable() const { return _sourceTable; }
    NTRIPManager *ntrip() const { return _ntrip; }
    GPSReceiver *receiver() const { return _receiver; }

    QString screenshotDir() const
    {
        const QString dir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots/gps");
        QDir().mkpath(dir);
        return dir;
    }

    /// Fresh objects for the next test: the views bound to the old ones see them go.
    Q_INVOKABLE void reset()
    {
        _handles.clear();
        _linkReservation.reset();
        delete _receiver;
        delete _serialPorts;
        delete _ntrip;
        delete _corrections;
        delete _stats;
        delete _sourceTable;
        _blocker.reset();
        _corrections = new GPSCorrectionManager(this, _scheduler);
        _corrections->setConfiguration(GPSCorrectionManager::Configuration());
        _stats = new NTRIPConnectionStats(NTRIPConnectionStats::kDefaultStaleThresholdMs, this, _scheduler);
        _sourceTable = new NTRIPSourceTableController(this, _scheduler);
        _ntrip = new NTRIPManager(this, _scheduler, NTRIPManagerDependencies{_corrections, nullptr});
        _serialPorts = new SerialPortManager(&receiverPorts, this);
        _linkReservation = _serialPorts->reservePort(QStringLiteral("/dev/ttyACM1"));
        _receiver = new GPSReceiver(this, _scheduler, GPSReceiverDependencies{nullptr, nullptr, _serialPorts});
        // The machine's own pseudo-terminals (a CI shell, an ssh session) stay out of the lists.
        _receiver->setOtherSerialDeviceRoot(_emptyDeviceRoot.path());
        (void) _serialPorts->availablePorts();
        emit objectsChanged();
    }

    Q_INVOKABLE void advanceMs(int ms) { _scheduler->advanceMs(ms); }

    /// The station receiver's survey-in finishes with a valid position (47.1, 8.5, 480 m, 2.5 m).
    Q_INVOKABLE void finishStationSurvey()
    {
        GPSSurveyReport report;
        report.latitude = 47.1;
        report.longitude = 8.5;
        report.altitude = 480.0;
        report.accuracyM = 2.5;
        report.durationS = 300;
        report.valid = true;
        report.active = false;
        GPSManager::instance()->receiver()->facts()->updateSurvey(report);
    }

    /// Applies a receiver configuration (role and connection as the settings number them).
    Q_INVOKABLE void configureReceiver(int role, int connectionType, bool autoConnect)
    {
        GPSReceiver::Configuration configuration;
        configuration.role = static_cast<RTKSettings::ReceiverRole>(role);
        configuration.connectionType = static_cast<RTKSettings::ConnectionType>(connectionType);
        configuration.autoConnect = autoConnect;
        _receiver->setConfiguration(configuration);
    }

    /// Registers the source (once) and submits `frames` RTCM frames of message `messageNumber`,
    /// each with `payloadBytes` bytes of payload, arriving now.
    Q_INVOKABLE void feedCorrections(int source, const QString &instanceId, int frames, int payloadBytes = 100, int messageNumber = 1005)
    {
        auto &handle = _handles[source];
        if (!handle) {
            handle = _corrections->registerSource(static_cast<GPSCorrectionSettings::CorrectionSource>(source), instanceId);
        }
        const qint64 nowMs = _scheduler->nowUs() / 1000;
        for (int i = 0; i < frames; ++i) {
            handle->submit(correctionFrame(payloadBytes, messageNumber), nowMs, instanceId);
        }
    }

    /// The source goes away (its registration is released).
    Q_INVOKABLE void dropSource(int source) { _handles.erase(source); }

    /// Switches the UDP correction input on, on a port another socket already holds.
    Q_INVOKABLE bool blockUdpInput()
    {
        _blocker = std::make_unique<QUdpSocket>();
        if (!_blocker->bind(QHostAddress::LocalHost, 0)) {
            return false;
        }
        GPSCorrectionManager::Configuration configuration;
        configuration.udpInputEnabled = true;
        configuration.udpInputPort = _blocker->localPort();
        _corrections->setConfiguration(configuration);
        return true;
    }

    /// The caster's stream: `count` frames of message `messageId`, `bytes` each, arriving now.
    Q_INVOKABLE void recordMessages(int messageId, int count, int bytes)
    {
        const qint64 nowMs = _scheduler->nowUs() / 1000;
        for (int i = 0; i < count; ++i) {
            _stats->recordMessage(bytes, messageId, nowMs);
        }
    }

    Q_INVOKABLE void startStats() { _stats->start(); }

    /// Lists the given source table (lines of STR records) as if a fetch had brought it.
    Q_INVOKABLE void listSourceTable(const QString &text) { _sourceTable->sourceModel()->setSourceTable(text, QGeoCoordinate()); }

    /// Asks a caster on this computer for its source table.
    Q_INVOKABLE void fetchSourceTable(const QString &host, int port, const QString &username, const QString &password)
    {
        NTRIPConnectionConfig config;
        config.host = host;
        config.port = quint32(port);
        config.username = username;
        config.password = password;
        _sourceTable->fetch(config);
    }

    /// A local TCP port on which nothing listens.
    Q_INVOKABLE int closedTcpPort() const
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            return 0;
        }
        const int port = server.serverPort();
        server.close();
        return port;
    }

    Q_INVOKABLE void setDarkPalette(bool dark) { MOXPalette::setGlobalTheme(dark ? MOXPalette::Dark : MOXPalette::Light); }

signals:
    void objectsChanged();

private:
    static QList<SerialPortManager::Port> receiverPorts()
    {
        SerialPortManager::Port gnss;
        gnss.systemLocation = QStringLiteral("/dev/ttyACM0");
        gnss.portName = QStringLiteral("ttyACM0");
        gnss.boardClass = MOXSerialPortInfo::RtkGps;
        gnss.description = QStringLiteral("u-blox GNSS receiver");
        SerialPortManager::Port autopilot;
        autopilot.systemLocation = QStringLiteral("/dev/ttyACM1");
        autopilot.portName = QStringLiteral("ttyACM1");
        autopilot.boardClass = MOXSerialPortInfo::Pixhawk;
        autopilot.boardName = QStringLiteral("PX4 FMU");
        return {gnss, autopilot};
    }

    static QByteArray correctionFrame(int payloadLength, int messageNumber)
    {
        QByteArray frame;
        frame.append(char(0xD3));
        frame.append(char((payloadLength >> 8) & 3));
        frame.append(char(payloadLength & 0xFF));
        QByteArray payload(payloadLength, char(0));
        payload[0] = char(messageNumber >> 4);
        payload[1] = char((messageNumber & 0xF) << 4);
        frame.append(payload);
        const quint32 crc = rtcmCrc24q(frame);
        frame.append(char(crc >> 16));
        frame.append(char(crc >> 8));
        frame.append(char(crc));
        return frame;
    }

    ManualRuntimeScheduler *_scheduler = nullptr;
    GPSCorrectionManager *_corrections = nullptr;
    NTRIPConnectionStats *_stats = nullptr;
    NTRIPSourceTableController *_sourceTable = nullptr;
    NTRIPManager *_ntrip = nullptr;
    SerialPortManager *_serialPorts = nullptr;
    SerialPortManager::ReservationPtr _linkReservation;
    GPSReceiver *_receiver = nullptr;
    std::map<int, std::unique_ptr<GPSCorrectionManager::SourceHandle>> _handles;
    std::unique_ptr<QUdpSocket> _blocker;
    QTemporaryDir _emptyDeviceRoot;
};

class GPSViewsTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_GPSViews"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings().clear();
        MOXCorePlugin::instance();
        SettingsManager::instance()->init();
        new LogManager(QCoreApplication::instance());
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qml"));
        engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
        engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
        engine->rootContext()->setContextProperty(QStringLiteral("gnss"), new GNSSViewsFixture(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(GPSViews, GPSViewsTestSetup)

#include "tst_GPSViews.moc"
