#pragma once

// The CSV telemetry log of one vehicle: once a second, while the "saveCsvTelemetry" setting is on
// and the vehicle is armed (or "telemetrySaveNotArmed" is on), every fact of the vehicle and of its
// child fact groups is written as one line to "<date time> vehicle<id>.csv" in the "Telemetry"
// save folder. The file stays open for the vehicle's life; a file that cannot be opened ends CSV
// logging for that vehicle. While the setting is off and no file is open the tick does not run.

#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

class Fact;
class Vehicle;

class VehicleCsvLogger : public QObject
{
    Q_OBJECT

public:
    static constexpr int intervalMs = 1000;

    /// directory: where the file goes; empty takes the "Telemetry" folder of the save path.
    explicit VehicleCsvLogger(Vehicle *vehicle, const QString &directory = QString());

    QString fileName() const { return _file.fileName(); }
    bool isOpen() const { return _file.isOpen(); }
    bool openFailed() const { return _openFailed; }
    /// The column names after "Timestamp".
    QStringList columns() const { return _columnNames; }

public slots:
    /// One tick: opens the file when allowed, then writes a line.
    void writeRow();

private:
    void _initialize();
    /// Runs the tick while the setting is on or the file is open; stops it otherwise.
    void _updateTimer();

    Vehicle *_vehicle = nullptr;
    QString _directory;
    QFile _file;
    bool _openFailed = false;
    QStringList _columnNames;
    QList<Fact *> _columnFacts;
    Fact *_saveCsv = nullptr;  ///< the "saveCsvTelemetry" setting; null before the settings exist
    QTimer _timer{this};
};
