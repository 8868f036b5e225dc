#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>
#include <QtNetwork/QUdpSocket>
#include <QtCore/QPointer>

#include <memory>

#include "AerivonQmlGlobal.h"
#include "AppSettings.h"
#include "FollowMe.h"
#include "GPSManager.h"
#include "PositionManager.h"
#include "NTRIPManager.h"
#include "NTRIPSettings.h"
#include "TestLogCapture.h"
#include "AutoConnectSettings.h"
#include "AudioOutput.h"
#include "ColoredSvgImageProvider.h"
#include "LogManager.h"
#include "LogManagerSettings.h"
#include "MOXApplication.h"
#include "MOXBootSteps.h"
#include "MOXCommandLineParser.h"
#include "MOXImageProvider.h"
#include "LinkManager.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicle.h"
#include "Vehicle.h"
#include "SettingsManager.h"
#include "UDPLink.h"

// A sender with a few signals for the compressed-signal list.
class TstSignalSource : public QObject
{
    Q_OBJECT
signals:
    void first();
    void second(int value);
public slots:
    void notASignal() {}
};

// Records what reaches it through queued connections.
class TstSignalSink : public QObject
{
    Q_OBJECT
public:
    QList<int> seconds;
    int firsts = 0;
public slots:
    void onSecond(int value) { seconds.append(value); }
    void onFirst() { ++firsts; }
};

class tst_MOXApplication : public QObject
{
    Q_OBJECT

public:
    explicit tst_MOXApplication(MOXApplication *app) : _app(app) {}

private slots:
    void namesAndSettings();
    void heldBackMessagesAppearInOrder();
    void criticalVehicleMessages();
    void rebootThrottle();
    void missingParameters();
    void quitAsksWindowToClose();
    void compressedSignalList();
    void queuedDeliveriesAreCompressed();
    void translationsFollowTheLanguage();
    void bootWiring();
    void subsystemsJoinTheBoot_data();
    void subsystemsJoinTheBoot();
    // Ends the application: runs last.
    void shutdownLetsVehiclesGoFirst();

private:
    QQuickWindow *window() const { return _app->mainRootWindow(); }
    QStringList dialogs() const { return window()->property("shownDialogs").toStringList(); }

    MOXApplication *_app;
};

void tst_MOXApplication::namesAndSettings()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("DroviStation Daily"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Reruzaraz"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("v0.0.0"));
    const QSettings settings;
    QCOMPARE(settings.format(), QSettings::IniFormat);
    QVERIFY(settings.fileName().endsWith(QLatin1String("/Reruzaraz/DroviStation Daily.ini")));
    // The seeded file had version 8: cleared, 9 written back, the seeded key and the bad
    // language id gone.
    QVERIFY(_app->settingsUpgraded());
    QCOMPARE(settings.value("SettingsVersion").toInt(), 9);
    QVERIFY(!settings.contains("seededKey"));
    QCOMPARE(settings.value("qLocaleLanguage", 0).toInt(), 0);
    QVERIFY(MOXApplication::cachedParameterMetaDataFile().endsWith(QLatin1String("/Reruzaraz/ParameterFactMetaData.json")));
    QVERIFY(_app->millisecondsSinceStart() >= 0);
}

void tst_MOXApplication::heldBackMessagesAppearInOrder()
{
    // Sent before the window existed (in main): the reset notice first, then two messages.
    QVERIFY(window());
    QTRY_COMPARE(dialogs().size(), 3);
    QCOMPARE(dialogs().at(0), QStringLiteral("DroviStation Daily|The format for DroviStation Daily saved settings has been modified. "
                                             "Your saved settings have been reset to defaults."));
    QCOMPARE(dialogs().at(1), QStringLiteral("DroviStation Daily|early one"));
    QCOMPARE(dialogs().at(2), QStringLiteral("Custom|early two"));

    MOX::showAppMessage(QStringLiteral("direct"));
    QCOMPARE(dialogs().size(), 4);
    QCOMPARE(dialogs().at(3), QStringLiteral("DroviStation Daily|direct"));
}

void tst_MOXApplication::criticalVehicleMessages()
{
    QVERIFY(_app->bootComplete());
    for (const char *message : {"PreArm: compass", "preflight check", "PREFLIGHT x", "Pre-arm: shown", "PREARM shown", "Battery low"}) {
        _app->showCriticalVehicleMessage(QString::fromLatin1(message));
    }
    QCOMPARE(window()->property("criticalMessages").toStringList(), (QStringList{"Pre-arm: shown", "PREARM shown", "Battery low"}));
}

void tst_MOXApplication::rebootThrottle()
{
    QTime now(10, 0, 0);
    _app->setTimeOfDaySource([&now]() { return now; });
    const qsizetype before = dialogs().size();
    _app->showRebootAppMessage(QStringLiteral("reboot 1"));
    now = now.addSecs(10);
    _app->showRebootAppMessage(QStringLiteral("reboot 2"));
    now = now.addSecs(10);
    _app->showRebootAppMessage(QStringLiteral("reboot 3"));
    now = now.addSecs(130);
    _app->showRebootAppMessage(QStringLiteral("reboot 4"));
    now = now.addMSecs(119900);
    _app->showRebootAppMessage(QStringLiteral("reboot 5"));
    const QStringList shown = dialogs().mid(before);
    QCOMPARE(shown, (QStringList{"DroviStation Daily|reboot 1", "DroviStation Daily|reboot 4"}));
    _app->setTimeOfDaySource(&QTime::currentTime);
}

void tst_MOXApplication::missingParameters()
{
    const qsizetype before = dialogs().size();
    _app->reportMissingParameter(1, QStringLiteral("A"));
    _app->reportMissingParameter(1, QStringLiteral("A"));
    _app->reportMissingParameter(1, QStringLiteral("B"));
    QTest::qWait(500);
    QCOMPARE(dialogs().size(), before);
    QTRY_COMPARE_WITH_TIMEOUT(dialogs().size(), before + 1, 5000);
    QVERIFY(dialogs().last().endsWith(QLatin1String("Missing params: 1:A, 1:B")));
    QTest::qWait(1300);
    QCOMPARE(dialogs().size(), before + 1);

    // A page opened again asks for the same parameters: they were told once, only a new one
    // is told.
    _app->reportMissingParameter(1, QStringLiteral("A"));
    _app->reportMissingParameter(1, QStringLiteral("B"));
    QTest::qWait(1300);
    QCOMPARE(dialogs().size(), before + 1);
    _app->reportMissingParameter(1, QStringLiteral("A"));
    _app->reportMissingParameter(2, QStringLiteral("C"));
    QTRY_COMPARE_WITH_TIMEOUT(dialogs().size(), before + 2, 5000);
    QVERIFY(dialogs().last().endsWith(QLatin1String("Missing params: 2:C")));
}

void tst_MOXApplication::quitAsksWindowToClose()
{
    QVERIFY(window()->isVisible());
    QCoreApplication::postEvent(_app, new QEvent(QEvent::Quit));
    QTRY_COMPARE(window()->property("closeAttempts").toInt(), 1);
    QVERIFY(window()->isVisible()); // its close check refused
}

void tst_MOXApplication::compressedSignalList()
{
    MOXApplication::CompressedSignalList list;
    const QMetaObject &mo = TstSignalSource::staticMetaObject;
    const QMetaMethod second = QMetaMethod::fromSignal(&TstSignalSource::second);
    const QMetaMethod first = QMetaMethod::fromSignal(&TstSignalSource::first);
    // QObject's own signals (destroyed x2, objectNameChanged) come first.
    QCOMPARE(MOXApplication::CompressedSignalList::signalIndex(first, "add"), 3);
    QCOMPARE(MOXApplication::CompressedSignalList::signalIndex(second, "add"), 4);
    list.add(second);
    list.add(second);
    QVERIFY(list.contains(&mo, 4));
    QVERIFY(!list.contains(&mo, 3));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Internal error: add not a signal"));
    list.add(mo.method(mo.indexOfSlot("notASignal()")));
    list.remove(first);
    QVERIFY(list.contains(&mo, 4));
    list.remove(second);
    QVERIFY(!list.contains(&mo, 4));
}

void tst_MOXApplication::queuedDeliveriesAreCompressed()
{
    TstSignalSource source;
    TstSignalSource otherSource;
    TstSignalSink sink;
    TstSignalSink otherSink;
    const auto connectQueued = [](TstSignalSource *from, TstSignalSink *to) {
        QVERIFY(QObject::connect(from, SIGNAL(second(int)), to, SLOT(onSecond(int)), Qt::QueuedConnection));
        QVERIFY(QObject::connect(from, SIGNAL(first()), to, SLOT(onFirst()), Qt::QueuedConnection));
    };
    connectQueued(&source, &sink);
    connectQueued(&source, &otherSink);
    connectQueued(&otherSource, &sink);
    const QMetaMethod second = QMetaMethod::fromSignal(&TstSignalSource::second);
    _app->addCompressedSignal(second);

    // A marker posted first and last shows where the compressed delivery stands in the queue.
    QStringList order;
    QMetaObject::invokeMethod(&sink, [&order]() { order << "before"; }, Qt::QueuedConnection);
    emit source.second(1);
    emit source.first();
    emit source.second(2);
    emit otherSource.second(10);
    emit source.first();
    emit source.second(3);
    QMetaObject::invokeMethod(&sink, [&order, &sink]() { order << QStringLiteral("after %1").arg(sink.seconds.size()); },
                              Qt::QueuedConnection);
    QCoreApplication::processEvents();
    _app->removeCompressedSignal(second);

    // One delivery per sender, signal and receiving method, with the newest value, at the place
    // of the oldest; a signal that is not registered is delivered every time.
    // A receiver with nothing queued yet is not offered its first delivery for merging (the
    // platform asks only once the receiver has events waiting): that one goes as it is, the
    // later ones merge into one with the newest value.
    QCOMPARE(sink.seconds, (QList<int>{3, 10}));
    QCOMPARE(otherSink.seconds, (QList<int>{1, 3}));
    QCOMPARE(sink.firsts, 2);
    QCOMPARE(order, (QStringList{"before", "after 2"}));

    // Unregistered again: no compression.
    emit source.second(4);
    emit source.second(5);
    QCoreApplication::processEvents();
    QCOMPARE(otherSink.seconds, (QList<int>{1, 3, 4, 5}));
}

void tst_MOXApplication::translationsFollowTheLanguage()
{
    // The test's catalogue (made by lrelease) sits in ":/i18n", where the application looks.
    QVERIFY(QFile::exists(QStringLiteral(":/i18n/mox_source_de.qm")));
    QQmlComponent component(_app->qmlAppEngine());
    component.setData("import QtQuick\nText { text: qsTr(\"Vehicle\") }", QUrl(QStringLiteral("qrc:/test/TranslationProbe.qml")));
    std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    QCOMPARE(probe->property("text").toString(), QStringLiteral("Vehicle"));

    QSettings().setValue(QStringLiteral("qLocaleLanguage"), int(QLocale::German));
    QSignalSpy changed(_app, &MOXApplication::languageChanged);
    _app->setLanguage();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(QLocale().language(), QLocale::German);
    QCOMPARE(QCoreApplication::translate("MainWindow", "Active Vehicle Connections"), QStringLiteral("Aktive Fahrzeugverbindungen"));
    QCOMPARE(probe->property("text").toString(), QStringLiteral("Fahrzeug"));

    // Back to the system language: the catalogue is removed again.
    QSettings().setValue(QStringLiteral("qLocaleLanguage"), 0);
    _app->setLanguage();
    QCOMPARE(QCoreApplication::translate("MainWindow", "Active Vehicle Connections"), QStringLiteral("Active Vehicle Connections"));
    QCOMPARE(probe->property("text").toString(), QStringLiteral("Vehicle"));
}

void tst_MOXApplication::bootWiring()
{
    // The QML engine got both image providers; the application finds its own.
    QQmlApplicationEngine *engine = _app->qmlAppEngine();
    QVERIFY(engine);
    QVERIFY(_app->moxImageProvider());
    QCOMPARE(_app->imageProviderId(), QStringLiteral("MOXImages"));
    QVERIFY(dynamic_cast<ColoredSvgImageProvider *>(engine->imageProvider(QStringLiteral("coloredsvg"))));

    // The log manager follows its settings; disk logging is off by default.
    SettingsManager *settings = SettingsManager::instance();
    LogManager *logManager = LogManager::instance();
    QVERIFY(logManager);
    QVERIFY(!logManager->diskLoggingEnabled());
    QCOMPARE(logManager->logDirectory(), settings->appSettings()->logSavePath());
    QVERIFY(!logManager->logDirectory().isEmpty());
    settings->logManagerSettings()->diskLoggingMaxBackupFiles()->setRawValue(7);
    QCOMPARE(logManager->maxBackupFiles(), 7);

    // Speech output started with the App settings' volume and mute state and follows them.
    AudioOutput *audio = AudioOutput::instance();
    QVERIFY(audio);
    QCOMPARE(audio->_volume(), 100.0);
    QVERIFY(!audio->isMuted());
    settings->appSettings()->audioVolume()->setRawValue(35.0);
    settings->appSettings()->audioMuted()->setRawValue(true);
    QCOMPARE(audio->_volume(), 35.0);
    QVERIFY(audio->isMuted());
    settings->appSettings()->audioMuted()->setRawValue(false);
    QVERIFY(!audio->isMuted());

    // The GNSS owner started once, bound to its settings, and QML reaches it.
    GPSManager *gps = GPSManager::instance();
    QVERIFY(gps);
    QVERIFY(gps->isInitialized());
    QVERIFY(!gps->isShutDown());
    QVERIFY(!GPSManager::linksSuspended());
    settings->ntripSettings()->ntripGgaIntervalSec()->setRawValue(9);
    QCOMPARE(gps->ntrip()->configuration().ggaIntervalMs, qint64(9000));
    QCOMPARE(AerivonQmlGlobal::gpsManager(), gps);
    QCOMPARE(AerivonQmlGlobal::positionManager(), gps->positionManager());

    // Follow-me follows its setting from the start.
    FollowMe *followMe = FollowMe::instance();
    QCOMPARE(followMe->mode(), settings->appSettings()->followTarget()->rawValue().toUInt());
    settings->appSettings()->followTarget()->setRawValue(1);
    QVERIFY(followMe->isReporting());
    settings->appSettings()->followTarget()->setRawValue(0);
    QVERIFY(!followMe->isReporting());
}

void tst_MOXApplication::subsystemsJoinTheBoot_data()
{
    // Every subsystem of the program that takes part in start-up has its place in the boot list.
    QTest::addColumn<int>("step");
    const MOXBoot::Step steps[] = {
        MOXBoot::Step::SettingsManager, MOXBoot::Step::SystemId, MOXBoot::Step::LogManagerSettings,
        MOXBoot::Step::MAVLinkProtocol, MOXBoot::Step::MultiVehicleManager, MOXBoot::Step::ImageProviders,
        MOXBoot::Step::AudioOutput, MOXBoot::Step::TerrainService, MOXBoot::Step::LinkManager, MOXBoot::Step::TelemetryLogCheck,
        MOXBoot::Step::LinkConfigurations, MOXBoot::Step::LinksReady, MOXBoot::Step::AutoConnect,
        MOXBoot::Step::LinkManagerShutdown, MOXBoot::Step::FollowMe, MOXBoot::Step::GPSManager, MOXBoot::Step::GPSManagerShutdown,
    };
    for (const MOXBoot::Step step : steps) {
        QTest::newRow(MOXBoot::stepName(step)) << int(step);
    }
}

void tst_MOXApplication::subsystemsJoinTheBoot()
{
    QFETCH(int, step);
    QVERIFY(MOXBoot::hasStep(MOXBoot::Step(step)));
}

void tst_MOXApplication::shutdownLetsVehiclesGoFirst()
{
    // A vehicle on a live link when the application ends by any path: its shutdown lets the
    // vehicle go before the link is destroyed, and a second shutdown does nothing.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("still have vehicle references")));
    auto *config = new UDPConfiguration(QStringLiteral("Shutdown test link"));
    {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        config->setLocalPort(probe.localPort());
    }
    const quint16 stationPort = config->localPort();
    SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);
    QVERIFY(LinkManager::instance()->createConnectedLink(shared));
    QTRY_VERIFY_WITH_TIMEOUT(shared->link() && shared->link()->isConnected(), 10000);
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    ScriptedVehicle scripted(options);
    QVERIFY(scripted.startUdp(stationPort));
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(1), 10000);
    QPointer<LinkInterface> link = shared->link();
    shared.reset();

    _app->shutdown();
    QCOMPARE(MultiVehicleManager::instance()->vehicles()->count(), 0);
    QVERIFY(LinkManager::instance()->links().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!link, 10000);
    QVERIFY(_app->isShutDown());
    // The GNSS subsystem stopped with the links: nothing of it runs afterwards.
    QVERIFY(GPSManager::instance()->isShutDown());
    QVERIFY(GPSManager::linksSuspended());
    TestLogCapture capture({QStringLiteral("GPS.GPSManager")});
    _app->shutdown();  // the program entry's own call afterwards: nothing happens twice
    GPSManager::instance()->shutdown();
    QVERIFY(capture.texts().isEmpty());
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A stored file of an older format, with an unknown language id.
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Reruzaraz"));
        QCoreApplication::setApplicationName(QStringLiteral("DroviStation Daily"));
        QSettings seed(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Reruzaraz"), QStringLiteral("DroviStation Daily"));
        seed.setValue("SettingsVersion", 8);
        seed.setValue("seededKey", "x");
        seed.setValue("qLocaleLanguage", 12345);
    }
    MOXCommandLineParser::CommandLineParseResult args;
    MOXApplication app(argc, argv, args);
    // As the program entry does: the log manager exists before init binds it to its settings.
    auto *logManager = new LogManager();
    // Speech through the silent engine; the binding to the settings is what is tested.
    AudioOutput::setSimpleBootTest(true);
    app.setMainWindowUrl(QUrl(QStringLiteral("qrc:/test/TestMainWindow.qml")));
    app.showAppMessage(QStringLiteral("early one"));
    app.showAppMessage(QStringLiteral("early two"), QStringLiteral("Custom"));
    app.init();
    // The boot started the link timer: keep its first tick off the real auto-connect port.
    SettingsManager::instance()->autoConnectSettings()->autoConnectUDP()->setRawValue(false);

    tst_MOXApplication test(&app);
    const int rc = QTest::qExec(&test, argc, argv);
    app.shutdown();
    delete logManager;
    return rc;
}

#include "tst_MOXApplication.moc"
