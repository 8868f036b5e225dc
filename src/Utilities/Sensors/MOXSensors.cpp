#include "MOXSensors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QMutex>

MOX_LOGGING_CATEGORY(MOXSensorsLog, "Utilities.MOXSensors")

namespace MOXSensorsDetail {

// Connects a sensor to its backend, applies the common settings, logs what the backend offers
// and starts it. Texts name the sensor kind.
template<typename Sensor, typename Filter, typename Owner>
bool initSensor(Sensor *sensor, Filter *filter, Owner *owner, void (Owner::*slot)(), QMetaObject::Connection &connection,
                const char *kind, const char *function)
{
    sensor->addFilter(filter);
    if (!sensor->connectToBackend()) {
        qCWarning(MOXSensorsLog).noquote() << function << QStringLiteral("Failed to connect to %1 backend").arg(QLatin1String(kind));
        return false;
    }
    qCDebug(MOXSensorsLog).noquote() << function << QStringLiteral("Connected to %1 backend:").arg(QLatin1String(kind)) << sensor->identifier();

    if (sensor->isFeatureSupported(QSensor::SkipDuplicates)) {
        sensor->setSkipDuplicates(true);
    }
    const qrangelist rates = sensor->availableDataRates();
    if (!rates.isEmpty()) {
        QStringList text;
        for (const qrange &rate : rates) {
            text << QStringLiteral("(%1, %2)").arg(rate.first).arg(rate.second);
        }
        qCDebug(MOXSensorsLog).noquote() << function << "Available Data Rates:" << text.join(QStringLiteral(", "));
        qCDebug(MOXSensorsLog).noquote() << function << "Selected Data Rate:" << sensor->dataRate();
    }
    const qoutputrangelist ranges = sensor->outputRanges();
    const int selected = sensor->outputRange();
    if (selected >= 0 && selected < ranges.size()) {
        const qoutputrange &range = ranges.at(selected);
        qCDebug(MOXSensorsLog).noquote() << function << "Selected Output Range:" << range.minimum << range.maximum << range.accuracy;
    }

    connection = QObject::connect(sensor, &QSensor::readingChanged, owner, slot);
    if (!sensor->start()) {
        qCWarning(MOXSensorsLog).noquote() << function << QStringLiteral("Failed to start %1").arg(QLatin1String(kind));
        return false;
    }
    return true;
}

QMutex pressureMutex;
MOXSensors::MOXPressure *pressureInstance = nullptr;

// Marks the end of the accessor's life during static destruction.
struct PressureHolderGuard
{
    bool alive = true;
    ~PressureHolderGuard() { alive = false; }
};
PressureHolderGuard pressureHolderGuard;

} // namespace MOXSensorsDetail

namespace MOXSensors {

// ---- filters ----

bool MOXPressureFilter::filter(QPressureReading *reading)
{
    if (!reading) {
        return false;
    }
    const qreal temperature = reading->temperature();
    const qreal pressure = reading->pressure();
    return temperature >= -40.0 && temperature <= 85.0 && pressure >= 45000.0 && pressure <= 110000.0;
}

bool MOXCompassFilter::filter(QCompassReading *reading)
{
    return reading && reading->calibrationLevel() >= 0.65;
}

bool MOXAmbientTemperatureFilter::filter(QAmbientTemperatureReading *reading)
{
    if (!reading) {
        return false;
    }
    const qreal temperature = reading->temperature();
    return temperature >= -40.0 && temperature <= 85.0;
}

// ---- pressure ----

MOXPressure::MOXPressure(QObject *parent)
    : QObject(nullptr)
    , _sensor(new QPressureSensor(this))
    , _filter(std::make_shared<MOXPressureFilter>())
{
    Q_UNUSED(parent)
    connect(_sensor, &QSensor::sensorError, this, [](int error) { qCWarning(MOXSensorsLog) << "MOXPressure::MOXPressure" << "QPressure error:" << error; });
    if (!_init()) {
        qCWarning(MOXSensorsLog) << "MOXPressure::MOXPressure" << "Error Initializing Pressure Sensor";
    }
    qCDebug(MOXSensorsLog) << "MOXPressure::MOXPressure" << this;
}

MOXPressure::~MOXPressure()
{
    disconnect(_readingConnection);
    _sensor->stop();
    _sensor->removeFilter(_filter.get());
}

bool MOXPressure::_init()
{
    return MOXSensorsDetail::initSensor(_sensor, _filter.get(), this, &MOXPressure::_readingChanged, _readingConnection, "pressure", "MOXPressure::_init");
}

void MOXPressure::_readingChanged()
{
    const QPressureReading *reading = _sensor->reading();
    if (!reading) {
        return;
    }
    _temperature = reading->temperature();
    _pressure = reading->pressure();
    emit pressureUpdated(_pressure, _temperature);
}

MOXPressure *MOXPressure::instance()
{
    if (!MOXSensorsDetail::pressureHolderGuard.alive) {
        return nullptr;
    }
    QMutexLocker locker(&MOXSensorsDetail::pressureMutex);
    if (!MOXSensorsDetail::pressureInstance) {
        MOXSensorsDetail::pressureInstance = new MOXPressure();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QObject::connect(app, &QObject::destroyed, [] {
                QMutexLocker cleanupLocker(&MOXSensorsDetail::pressureMutex);
                delete MOXSensorsDetail::pressureInstance;
                MOXSensorsDetail::pressureInstance = nullptr;
            });
        }
    }
    return MOXSensorsDetail::pressureInstance;
}

// ---- compass ----

MOXCompass::MOXCompass(QObject *parent)
    : QObject(nullptr)
    , _sensor(new QCompass(this))
    , _filter(std::make_shared<MOXCompassFilter>())
{
    Q_UNUSED(parent)
    connect(_sensor, &QSensor::sensorError, this, [](int error) { qCWarning(MOXSensorsLog) << "MOXCompass::MOXCompass" << "Compass error:" << error; });
    if (!_init()) {
        qCWarning(MOXSensorsLog) << "MOXCompass::MOXCompass" << "Error Initializing Compass Sensor";
    }
}

MOXCompass::~MOXCompass()
{
    disconnect(_readingConnection);
    _sensor->stop();
    _sensor->removeFilter(_filter.get());
}

bool MOXCompass::_init()
{
    return MOXSensorsDetail::initSensor(_sensor, _filter.get(), this, &MOXCompass::_readingChanged, _readingConnection, "compass", "MOXCompass::_init");
}

void MOXCompass::_readingChanged()
{
    const QCompassReading *reading = _sensor->reading();
    if (!reading) {
        return;
    }
    _calibrationLevel = reading->calibrationLevel();
    _azimuth = reading->azimuth();
    emit compassUpdated(_azimuth);

    QGeoPositionInfo update;
    update.setAttribute(QGeoPositionInfo::Direction, _azimuth);
    update.setAttribute(QGeoPositionInfo::DirectionAccuracy, _calibrationLevel);
    update.setTimestamp(QDateTime::currentDateTimeUtc());
    emit positionUpdated(update);
}

// ---- ambient temperature ----

MOXAmbientTemperature::MOXAmbientTemperature(QObject *parent)
    : QObject(nullptr)
    , _sensor(new QAmbientTemperatureSensor(this))
    , _filter(std::make_shared<MOXAmbientTemperatureFilter>())
{
    Q_UNUSED(parent)
    connect(_sensor, &QSensor::sensorError, this, [](int error) { qCWarning(MOXSensorsLog) << "MOXAmbientTemperature::MOXAmbientTemperature" << "QAmbientTemperature error:" << error; });
    if (!_init()) {
        qCWarning(MOXSensorsLog) << "MOXAmbientTemperature::MOXAmbientTemperature" << "Error Initializing Ambient Temperature Sensor";
    }
    qCDebug(MOXSensorsLog) << "MOXAmbientTemperature::MOXAmbientTemperature" << this;
}

MOXAmbientTemperature::~MOXAmbientTemperature()
{
    disconnect(_readingConnection);
    _sensor->stop();
    _sensor->removeFilter(_filter.get());
}

bool MOXAmbientTemperature::_init()
{
    return MOXSensorsDetail::initSensor(_sensor, _filter.get(), this, &MOXAmbientTemperature::_readingChanged, _readingConnection,
                                        "ambient temperature", "MOXAmbientTemperature::_init");
}

void MOXAmbientTemperature::_readingChanged()
{
    const QAmbientTemperatureReading *reading = _sensor->reading();
    if (!reading) {
        return;
    }
    _temperature = reading->temperature();
    emit temperatureUpdated(_temperature);
}

} // namespace MOXSensors
