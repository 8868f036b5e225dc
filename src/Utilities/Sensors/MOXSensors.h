#pragma once

// Wrappers of the computer's own sensors (barometer, compass, ambient temperature) through Qt
// Sensors. Each puts a plausibility filter in front of its sensor, keeps the last accepted
// reading and republishes it as a plain signal. Without a sensor a wrapper still exists: it
// logs why and never emits.

#include <QtCore/QObject>
#include <QtPositioning/QGeoPositionInfo>
#include <QtSensors/QAmbientTemperatureSensor>
#include <QtSensors/QCompass>
#include <QtSensors/QPressureSensor>

#include <memory>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXSensorsLog)

namespace MOXSensors {

class MOXPressureFilter : public QPressureFilter
{
public:
    bool filter(QPressureReading *reading) override;
};

class MOXCompassFilter : public QCompassFilter
{
public:
    bool filter(QCompassReading *reading) override;
};

class MOXAmbientTemperatureFilter : public QAmbientTemperatureFilter
{
public:
    bool filter(QAmbientTemperatureReading *reading) override;
};

class MOXPressure : public QObject
{
    Q_OBJECT

public:
    explicit MOXPressure(QObject *parent = nullptr);
    ~MOXPressure() override;

    // The application-wide barometer, created on first use and destroyed with the application
    // object (a later call creates a new one). Null during static destruction.
    static MOXPressure *instance();

    double pressure() const { return _pressure; }       // pascals
    double temperature() const { return _temperature; } // degrees Celsius
    QPressureSensor *sensor() const { return _sensor; }

signals:
    void pressureUpdated(double pressure, double temperature);

private:
    bool _init();
    void _readingChanged();

    QPressureSensor *_sensor = nullptr;
    std::shared_ptr<MOXPressureFilter> _filter;
    QMetaObject::Connection _readingConnection;
    double _temperature = 0;
    double _pressure = 0;
};

class MOXCompass : public QObject
{
    Q_OBJECT

public:
    explicit MOXCompass(QObject *parent = nullptr);
    ~MOXCompass() override;

    double azimuth() const { return _azimuth; }
    double calibrationLevel() const { return _calibrationLevel; }
    QCompass *sensor() const { return _sensor; }

signals:
    void compassUpdated(double azimuth);
    void positionUpdated(const QGeoPositionInfo &update);

private:
    bool _init();
    void _readingChanged();

    QCompass *_sensor = nullptr;
    std::shared_ptr<MOXCompassFilter> _filter;
    QMetaObject::Connection _readingConnection;
    double _azimuth = 0;
    double _calibrationLevel = 0;
};

class MOXAmbientTemperature : public QObject
{
    Q_OBJECT

public:
    explicit MOXAmbientTemperature(QObject *parent = nullptr);
    ~MOXAmbientTemperature() override;

    double temperature() const { return _temperature; }
    QAmbientTemperatureSensor *sensor() const { return _sensor; }

signals:
    void temperatureUpdated(double temperature);

private:
    bool _init();
    void _readingChanged();

    QAmbientTemperatureSensor *_sensor = nullptr;
    std::shared_ptr<MOXAmbientTemperatureFilter> _filter;
    QMetaObject::Connection _readingConnection;
    double _temperature = 0;
};

} // namespace MOXSensors
