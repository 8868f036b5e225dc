#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QSaveFile>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "DroviSitlComponents.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviSitlControllerLog)

class LinkConfiguration;
class LinkManager;
class MultiVehicleManager;
class Vehicle;
struct DroviSitlStartRequest;

/// The launcher of simulated aircraft on this computer: checks a start request, fetches and
/// checks the simulator components into a per-user cache, records the session folder, then starts
/// each aircraft through the runner program, reaches it over a TCP link to this machine and waits
/// for its vehicle before starting the next. Keeps the session state (idle, preparing,
/// downloading, starting, connecting, ready, stopping, failed) that the simulation page shows and
/// stops everything on a failure, on request or when the program ends. At most one simulation
/// runs in the process. GUI thread only.
class DroviSitlController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use the core plugin simulation controller")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(QString startBlocker READ startBlocker NOTIFY changed)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString output READ output NOTIFY changed)
    Q_PROPERTY(QString sessionFolder READ sessionFolder NOTIFY changed)
    Q_PROPERTY(int vehicleId READ vehicleId NOTIFY changed)
    Q_PROPERTY(int maximumAircraft READ maximumAircraft CONSTANT)
    Q_PROPERTY(QVariantList aircraft READ aircraft NOTIFY aircraftChanged)
    Q_PROPERTY(QVariantMap lastStart READ lastStart NOTIFY changed)
    /// The operator's own simulator components (a folder holding "SitlAssets.json", or such a
    /// manifest file) used instead of downloads; empty: the components are downloaded.
    Q_PROPERTY(QString localComponents READ localComponents NOTIFY changed)

public:
    using Component = DroviSitlComponent;

    /// One simulated aircraft: its runner process, link and vehicle.
    class Instance : public QObject
    {
    public:
        explicit Instance(QObject *parent) : QObject(parent), process(this) {}

        QProcess process;
        QPointer<Vehicle> vehicle;
        std::shared_ptr<LinkConfiguration> linkConfiguration;
        int systemId = 0;
        int index = 0;
        quint16 port = 0;
        QGeoCoordinate start;
        QString home;
        QString folder;
        QStringList arguments;
        QString state = QStringLiteral("queued");
        QByteArray outputTail;
    };

    /// `startupTimeoutMs` and `killTimeoutMs` are for tests; the program uses the defaults.
    explicit DroviSitlController(QObject *parent = nullptr, int startupTimeoutMs = 60000, int killTimeoutMs = 2000);
    ~DroviSitlController() override;

    bool active() const { return _active; }
    bool canStart() const;
    /// Why a start would be refused now; empty while a simulation runs or when a start is possible.
    QString startBlocker() const;
    QString state() const { return _state; }
    QString message() const { return _message; }
    double progress() const { return _progress; }
    QString output() const { return QString::fromUtf8(_output); }
    QString sessionFolder() const { return _sessionFolder; }
    int vehicleId() const;
    int maximumAircraft() const;
    QVariantList aircraft() const;
    QVariantMap lastStart() const;

    Q_INVOKABLE bool startFleet(int model, double latitude, double longitude, double altitude, double heading, int count, double spacing);
    Q_INVOKABLE bool start(int model, double latitude, double longitude, double altitude, double heading);
    Q_INVOKABLE void stop() { _stop(false); }

    QString localComponents() const { return _localComponents; }
    /// Chooses a local folder or manifest (a path or a file URL) for later starts, after reading
    /// its manifest; an empty path goes back to downloads. False, with the reason as the
    /// message, when no valid manifest is found there.
    Q_INVOKABLE bool useLocalComponents(const QString &pathOrUrl);

signals:
    void changed();
    void aircraftChanged();

protected:
    /// Checks or downloads the components, then records the session and starts the aircraft.
    /// Called once per accepted start.
    virtual void beginComponentCheck() { _downloadNextComponent(); }
    quint64 generation() const { return _generation; }

private:
    bool _refuse(const QString &message);
    bool _prepareComponents(int model);
    void _setStatus(const QString &state, const QString &message);
    void _fail(const QString &message);
    void _stop(bool failed);
    void _finishStop();
    void _killRemainingProcesses();

    // Components (downloads into the cache).
    void _downloadNextComponent();
    bool _copyLocalComponent(const Component &component, const QString &path);
    void _downloadReadyRead(QNetworkReply *reply, const Component &component, quint64 generation);
    void _downloadFinished(QNetworkReply *reply, const Component &component, const QString &path, quint64 generation);
    void _abortDownload();

    // Session and aircraft.
    void _createAircraft(int model, const QGeoCoordinate &home, double altitude, double heading, int count, double spacing);
    void _startSession();
    void _startNextAircraft();
    void _readProcessOutput(Instance *aircraft);
    void _openLink(Instance *aircraft);
    void _processError(Instance *aircraft, QProcess::ProcessError error);
    void _processFinished(Instance *aircraft, int exitCode);
    void _vehicleAdded(Vehicle *vehicle);
    void _vehicleRemoved(Vehicle *vehicle);
    void _vehicleCountChanged();
    void _aircraftLinksChanged(Instance *aircraft);
    bool _inList(Instance *aircraft) const { return _aircraft.contains(aircraft); }
    bool _running() const;

    QPointer<MultiVehicleManager> _vehicleManager;
    QPointer<LinkManager> _linkManager;
    bool _active = false;
    bool _failed = false;
    quint64 _generation = 0;
    int _model = 0;
    QString _state = QStringLiteral("idle");
    QString _message;
    double _progress = 0;
    QByteArray _output;
    QString _sessionFolder;

    QList<Instance *> _aircraft;
    int _nextAircraft = 0;

    QString _localComponents;
    QList<Component> _components;
    qint64 _totalBytes = 0;
    qint64 _bytesDone = 0;
    qint64 _downloadBytes = 0;
    int _componentIndex = 0;
    QNetworkAccessManager _network;
    QPointer<QNetworkReply> _download;
    std::unique_ptr<QSaveFile> _saveFile;

    QTimer _startupTimer;
    QTimer _killTimer;
    QTimer _stopPollTimer;
};
