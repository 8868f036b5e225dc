// The sensor wrappers without any sensor (what CI has), and with fake backends registered in
// Qt Sensors that push readings at the filter limits.

#include "MOXSensors.h"

#include <QtSensors/QSensorBackend>
#include <QtSensors/QSensorBackendFactory>
#include <QtSensors/QSensorManager>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Sensor backend without hardware that delivers a reading when a test calls push(). QSensor
// creates it through FakeFactory, so the test has no direct pointer and picks it up from current.
// Each Reading type gets its own class and therefore its own current.
template<typename Reading>
class FakeBackend : public QSensorBackend
{
public:
    explicit FakeBackend(QSensor *sensor)
        : QSensorBackend(sensor)
    {
        // Passing null makes the base class allocate the reading, which stays owned by the
        // backend; _reading is only a pointer for filling it in.
        _reading = setReading<Reading>(nullptr);
        addDataRate(1, 10);
        current = this;
    }
    ~FakeBackend() override
    {
        // A newer backend for the same reading type may have taken over current already, and that
        // pointer must survive this destructor.
        if (current == this) {
            current = nullptr;
        }
    }
    // Nothing runs between start and stop: readings come from push() alone, while QSensor keeps
    // the active flag itself.
    void start() override {}
    void stop() override {}

    template<typename Fill>
    void push(Fill fill)
    {
        // The same reading object is filled again on each push, so a field the functor leaves out
        // keeps its value from the push before.
        fill(_reading);
        _reading->setTimestamp(++_timestamp);
        // Runs the sensor's filters and signals before it returns, which is why the tests can
        // check their spies right after push() without an event loop.
        newReadingAvailable();
    }

    // The backend constructed last for this Reading, or null once that one is destroyed. Not an
    // owning pointer.
    static inline FakeBackend *current = nullptr;

private:
    Reading *_reading = nullptr;
    quint64 _timestamp = 0;
};

template<typename Reading>
class FakeFactory : public QSensorBackendFactory
{
public:
    QSensorBackend *createBackend(QSensor *sensor) override { return new FakeBackend<Reading>(sensor); }
};

// Registered by address, so the factories sit at namespace scope and outlive each sensor made in
// the tests.
FakeFactory<QPressureReading> pressureFactory;
FakeFactory<QCompassReading> compassFactory;
FakeFactory<QAmbientTemperatureReading> temperatureFactory;

} // namespace

// The order of the slots matters, as QTest runs them as declared. withoutSensors() needs an empty
// backend registry, and the registrations made by the later slots are not undone.
// pressureInstance() then looks at the instance that withoutSensors() created.
class TestMOXSensors : public QObject
{
    Q_OBJECT

private slots:
    void withoutSensors();
    void pressureFilter();
    void compassFilter();
    void ambientTemperatureFilter();
    void pressureInstance();
};

void TestMOXSensors::withoutSensors()
{
    // The expected warnings are part of the check: a message announced here that does not arrive
    // fails the test.
    QTest::ignoreMessage(QtWarningMsg, "MOXPressure::_init Failed to connect to pressure backend");
    QTest::ignoreMessage(QtWarningMsg, "MOXPressure::MOXPressure Error Initializing Pressure Sensor");
    MOXSensors::MOXPressure *pressure = MOXSensors::MOXPressure::instance();
    QVERIFY(pressure);
    QCOMPARE(pressure->pressure(), 0.0);
    QCOMPARE(pressure->temperature(), 0.0);
    QCOMPARE(MOXSensors::MOXPressure::instance(), pressure);

    QTest::ignoreMessage(QtWarningMsg, "MOXCompass::_init Failed to connect to compass backend");
    QTest::ignoreMessage(QtWarningMsg, "MOXCompass::MOXCompass Error Initializing Compass Sensor");
    MOXSensors::MOXCompass compass;
    QCOMPARE(compass.azimuth(), 0.0);
}

void TestMOXSensors::pressureFilter()
{
    // Has to come before the wrapper is built, because the wrapper looks for a backend during
    // construction.
    QSensorManager::registerBackend(QPressureSensor::sensorType, "drovi.test.pressure", &pressureFactory);
    MOXSensors::MOXPressure pressure;
    auto *backend = FakeBackend<QPressureReading>::current;
    QVERIFY(backend);
    QVERIFY(pressure.sensor()->isActive());
    QSignalSpy spy(&pressure, &MOXSensors::MOXPressure::pressureUpdated);

    // Each of these three readings breaks one bound and is fine otherwise: 44999 Pa is too low,
    // 85.5 degrees too warm, 110001 Pa too high.
    backend->push([](QPressureReading *r) { r->setPressure(44999); r->setTemperature(20); });
    backend->push([](QPressureReading *r) { r->setPressure(100000); r->setTemperature(85.5); });
    backend->push([](QPressureReading *r) { r->setPressure(110001); r->setTemperature(20); });
    QCOMPARE(spy.count(), 0);
    // Exactly on the lower pressure bound and the upper temperature bound, so both limits are
    // inclusive.
    backend->push([](QPressureReading *r) { r->setPressure(45000); r->setTemperature(85); });
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toDouble(), 45000.0);
    QCOMPARE(spy.first().at(1).toDouble(), 85.0);
    QCOMPARE(pressure.pressure(), 45000.0);
    QCOMPARE(pressure.temperature(), 85.0);
}

void TestMOXSensors::compassFilter()
{
    QSensorManager::registerBackend(QCompass::sensorType, "drovi.test.compass", &compassFactory);
    MOXSensors::MOXCompass compass;
    auto *backend = FakeBackend<QCompassReading>::current;
    QVERIFY(backend);
    QSignalSpy azimuth(&compass, &MOXSensors::MOXCompass::compassUpdated);
    QSignalSpy position(&compass, &MOXSensors::MOXCompass::positionUpdated);

    // A calibration level of 0.64 is dropped and 0.65 is let through. The position count of 1
    // further down shows that the first reading reached neither signal.
    backend->push([](QCompassReading *r) { r->setAzimuth(90); r->setCalibrationLevel(0.64); });
    QCOMPARE(azimuth.count(), 0);
    backend->push([](QCompassReading *r) { r->setAzimuth(123.5); r->setCalibrationLevel(0.65); });
    QCOMPARE(azimuth.count(), 1);
    QCOMPARE(azimuth.first().first().toDouble(), 123.5);
    QCOMPARE(position.count(), 1);
    const QGeoPositionInfo info = position.first().first().value<QGeoPositionInfo>();
    // The position info carries a heading only, so receivers must not expect a usable coordinate
    // in it.
    QVERIFY(!info.coordinate().isValid());
    QCOMPARE(info.attribute(QGeoPositionInfo::Direction), 123.5);
    // Leaves room for a detour through single precision, which moves 0.65 by about 2e-8.
    QVERIFY(qAbs(info.attribute(QGeoPositionInfo::DirectionAccuracy) - 0.65) < 1e-6);
    QVERIFY(info.timestamp().isValid());
    QCOMPARE(info.timestamp().timeSpec(), Qt::UTC);
}

void TestMOXSensors::ambientTemperatureFilter()
{
    QSensorManager::registerBackend(QAmbientTemperatureSensor::sensorType, "drovi.test.temperature", &temperatureFactory);
    MOXSensors::MOXAmbientTemperature sensor;
    auto *backend = FakeBackend<QAmbientTemperatureReading>::current;
    QVERIFY(backend);
    QSignalSpy spy(&sensor, &MOXSensors::MOXAmbientTemperature::temperatureUpdated);
    backend->push([](QAmbientTemperatureReading *r) { r->setTemperature(-40.5); });
    QCOMPARE(spy.count(), 0);
    backend->push([](QAmbientTemperatureReading *r) { r->setTemperature(-40); });
    QCOMPARE(spy.count(), 1);
    QCOMPARE(sensor.temperature(), -40.0);
}

void TestMOXSensors::pressureInstance()
{
    // The instance made without a backend is still the application's; it never emits.
    MOXSensors::MOXPressure *pressure = MOXSensors::MOXPressure::instance();
    QVERIFY(pressure);
    // pressureFilter() has registered a backend by now, yet the existing instance does not connect
    // to it afterwards.
    QVERIFY(!pressure->sensor()->isActive());
    QCOMPARE(pressure->parent(), nullptr);
    QCOMPARE(pressure->sensor()->parent(), pressure);
}

int main(int argc, char **argv)
{
    // Only the fake backends of this test, whatever sensor plug-ins the machine has.
    qputenv("QT_SENSORS_LOAD_PLUGINS", "0");
    // Declared outside the block so that the result outlives the first application object.
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        TestMOXSensors test;
        result = QTest::qExec(&test, argc, argv);
    }
    // The application object is gone: the next request builds a new barometer wrapper.
    QCoreApplication app(argc, argv);
    QTest::ignoreMessage(QtWarningMsg, "MOXPressure::_init Failed to connect to pressure backend");
    MOXSensors::MOXPressure *again = MOXSensors::MOXPressure::instance();
    // A null wrapper makes the program fail even when the test slots passed.
    if (!again) {
        return 1;
    }
    return result;
}

#include "tst_MOXSensors.moc"
