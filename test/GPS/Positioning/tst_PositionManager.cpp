#include "GPSSourceHealth.h"
#include "ManualRuntimeScheduler.h"
#include "PositionManager.h"

#include <QtCore/QBuffer>
#include <QtPositioning/QNmeaPositionInfoSource>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

using Mode = PositionManager::SourceMode;
using Selected = PositionManager::SelectedSource;
using Status = PositionManager::SourceStatus;
using Permission = LocationPermissionProvider::Status;

namespace {

/// A platform source the test feeds by hand.
class ScriptedPositionSource : public QGeoPositionInfoSource
{
public:
    explicit ScriptedPositionSource(QObject *parent) : QGeoPositionInfoSource(parent) {}

    // Returns an invalid position, so a manager cannot begin with a remembered fix.
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 200; }
    Error error() const override { return _error; }
    // Only sets a flag, by which the tests see whether the manager has started or stopped the
    // source.
    void startUpdates() override { running = true; }
    void stopUpdates() override { running = false; }
    void requestUpdate(int) override {}

    // Without a direction the speed is left out as well, so a speed passed alone has no effect.
    // The signal is sent whether or not the source is running.
    void deliver(double latitude, double longitude, double accuracy, double direction = qQNaN(), double speed = qQNaN())
    {
        QGeoPositionInfo info(QGeoCoordinate(latitude, longitude), QDateTime::currentDateTimeUtc());
        info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, accuracy);
        if (!std::isnan(direction)) {
            info.setAttribute(QGeoPositionInfo::Direction, direction);
            info.setAttribute(QGeoPositionInfo::GroundSpeed, speed);
        }
        emit positionUpdated(info);
    }
    void fail(Error error)
    {
        // Stored before the signal, so that a slot asking error() already sees the new value.
        _error = error;
        emit errorOccurred(error);
    }

    bool running = false;

private:
    Error _error = NoError;
};

/// A permission provider whose status and answer the test chooses.
class ScriptedPermission : public LocationPermissionProvider
{
public:
    explicit ScriptedPermission(Status status) : current(status) {}
    Status status() const override { return current; }
    // Keeps the answer function instead of calling it. The test thereby decides when the user
    // answers, even after a shutdown.
    void request(QObject *, std::function<void(Status)> answer) override { pending = std::move(answer); }

    // Does not change when a test calls pending, so the manager has to go by the status passed to
    // the answer function.
    Status current;
    // Empty until request() is called, which lets a test check that permission was asked for.
    std::function<void(Status)> pending;
};

GPSObservation pmReceiverObservation(qint64 nowUs, quint64 sourceId, double accuracy = 1.0)
{
    QGeoPositionInfo info(QGeoCoordinate(-33.8688, 151.2093), QDateTime::currentDateTimeUtc());
    info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, accuracy);
    GPSObservation observation = GPSObservation::fromPositionInfo(info, GPSFixQuality::RTKFixed, nowUs);
    // Must equal the id given to registerReceiver; otherwise the manager treats the observation as
    // belonging to another session.
    observation.sourceId = sourceId;
    return observation;
}

// The two spots lie on different continents, so a published position shows which source it came
// from.
const QGeoCoordinate kInternalSpot(47.3977, 8.5456);
const QGeoCoordinate kReceiverSpot(-33.8688, 151.2093);

} // namespace

class PositionManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void statusAndTexts_data();
    void statusAndTexts();
    void permissionAnswerStartsOrDenies_data();
    void permissionAnswerStartsOrDenies();
    void receiverTakenBackAfterFiveSecondsOfFreshness();
    void holdRestartsWhenReceiverStopsBeingFresh();
    void staleReceiverGivesWayAtOnce();
    void receiverOnlyWaitsForNewObservation();
    void registrationTokens();
    void emitsOnlyRealChanges();
    void nmeaSourceGivesPositionHeadingAndAccuracy();

private:
    PositionManager *makeManager(Permission permission = Permission::Granted, bool withSource = true);
    // Stamps the current scheduler time and id 7, so it fits only receivers registered under 7.
    void feedReceiver(double accuracy = 1.0) { _receiver->updatePosition(pmReceiverObservation(_scheduler->nowUs(), 7, accuracy)); }

    ManualRuntimeScheduler *_scheduler = nullptr;
    GPSSourceHealth *_receiver = nullptr;
    PositionManager *_manager = nullptr;
    // Null until the factory has run, and null again once the source is destroyed; the tests use
    // it to check whether a source exists.
    QPointer<ScriptedPositionSource> _source;
    // Not owned: the manager holds the provider, and this pointer is valid only as long as it
    // keeps it.
    ScriptedPermission *_permission = nullptr;
};

void PositionManagerTest::init()
{
    _scheduler = new ManualRuntimeScheduler();
    _receiver = new GPSSourceHealth(nullptr, _scheduler);
}

void PositionManagerTest::cleanup()
{
    // The manager goes first because it works with both the receiver and the scheduler. Tokens are
    // locals of the tests and are gone by now.
    delete _manager;
    _manager = nullptr;
    delete _receiver;
    delete _scheduler;
}

PositionManager *PositionManagerTest::makeManager(Permission permission, bool withSource)
{
    _manager = new PositionManager(nullptr, _scheduler);
    auto provider = std::make_unique<ScriptedPermission>(permission);
    // Taken before the move, after which provider is empty.
    _permission = provider.get();
    _manager->setPermissionProvider(std::move(provider));
    // Nothing is created here. The manager calls this later, and not before permission is granted,
    // so _source stays null until then.
    _manager->setSourceFactory([this, withSource](QObject *parent) -> QGeoPositionInfoSource * {
        if (!withSource) {
            return nullptr;
        }
        _source = new ScriptedPositionSource(parent);
        return _source;
    });
    return _manager;
}

void PositionManagerTest::statusAndTexts_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sourceName");
    // The name is "None" as long as nothing is selected. A denied permission therefore shows
    // "None", while an access error from a source that already exists keeps that source's name.
    QTest::newRow("receiver only, none registered") << "receiverOnly" << int(Status::NoSource) << "Selected position source is not connected" << "None";
    QTest::newRow("permission undetermined") << "undetermined" << int(Status::PermissionRequired) << "Waiting for location permission" << "None";
    QTest::newRow("permission denied") << "denied" << int(Status::PermissionDenied) << "Location permission denied" << "None";
    QTest::newRow("backend closed") << "closed" << int(Status::BackendUnavailable) << "No internal positioning backend is available" << "Plugin positioning";
    QTest::newRow("source without data") << "started" << int(Status::WaitingForFix) << "Waiting for a position fix" << "Plugin positioning";
    QTest::newRow("fresh fix") << "fix" << int(Status::Active) << "Position is usable" << "Plugin positioning";
    QTest::newRow("fix 5000 ms old") << "stale" << int(Status::Stale) << "Position data is stale" << "Plugin positioning";
    QTest::newRow("150 m accuracy") << "inaccurate" << int(Status::InvalidFix) << "Position fix does not meet accuracy requirements" << "Plugin positioning";
    QTest::newRow("access error") << "access" << int(Status::PermissionDenied) << "Location permission denied" << "Plugin positioning";
}

void PositionManagerTest::statusAndTexts()
{
    QFETCH(QString, scenario);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, sourceName);

    const Permission permission = (scenario == "undetermined") ? Permission::Undetermined
                                  : (scenario == "denied")     ? Permission::Denied
                                                               : Permission::Granted;
    makeManager(permission);
    // Set up before the mode and the start, so that changes made by either are counted.
    QSignalSpy selection(_manager, &PositionManager::selectionChanged);
    if (scenario == "receiverOnly") {
        // Set before start(): the platform source is then created but not started, as checked
        // below.
        _manager->setSourceMode(quint32(Mode::ReceiverOnly));
    }
    _manager->start();
    if (scenario == "receiverOnly") {
        QVERIFY(_source);
        QVERIFY(!_source->running);
    }
    if (scenario == "closed") {
        _source->fail(QGeoPositionInfoSource::ClosedError);
    } else if (scenario == "access") {
        _source->fail(QGeoPositionInfoSource::AccessError);
    } else if ((scenario == "fix") || (scenario == "stale")) {
        _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 4.0);
        if (scenario == "stale") {
            // 4999 ms is still Active; one more millisecond makes 5000, and the position
            // disappears together with the status change.
            _scheduler->advanceMs(4999);
            QCOMPARE(_manager->sourceStatus(), Status::Active);
            _scheduler->advanceMs(1);
            QVERIFY(!_manager->gcsPosition().isValid());
        }
    } else if (scenario == "inaccurate") {
        // Over the 100 m limit: the fix changes the status but is not published.
        _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 150.0);
        QVERIFY(!_manager->gcsPosition().isValid());
    }

    QCOMPARE(_manager->sourceStatus(), Status(status));
    QCOMPARE(_manager->sourceStatusText(), text);
    QCOMPARE(_manager->selectedSourceName(), sourceName);
    QVERIFY(!selection.isEmpty());
    // A status value without a text gives an empty string.
    QCOMPARE(PositionManager::statusText(Status(8)), QString());
}

void PositionManagerTest::permissionAnswerStartsOrDenies_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("shutDownFirst");
    QTest::addColumn<int>("status");
    QTest::newRow("granted") << int(Permission::Granted) << false << int(Status::WaitingForFix);
    QTest::newRow("denied") << int(Permission::Denied) << false << int(Status::PermissionDenied);
    QTest::newRow("granted after shutdown") << int(Permission::Granted) << true << int(Status::NoSource);
}

void PositionManagerTest::permissionAnswerStartsOrDenies()
{
    QFETCH(int, answer);
    QFETCH(bool, shutDownFirst);
    QFETCH(int, status);
    makeManager(Permission::Undetermined);
    _manager->start();
    // Asking for permission comes first; no source may exist before the answer.
    QVERIFY(_permission->pending);
    QVERIFY(!_source);
    if (shutDownFirst) {
        // The answer function outlives the shutdown because the test holds it. A late "granted"
        // must then neither create a source nor change the status.
        _manager->shutdown();
    }
    _permission->pending(Permission(answer));
    QCOMPARE(_manager->sourceStatus(), Status(status));
    QCOMPARE(bool(_source), Permission(answer) == Permission::Granted && !shutDownFirst);
    if (_source) {
        QVERIFY(_source->running);
    }
}

void PositionManagerTest::receiverTakenBackAfterFiveSecondsOfFreshness()
{
    makeManager();
    _manager->start();
    _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 4.0);
    QCOMPARE(_manager->gcsPosition(), kInternalSpot);
    QCOMPARE(_manager->selectedSourceName(), QStringLiteral("Plugin positioning"));

    // The token must be kept in a variable: the registration ends when it is destroyed.
    const auto token = _manager->registerReceiver(_receiver, 7);
    // Advances 4 x 1000 + 999 = 4999 ms with both sources fed. The receiver is fresh from the
    // first pass on, yet the working internal source stays selected until 5000 ms are full.
    for (int second = 0; second < 5; ++second) {
        feedReceiver();
        _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 4.0);
        QCOMPARE(_manager->publishedSource(), Selected::Internal);
        _scheduler->advanceMs(second < 4 ? 1000 : 999);
    }
    QCOMPARE(_manager->publishedSource(), Selected::Internal);
    QSignalSpy moved(_manager, &PositionManager::gcsPositionChanged);
    // The switch comes from a scheduled task, so it does not have to wait for the next
    // observation.
    _scheduler->advanceMs(1); // no new data: the switch itself is due
    QCOMPARE(_manager->publishedSource(), Selected::Receiver);
    QCOMPARE(_manager->selectedSourceName(), QStringLiteral("GNSS receiver"));
    QCOMPARE(_manager->gcsPosition(), kReceiverSpot);
    QCOMPARE(_manager->gcsPositionHorizontalAccuracy(), 1.0);
    // One signal for the whole change, with no invalid position in between.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(_manager->selectedObservation(GPSObservationUse::Position)->sourceId, quint64(7));
}

void PositionManagerTest::holdRestartsWhenReceiverStopsBeingFresh()
{
    makeManager();
    _manager->start();
    _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 4.0);
    const auto token = _manager->registerReceiver(_receiver, 7);
    // Timeline: fresh at 0, unusable at 3000, fresh again at 3500. The count runs from 3500, so
    // the switch is due at 8500; counted from 0 it would have come at 5000.
    feedReceiver();
    _scheduler->advanceMs(3000);
    feedReceiver(150.0); // not usable: the count starts over
    _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 4.0);
    _scheduler->advanceMs(500);
    feedReceiver();
    _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 4.0);
    _scheduler->advanceMs(4000);
    // At 7500 the last receiver observation is 4000 ms old. Without this one it would go stale at
    // 8500, just when the switch is due.
    feedReceiver();
    _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 4.0);
    _scheduler->advanceMs(999);
    QCOMPARE(_manager->publishedSource(), Selected::Internal);
    _scheduler->advanceMs(1);
    QCOMPARE(_manager->publishedSource(), Selected::Receiver);
}

void PositionManagerTest::staleReceiverGivesWayAtOnce()
{
    makeManager();
    const auto token = _manager->registerReceiver(_receiver, 7);
    _manager->start();
    feedReceiver();
    // No five-second wait here: the internal source has no fix yet, so there is nothing to hold on
    // to.
    QCOMPARE(_manager->publishedSource(), Selected::Receiver);
    QCOMPARE(_manager->gcsPosition(), kReceiverSpot);
    _scheduler->advanceMs(4000);
    // A fresh internal fix does not displace a receiver that is still fresh.
    _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 4.0);
    QCOMPARE(_manager->publishedSource(), Selected::Receiver);
    // The receiver's observation is now 5000 ms old and the internal one 1000 ms. The wait applies
    // only to going back to the receiver, not to leaving it.
    _scheduler->advanceMs(1000);
    QCOMPARE(_receiver->state(), GPSSourceHealth::State::Stale);
    QCOMPARE(_manager->publishedSource(), Selected::Internal);
    QCOMPARE(_manager->gcsPosition(), kInternalSpot);
    QCOMPARE(_manager->sourceStatus(), Status::Active);
}

void PositionManagerTest::receiverOnlyWaitsForNewObservation()
{
    makeManager();
    // Arrives before the registration. Although it carries the right id and is fresh, it must not
    // be published later.
    feedReceiver();
    _manager->start();
    _manager->setSourceMode(quint32(Mode::ReceiverOnly));
    // Changing to ReceiverOnly stops a source that start() had set running.
    QVERIFY(!_source->running);
    const auto token = _manager->registerReceiver(_receiver, 7);
    // In this mode the receiver is selected as soon as it is registered, even with nothing to
    // show.
    QCOMPARE(_manager->publishedSource(), Selected::Receiver);
    QVERIFY(!_manager->gcsPosition().isValid());
    QVERIFY(!_manager->selectedObservation(GPSObservationUse::Position));
    QCOMPARE(_manager->sourceStatus(), Status::WaitingForFix);
    feedReceiver();
    QCOMPARE(_manager->gcsPosition(), kReceiverSpot);
    QCOMPARE(_manager->sourceStatus(), Status::Active);

    // An observation of an earlier receiver session counts as none.
    _receiver->updatePosition(pmReceiverObservation(_scheduler->nowUs(), 6));
    QVERIFY(!_manager->gcsPosition().isValid());
    // Stale and not WaitingForFix, unlike before the first accepted observation.
    QCOMPARE(_manager->sourceStatus(), Status::Stale);

    // The internal source is started again and selected at once, although it has not delivered a
    // fix.
    _manager->setSourceMode(quint32(Mode::InternalOnly));
    QVERIFY(_source->running);
    QCOMPARE(_manager->publishedSource(), Selected::Internal);
}

void PositionManagerTest::registrationTokens()
{
    makeManager();
    _manager->setSourceMode(quint32(Mode::ReceiverOnly));
    _manager->start();
    // Registering no receiver gives an empty token.
    QVERIFY(!_manager->registerReceiver(nullptr, 1));

    auto first = _manager->registerReceiver(_receiver, 1);
    auto newerHealth = new GPSSourceHealth(nullptr, _scheduler);
    auto second = _manager->registerReceiver(newerHealth, 2);
    // The older token no longer owns the registration, so releasing it must leave the newer
    // receiver in place.
    first.reset();
    QCOMPARE(_manager->publishedSource(), Selected::Receiver);
    newerHealth->updatePosition(pmReceiverObservation(_scheduler->nowUs(), 2));
    QCOMPARE(_manager->gcsPosition(), kReceiverSpot);

    delete newerHealth; // the session's health going away unregisters it
    QCOMPARE(_manager->publishedSource(), Selected::None);
    QCOMPARE(_manager->sourceStatus(), Status::NoSource);
    // Its receiver is already gone, so this release has nothing left to undo, and a new
    // registration must still work.
    second.reset();

    const auto third = _manager->registerReceiver(_receiver, 3);
    QCOMPARE(_manager->publishedSource(), Selected::Receiver);
}

void PositionManagerTest::emitsOnlyRealChanges()
{
    makeManager();
    _manager->start();
    QSignalSpy moved(_manager, &PositionManager::gcsPositionChanged);
    QSignalSpy heading(_manager, &PositionManager::gcsHeadingChanged);
    QSignalSpy accuracy(_manager, &PositionManager::gcsPositionHorizontalAccuracyChanged);
    _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 4.0);
    // Same place and accuracy with a newer timestamp: data arrived, but no published value
    // changed.
    _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 4.0);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(accuracy.count(), 1);
    // The heading was NaN and stays NaN. A plain comparison would see a change here, because NaN
    // differs from itself.
    QCOMPARE(heading.count(), 0);

    _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 4.0, 90.0, 2.0);
    QCOMPARE(heading.count(), 1);
    QCOMPARE(_manager->gcsHeading(), 90.0);
    _source->deliver(kInternalSpot.latitude(), kInternalSpot.longitude(), 4.0, 90.0, 0.2); // too slow to trust
    // Two real changes: from NaN to 90, then back to NaN because 0.2 m/s is below the 0.5 m/s
    // limit.
    QCOMPARE(heading.count(), 2);
    QVERIFY(std::isnan(_manager->gcsHeading()));

    QSignalSpy selection(_manager, &PositionManager::selectionChanged);
    // Not a known mode: it is ignored, without a signal and without falling back to another mode.
    _manager->setSourceMode(3);
    QCOMPARE(_manager->sourceMode(), Mode::Automatic);
    QCOMPARE(selection.count(), 0);
    QCOMPARE(moved.count(), 1);

    _manager->shutdown();
    QVERIFY(!_source->running);
    QVERIFY(!_manager->gcsPosition().isValid());
    // After shutdown() even a valid mode is ignored.
    _manager->setSourceMode(quint32(Mode::InternalOnly));
    QCOMPARE(_manager->sourceMode(), Mode::Automatic);
}

void PositionManagerTest::nmeaSourceGivesPositionHeadingAndAccuracy()
{
    // Two seconds of a receiver reporting 10 knots towards the east, HDOP 1.5.
    const QByteArray sentences =
        "$GPRMC,120000.00,A,3352.1280,S,15112.5580,E,10.0,90.0,141226,,,A*48\r\n"
        "$GPGGA,120000.00,3352.1280,S,15112.5580,E,1,09,1.5,20.0,M,20.0,M,,*4D\r\n"
        "$GPRMC,120001.00,A,3352.1280,S,15112.5580,E,10.0,90.0,141226,,,A*49\r\n"
        "$GPGGA,120001.00,3352.1280,S,15112.5580,E,1,09,1.5,20.0,M,20.0,M,,*4C\r\n";
    // Built without makeManager because this test needs its own factory. The sentences decode as
    // 33 degrees 52.128 minutes south, which is -33.8688, and 151 degrees 12.558 minutes east,
    // which is 151.2093. RMC supplies speed and course, GGA the HDOP.
    _manager = new PositionManager(nullptr, _scheduler);
    QPointer<QNmeaPositionInfoSource> nmea;
    _manager->setSourceFactory([&nmea, sentences](QObject *parent) {
        nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
        nmea->setUserEquivalentRangeError(5.1); // Qt's estimate: 2 x HDOP x this
        // The buffer is a child of the source, so it lives as long as the source reads from it.
        auto device = new QBuffer(nmea);
        device->setData(sentences);
        device->open(QIODevice::ReadOnly);
        nmea->setDevice(device);
        return nmea.data();
    });
    QSignalSpy moved(_manager, &PositionManager::gcsPositionChanged);
    _manager->start();
    QVERIFY(nmea);
    // Simulation mode replays sentences on real timers, which the manual scheduler does not drive.
    // The test therefore runs the event loop and waits for the first valid position.
    QTRY_VERIFY_WITH_TIMEOUT(_manager->gcsPosition().isValid(), 30000);
    QCOMPARE(_manager->sourceStatusText(), QStringLiteral("Position is usable"));
    QCOMPARE(_manager->selectedSourceName(), QStringLiteral("Plugin positioning"));
    // Compared as whole ten-thousandths of a degree, so rounding in the minute conversion does not
    // matter.
    QCOMPARE(qRound(_manager->gcsPosition().latitude() * 1e4), -338688);
    QCOMPARE(qRound(_manager->gcsPosition().longitude() * 1e4), 1512093);
    // 2 x 1.5 x 5.1 = 15.3 m, the same value that a receiver report with HDOP 1.5 gets.
    QCOMPARE(_manager->gcsPositionHorizontalAccuracy(), 15.3);
    // 10 knots are about 5.1 m/s, well above the limit for a heading.
    QCOMPARE(_manager->gcsHeading(), 90.0);
}

QTEST_GUILESS_MAIN(PositionManagerTest)
#include "tst_PositionManager.moc"
