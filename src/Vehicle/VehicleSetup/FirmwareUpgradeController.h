#pragma once

// The object behind the Firmware setup page. It starts the board search of the flasher's
// worker thread, follows the board as it is found, decides which firmware file belongs to the
// board and the user's choice, fetches the file (download or local copy), loads it, checks its
// size against the board's flash and hands it to the worker to erase, program and verify. It
// writes a running log into the page's text area and drives its progress bar. From the start
// of the board search until an attempt ends (or the page closes) the link manager makes no
// automatic connections.
//
// It also reads the firmware catalogues when it is created: the PX4 release list (the latest
// stable and pre-release names) and the ArduPilot manifest (the builds for autopilot boards,
// from which the names and addresses offered for the connected board are built). The
// catalogue and firmware servers are settings; downloads from the network must use HTTPS.

#include "MOXLoggingCategory.h"
#include "SerialPortManager.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <memory>

class Fact;
class FirmwareImage;
class MOXFileDownload;
class PX4FirmwareUpgradeThreadController;
class QTimer;

MOX_DECLARE_LOGGING_CATEGORY(FirmwareUpgradeControllerLog)

class FirmwareUpgradeController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum AutoPilotStackType_t { AutoPilotStackPX4 = 0, AutoPilotStackAPM = 1, SiKRadio = 2, SingleFirmwareMode = 3 };
    Q_ENUM(AutoPilotStackType_t)

    enum FirmwareBuildType_t { StableFirmware = 0, BetaFirmware = 1, DeveloperFirmware = 2, CustomFirmware = 3 };
    Q_ENUM(FirmwareBuildType_t)

    enum FirmwareVehicleType_t {
        CopterFirmware = 0,
        HeliFirmware = 1,
        PlaneFirmware = 2,
        RoverFirmware = 3,
        SubFirmware = 4,
        DefaultVehicleFirmware = 5
    };
    Q_ENUM(FirmwareVehicleType_t)

    struct FirmwareIdentifier
    {
        AutoPilotStackType_t autopilotStackType = AutoPilotStackPX4;
        FirmwareBuildType_t firmwareType = StableFirmware;
        FirmwareVehicleType_t firmwareVehicleType = DefaultVehicleFirmware;
        bool operator==(const FirmwareIdentifier &other) const
        {
            return autopilotStackType == other.autopilotStackType && firmwareType == other.firmwareType
                   && firmwareVehicleType == other.firmwareVehicleType;
        }
    };

    /// One kept build of the ArduPilot manifest.
    struct ManifestFirmwareInfo
    {
        uint32_t boardId = 0;
        FirmwareBuildType_t firmwareBuildType = CustomFirmware;
        FirmwareVehicleType_t vehicleType = DefaultVehicleFirmware;
        QString url;
        QString version;
        bool chibios = false;
        bool fmuv2 = false;
        QStringList bootloaderPortNames;
        QString friendlyName;
        QString sha256;  ///< lower-case hex, empty when the manifest gives none
    };

    Q_PROPERTY(bool downloadingFirmwareList READ downloadingFirmwareList WRITE setDownloadingFirmwareList NOTIFY downloadingFirmwareListChanged)
    Q_PROPERTY(QString boardPort READ boardPort NOTIFY boardFound)
    Q_PROPERTY(QString boardDescription READ boardDescription NOTIFY boardFound)
    Q_PROPERTY(QString boardType READ boardType WRITE setBoardType NOTIFY boardFound)
    Q_PROPERTY(bool pixhawkBoard READ pixhawkBoard NOTIFY boardFound)
    Q_PROPERTY(FirmwareBuildType_t selectedFirmwareBuildType READ selectedFirmwareBuildType WRITE setSelectedFirmwareBuildType NOTIFY selectedFirmwareBuildTypeChanged)
    Q_PROPERTY(QStringList apmFirmwareNames READ apmFirmwareNames WRITE setApmFirmwareNames NOTIFY apmFirmwareNamesChanged)
    Q_PROPERTY(int apmFirmwareNamesBestIndex READ apmFirmwareNamesBestIndex WRITE setApmFirmwareNamesBestIndex NOTIFY apmFirmwareNamesChanged)
    Q_PROPERTY(QStringList apmFirmwareUrls READ apmFirmwareUrls WRITE setApmFirmwareUrls NOTIFY apmFirmwareNamesChanged)
    Q_PROPERTY(QString px4StableVersion READ px4StableVersion NOTIFY px4StableVersionChanged)
    Q_PROPERTY(QString px4BetaVersion READ px4BetaVersion NOTIFY px4BetaVersionChanged)
    /// Whether the catalogues have a server to ask: with an empty server setting no version names
    /// or ArduPilot builds are ever listed, and the page says so.
    Q_PROPERTY(bool px4ReleasesServerConfigured READ px4ReleasesServerConfigured CONSTANT)
    Q_PROPERTY(bool apmFirmwareServerConfigured READ apmFirmwareServerConfigured CONSTANT)
    Q_PROPERTY(QVariantList availablePorts READ availablePorts WRITE setAvailablePorts NOTIFY availablePortsChanged)
    Q_PROPERTY(QQuickItem *statusLog READ statusLog WRITE setStatusLog)
    Q_PROPERTY(QQuickItem *progressBar READ progressBar WRITE setProgressBar)
    Q_PROPERTY(bool singleFirmwareMode READ singleFirmwareMode CONSTANT)

    explicit FirmwareUpgradeController(QObject *parent = nullptr);
    /// A controller whose worker lists the ports of the given provider (tests, emulators).
    FirmwareUpgradeController(SerialPortManager::PortProvider portProvider, QObject *parent = nullptr);
    ~FirmwareUpgradeController() override;

    Q_INVOKABLE void startBoardSearch();
    Q_INVOKABLE void flashPort(const QString &systemLocation);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void flash(AutoPilotStackType_t stackType, FirmwareBuildType_t firmwareType = StableFirmware,
                           FirmwareVehicleType_t vehicleType = DefaultVehicleFirmware);
    Q_INVOKABLE void flashFirmwareUrl(const QString &firmwareUrl);
    Q_INVOKABLE void flashSingleFirmwareMode(FirmwareBuildType_t firmwareType);
    /// The operator agreed to flash the radio that was found (radios are never flashed unasked).
    Q_INVOKABLE void confirmRadioFlash();
    /// Whether the firmware server offers stable firmware for the found radio; without it the
    /// page offers a local file instead.
    Q_INVOKABLE bool radioFirmwareOnServer() const;
    bool px4ReleasesServerConfigured() const;
    bool apmFirmwareServerConfigured() const;
    Q_INVOKABLE QStringList availableBoardsName() const;

    bool downloadingFirmwareList() const { return _downloadingFirmwareList; }
    void setDownloadingFirmwareList(bool downloading);
    QString boardPort() const { return _foundBoardPort.portName; }
    QString boardDescription() const { return _foundBoardPort.description; }
    QString boardType() const { return _boardTypeName; }
    void setBoardType(const QString &boardType);
    bool pixhawkBoard() const { return _foundBoardType == 0; }
    FirmwareBuildType_t selectedFirmwareBuildType() const { return _selectedFirmwareBuildType; }
    void setSelectedFirmwareBuildType(FirmwareBuildType_t firmwareType);
    QStringList apmFirmwareNames() const { return _apmFirmwareNames; }
    int apmFirmwareNamesBestIndex() const { return _apmFirmwareNamesBestIndex; }
    void setApmFirmwareNamesBestIndex(int index);
    QStringList apmFirmwareUrls() const { return _apmFirmwareUrls; }
    void setApmFirmwareNames(const QStringList &names);
    void setApmFirmwareUrls(const QStringList &urls);
    QString px4StableVersion() const { return _px4StableVersion; }
    QString px4BetaVersion() const { return _px4BetaVersion; }
    QVariantList availablePorts() const { return _availablePorts; }
    void setAvailablePorts(const QVariantList &ports);
    QQuickItem *statusLog() const { return _statusLog; }
    void setStatusLog(QQuickItem *item) { _statusLog = item; }
    QQuickItem *progressBar() const { return _progressBar; }
    void setProgressBar(QQuickItem *item) { _progressBar = item; }
    bool singleFirmwareMode() const { return _singleFirmwareMode; }

    // Read by tests and by the page.
    QList<ManifestFirmwareInfo> manifestEntries() const { return _rgManifestFirmwareInfo; }
    QString firmwareFilename() const { return _firmwareFilename; }
    uint32_t bootloaderBoardID() const { return _bootloaderBoardID; }
    uint32_t bootloaderBoardFlashSize() const { return _bootloaderBoardFlashSize; }
    /// The board firmware table for one board id (the servers' settings applied).
    QHash<QString, QString> boardFirmwareUrls(uint32_t boardId) const;
    /// The platform's ports, plus those a file named by DROVISTATION_FIRMWARE_PORTS_FILE lists.
    static SerialPortManager::PortProvider portProviderFromEnvironment();
    static QString firmwareKey(AutoPilotStackType_t stack, FirmwareBuildType_t build, FirmwareVehicleType_t vehicle);

    /// Parses an ArduPilot manifest's bytes into kept entries; false with a reason.
    static bool parseManifest(const QByteArray &bytes, QList<ManifestFirmwareInfo> &entries, QString &errorString);

    /// A manifest file read and parsed in one go (safe on any thread).
    struct ManifestReadResult
    {
        bool ok = false;
        QList<ManifestFirmwareInfo> entries;
        QString errorString;
    };
    static ManifestReadResult readManifestFile(const QString &localFile);
    /// Takes the latest stable and pre-release names from a release list; false with a reason.
    static bool parsePx4Releases(const QByteArray &bytes, QString &stable, QString &beta, QString &errorString);

    static constexpr int eraseTickMs = 500;
    static constexpr int assumedEraseMs = 15000;

signals:
    void boardFound();
    /// The board found runs its firmware: it enters its bootloader when plugged in again.
    void boardNeedsReplug();
    void showFirmwareSelectDlg();
    /// A SiK radio is ready in its bootloader: the page asks the operator before it is flashed.
    void showRadioFlashConfirmDlg();
    void noBoardFound();
    void boardGone();
    void flashComplete();
    void flashCancelled();
    void error();
    void eraseStarted();
    void selectedFirmwareBuildTypeChanged(FirmwareBuildType_t firmwareType);
    void apmFirmwareNamesChanged();
    void px4StableVersionChanged(const QString &px4StableVersion);
    void px4BetaVersionChanged(const QString &px4BetaVersion);
    void downloadingFirmwareListChanged(bool downloadingFirmwareList);
    void availablePortsChanged();
    /// Every line appended to the log, as plain text (for tests and the page's accessibility).
    void statusLogAppended(const QString &text);
    void progressChanged(double value);

private slots:
    void _firmwareDownloadProgress(qlonglong curr, qlonglong total);
    void _firmwareDownloadComplete(bool success, const QString &localFile, const QString &errorMsg);
    void _foundBoard(bool firstAttempt, const SerialPortManager::Port &portInfo, int boardType, const QString &boardName);
    void _noBoardFound();
    void _boardGone();
    void _foundBoardInfo(int bootloaderVersion, int boardID, int flashSize);
    void _error(const QString &errorString);
    void _status(const QString &statusString);
    void _flashComplete();
    void _updateProgress(int curr, int total);
    void _eraseStarted();
    void _eraseComplete();
    void _eraseProgressTick();
    void _portsAvailable(const QVariantList &ports);
    void _px4ReleasesGithubDownloadComplete(bool success, const QString &localFile, const QString &errorMsg);
    void _ardupilotManifestDownloadComplete(bool success, const QString &localFile, const QString &errorMsg);
    void _buildAPMFirmwareNames();

private:
    void _init(SerialPortManager::PortProvider portProvider);
    void _determinePX4StableVersion();
    void _downloadArduPilotManifest();
    void _applyManifest(const ManifestReadResult &result);
    void _downloadFirmware();
    void _loadAndFlash(const QString &localFile);
    void _logStatus(const QString &text, bool critical = false);
    void _setProgress(double value);
    void _failAndCancel(const QString &message);
    void _endLinkSuspension();
    bool _arduPilotSupported() const;
    QString _expectedSha256For(const QString &url) const;

    bool _singleFirmwareMode = false;
    bool _downloadingFirmwareList = false;
    bool _bootloaderFound = false;
    uint32_t _bootloaderVersion = 0;
    uint32_t _bootloaderBoardID = 0;
    uint32_t _bootloaderBoardFlashSize = 0;
    bool _startFlashWhenBootloaderFound = false;
    FirmwareIdentifier _startFlashWhenBootloaderFoundFirmwareIdentity{AutoPilotStackPX4, StableFirmware, DefaultVehicleFirmware};
    QString _firmwareFilename;
    PX4FirmwareUpgradeThreadController *_threadController = nullptr;
    QHash<QString, QString> _rgFirmwareUrls;
    SerialPortManager::Port _foundBoardPort;
    int _foundBoardType = 4;
    QString _boardTypeName;
    int _eraseTickCount = 0;
    QTimer *_eraseTimer = nullptr;
    QPointer<QQuickItem> _statusLog;
    QPointer<QQuickItem> _progressBar;
    FirmwareBuildType_t _selectedFirmwareBuildType = StableFirmware;
    QVariantList _availablePorts;
    QPointer<MOXFileDownload> _firmwareDownload;
    bool _downloadCancelled = false;
    bool _linksSuspended = false;
    FirmwareImage *_image = nullptr;
    std::unique_ptr<QTemporaryDir> _workDir;

    QString _px4StableVersion;
    QString _px4BetaVersion;
    QList<ManifestFirmwareInfo> _rgManifestFirmwareInfo;
    QStringList _apmFirmwareNames;
    QStringList _apmFirmwareUrls;
    int _apmFirmwareNamesBestIndex = 0;
    Fact *_apmChibiOSSetting = nullptr;
    Fact *_apmVehicleTypeSetting = nullptr;
};
